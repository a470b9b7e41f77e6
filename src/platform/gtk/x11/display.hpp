// The X11 side of the Linux backend: an override-redirect window cut to what
// the page paints, the keyboard by grab, the shortcuts by key grabs and raw
// key events, one copy per display by a selection.
#pragma once

#include "platform/gtk/display_server.hpp"

namespace qv::gtk {

// After GTK was made to choose X11 (gdk_set_allowed_backends).
Result<std::unique_ptr<DisplayServer>> open_x11_display(ShortcutSink on_shortcut, FocusSink on_focus_change);

}  // namespace qv::gtk
