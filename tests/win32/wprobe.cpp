// What another Windows program sees of the overlay, for the tests under Wine.
//
//   wprobe state                  key=value lines of the overlay window
//   wprobe tray MESSAGE           posts a tray callback (lbuttonup, rbuttonup, ...) to the overlay
//   wprobe close                  asks the overlay window to close
//   wprobe focus-window           a small window that holds the keyboard focus until ended
//   wprobe count                  how many overlay windows there are, and how many take the mouse
//   wprobe notification-area      whether the shell's notification area is there, and holds the overlay's icon
//   wprobe end-notification-area  ends the process that shows the notification area (Wine's explorer)
//   wprobe topmost-game           a window, "probe game", that makes itself topmost and takes the foreground,
//                                 until ended
//   wprobe z-order                whether the overlay is above the "probe game" window, and the foreground window
//   wprobe hold-backquote         registers the backquote key as a hotkey of its own, as the overlay does on a US
//                                 layout, and holds it until ended
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <map>
#include <string>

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

int tray(const char* name) {
    const std::map<std::string, UINT> messages{
        {"lbuttondown", WM_LBUTTONDOWN}, {"lbuttonup", WM_LBUTTONUP}, {"lbuttondblclk", WM_LBUTTONDBLCLK},
        {"rbuttondown", WM_RBUTTONDOWN}, {"rbuttonup", WM_RBUTTONUP}, {"mousemove", WM_MOUSEMOVE},
    };
    const auto found = messages.find(name);
    HWND window = host();
    if (found == messages.end() || window == nullptr) return 1;
    // As a version-4 notification icon reports it: the message and the
    // icon's id in lparam, the cursor in wparam.
    PostMessageW(window, WM_APP + 2, MAKEWPARAM(40, 40), MAKELPARAM(found->second, 1));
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
    if (window == nullptr) return 1;
    std::printf("ready\n");
    std::fflush(stdout);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) DispatchMessageW(&message);
    return 0;
}

int focus_window() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = plain;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"QuorvaneProbeFocus";
    RegisterClassW(&cls);
    HWND window = CreateWindowExW(WS_EX_TOPMOST, cls.lpszClassName, L"probe focus", WS_POPUP | WS_VISIBLE, 0, 0, 60, 60,
                                  nullptr, nullptr, cls.hInstance, nullptr);
    SetForegroundWindow(window);
    return run_window(window);
}

// As a game does: its window goes to the top of the topmost band, then takes the foreground.
int topmost_game() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = plain;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = game_class;
    RegisterClassW(&cls);
    HWND window = CreateWindowExW(0, game_class, L"probe game", WS_POPUP | WS_VISIBLE, 200, 150, 800, 600, nullptr,
                                  nullptr, cls.hInstance, nullptr);
    SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(window);
    // Windows tells every WinEvent hook of the new foreground window by
    // itself; Wine 8 does not, so the game says it.
    NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, window, OBJID_WINDOW, CHILDID_SELF);
    return run_window(window);
}

int hold_backquote() {
    WNDCLASSW cls{};
    cls.lpfnWndProc = plain;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"QuorvaneProbeHotkey";
    RegisterClassW(&cls);
    HWND window = CreateWindowExW(0, cls.lpszClassName, L"probe hotkey", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                  cls.hInstance, nullptr);
    if (window == nullptr || RegisterHotKey(window, 1, MOD_NOREPEAT, VK_OEM_3) == 0) return 1;
    return run_window(window);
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
    if (argc >= 3 && std::strcmp(argv[1], "tray") == 0) return tray(argv[2]);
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
    if (argc >= 2 && std::strcmp(argv[1], "topmost-game") == 0) return topmost_game();
    if (argc >= 2 && std::strcmp(argv[1], "z-order") == 0) return z_order();
    if (argc >= 2 && std::strcmp(argv[1], "hold-backquote") == 0) return hold_backquote();
    std::fprintf(stderr,
                 "usage: wprobe state | tray MESSAGE | close | focus-window | count | notification-area |\n"
                 "       end-notification-area | topmost-game | z-order | hold-backquote\n");
    return 2;
}
