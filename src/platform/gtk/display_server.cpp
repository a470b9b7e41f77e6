#include "platform/gtk/display_server.hpp"

#include <utility>

#include "platform/gtk/wayland/display.hpp"
#include "platform/gtk/x11/display.hpp"

namespace qv::gtk {

Result<std::unique_ptr<DisplayServer>> open_display_server(ShortcutSink on_shortcut, FocusSink on_focus_change) {
    const bool wayland = wayland_offers_layer_shell();
    gdk_set_allowed_backends(wayland ? "wayland" : "x11");
    if (gtk_init_check(nullptr, nullptr) == FALSE) {
        return failure(wayland ? "cannot open the Wayland display" : "cannot open the X11 display");
    }
    // A Wayland compositor puts a surface made without an output on the
    // output it chooses (the focused one): the program is told of no focus.
    return wayland ? open_wayland_display(std::move(on_shortcut))
                   : open_x11_display(std::move(on_shortcut), std::move(on_focus_change));
}

}  // namespace qv::gtk
