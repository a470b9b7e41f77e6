// System-wide shortcuts on Windows: RegisterHotKey on the shell's hidden
// window, and a timer of that window per press that reports the release.
#pragma once

#include <windows.h>

#include <functional>
#include <map>

#include "shell/shell.hpp"

namespace qv::win32 {

class Hotkeys {
public:
    // Presses and releases both come on the window's thread.
    using Handler = std::function<void(const ShortcutRecord&, KeyState)>;

    Hotkeys(HWND window, Handler on_event) : window_(window), on_event_(std::move(on_event)) {}
    // Stops the watches of held keys: no release is reported afterwards.
    ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    // "HotKey already registered" when another program holds the combination.
    Status register_shortcut(const ShortcutRecord& record);

    // WM_HOTKEY with the identifier the system reports.
    void on_hotkey(WPARAM id);
    // WM_TIMER of the window, which only the watches of held keys set.
    void on_timer(WPARAM timer);

private:
    struct Registered {
        ShortcutRecord record;
        UINT virtual_key;
        bool held = false;
    };

    void release(Registered& shortcut, UINT_PTR timer);

    HWND window_;
    Handler on_event_;
    std::map<std::uint32_t, Registered> registered_;
};

// The virtual-key code of a key position, on a US layout; 0 when Windows
// has none for it.
UINT virtual_key_of(Key key);

}  // namespace qv::win32
