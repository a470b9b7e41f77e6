#include "mode/interaction_mode.hpp"

#include <atomic>

#include "config/window_settings.hpp"

namespace qv {
namespace {

// Every run starts in PLAYING; the flag is never saved.
std::atomic<bool> click_through_flag{true};

}  // namespace

bool click_through() { return click_through_flag.load(); }

void toggle_interaction_mode(App& app) {
    // A load and a store, not a read-modify-write: every toggle runs on the
    // main thread, so none can come between them.
    const bool was_playing = click_through_flag.load();
    click_through_flag.store(!was_playing);

    if (Window* window = app.window(overlay_window_label)) {
        (void)window->set_cursor_pass_through(!was_playing);  // dropped: the next toggle sets it afresh
        (void)window->set_always_on_top(true);                // dropped, likewise
        // The game had the keyboard before MOUSE ON and gets it back after:
        // keys typed in PLAYING never land on the hidden page.
        if (was_playing) {
            (void)window->focus();  // dropped
        } else {
            (void)window->give_back_focus();  // dropped: the player can still click the game
        }
    }
    if (TrayIcon* tray = app.tray_icon(tray_icon_id)) {
        (void)tray->set_tooltip(was_playing ? mouse_on_tooltip : playing_tooltip);  // dropped
    }
}

}  // namespace qv
