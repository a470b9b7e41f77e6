#include "platform/win32/win32_shell.hpp"

#include <commctrl.h>
#include <objbase.h>
#include <shellapi.h>

#include <utility>

#include "platform/win32/exclusive_full_screen.hpp"
#include "platform/win32/icon.hpp"
#include "platform/win32/text.hpp"
#include "platform/win32/webview2.hpp"

namespace qv::win32 {
namespace {

constexpr const wchar_t* host_class = L"QuorvaneOverlayHost";
constexpr UINT exit_request_message = WM_APP + 1;
constexpr const wchar_t* runtime_download = L"https://developer.microsoft.com/microsoft-edge/webview2/";
constexpr std::string_view exclusive_full_screen_title = "The HUD is hidden in exclusive full screen";
constexpr std::string_view exclusive_full_screen_text =
    "This game runs in exclusive full screen, where no other window can show. Set the game to borderless or "
    "windowed full screen to see the HUD over it.";

// Ends the process at once, without clean-up, where no fault may leave.
[[noreturn]] void fail_fast() {
    RaiseFailFastException(nullptr, nullptr, 0);
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_FATAL_APP_EXIT));
    __builtin_unreachable();
}

HRESULT CALLBACK follow_links(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    if (notification == TDN_HYPERLINK_CLICKED) {
        ShellExecuteW(nullptr, L"open", reinterpret_cast<LPCWSTR>(lparam), nullptr, nullptr, SW_SHOWNORMAL);
    }
    return S_OK;
}

// What a player sees when the web view cannot run: a plain error with the
// way to the runtime.
void show_runtime_missing_dialog() {
    const auto init_common_controls =
        system_export<decltype(&InitCommonControlsEx)>(L"comctl32.dll", "InitCommonControlsEx");
    const auto task_dialog = system_export<decltype(&TaskDialogIndirect)>(L"comctl32.dll", "TaskDialogIndirect");
    if (init_common_controls == nullptr || task_dialog == nullptr) return;  // dropped: the failure is reported anyway
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    (void)init_common_controls(&controls);  // dropped: the dialog still tries, and the failure is reported anyway
    const std::wstring text =
        std::wstring(L"Could not find the WebView2 Runtime. Make sure it is installed or download it from <A HREF=\"") +
        runtime_download + L"\">" + runtime_download +
        L"</A>\n\nIt may be installed on another user account, but it is not available for this one.";
    TASKDIALOGCONFIG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_ALLOW_DIALOG_CANCELLATION;
    dialog.dwCommonButtons = TDCBF_OK_BUTTON;
    dialog.pszWindowTitle = L"Error";
    dialog.pszMainIcon = TD_ERROR_ICON;
    dialog.pszContent = text.c_str();
    dialog.pfCallback = follow_links;
    (void)task_dialog(&dialog, nullptr, nullptr, nullptr);  // dropped: the failure is reported all the same
}

}  // namespace

class Win32TrayIcon final : public ShellTrayIcon {
public:
    using ShellTrayIcon::ShellTrayIcon;

    Status set_tooltip(std::string_view text) override { return icon_->set_tooltip(wide(text)); }
    // Fails while the icon is not in the notification area.
    Status show_balloon(std::string_view title, std::string_view text) {
        return icon_->show_balloon(wide(title), wide(text));
    }
    [[nodiscard]] NotifyIcon& icon() { return *icon_; }
    void attach(std::unique_ptr<NotifyIcon> icon) { icon_ = std::move(icon); }

private:
    std::unique_ptr<NotifyIcon> icon_;
};

Win32Shell::Win32Shell() : ShellBase([] { PostQuitMessage(0); }) {}

Win32Shell::~Win32Shell() {
    if (host_window_ != nullptr) DestroyWindow(host_window_);
    if (session_claim_ != nullptr) CloseHandle(session_claim_);
}

