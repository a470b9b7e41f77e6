#include "input/tray.hpp"

#include <utility>

#include "mode/interaction_mode.hpp"
#include "shell/exit_request.hpp"

namespace qv {

Status build_tray(App& app) {
    auto toggle = app.create_menu_item({std::string(toggle_item_id), std::string(toggle_item_text), true, {}});
    if (!toggle) return std::unexpected(toggle.error());
    auto quit = app.create_menu_item({std::string(quit_item_id), std::string(quit_item_text), true, {}});
    if (!quit) return std::unexpected(quit.error());

    std::vector<std::unique_ptr<MenuItem>> items;
    items.push_back(std::move(*toggle));
    items.push_back(std::move(*quit));
    auto menu = app.create_menu(std::move(items));
    if (!menu) return std::unexpected(menu.error());

    TraySettings settings{
        .id = std::string(tray_icon_id),
        .image = app.default_window_icon(),
        .tooltip = std::string(playing_tooltip),
        .menu = std::move(*menu),
        .menu_on_left_click = false,
        .on_menu_event = on_menu_event,
        .on_tray_event = on_tray_event,
    };
    // Dropped: without an icon the shortcuts still toggle and quit.
    (void)app.build_tray_icon(std::move(settings));
    return {};
}

void on_menu_event(App& app, const MenuEvent& event) {
    if (event.item_id == quit_item_id) {
        request_exit(app, exit_orderly);
    } else if (event.item_id == toggle_item_id) {
        toggle_interaction_mode(app);
    }
}

void on_tray_event(TrayIcon& icon, const TrayEvent& event) {
    if (event.kind == TrayEventKind::click && event.button == MouseButton::left && event.state == ButtonState::up) {
        toggle_interaction_mode(icon.app());
    }
}

}  // namespace qv
