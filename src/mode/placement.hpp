// Lays the overlay window over its whole monitor: at start, where it also
// puts the window into PLAYING so the game keeps the mouse from the first
// moment, and again each time the display changes.
#pragma once

#include "shell/shell.hpp"

namespace qv {

// Fails only when cursor pass-through cannot be turned on.
Status place_overlay_window(App& app);

// A resolution, a monitor or a scale changed: the window is laid over its
// monitor again, and the interaction mode stays as the player left it.
void follow_display_change(App& app);

// Another window got the focus, or the focused one changed its place: a
// game in full screen on another monitor than the overlay's takes the HUD
// there, in the mode the player left it in.
void follow_focus_change(App& app);

}  // namespace qv
