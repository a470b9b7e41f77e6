// System-wide shortcuts on Windows: RegisterHotKey on the shell's hidden
// window, and a timer of that window per press that reports the release.
#pragma once

#include <windows.h>

#include <functional>
#include <map>

#include "shell/shell.hpp"

namespace qv::win32 {

// The virtual-key code that the key at a position sends under a keyboard
// layout; 0 when the layout has none there.
using KeyCodeOf = UINT (*)(Key key, HKL layout);

// The letters and digits by the code they carry on every layout, so that a
// shortcut keeps its letter; the other keys by their position (scan code),
// whose code each layout assigns.
UINT virtual_key_of(Key key, HKL layout);

// The layout of the window that has the foreground, whose keys a player
// types on; this thread's while no window has it.
HKL foreground_layout();

class Hotkeys {
public:
    // Presses and releases both come on the window's thread.
    using Handler = std::function<void(const ShortcutRecord&, KeyState)>;

    // Shortcuts are registered under the foreground window's layout, by
    // `key_code_of`: virtual_key_of in the program; the tests answer for a
    // second layout themselves, since Wine loads none.
    Hotkeys(HWND window, KeyCodeOf key_code_of, Handler on_event)
        : window_(window), key_code_of_(key_code_of), on_event_(std::move(on_event)), layout_(foreground_layout()) {}
    // Stops the watches of held keys: no release is reported afterwards.
    ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    // "HotKey already registered" when another program holds the combination.
    Status register_shortcut(const ShortcutRecord& record);

    // Registers anew, under the same identifier, each shortcut whose key
    // sends another code under `layout`, and each that could not be
    // registered so before. One that cannot be is inactive until then.
    void follow_layout(HKL layout);

    // WM_HOTKEY with the identifier the system reports, and the message's
    // time (GetMessageTime).
    void on_hotkey(WPARAM id, DWORD message_time);
    // WM_TIMER of the window, which only the watches of held keys set.
    void on_timer(WPARAM timer);

private:
    struct Registered {
        ShortcutRecord record;
        UINT virtual_key;      // as registered; 0 once inactive
        UINT held_key = 0;     // the code the held press came by; 0 while none is held
        DWORD pressed_at = 0;  // the held press's message time
    };

    void move_to(std::uint32_t id, Registered& shortcut, UINT virtual_key);
    void release(Registered& shortcut, UINT_PTR timer);

    HWND window_;
    KeyCodeOf key_code_of_;
    Handler on_event_;
    HKL layout_;
    std::map<std::uint32_t, Registered> registered_;
};

}  // namespace qv::win32