void Win32Shell::write_error_report(std::string_view text) {
    // A windowed program has no console; the handle reaches a caller that
    // redirected the stream, and nobody else.
    HANDLE stream = GetStdHandle(STD_ERROR_HANDLE);
    if (stream == nullptr || stream == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    (void)WriteFile(stream, text.data(), static_cast<DWORD>(text.size()), &written,
                    nullptr);  // dropped: nowhere else to say it
}

std::optional<RgbaImage> Win32Shell::load_default_window_icon() { return win32::load_default_window_icon(); }

Status Win32Shell::build(const AppContext& context, ShortcutHandler on_shortcut) {
    take(context, std::move(on_shortcut));
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return failure("COM could not start");

    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = host_procedure;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = host_class;
    if (RegisterClassExW(&cls) == 0) return failure("the hotkey service's window class: " + last_error_text());
    // A hidden top-level window, not a message-only one: only top-level
    // windows hear that Explorer restarted.
    host_window_ = CreateWindowExW(0, host_class, L"Quorvane Overlay", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                                   GetModuleHandleW(nullptr), this);
    if (host_window_ == nullptr) return failure("the hotkey service's window: " + last_error_text());
    SetWindowLongPtrW(host_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
    // An overlay at a higher integrity level than Explorer's (started as
    // administrator) hears Explorer's broadcast only if it lets it through.
    // dropped: without it such an overlay's icon stays out of a restarted
    // Explorer's notification area, and the shortcuts still work
    (void)ChangeWindowMessageFilterEx(host_window_, taskbar_created_, MSGFLT_ALLOW, nullptr);

    hotkeys_ =
        std::make_unique<Hotkeys>(host_window_, virtual_key_of, [this](const ShortcutRecord& record, KeyState state) {
            if (!deliver_shortcut(record, state)) fail_fast();
        });

    auto foreground_watch = ForegroundWatch::start([this](HWND foreground) { follow_foreground(foreground); });
    // dropped: without it the overlay is still created topmost, only not put
    // back on top, and the shortcuts keep the layout they were registered by
    if (foreground_watch) foreground_watch_ = std::move(*foreground_watch);
    return {};
}

Result<bool> Win32Shell::claim_session() {
    // A named mutex in the session's own namespace, held until the process
    // ends: the system lets it go however the process ends.
    const std::wstring name = L"Local\\" + wide(context().identity.identifier);
    session_claim_ = CreateMutexW(nullptr, FALSE, name.c_str());
    if (session_claim_ == nullptr) return failure("CreateMutexW: " + last_error_text());
    return GetLastError() != ERROR_ALREADY_EXISTS;
}

Status Win32Shell::create_window(const WindowSettings& settings) {
    if (!webview2_runtime_available()) {
        show_runtime_missing_dialog();
        return failure("the WebView2 Runtime is not installed");
    }
    HICON icon = default_window_icon() ? icon_from(*default_window_icon()) : nullptr;
    auto window = OverlayWindow::create(
        settings, context(), icon, [this](OverlayWindow* destroyed) { on_window_destroyed(destroyed); },
        [this] { deliver_display_change(); });
    // A runtime recorded but gone, or a loader that finds none, is no runtime either.
    if (!window && is_runtime_missing(window.error())) {
        show_runtime_missing_dialog();
        return failure("the WebView2 Runtime is not installed");
    }
    if (!window) return std::unexpected(window.error());
    book_.add_window(std::move(*window));
    return {};
}

std::int32_t Win32Shell::run_event_loop() {
    // A game already in exclusive full screen when the overlay starts.
    tell_of_exclusive_full_screen();
    MSG message;
    while (!book_.stopped_with() && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    loop_ended_ = true;
    // A quit message from elsewhere ends with 0 like any orderly end.
    return book_.stopped_with().value_or(exit_orderly);
}

void Win32Shell::on_window_destroyed(OverlayWindow* window) { book_.remove_window(window); }

void Win32Shell::follow_foreground(HWND foreground) {
    // The window that took the foreground may type with another layout,
    // which moves the shortcuts found by position to other codes.
    hotkeys_->follow_layout(foreground_layout());
    for (const auto& window : book_.windows()) window->note_foreground(foreground);
    // Nothing rises over a game in exclusive full screen: it would drop out
    // of full screen.
    if (exclusive_full_screen_game_running()) {
        tell_of_exclusive_full_screen();
        return;
    }
    // A game that makes itself topmost and takes the foreground rises above
    // the overlay: it goes back on top, without taking the foreground from
    // the game. A dialog of the web view's stays above it.
    for (const auto& window : book_.windows()) {
        if (!window->belongs_with(foreground)) window->return_to_top();
    }
    // A game in full screen on another monitor takes the HUD there.
    deliver_focus_change();
}

void Win32Shell::tell_of_exclusive_full_screen() {
    if (told_of_exclusive_full_screen_ || !exclusive_full_screen_game_running()) return;
    Win32TrayIcon* tray = book_.tray();
    // Without an icon to tell it through, the next change of the foreground tries again.
    told_of_exclusive_full_screen_ =
        tray != nullptr && tray->show_balloon(exclusive_full_screen_title, exclusive_full_screen_text).has_value();
}

LRESULT CALLBACK Win32Shell::host_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* shell = reinterpret_cast<Win32Shell*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (shell == nullptr) return DefWindowProcW(window, message, wparam, lparam);
    switch (message) {
        case WM_HOTKEY:
            shell->hotkeys_->on_hotkey(wparam, static_cast<DWORD>(GetMessageTime()));
            return 0;
        case WM_TIMER:
            shell->hotkeys_->on_timer(wparam);
            return 0;
        case exit_request_message:
            shell->book_.stop(static_cast<std::int32_t>(wparam));
            return 0;
        // Another program asking the overlay to quit, as the installer does
        // before it replaces the program: an orderly end, as the tray's Quit.
        // Left to DefWindowProc, it would destroy the host window and leave
        // the overlay running without its shortcuts and tray icon.
        case WM_CLOSE:
            shell->book_.stop(exit_orderly);
            return 0;
        case tray_callback_message:
            if (Win32TrayIcon* tray = shell->book_.tray()) tray->icon().on_callback(wparam, lparam);
            return 0;
        default:
            if (Win32TrayIcon* tray = shell->book_.tray(); message == shell->taskbar_created_ && tray != nullptr) {
                tray->icon().on_taskbar_created();
            }
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

Status Win32Shell::post_exit_request(std::int32_t exit_code) {
    if (loop_ended_ || host_window_ == nullptr) return failure("the event loop takes no more messages");
    if (PostMessageW(host_window_, exit_request_message, static_cast<WPARAM>(exit_code), 0) == 0) {
        return failure("PostMessageW: " + last_error_text());
    }
    return {};
}

void Win32Shell::clean_up() {
    // The tray icon leaves the notification area first, and the foreground is
    // no longer watched; then each window is hidden and let go of with its
    // web view.
    auto windows = book_.release();
    foreground_watch_.reset();
    for (const auto& window : windows) window->release();
}

void Win32Shell::end_process(std::int32_t exit_code) { ExitProcess(static_cast<UINT>(exit_code)); }

Status Win32Shell::build_tray_icon(TraySettings settings) {
    HICON image = settings.image ? icon_from(*settings.image) : nullptr;
    std::vector<TrayMenuEntry> entries;
    if (settings.menu) {
        for (const MenuItemSpec& wanted : settings.menu->items()) {
            entries.push_back(TrayMenuEntry{wanted.id, wide(wanted.text), wanted.enabled});
        }
    }
    const std::wstring tooltip = wide(settings.tooltip);
    const std::string id = settings.id;
    auto tray = std::make_unique<Win32TrayIcon>(*this, std::move(settings), book_.fault_sink());
    Win32TrayIcon* target = tray.get();
    auto icon = std::make_unique<NotifyIcon>(
        host_window_, id, image, tooltip, std::move(entries),
        NotifyIcon::Callbacks{
            .on_tray_event = [target](const TrayEvent& event) { target->deliver(event); },
            .on_menu_item = [target](const std::string& item) { target->deliver_choice(item); },
        });
    // dropped: an icon the notification area cannot take yet (Explorer not
    // started, or restarting) is kept, and goes in when the taskbar is created
    (void)icon->show();
    tray->attach(std::move(icon));
    book_.set_tray(std::move(tray));
    return {};
}

Status Win32Shell::register_shortcut(const ShortcutRecord& record) { return hotkeys_->register_shortcut(record); }

}  // namespace qv::win32
