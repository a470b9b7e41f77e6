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

}  // namespace

NotifyIcon::NotifyIcon(HWND window, std::string id, HICON image, std::wstring tooltip, std::vector<TrayMenuEntry> menu,
                       Callbacks callbacks)
    : window_(window),
      id_(std::move(id)),
      image_(image),
      tooltip_(std::move(tooltip)),
      menu_(std::move(menu)),
      callbacks_(std::move(callbacks)) {}

Result<std::unique_ptr<NotifyIcon>> NotifyIcon::create(HWND window, std::string id, HICON image, std::wstring tooltip,
                                                       std::vector<TrayMenuEntry> menu, Callbacks callbacks) {
    std::unique_ptr<NotifyIcon> icon(
        new NotifyIcon(window, std::move(id), image, std::move(tooltip), std::move(menu), std::move(callbacks)));
    if (auto added = icon->add(); !added) return std::unexpected(added.error());
    return icon;
}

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

Status NotifyIcon::add() {
    NOTIFYICONDATAW icon = data(NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP | (image_ != nullptr ? NIF_ICON : 0U));
    if (Shell_NotifyIconW(NIM_ADD, &icon) == FALSE) return failure("the notification area refused the icon");
    // Version 4 reports the cursor position with each callback.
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

void NotifyIcon::on_taskbar_created() {
    (void)add();  // dropped: without a notification area the shortcuts still work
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
    const auto* found = std::ranges::find(button_messages, message, &ButtonMessage::message);
    if (found == button_messages.end()) return;
    deliver(found->kind, found->button, found->state);
    // The menu opens on the release only; the WM_CONTEXTMENU that follows
    // would nest a second TrackPopupMenu, which fails.
    if (message == WM_RBUTTONUP) show_menu(at);
}

void NotifyIcon::show_menu(POINT at) {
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
    if (chosen >= 1 && chosen <= menu_.size()) callbacks_.on_menu_item(menu_[chosen - 1].id);
}

}  // namespace qv::win32
