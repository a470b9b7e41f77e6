// What differs between the display servers the Linux backend runs on: how
// the overlay's window stays above the game, lets clicks through and takes
// the keyboard; where the global shortcuts come from; how one copy claims the
// session. x11/ and wayland/ each implement it; the window and its web view,
// the page policy, the tray and the loop are theirs alike.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string_view>

#include "shell/shell.hpp"

namespace qv::gtk {

using ShortcutSink = std::function<void(const ShortcutRecord&, KeyState)>;
// Another window got the focus, or the focused one moved.
using FocusSink = std::function<void()>;

// One window's place on the display server.
class Surface {
public:
    virtual ~Surface() = default;
    // On: every click falls through to what is beneath. Off: the whole
    // window takes them.
    virtual Status set_click_through(bool on) = 0;
    virtual Status set_always_on_top(bool on) = 0;
    // The window's top-left corner, in GTK's logical pixels: on Wayland, the
    // output that holds the point.
    virtual Status move_to(int x, int y) = 0;
    // Above whatever came over it since, with the keys typed.
    virtual Status take_keyboard() = 0;
    // The keys back to where they went before take_keyboard().
    virtual Status give_back_keyboard() = 0;
    // Where another program's focused window lies when it fills a monitor;
    // nothing where the display server leaves the output to the compositor.
    virtual Result<std::optional<PhysicalRect>> focused_full_screen_window() = 0;
};

class DisplayServer {
public:
    virtual ~DisplayServer() = default;
    // False when another copy of the program holds the session already.
    virtual Result<bool> claim_session(std::string_view identifier) = 0;
    virtual Status register_shortcut(const ShortcutRecord& record) = 0;
    // What the window is made as, before GTK realizes it.
    virtual GtkWindowType window_type(const WindowSettings& settings) = 0;
    // For a window made as window_type() says, not yet realized.
    virtual std::unique_ptr<Surface> attach_surface(GtkWindow* window, const WindowSettings& settings) = 0;
};

// Initializes GTK on the session's display server: a Wayland compositor
// that offers the layer shell gets its own backend; an X server, or a
// Wayland session without the layer shell (GNOME) through XWayland, the
// X11 one.
Result<std::unique_ptr<DisplayServer>> open_display_server(ShortcutSink on_shortcut, FocusSink on_focus_change);

}  // namespace qv::gtk
