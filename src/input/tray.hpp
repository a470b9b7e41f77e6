// The tray icon "qv-tray": its tooltip shows the mode, a left click toggles,
// and its right-click menu toggles or quits.
#pragma once

#include "config/texts.hpp"
#include "shell/shell.hpp"

namespace qv {

// Fails when a menu item or the menu cannot be made; a tray icon that
// cannot be built is dropped.
Status build_tray(App& app);

void on_menu_event(App& app, const MenuEvent& event);
void on_tray_event(TrayIcon& icon, const TrayEvent& event);

}  // namespace qv
