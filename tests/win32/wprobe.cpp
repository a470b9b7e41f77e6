// What another Windows program sees of the overlay, for the tests under Wine.
//
//   wprobe state                  key=value lines of the overlay window
//   wprobe tray MESSAGE...        posts tray callbacks (lbuttonup, rbuttonup, select, keyselect, contextmenu, ...)
//                                 to the overlay, one after another
//   wprobe close                  asks the overlay window to close
//   wprobe focus-window           a small window that holds the keyboard focus until ended
//   wprobe count                  how many overlay windows there are, and how many take the mouse
//   wprobe notification-area      whether the shell's notification area is there, and holds the overlay's icon
//   wprobe end-notification-area  ends the process that shows the notification area (Wine's explorer)
//   wprobe tray-tooltip           the tooltip of the notification area's one icon
//   wprobe remove-icon            takes the overlay's icon out of the notification area, as an Explorer that
//                                 ends loses it
//   wprobe taskbar-created        tells every top-level window that the taskbar was created, as Explorer does
//   wprobe stand-in-notification-area
//                                 a notification area of its own where Wine's has ended, which says its taskbar
//                                 was created, then "added=TOOLTIP" or "modified=TOOLTIP" for each icon's tooltip
//                                 it takes, until ended
//   wprobe monitors               each monitor, "monitor=LEFT,TOP,RIGHT,BOTTOM", in the system's order
//   wprobe game-on-monitor N      a borderless full-screen window over monitor N (from 0) that takes the
//                                 foreground, until ended
//   wprobe topmost-game [TITLE]   a window, "probe game" or TITLE, that makes itself topmost and takes the
//                                 foreground, until ended
//   wprobe game-on-cue            says its process id ("pid=N"), then at each line on its input (the first
//                                 creates it) the topmost game window takes the foreground again
//   wprobe balloon                whether the notification area shows a balloon now, and its text
//   wprobe dismiss-balloon        hides the balloon shown, as a click on it does
//   wprobe z-order                whether the overlay is above the "probe game" window, and the foreground window
//   wprobe change-resolution W H  switches the screen to W x H, as a game does for its full screen
//   wprobe move-away              moves the overlay window off its place, to 100,100 at 400x300
//   wprobe dpi-changed            tells the overlay window of a new DPI, as Windows does when its monitor's scale
//                                 changes
//   wprobe hold-backquote         registers the backquote key as a hotkey of its own, as the overlay does on a US
//                                 layout, and holds it until ended
//   wprobe host-that-stays        a hidden window of the overlay's host class that ignores WM_CLOSE, as a copy
//                                 of the overlay that will not quit, until ended
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

HWND overlay() { return FindWindowW(L"QuorvaneOverlayWindow", nullptr); }
HWND host() { return FindWindowW(L"QuorvaneOverlayHost", nullptr); }
constexpr const wchar_t* game_class = L"QuorvaneProbeGame";
// The overlay's one notification icon, on its host window.
constexpr UINT overlay_icon_uid = 1;

int icon_size(HWND window) {
    auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0));
    if (icon == nullptr) return 0;
    ICONINFO info{};
    if (GetIconInfo(icon, &info) == 0) return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor != nullptr) DeleteObject(info.hbmColor);
    if (info.hbmMask != nullptr) DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

int state() {
    HWND window = overlay();
    if (window == nullptr) return 1;
    const LONG_PTR ex_style = GetWindowLongPtrW(window, GWL_EXSTYLE);
    RECT rect{};
    GetWindowRect(window, &rect);
    std::array<wchar_t, 256> title{};
    GetWindowTextW(window, title.data(), static_cast<int>(title.size()));
    std::printf(
        "transparent=%d\nlayered=%d\ntopmost=%d\nx=%ld\ny=%ld\nwidth=%ld\nheight=%ld\nforeground=%d\n"
        "visible=%d\nicon=%d\ntitle=%ls\n",
        (ex_style & WS_EX_TRANSPARENT) != 0, (ex_style & WS_EX_LAYERED) != 0, (ex_style & WS_EX_TOPMOST) != 0,
        rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, GetForegroundWindow() == window,
        IsWindowVisible(window) != 0, icon_size(window), title.data());
    return 0;
}

