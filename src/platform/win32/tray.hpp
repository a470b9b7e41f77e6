// The notification-area icon: Shell_NotifyIconW with its callback message
// on the shell's hidden window, and the menu as a pop-up menu.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <functional>
#include <string>
#include <vector>

#include "shell/shell.hpp"

namespace qv::win32 {

inline constexpr UINT tray_callback_message = WM_APP + 2;

struct TrayMenuEntry {
    std::string id;
    std::wstring text;
    bool enabled;
};

class NotifyIcon {
public:
    struct Callbacks {
        std::function<void(const TrayEvent&)> on_tray_event;
        std::function<void(const std::string& item_id)> on_menu_item;
    };

    // Shows the icon; fails when the shell refuses it.
    static Result<std::unique_ptr<NotifyIcon>> create(HWND window, std::string id, HICON image, std::wstring tooltip,
                                                      std::vector<TrayMenuEntry> menu, Callbacks callbacks);
    ~NotifyIcon();  // takes the icon out of the notification area
    NotifyIcon(const NotifyIcon&) = delete;
    NotifyIcon& operator=(const NotifyIcon&) = delete;

    Status set_tooltip(std::wstring tooltip);

    // The icon's callback message, as the window procedure receives it.
    void on_callback(WPARAM wparam, LPARAM lparam);
    // Explorer restarted: the icon goes back into the new notification area.
    void on_taskbar_created();

private:
    NotifyIcon(HWND window, std::string id, HICON image, std::wstring tooltip, std::vector<TrayMenuEntry> menu,
               Callbacks callbacks);
    Status add();
    void show_menu(POINT at);
    [[nodiscard]] NOTIFYICONDATAW data(UINT flags) const;

    HWND window_;
    std::string id_;
    HICON image_;
    std::wstring tooltip_;
    std::vector<TrayMenuEntry> menu_;
    Callbacks callbacks_;
    bool pointer_over_ = false;
};

}  // namespace qv::win32
