#include "platform/win32/overlay_window.hpp"

#include <dwmapi.h>
#include <shellscalingapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <array>

#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "config/bridge_call.hpp"
#include "platform/win32/exclusive_full_screen.hpp"
#include "platform/win32/monitors.hpp"
#include "platform/win32/text.hpp"

namespace qv::win32 {
namespace {

constexpr const wchar_t* window_class = L"QuorvaneOverlayWindow";
// Local content is answered at this plain-http origin, never on the network.
constexpr std::wstring_view local_origin = L"http://qv.localhost";

Status window_call(BOOL succeeded, const char* what) {
    if (succeeded == FALSE) return failure(std::string(what) + ": " + last_error_text());
    return {};
}

bool of_another_program(HWND window) {
    DWORD process = 0;
    return window != nullptr && GetWindowThreadProcessId(window, &process) != 0 && process != GetCurrentProcessId();
}

// The taskbar with its notification area (on each monitor), and the flyout
// of the icons it hides: where the player clicks the tray icon.
bool in_notification_area(HWND window) {
    if (window == nullptr) return false;
    std::array<wchar_t, 64> name{};
    if (GetClassNameW(GetAncestor(window, GA_ROOT), name.data(), static_cast<int>(name.size())) == 0) return false;
    const std::wstring_view class_name(name.data());
    return class_name == L"Shell_TrayWnd" || class_name == L"Shell_SecondaryTrayWnd" ||
           class_name == L"NotifyIconOverflowWindow" || class_name == L"TopLevelWindowForOverflowXamlIsland";
}

// The process that started `process`; nothing when it is gone.
std::optional<DWORD> parent_process_of(DWORD process) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return std::nullopt;
    std::optional<DWORD> parent;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more != FALSE && !parent;
         more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == process) parent = entry.th32ParentProcessID;
    }
    CloseHandle(snapshot);
    return parent;
}

// Where the web view keeps the HUD site's data between runs:
// %LOCALAPPDATA%\<identifier>.
std::wstring default_data_folder(std::string_view identifier) {
    PWSTR local = nullptr;
    std::wstring folder;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local))) {
        folder = std::wstring(local) + L"\\" + wide(identifier);
    }
    CoTaskMemFree(local);
    return folder;
}

void register_class() {
    static const bool registered = [] {
        WNDCLASSEXW cls{};
        cls.cbSize = sizeof cls;
        cls.lpfnWndProc = DefWindowProcW;
        cls.hInstance = GetModuleHandleW(nullptr);
        cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        cls.lpszClassName = window_class;
        return RegisterClassExW(&cls) != 0;
    }();
    (void)registered;  // a class that failed to register shows up as CreateWindowExW's failure
}

// The window itself, not yet shown: its logical position and size become
// physical pixels by the scale of the monitor it opens on.
Result<HWND> open_window(const WindowSettings& settings) {
    const LogicalPosition position = settings.position.value_or(LogicalPosition{CW_USEDEFAULT, CW_USEDEFAULT});
    const LogicalSize size = settings.size.value_or(LogicalSize{800, 600});
    const POINT origin{static_cast<LONG>(position.x), static_cast<LONG>(position.y)};
    const double scale = scale_of(MonitorFromPoint(origin, MONITOR_DEFAULTTOPRIMARY));
    const int x = static_cast<int>(std::lround(position.x * scale));
    const int y = static_cast<int>(std::lround(position.y * scale));
    const int width = static_cast<int>(std::lround(size.width * scale));
    const int height = static_cast<int>(std::lround(size.height * scale));

    DWORD style = settings.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    if (!settings.resizable) style &= ~static_cast<DWORD>(WS_THICKFRAME | WS_MAXIMIZEBOX);
    DWORD ex_style = 0;
    if (settings.always_on_top) ex_style |= WS_EX_TOPMOST;
    ex_style |= settings.taskbar_button ? WS_EX_APPWINDOW : WS_EX_TOOLWINDOW;
    if (!settings.focusable) ex_style |= WS_EX_NOACTIVATE;

    HWND window = CreateWindowExW(ex_style, window_class, wide(settings.title).c_str(), style, x, y, width, height,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    if (window == nullptr) return failure("CreateWindowExW: " + last_error_text());
    return window;
}

WebViewOptions web_view_options(const WindowSettings& settings, const AppContext& context) {
    WebViewOptions options;
    options.first_address =
        settings.first_address ? wide(settings.first_address->buffer()) : std::wstring(local_origin) + L"/index.html";
    options.user_data_folder = settings.web_view_data_folder ? wide(*settings.web_view_data_folder)
                                                             : default_data_folder(context.identity.identifier);
    options.local_origin = std::wstring(local_origin);
    options.transparent = settings.transparent;
    options.zoom_control = settings.zoom_shortcuts;
    options.scripts = settings.page_scripts;
    options.developer_tools = settings.developer_tools.value_or(false);
    if (settings.user_agent) options.user_agent = wide(*settings.user_agent);
    return options;
}

}  // namespace