// Posts the messages one after another, as the shell sends a gesture's.
int tray(int count, char** names) {
    const std::map<std::string, UINT> messages{
        {"lbuttondown", WM_LBUTTONDOWN}, {"lbuttonup", WM_LBUTTONUP},  {"lbuttondblclk", WM_LBUTTONDBLCLK},
        {"rbuttondown", WM_RBUTTONDOWN}, {"rbuttonup", WM_RBUTTONUP},  {"mousemove", WM_MOUSEMOVE},
        {"select", NIN_SELECT},          {"keyselect", NIN_KEYSELECT}, {"contextmenu", WM_CONTEXTMENU},
    };
    std::vector<UINT> gesture;
    for (int i = 0; i < count; ++i) {
        const auto found = messages.find(names[i]);
        if (found == messages.end()) return 1;
        gesture.push_back(found->second);
    }
    HWND window = host();
    if (window == nullptr) {
        std::fputs("wprobe: no window of the overlay's host class\n", stderr);
        return 1;
    }
    // A click on the icon gives the taskbar the foreground first.
    if (std::getenv("QV_WPROBE_TASKBAR_TAKES_FOREGROUND") != nullptr) {
        HWND taskbar = FindWindowW(L"Shell_TrayWnd", nullptr);
        if (taskbar == nullptr || SetForegroundWindow(taskbar) == FALSE) return 1;
    }
    // As a version-4 notification icon reports it: the message and the
    // icon's id in lparam, the cursor in wparam.
    for (const UINT message : gesture) {
        PostMessageW(window, WM_APP + 2, MAKEWPARAM(40, 40), MAKELPARAM(message, overlay_icon_uid));
    }
    return 0;
}

int count() {
    struct Tally {
        int windows = 0;
        int taking_the_mouse = 0;
    } tally;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            std::array<wchar_t, 64> name{};
            GetClassNameW(window, name.data(), static_cast<int>(name.size()));
            if (std::wcscmp(name.data(), L"QuorvaneOverlayWindow") == 0) {
                auto& counted = *reinterpret_cast<Tally*>(data);
                ++counted.windows;
                if ((GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TRANSPARENT) == 0) ++counted.taking_the_mouse;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&tally));
    std::printf("windows=%d\ntaking_the_mouse=%d\n", tally.windows, tally.taking_the_mouse);
    return 0;
}

LRESULT CALLBACK plain(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, message, wparam, lparam);
}

