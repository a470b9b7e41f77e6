#include "mode/placement.hpp"

#include "config/window_settings.hpp"

namespace qv {
namespace {

// Main thread only, as every placement is.
bool laying = false;

class Laying {
public:
    Laying() { laying = true; }
    ~Laying() { laying = false; }
    Laying(const Laying&) = delete;
    Laying& operator=(const Laying&) = delete;
};

// The monitor of another program's focused window that fills its monitor:
// the HUD goes over the game. Nothing when there is none, or it cannot be
// told (dropped: the window's own monitor serves).
std::optional<Monitor> monitor_of_the_game(Window& window) {
    const Result<std::optional<PhysicalRect>> focused = window.focused_full_screen_window();
    if (!focused || !*focused) return std::nullopt;
    const PhysicalRect& game = **focused;
    const PhysicalPosition centre{game.position.x + static_cast<std::int32_t>(game.size.width / 2),
                                  game.position.y + static_cast<std::int32_t>(game.size.height / 2)};
    return window.monitor_at(centre).value_or(std::nullopt);
}

void lay_over(Window& window, const Monitor& monitor) {
    // Physical pixels as reported, the taskbar area included. The position
    // goes first so the size lands on the right monitor.
    (void)window.set_position(monitor.position);  // dropped: the window stays usable
    (void)window.set_size(monitor.size);          // dropped, likewise
}

void lay_over_its_monitor(Window& window) {
    // A change heard while the window is being laid is the move's own doing:
    // Windows tells a window of its new scale from inside the move that takes
    // it to a monitor of another scale. The monitor was read before the move,
    // in physical pixels that no scale alters, and the laying goes on.
    if (laying) return;
    const Laying guard;

    if (const std::optional<Monitor> game = monitor_of_the_game(window)) {
        lay_over(window, *game);
        return;
    }
    // Only a failed query falls back to the primary monitor; "no monitor"
    // is an answer and stands.
    MonitorQuery monitor = window.current_monitor();
    if (!monitor) monitor = window.primary_monitor();
    if (const std::optional<Monitor> found = monitor.value_or(std::nullopt)) lay_over(window, *found);
}

}  // namespace

Status place_overlay_window(App& app) {
    Window* window = app.window(overlay_window_label);
    if (window == nullptr) return {};
    lay_over_its_monitor(*window);
    return window->set_cursor_pass_through(true);
}

void follow_display_change(App& app) {
    if (Window* window = app.window(overlay_window_label)) lay_over_its_monitor(*window);
}

void follow_focus_change(App& app) {
    Window* window = app.window(overlay_window_label);
    if (window == nullptr || laying) return;
    const Laying guard;
    const std::optional<Monitor> game = monitor_of_the_game(*window);
    if (!game) return;
    // A window already over the game's monitor stays as it is.
    const Result<PhysicalRect> now = window->outer_bounds();
    if (now && *now == PhysicalRect{game->position, game->size}) return;
    lay_over(*window, *game);
}

}  // namespace qv