Result<std::unique_ptr<OverlayWindow>> OverlayWindow::create(const WindowSettings& settings, const AppContext& context,
                                                             HICON icon,
                                                             std::function<void(OverlayWindow*)> on_destroyed,
                                                             std::function<void()> on_display_change) {
    register_class();
    std::unique_ptr<OverlayWindow> self(
        new OverlayWindow(settings.label, context, std::move(on_destroyed), std::move(on_display_change)));

    auto opened = open_window(settings);
    if (!opened) return std::unexpected(opened.error());
    HWND window = *opened;
    self->window_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self.get()));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&procedure));
    if (icon != nullptr) {
        SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    self->transparent_ = settings.transparent;
    if (settings.transparent) {
        // The compositor blends the window by its alpha: where the page draws
        // nothing, what lies beneath shows through.
        static const auto blur_behind =
            system_export<decltype(&DwmEnableBlurBehindWindow)>(L"dwmapi.dll", "DwmEnableBlurBehindWindow");
        HRGN nowhere = CreateRectRgn(0, 0, -1, -1);
        const DWM_BLURBEHIND blur{DWM_BB_ENABLE | DWM_BB_BLURREGION, TRUE, nowhere, FALSE};
        // dropped: without composition the page is opaque
        if (blur_behind != nullptr) (void)blur_behind(window, &blur);
        DeleteObject(nowhere);
    }

    const WebViewOptions options = web_view_options(settings, context);
    OverlayWindow* target = self.get();
    const std::optional<std::wstring> runtime = installed_webview2_version();
    self->bridge_ = std::make_unique<PageBridge>(
        *target, settings.label, context, "WebView2" + (runtime ? " " + narrow(*runtime) : std::string()),
        [target](const std::string& event, const std::string& payload) {
            if (target->web_view_) {
                target->web_view_->post_to_page(R"({"qv":"event","event":)" + json_string(event) + R"(,"payload":)" +
                                                payload + "}");
            }
        });
    auto web_view = WebView2Host::create(
        window, options,
        WebViewCallbacks{
            .answer_local = [&context](std::string_view path) { return answer_local_request(*context.assets, path); },
            .on_web_message = [target](std::wstring_view source,
                                       std::string_view json) { return target->answer_web_message(source, json); },
        });
    if (!web_view) return std::unexpected(web_view.error());
    self->web_view_ = std::move(*web_view);

    if (settings.visible) {
        // Shown without taking the focus from the game.
        ShowWindow(window, settings.focused_at_creation ? SW_SHOW : SW_SHOWNOACTIVATE);
    }
    return self;
}

OverlayWindow::~OverlayWindow() { release(); }

void OverlayWindow::release() {
    if (window_ == nullptr) return;
    on_destroyed_ = nullptr;  // a release is no close: nobody is told
    ShowWindow(window_, SW_HIDE);
    web_view_.reset();
    DestroyWindow(window_);
}