// Says "ready", then runs a message loop until the window is closed.
int run_window(HWND window) {
    if (window == nullptr) {
        std::fprintf(stderr, "wprobe: the window could not be made (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

struct ProbeWindow {
    const wchar_t* class_name = nullptr;
    WNDPROC procedure = nullptr;
    const wchar_t* title = nullptr;
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT at{};
};

// A window of a class of its own; nothing when either cannot be made.
HWND open_probe_window(const ProbeWindow& wanted) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = wanted.procedure;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = wanted.class_name;
    RegisterClassW(&cls);
    return CreateWindowExW(wanted.ex_style, wanted.class_name, wanted.title, wanted.style, wanted.at.left,
                           wanted.at.top, wanted.at.right - wanted.at.left, wanted.at.bottom - wanted.at.top, nullptr,
                           nullptr, cls.hInstance, nullptr);
}

int focus_window() {
    HWND window = open_probe_window(
        {L"QuorvaneProbeFocus", plain, L"probe focus", WS_POPUP | WS_VISIBLE, WS_EX_TOPMOST, {0, 0, 60, 60}});
    SetForegroundWindow(window);
    return run_window(window);
}

// As a game does: its window goes to the top of the topmost band, then takes the foreground.
void take_the_foreground(HWND window) {
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
    // Windows tells every WinEvent hook of the new foreground window by
    // itself; Wine 8 does not, so the game says it.
    NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
}

constexpr UINT cue_message = WM_APP + 1;

LRESULT CALLBACK game(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == cue_message) {
        take_the_foreground(window);
        std::printf("again\n");
        std::fflush(stdout);
        return 0;
    }
    return plain(window, message, wparam, lparam);
}

HWND game_window(const wchar_t* title) {
    HWND window = open_probe_window({game_class, game, title, WS_POPUP | WS_VISIBLE, 0, {200, 150, 1000, 750}});
    if (window != nullptr) take_the_foreground(window);
    return window;
}

// The monitors in the system's order, each "monitor=LEFT,TOP,RIGHT,BOTTOM".
std::vector<RECT> monitors() {
    std::vector<RECT> found;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR, HDC, LPRECT rect, LPARAM list) {
            reinterpret_cast<std::vector<RECT>*>(list)->push_back(*rect);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

int print_monitors() {
    for (const RECT& monitor : monitors()) {
        std::printf("monitor=%ld,%ld,%ld,%ld\n", monitor.left, monitor.top, monitor.right, monitor.bottom);
    }
    return 0;
}

// A borderless full-screen game on the monitor of that index, in the
// foreground, until ended.
int game_on_monitor(const char* index) {
    const std::vector<RECT> all = monitors();
    const auto chosen = static_cast<std::size_t>(std::atoi(index));
    if (chosen >= all.size()) {
        std::fprintf(stderr, "wprobe: no monitor %s of %zu\n", index, all.size());
        return 1;
    }
    HWND window =
        open_probe_window({game_class, game, L"probe game on a monitor", WS_POPUP | WS_VISIBLE, 0, all[chosen]});
    if (window == nullptr) return 1;
    take_the_foreground(window);
    return run_window(window);
}

int topmost_game(const char* title) {
    std::array<wchar_t, 64> name{};
    std::swprintf(name.data(), name.size(), L"%hs", title);
    return run_window(game_window(name.data()));
}

int game_on_cue() {
    std::printf("pid=%lu\n", GetCurrentProcessId());
    std::fflush(stdout);
    std::array<char, 16> line{};
    if (std::fgets(line.data(), static_cast<int>(line.size()), stdin) == nullptr) return 1;
    HWND window = game_window(L"probe game");
    if (window == nullptr) return 1;
    // Each further line is a cue, read beside the window's message loop.
    const auto read_cues = [](void* game) -> DWORD {
        std::array<char, 16> cue{};
        while (std::fgets(cue.data(), static_cast<int>(cue.size()), stdin) != nullptr) {
            PostMessageW(static_cast<HWND>(game), cue_message, 0, 0);
        }
        return 0;
    };
    HANDLE reader = CreateThread(nullptr, 0, read_cues, window, 0, nullptr);
    if (reader == nullptr) return 1;
    CloseHandle(reader);
    return run_window(window);
}

int hold_backquote() {
    HWND window = open_probe_window({L"QuorvaneProbeHotkey", plain, L"probe hotkey", WS_POPUP});
    if (window == nullptr || RegisterHotKey(window, 1, MOD_NOREPEAT, VK_OEM_3) == 0) return 1;
    return run_window(window);
}

LRESULT CALLBACK staying(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_CLOSE) return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

int host_that_stays() {
    return run_window(open_probe_window({L"QuorvaneOverlayHost", staying, L"probe host", WS_OVERLAPPED}));
}

int change_resolution(const char* width, const char* height) {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(std::atoi(width));
    mode.dmPelsHeight = static_cast<DWORD>(std::atoi(height));
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    const LONG changed = ChangeDisplaySettingsExW(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr);
    return changed == DISP_CHANGE_SUCCESSFUL ? 0 : 1;
}

int move_away() {
    HWND window = overlay();
    return window != nullptr && SetWindowPos(window, nullptr, 100, 100, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE) != 0
               ? 0
               : 1;
}

// Wine never changes a monitor's scale while programs run: the message as
// Windows sends it then, with the rectangle it suggests for 150 percent of
// a window moved away.
int dpi_changed() {
    HWND window = overlay();
    if (window == nullptr) return 1;
    RECT suggested{100, 100, 700, 550};
    SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
    return 0;
}

int z_order() {
    HWND overlay_window = overlay();
    HWND game = FindWindowW(game_class, nullptr);
    if (overlay_window == nullptr || game == nullptr) return 1;
    // The top-level windows from the top down: the first of the two met is above.
    HWND above = nullptr;
    for (HWND window = GetTopWindow(nullptr); window != nullptr && above == nullptr;
         window = GetWindow(window, GW_HWNDNEXT)) {
        if (window == overlay_window || window == game) above = window;
    }
    std::array<wchar_t, 256> foreground{};
    GetWindowTextW(GetForegroundWindow(), foreground.data(), static_cast<int>(foreground.size()));
    std::printf("overlay_above_game=%d\nforeground=%ls\n", above == overlay_window, foreground.data());
    return 0;
}

// A NAME=TEXT line, the text in UTF-8.
void print_text(const char* name, const std::wstring& text) {
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, bytes.data(), size, nullptr, nullptr);
    std::printf("%s=%s\n", name, bytes.c_str());
}

// The tooltip windows of the process that shows the notification area:
// Wine's gives each icon one, and shows a balloon as another.
std::vector<HWND> notification_area_tooltips() {
    struct Search {
        DWORD shell = 0;
        std::vector<HWND> found;
    } search;
    HWND area = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (area == nullptr || GetWindowThreadProcessId(area, &search.shell) == 0) return {};
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(data);
            std::array<wchar_t, 64> name{};
            GetClassNameW(window, name.data(), static_cast<int>(name.size()));
            DWORD process = 0;
            GetWindowThreadProcessId(window, &process);
            if (process == wanted.shell && std::wcscmp(name.data(), TOOLTIPS_CLASSW) == 0) {
                wanted.found.push_back(window);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

bool is_balloon(HWND tooltip) { return (GetWindowLongPtrW(tooltip, GWL_STYLE) & TTS_BALLOON) != 0; }

// The notification area's balloon, while it shows.
HWND shown_balloon() {
    for (HWND tooltip : notification_area_tooltips()) {
        if (is_balloon(tooltip) && IsWindowVisible(tooltip) != 0) return tooltip;
    }
    return nullptr;
}

int balloon() {
    HWND shown = shown_balloon();
    std::printf("shown=%d\n", shown != nullptr);
    if (shown != nullptr) {
        // A tooltip answers with the text it shows; WM_GETTEXT reaches
        // another process's window, GetWindowText does not.
        std::array<wchar_t, 1024> text{};
        SendMessageW(shown, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
        print_text("text", text.data());
    }
    return 0;
}

// Wine's notification area gives each icon a tooltip window of its own.
std::vector<HWND> icon_tooltips() {
    std::vector<HWND> tooltips = notification_area_tooltips();
    std::erase_if(tooltips, is_balloon);
    return tooltips;
}

// The text of a tooltip window's first tool. The window reads the request
// and writes the text in its own process's memory: both are made there.
std::optional<std::wstring> tool_text(HWND tooltip) {
    DWORD process_id = 0;
    GetWindowThreadProcessId(tooltip, &process_id);
    HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, process_id);
    if (process == nullptr) return std::nullopt;
    struct Request {
        TTTOOLINFOW tool;
        std::array<wchar_t, 1024> text;  // as much as a tooltip copies out (INFOTIPSIZE)
    };
    auto* remote = static_cast<Request*>(
        VirtualAllocEx(process, nullptr, sizeof(Request), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    const auto ask = [&]() -> std::optional<std::wstring> {
        Request local{};
        local.tool.cbSize = sizeof local.tool;
        if (remote == nullptr || WriteProcessMemory(process, remote, &local, sizeof local, nullptr) == 0) return {};
        // Which tool it is, then its text into the buffer beside the request.
        if (SendMessageW(tooltip, TTM_ENUMTOOLSW, 0, reinterpret_cast<LPARAM>(&remote->tool)) == 0 ||
            ReadProcessMemory(process, &remote->tool, &local.tool, sizeof local.tool, nullptr) == 0) {
            return {};
        }
        local.tool.lpszText = remote->text.data();
        if (WriteProcessMemory(process, &remote->tool, &local.tool, sizeof local.tool, nullptr) == 0) return {};
        SendMessageW(tooltip, TTM_GETTEXTW, local.text.size(), reinterpret_cast<LPARAM>(&remote->tool));
        if (ReadProcessMemory(process, &remote->text, &local.text, sizeof local.text, nullptr) == 0) return {};
        local.text.back() = L'\0';
        return std::wstring(local.text.data());
    };
    auto text = ask();
    if (remote != nullptr) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    CloseHandle(process);
    return text;
}

// Wine's shell32 hands each Shell_NotifyIcon request to the notification
// area's window as WM_COPYDATA: the request in dwData, the icon's data in a
// layout of Wine's own, which begins so.
struct WineIconData {
    LONG window;
    UINT id;
    UINT flags;
    UINT callback_message;
    std::array<wchar_t, 128> tip;
};

LRESULT CALLBACK stand_in_area(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    static std::set<std::pair<LONG, UINT>> held;
    if (message != WM_COPYDATA) return DefWindowProcW(window, message, wparam, lparam);
    const auto& request = *reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    if (request.cbData < sizeof(WineIconData)) return FALSE;
    WineIconData icon{};
    std::memcpy(&icon, request.lpData, sizeof icon);
    const std::pair key{icon.window, icon.id};
    // As a notification area answers: an icon is added once, and changed
    // only while it is held.
    const auto answer = [&] {
        switch (request.dwData) {
            case NIM_ADD:
                return held.insert(key).second;
            case NIM_DELETE:
                return held.erase(key) == 1;
            default:
                return held.contains(key);
        }
    };
    const bool taken = answer();
    if (taken && (icon.flags & NIF_TIP) != 0 && (request.dwData == NIM_ADD || request.dwData == NIM_MODIFY)) {
        icon.tip.back() = L'\0';
        print_text(request.dwData == NIM_ADD ? "added" : "modified", icon.tip.data());
        std::fflush(stdout);
    }
    return taken ? TRUE : FALSE;
}

// A notification area of the tests' own where Wine's has ended: Wine starts
// no second one under running programs. Like Explorer when it starts, it
// tells every top-level window that its taskbar was created.
int stand_in_notification_area() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = stand_in_area;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"Shell_TrayWnd";
    if (FindWindowW(cls.lpszClassName, nullptr) != nullptr || RegisterClassW(&cls) == 0) return 1;
    HWND window =
        CreateWindowExW(0, cls.lpszClassName, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, cls.hInstance, nullptr);
    if (window == nullptr) return 1;
    PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    return run_window(window);
}

int tray_tooltip() {
    // The tests' notification area holds the overlay's icon alone.
    const std::vector<HWND> tooltips = icon_tooltips();
    const auto text = tooltips.size() == 1 ? tool_text(tooltips.front()) : std::nullopt;
    if (!text) return 1;
    print_text("tooltip", *text);
    return 0;
}

int remove_icon() {
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = host();
    icon.uID = overlay_icon_uid;
    return icon.hWnd != nullptr && Shell_NotifyIconW(NIM_DELETE, &icon) != FALSE ? 0 : 1;
}

// As Explorer says it once its taskbar is up.
int taskbar_created() {
    return PostMessageW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0) != 0 ? 0 : 1;
}

int end_notification_area() {
    DWORD pid = 0;
    HWND area = FindWindowW(L"Shell_TrayWnd", nullptr);
    if (area == nullptr || GetWindowThreadProcessId(area, &pid) == 0) return 1;
    HANDLE shell = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (shell == nullptr) return 1;
    const bool ended = TerminateProcess(shell, 1) != 0 && WaitForSingleObject(shell, 10000) == WAIT_OBJECT_0;
    CloseHandle(shell);
    return ended ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "state") == 0) return state();
    if (argc >= 3 && std::strcmp(argv[1], "tray") == 0) return tray(argc - 2, argv + 2);
    if (argc >= 2 && std::strcmp(argv[1], "close") == 0) {
        HWND window = overlay();
        return window != nullptr && PostMessageW(window, WM_CLOSE, 0, 0) != 0 ? 0 : 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "focus-window") == 0) return focus_window();
    if (argc >= 2 && std::strcmp(argv[1], "count") == 0) return count();
    if (argc >= 2 && std::strcmp(argv[1], "notification-area") == 0) {
        // The window that notification icons are sent to; a change of nothing
        // succeeds only for an icon the notification area holds.
        NOTIFYICONDATAW icon{};
        icon.cbSize = sizeof icon;
        icon.hWnd = host();
        icon.uID = overlay_icon_uid;
        std::printf("present=%d\nicon=%d\n", FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr,
                    icon.hWnd != nullptr && Shell_NotifyIconW(NIM_MODIFY, &icon) != FALSE);
        return 0;
    }
    if (argc >= 2 && std::strcmp(argv[1], "end-notification-area") == 0) return end_notification_area();
    if (argc >= 2 && std::strcmp(argv[1], "tray-tooltip") == 0) return tray_tooltip();
    if (argc >= 2 && std::strcmp(argv[1], "remove-icon") == 0) return remove_icon();
    if (argc >= 2 && std::strcmp(argv[1], "taskbar-created") == 0) return taskbar_created();
    if (argc >= 2 && std::strcmp(argv[1], "stand-in-notification-area") == 0) return stand_in_notification_area();
    if (argc >= 2 && std::strcmp(argv[1], "monitors") == 0) return print_monitors();
    if (argc >= 3 && std::strcmp(argv[1], "game-on-monitor") == 0) return game_on_monitor(argv[2]);
    if (argc >= 2 && std::strcmp(argv[1], "topmost-game") == 0) return topmost_game(argc >= 3 ? argv[2] : "probe game");
    if (argc >= 2 && std::strcmp(argv[1], "game-on-cue") == 0) return game_on_cue();
    if (argc >= 2 && std::strcmp(argv[1], "z-order") == 0) return z_order();
    if (argc >= 4 && std::strcmp(argv[1], "change-resolution") == 0) return change_resolution(argv[2], argv[3]);
    if (argc >= 2 && std::strcmp(argv[1], "move-away") == 0) return move_away();
    if (argc >= 2 && std::strcmp(argv[1], "dpi-changed") == 0) return dpi_changed();
    if (argc >= 2 && std::strcmp(argv[1], "balloon") == 0) return balloon();
    if (argc >= 2 && std::strcmp(argv[1], "dismiss-balloon") == 0) {
        HWND balloon = shown_balloon();
        return balloon != nullptr && ShowWindow(balloon, SW_HIDE) != 0 ? 0 : 1;
    }
    if (argc >= 2 && std::strcmp(argv[1], "hold-backquote") == 0) return hold_backquote();
    if (argc >= 2 && std::strcmp(argv[1], "host-that-stays") == 0) return host_that_stays();
    std::fprintf(stderr,
                 "usage: wprobe state | tray MESSAGE... | close | focus-window | count | notification-area |\n"
                 "       end-notification-area | tray-tooltip | remove-icon | taskbar-created |\n"
                 "       stand-in-notification-area | topmost-game [TITLE] | game-on-cue | balloon |\n"
                 "       dismiss-balloon | z-order | hold-backquote | host-that-stays | change-resolution W H |\n"
                 "       move-away | dpi-changed\n");
    return 2;
}
