// System-wide shortcuts on X11: passive key grabs on the root window over a
// connection of their own, whose events reach the GLib main loop.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "shell/result.hpp"
#include "shell/types.hpp"

namespace qv::gtk {

class X11Hotkeys {
public:
    // Called on the main loop's thread: once when a registered combination
    // is pressed (holding it gives no further press), and once when its
    // main key is released, with the record as registered.
    using Handler = std::function<void(const ShortcutRecord&, KeyState)>;

    // Opens its own connection to `display_name` and attaches its event
    // source to the thread-default GLib main context.
    static Result<std::unique_ptr<X11Hotkeys>> create(const std::string& display_name, Handler on_event);

    // Grabs the combination with every CapsLock and NumLock variant. A
    // combination another client holds gives the error "HotKey already
    // registered", and nothing of it stays grabbed.
    Status register_shortcut(const ShortcutRecord& record);

    // Whether a key event of this keycode and X modifier state is one of the
    // registered combinations, whatever the state of CapsLock and NumLock.
    [[nodiscard]] bool is_shortcut(unsigned int keycode, unsigned int state) const;

    // The keyboard a shortcut's passive grab took is let go of after the
    // shortcut's handler, so that a toggle's input region goes out first. A
    // keyboard grab over another connection, from the handler, comes after
    // this call, or the server finds the keyboard still held.
    void release_keyboard();

    // Whether the overlay's window holds the keyboard with a grab of its own.
    // Then no passive grab can fire, and a shortcut's raw press acts at once
    // instead of a round trip later. Said wrongly, a press still acts once;
    // its key only stays grabbed until it comes up.
    void set_keyboard_held_by_overlay(bool held);

    ~X11Hotkeys();
    X11Hotkeys(const X11Hotkeys&) = delete;
    X11Hotkeys& operator=(const X11Hotkeys&) = delete;

    struct State;

private:
    explicit X11Hotkeys(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace qv::gtk