LRESULT CALLBACK OverlayWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* self = reinterpret_cast<OverlayWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self != nullptr) {
        switch (message) {
            case WM_SIZE:
                if (self->web_view_) self->web_view_->resize_to_parent();
                break;
            // The view is a child of the runtime's: the keyboard reaches the
            // page only once the focus is handed on to it.
            case WM_SETFOCUS:
                if (self->web_view_) self->web_view_->focus_page();
                break;
            case WM_MOVE:
            case WM_WINDOWPOSCHANGED:
                if (self->web_view_) self->web_view_->parent_moved();
                break;
            // A new resolution or monitor (WM_DISPLAYCHANGE), or a new scale
            // for the window (WM_DPICHANGED). With the scale the system
            // suggests a rectangle scaled for it, which a per-monitor-aware
            // window is expected to take; the overlay's rule is its monitor's
            // whole rectangle, so the placement lays it there and the
            // suggestion goes unused.
            case WM_DISPLAYCHANGE:
            case WM_DPICHANGED:
                if (self->on_display_change_) self->on_display_change_();
                return 0;
            // Where the transparent view shows its parent, the parent's own
            // pixels are transparent black, which the compositor blends as
            // nothing (the blur-behind region): painted afresh on each
            // exposure, so that a resize leaves no stale frame there.
            case WM_ERASEBKGND:
                if (!self->transparent_) break;
                return 1;
            case WM_PAINT: {
                if (!self->transparent_) break;
                PAINTSTRUCT paint{};
                if (HDC context = BeginPaint(window, &paint)) {
                    FillRect(context, &paint.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
                    EndPaint(window, &paint);
                }
                return 0;
            }
            case WM_NCDESTROY: {
                self->window_ = nullptr;
                self->web_view_.reset();
                auto on_destroyed = std::move(self->on_destroyed_);
                if (on_destroyed) on_destroyed(self);
                return DefWindowProcW(window, message, wparam, lparam);
            }
            default:
                break;
        }
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

std::string OverlayWindow::answer_web_message(std::wstring_view source, std::string_view json) {
    // The document that sent the message decides its origin: only pages of
    // the local origin are local content.
    const std::wstring local_prefix = std::wstring(local_origin) + L"/";
    const OriginKind origin = source.starts_with(local_prefix) ? OriginKind::local : OriginKind::remote;
    const Result<std::string> answer = bridge_->answer(json, origin);
    if (!answer) return R"({"qv":"reply","error":)" + json_string(answer.error().description) + "}";
    return R"({"qv":"reply","value":)" + *answer + "}";
}

Status OverlayWindow::set_cursor_pass_through(bool on) {
    if (window_ == nullptr) return failure("the window is gone");
    // The HUD cannot show over a game in exclusive full screen, and a
    // window that took the mouse there would take every click of the desktop
    // once the player switched out of the game. The mode still changes; the
    // tray's balloon has told the player why nothing shows.
    if (!on && exclusive_full_screen_game_running()) {
        return failure("a game holds the display in exclusive full screen");
    }
    // A window that is both layered and transparent is skipped by
    // hit-testing with its children, the web view's own windows included;
    // transparent alone, those children still take the clicks. The window
    // is never given layered attributes (SetLayeredWindowAttributes): that
    // call moves it onto a redirection surface of its own, and a WebView2
    // window with a transparent page then shows as an opaque white sheet.
    // Electron's and winit's click-through over Chromium and WebView2 set
    // the same two styles without it, and take both off again, so that the
    // window is hit-tested and composed as before when the mouse comes back.
    constexpr LONG_PTR pass_through = WS_EX_TRANSPARENT | WS_EX_LAYERED;
    const LONG_PTR ex_style = GetWindowLongPtrW(window_, GWL_EXSTYLE);
    SetLastError(0);
    if (SetWindowLongPtrW(window_, GWL_EXSTYLE, on ? ex_style | pass_through : ex_style & ~pass_through) == 0 &&
        GetLastError() != 0) {
        return failure("SetWindowLongPtrW: " + last_error_text());
    }
    // Styles are cached until the frame is recomputed.
    return window_call(SetWindowPos(window_, nullptr, 0, 0, 0, 0,
                                    SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE),
                       "SetWindowPos");
}

Status OverlayWindow::set_always_on_top(bool on) {
    if (window_ == nullptr) return failure("the window is gone");
    // HWND_TOPMOST also raises the window to the top of the band, over a game
    // in exclusive full screen, which that knocks out of it; the overlay in
    // the band already stays where it is.
    const bool topmost = (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    if (on && topmost && exclusive_full_screen_game_running()) return {};
    return window_call(
        SetWindowPos(window_, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE),
        "SetWindowPos");
}

void OverlayWindow::return_to_top() {
    // A window taken off the topmost band stays where it is.
    if (window_ == nullptr || (GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_TOPMOST) == 0) return;
    (void)set_always_on_top(true);  // dropped: the next change of the foreground tries again
}

bool OverlayWindow::belongs_with(HWND other) const {
    if (window_ == nullptr || other == nullptr) return false;
    if (GetAncestor(other, GA_ROOTOWNER) == window_) return true;
    const std::optional<DWORD> browser = web_view_ ? web_view_->browser_process_id() : std::nullopt;
    DWORD process = 0;
    if (!browser || GetWindowThreadProcessId(other, &process) == 0) return false;
    // The runtime's renderer, GPU and utility processes are the browser
    // process's children.
    return process == *browser || parent_process_of(process) == browser;
}

Result<std::optional<PhysicalRect>> OverlayWindow::focused_full_screen_window() {
    // A game in exclusive full screen shows no other window over it, and a
    // window that rises over it knocks it out of full screen.
    if (exclusive_full_screen_game_running()) return std::nullopt;
    HWND foreground = GetForegroundWindow();
    if (!of_another_program(foreground) || in_notification_area(foreground) || belongs_with(foreground)) {
        return std::nullopt;
    }
    RECT window{};
    if (GetWindowRect(foreground, &window) == 0) return failure("GetWindowRect: " + last_error_text());
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoW(MonitorFromWindow(foreground, MONITOR_DEFAULTTONEAREST), &monitor) == 0) {
        return failure("GetMonitorInfoW: " + last_error_text());
    }
    // A borderless full-screen game covers its monitor exactly.
    if (EqualRect(&window, &monitor.rcMonitor) == 0) return std::nullopt;
    return PhysicalRect{{window.left, window.top},
                        {static_cast<std::uint32_t>(window.right - window.left),
                         static_cast<std::uint32_t>(window.bottom - window.top)}};
}

void OverlayWindow::note_foreground(HWND foreground) {
    if (of_another_program(foreground) && !in_notification_area(foreground) && !belongs_with(foreground)) {
        last_foreground_outside_tray_ = foreground;
    }
}

Status OverlayWindow::focus() {
    if (window_ == nullptr) return failure("the window is gone");
    // Taking the foreground from a game in exclusive full screen knocks it
    // out of full screen, and the overlay does not show over it anyway: the
    // mode changes, and the game keeps the keyboard.
    if (exclusive_full_screen_game_running()) {
        keyboard_taken_from_ = nullptr;
        return {};
    }
    HWND foreground = GetForegroundWindow();
    // A toggle from the tray icon or its menu: the taskbar or the menu took
    // the foreground from the game first.
    if (!of_another_program(foreground) || in_notification_area(foreground)) foreground = last_foreground_outside_tray_;
    if (auto status = window_call(SetForegroundWindow(window_), "SetForegroundWindow"); !status) return status;
    // The game, most often.
    keyboard_taken_from_ = foreground != nullptr && IsWindow(foreground) != FALSE ? foreground : nullptr;
    // A window that had the focus already gets no WM_SETFOCUS.
    if (web_view_) web_view_->focus_page();
    return {};
}

Status OverlayWindow::give_back_focus() {
    HWND taken_from = std::exchange(keyboard_taken_from_, nullptr);
    if (taken_from == nullptr || IsWindow(taken_from) == FALSE) return {};
    // Called on a shortcut's press or a tray click, whose handling holds the
    // right to set the foreground.
    return window_call(SetForegroundWindow(taken_from), "SetForegroundWindow");
}

Status OverlayWindow::set_position(PhysicalPosition position) {
    if (window_ == nullptr) return failure("the window is gone");
    return window_call(
        SetWindowPos(window_, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE),
        "SetWindowPos");
}

Status OverlayWindow::set_size(PhysicalSize size) {
    if (window_ == nullptr) return failure("the window is gone");
    // Without a frame the window's outer size is its inner size.
    RECT frame{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
    AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE)));
    return window_call(SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                                    SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE),
                       "SetWindowPos");
}

}  // namespace qv::win32
