#include "platform/win32/tray.hpp"

#include <windowsx.h>

#include <algorithm>
#include <array>

#include "platform/win32/text.hpp"

namespace qv::win32 {
namespace {

constexpr UINT icon_uid = 1;

// What each button message of the icon is to the program.
struct ButtonMessage {
    UINT message;
    TrayEventKind kind;
    MouseButton button;
    ButtonState state;
};
constexpr std::array button_messages{
    ButtonMessage{WM_LBUTTONDOWN, TrayEventKind::click, MouseButton::left, ButtonState::down},
    ButtonMessage{WM_LBUTTONUP, TrayEventKind::click, MouseButton::left, ButtonState::up},
    ButtonMessage{WM_RBUTTONDOWN, TrayEventKind::click, MouseButton::right, ButtonState::down},
    ButtonMessage{WM_RBUTTONUP, TrayEventKind::click, MouseButton::right, ButtonState::up},
    ButtonMessage{WM_MBUTTONDOWN, TrayEventKind::click, MouseButton::middle, ButtonState::down},
    ButtonMessage{WM_MBUTTONUP, TrayEventKind::click, MouseButton::middle, ButtonState::up},
    ButtonMessage{WM_LBUTTONDBLCLK, TrayEventKind::double_click, MouseButton::left, ButtonState::up},
    ButtonMessage{WM_RBUTTONDBLCLK, TrayEventKind::double_click, MouseButton::right, ButtonState::up},
    ButtonMessage{WM_MBUTTONDBLCLK, TrayEventKind::double_click, MouseButton::middle, ButtonState::up},
};

// What a version-4 icon's shell sends besides the button messages: the
// click each stands for. It sends them after a click as well, for that
// same click (the repeats below).
struct Selection {
    UINT message;
    MouseButton button;
};
constexpr std::array selections{
    Selection{NIN_SELECT, MouseButton::left},       // the icon chosen
    Selection{NIN_KEYSELECT, MouseButton::left},    // Space or Enter on the focused icon
    Selection{WM_CONTEXTMENU, MouseButton::right},  // its menu asked for: Shift+F10 or the Menu key
};

// The message the shell sends right after another for the same gesture.
struct Repeat {
    UINT after;
    UINT repeat;
};
constexpr std::array repeats{
    Repeat{WM_LBUTTONUP, NIN_SELECT},
    Repeat{WM_RBUTTONUP, WM_CONTEXTMENU},
    // Explorer selects the icon twice for one Enter press.
    Repeat{NIN_KEYSELECT, NIN_KEYSELECT},
};

}  // namespace

NotifyIcon::NotifyIcon(HWND window, std::string id, HICON image, std::wstring tooltip, std::vector<TrayMenuEntry> menu,
                       Callbacks callbacks)
    : window_(window),
      id_(std::move(id)),
      image_(image),
      tooltip_(std::move(tooltip)),
      menu_(std::move(menu)),
      callbacks_(std::move(callbacks)) {}

NOTIFYICONDATAW NotifyIcon::data(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = icon_uid;
    data.uFlags = flags;
    data.uCallbackMessage = tray_callback_message;
    data.hIcon = image_;
    // The tip holds 127 characters and its terminator.
    const std::size_t length = std::min<std::size_t>(tooltip_.size(), std::size(data.szTip) - 1);
    std::copy_n(tooltip_.data(), length, data.szTip);
    data.uVersion = NOTIFYICON_VERSION_4;
    return data;
}

Status NotifyIcon::show() {
    NOTIFYICONDATAW icon = data(NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP | (image_ != nullptr ? NIF_ICON : 0U));
    // Explorer also says its taskbar was created when only the pixel density
    // changed, with the icon still there: then it is brought up to date.
    if (Shell_NotifyIconW(NIM_ADD, &icon) == FALSE && Shell_NotifyIconW(NIM_MODIFY, &icon) == FALSE) {
        return failure("the notification area refused the icon");
    }
    // Version 4 reports the cursor position with each callback, and the
    // keyboard's selections.
    (void)Shell_NotifyIconW(NIM_SETVERSION, &icon);  // dropped: an older shell still sends the mouse messages
    return {};
}

NotifyIcon::~NotifyIcon() {
    NOTIFYICONDATAW icon = data(0);
    (void)Shell_NotifyIconW(NIM_DELETE, &icon);  // dropped: the icon goes with the process anyway
    if (image_ != nullptr) DestroyIcon(image_);
}

Status NotifyIcon::set_tooltip(std::wstring tooltip) {
    tooltip_ = std::move(tooltip);
    NOTIFYICONDATAW icon = data(NIF_TIP | NIF_SHOWTIP);
    if (Shell_NotifyIconW(NIM_MODIFY, &icon) == FALSE) return failure("the notification area refused the tooltip");
    return {};
}

Status NotifyIcon::show_balloon(std::wstring_view title, std::wstring_view text) {
    NOTIFYICONDATAW icon = data(NIF_INFO);
    // The title holds 63 characters and its terminator, the text 255.
    std::copy_n(title.data(), std::min(title.size(), std::size(icon.szInfoTitle) - 1), icon.szInfoTitle);
    std::copy_n(text.data(), std::min(text.size(), std::size(icon.szInfo) - 1), icon.szInfo);
    // Not in the quiet hour after a player's first sign-in, as the shell asks
    // of every notification that can go unshown.
    icon.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;
    if (Shell_NotifyIconW(NIM_MODIFY, &icon) == FALSE) return failure("the notification area refused the balloon");
    return {};
}

void NotifyIcon::on_taskbar_created() {
    (void)show();  // dropped: without a notification area the shortcuts still work
}

bool NotifyIcon::repeats_last_gesture(UINT message) const {
    return message == awaited_repeat_ && GetTickCount64() < repeat_until_;
}

void NotifyIcon::on_callback(WPARAM wparam, LPARAM lparam) {
    // With version 4 the message is in the low word and the cursor in wparam.
    const UINT message = LOWORD(lparam);
    const POINT at{GET_X_LPARAM(wparam), GET_Y_LPARAM(wparam)};
    const auto deliver = [&](TrayEventKind kind, MouseButton button, ButtonState state) {
        callbacks_.on_tray_event(
            TrayEvent{id_, kind, button, state, {static_cast<double>(at.x), static_cast<double>(at.y)}, {}});
    };
    if (message == WM_MOUSEMOVE) {
        deliver(pointer_over_ ? TrayEventKind::move : TrayEventKind::enter, MouseButton::left, ButtonState::up);
        pointer_over_ = true;
        return;
    }
    const bool repeated = repeats_last_gesture(message);
    awaited_repeat_ = 0;
    if (repeated) return;
    // Awaited before the handlers run: the repeat may come while they do.
    if (const auto* repeat = std::ranges::find(repeats, message, &Repeat::after); repeat != repeats.end()) {
        awaited_repeat_ = repeat->repeat;
        // The shell sends it at once; a player's next press takes longer.
        repeat_until_ = GetTickCount64() + GetDoubleClickTime();
    }
    if (const auto* selection = std::ranges::find(selections, message, &Selection::message);
        selection != selections.end()) {
        // A whole click: pressed and released over the icon.
        deliver(TrayEventKind::click, selection->button, ButtonState::down);
        deliver(TrayEventKind::click, selection->button, ButtonState::up);
    } else if (const auto* found = std::ranges::find(button_messages, message, &ButtonMessage::message);
               found != button_messages.end()) {
        deliver(found->kind, found->button, found->state);
    } else {
        return;
    }
    if (message == WM_RBUTTONUP || message == WM_CONTEXTMENU) show_menu(at, message == WM_CONTEXTMENU);
}

void NotifyIcon::show_menu(POINT at, bool opened_by_keyboard) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return;
    for (std::size_t i = 0; i < menu_.size(); ++i) {
        AppendMenuW(menu, MF_STRING | (menu_[i].enabled ? 0U : MF_GRAYED), i + 1, menu_[i].text.c_str());
    }
    // Without the foreground the menu would not close when the player
    // clicks elsewhere; the posted WM_NULL lets it close at once after.
    SetForegroundWindow(window_);
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, window_, nullptr));
    PostMessageW(window_, WM_NULL, 0, 0);
    DestroyMenu(menu);
    if (chosen >= 1 && chosen <= menu_.size()) {
        callbacks_.on_menu_item(menu_[chosen - 1].id);
    } else if (opened_by_keyboard) {
        // A menu the player opened from the keyboard and cancelled gives the
        // keyboard back to the notification area, where the player was.
        NOTIFYICONDATAW icon = data(0);
        (void)Shell_NotifyIconW(NIM_SETFOCUS, &icon);  // dropped: the keyboard stays where Windows puts it
    }
}

}  // namespace qv::win32
