// The settings of the program's one window, the overlay window. Every field
// is applied by the window shell when it creates the window at start.
#pragma once

#include <boost/url/url.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/texts.hpp"
#include "shell/types.hpp"

namespace qv {

enum class LocalAddressForm : std::uint8_t { plain, https };

struct Rgba {
    std::uint8_t red, green, blue, alpha;
};

struct WindowSettings {
    std::string label;
    bool created_at_start = true;
    // Without a first address the web view opens the local start page.
    std::optional<boost::urls::url> first_address;
    std::string title;
    std::optional<LogicalPosition> position;  // outer top-left corner at creation
    std::optional<LogicalSize> size;          // inner size at creation
    std::optional<LogicalSize> min_size;
    std::optional<LogicalSize> max_size;
    bool kept_inside_monitor = false;
    bool centred = false;
    bool resizable = true;
    bool maximisable = true;
    bool minimisable = true;
    bool closable = true;
    bool full_screen = false;
    bool maximised = false;
    bool focused_at_creation = false;
    bool focusable = true;
    bool visible = true;
    bool transparent = false;
    bool decorations = true;
    bool shadow = true;
    bool always_on_top = false;
    bool always_on_bottom = false;
    bool on_all_workspaces = false;
    bool taskbar_button = true;
    bool protected_from_capture = false;
    std::optional<std::string> window_class_name;
    std::optional<Theme> theme;  // unset: follow the system
    std::vector<std::string> window_effects;
    std::optional<Rgba> background_colour;
    std::optional<std::string> owner_label;
    std::optional<std::string> user_agent;
    bool handles_file_drops = true;
    bool zoom_shortcuts = false;
    bool browser_extensions = false;
    LocalAddressForm local_address_form = LocalAddressForm::plain;
    std::optional<bool> developer_tools;  // unset: the window shell's default
    bool private_browsing = false;
    std::optional<std::string> proxy;
    std::vector<std::string> extra_web_view_arguments;
    std::optional<std::string> web_view_data_folder;  // unset: the shell's default
    std::optional<bool> background_throttling;        // unset: the web view's default
    bool page_scripts = true;
    bool form_autofill = true;
};

// The overlay look: transparent, frameless, shadowless, always on top, laid
// at (0, 0) with 1920 x 1080 logical pixels and shown without taking focus.
WindowSettings overlay_window_settings(boost::urls::url first_address);

}  // namespace qv
