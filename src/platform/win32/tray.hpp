// The notification-area icon: Shell_NotifyIconW with its callback message
// on the shell's hidden window, and the menu as a pop-up menu.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <functional>
#include <string>
#include <string_view>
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

    // Not in the notification area until shown. One the area cannot take
    // yet (Explorer not started, or restarting) goes in when Explorer says
    // its taskbar was created.
    NotifyIcon(HWND window, std::string id, HICON image, std::wstring tooltip, std::vector<TrayMenuEntry> menu,
               Callbacks callbacks);
    ~NotifyIcon();  // takes the icon out of the notification area
    NotifyIcon(const NotifyIcon&) = delete;
    NotifyIcon& operator=(const NotifyIcon&) = delete;

    // Puts the icon into the notification area; fails while there is none.
    Status show();
    // Fails while the notification area does not hold the icon; the tooltip
    // is kept all the same, and goes in with the icon.
    Status set_tooltip(std::wstring tooltip);
    // A balloon from the icon, shown once; fails, and none shows later, while
    // the notification area does not hold the icon.
    Status show_balloon(std::wstring_view title, std::wstring_view text);

    // The icon's callback message, as the window procedure receives it.
    void on_callback(WPARAM wparam, LPARAM lparam);
    // Explorer's taskbar was created (Explorer started or restarted): the
    // icon goes into its notification area.
    void on_taskbar_created();

private:
    // Whether the shell sends `message` again for the gesture just delivered.
    [[nodiscard]] bool repeats_last_gesture(UINT message) const;
    void show_menu(POINT at, bool opened_by_keyboard);
    [[nodiscard]] NOTIFYICONDATAW data(UINT flags) const;

    HWND window_;
    std::string id_;
    HICON image_;
    std::wstring tooltip_;
    std::vector<TrayMenuEntry> menu_;
    Callbacks callbacks_;
    bool pointer_over_ = false;
    // The shell's second message for one gesture: NIN_SELECT after a left
    // release, WM_CONTEXTMENU after a right release, the second
    // NIN_KEYSELECT of an Enter press. Awaited only until `repeat_until_`
    // (a tick count), and no longer once another gesture starts.
    UINT awaited_repeat_ = 0;
    ULONGLONG repeat_until_ = 0;
};

}  // namespace qv::win32
