// The interaction mode: PLAYING (the mouse falls through to the game) or
// MOUSE ON (the overlay takes mouse and focus).
#pragma once

#include "config/texts.hpp"
#include "shell/shell.hpp"

namespace qv {

// Switches to the other mode and applies it to the overlay window and the
// tray tooltip. Main thread only; never fails: a step that fails is dropped
// and the rest still run.
void toggle_interaction_mode(App& app);

// True while PLAYING. Read-only outside the toggle.
bool click_through();

}  // namespace qv
