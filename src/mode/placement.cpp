#include "mode/placement.hpp"

#include "config/window_settings.hpp"

namespace qv {

Status place_overlay_window(App& app) {
    Window* window = app.window(overlay_window_label);
    if (window == nullptr) return {};

    // Only a failed query falls back to the primary monitor; "no monitor"
    // is an answer and stands.
    MonitorQuery monitor = window->current_monitor();
    if (!monitor) monitor = window->primary_monitor();

    if (const std::optional<Monitor> found = monitor.value_or(std::nullopt)) {
        // Physical pixels as reported, the taskbar area included. The
        // position goes first so the size lands on the right monitor.
        (void)window->set_position(found->position);  // dropped: the window stays usable
        (void)window->set_size(found->size);          // dropped, likewise
    }
    return window->set_cursor_pass_through(true);
}

}  // namespace qv
