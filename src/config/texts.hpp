// The program's own texts and the identifiers it finds its parts by, in one
// place: every layer may read them.
#pragma once

#include <string_view>

namespace qv {

// The overlay window's label.
inline constexpr std::string_view overlay_window_label = "main";

// The tray icon, and its tooltip in each interaction mode.
inline constexpr std::string_view tray_icon_id = "qv-tray";
inline constexpr std::string_view playing_tooltip = "Quorvane HUD \u2014 PLAYING (click-through). Click to use mouse.";
inline constexpr std::string_view mouse_on_tooltip = "Quorvane HUD \u2014 MOUSE ON. Click to return to game.";

// The tray menu's items.
inline constexpr std::string_view toggle_item_id = "toggle";
inline constexpr std::string_view quit_item_id = "quit";
inline constexpr std::string_view toggle_item_text = "Toggle mouse control (`)";
inline constexpr std::string_view quit_item_text = "Quit overlay";

}  // namespace qv
