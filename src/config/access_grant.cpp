#include "config/access_grant.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "config/window_settings.hpp"

namespace qv {
namespace {

using namespace std::string_view_literals;

constexpr std::array app_default{
    "app.version"sv,       "app.name"sv,
    "app.identifier"sv,    "app.package_kind"sv,
    "app.shell_version"sv, "app.supports_multiple_windows"sv,
    "app.add_listener"sv,  "app.remove_listener"sv,
};
constexpr std::array app_others{
    "app.show"sv,
    "app.hide"sv,
    "app.set_theme"sv,
    "app.exit"sv,
    "app.restart"sv,
    "app.default_window_icon"sv,
    "app.data_store_identifiers"sv,
    "app.remove_data_store"sv,
};

constexpr std::array event_default{
    "event.listen"sv,
    "event.unlisten"sv,
    "event.emit"sv,
    "event.emit_to"sv,
};

constexpr std::array image_default{
    "image.from_rgba"sv, "image.from_bytes"sv, "image.from_path"sv, "image.rgba"sv, "image.size"sv,
};

constexpr std::array menu_default{
    "menu.new"sv,
    "menu.create_default"sv,
    "menu.append"sv,
    "menu.prepend"sv,
    "menu.insert"sv,
    "menu.remove"sv,
    "menu.remove_at"sv,
    "menu.items"sv,
    "menu.get"sv,
    "menu.popup"sv,
    "menu.set_as_app_menu"sv,
    "menu.set_as_window_menu"sv,
    "menu.set_as_windows_menu"sv,
    "menu.set_as_help_menu"sv,
    "menu.text"sv,
    "menu.set_text"sv,
    "menu.is_enabled"sv,
    "menu.set_enabled"sv,
    "menu.is_checked"sv,
    "menu.set_checked"sv,
    "menu.set_accelerator"sv,
    "menu.set_icon"sv,
};

constexpr std::array path_default{
    "path.resolve_directory"sv, "path.resolve"sv, "path.normalize"sv, "path.join"sv,
    "path.dirname"sv,           "path.extname"sv, "path.basename"sv,  "path.is_absolute"sv,
};

constexpr std::array resource_default{"resources.close"sv};

constexpr std::array tray_default{
    "tray.new"sv,
    "tray.get_by_id"sv,
    "tray.remove_by_id"sv,
    "tray.set_icon"sv,
    "tray.set_menu"sv,
    "tray.set_tooltip"sv,
    "tray.set_title"sv,
    "tray.set_visible"sv,
    "tray.set_temp_dir_path"sv,
    "tray.set_icon_as_template"sv,
    "tray.set_show_menu_on_left_click"sv,
    "tray.set_menu_on_left_click"sv,
};

constexpr std::array web_view_default{
    "webview.list"sv,
    "webview.position"sv,
    "webview.size"sv,
    "webview.toggle_devtools"sv,
};
constexpr std::array web_view_others{
    "webview.create"sv,
    "webview.create_window"sv,
    "webview.close"sv,
    "webview.navigate"sv,
    "webview.set_position"sv,
    "webview.set_size"sv,
    "webview.set_focus"sv,
    "webview.show"sv,
    "webview.hide"sv,
    "webview.set_zoom"sv,
    "webview.print"sv,
    "webview.reparent"sv,
    "webview.clear_browsing_data"sv,
    "webview.set_background_color"sv,
};

constexpr std::array window_default{
    "window.list"sv,
    "window.scale_factor"sv,
    "window.inner_position"sv,
    "window.outer_position"sv,
    "window.inner_size"sv,
    "window.outer_size"sv,
    "window.is_fullscreen"sv,
    "window.is_minimized"sv,
    "window.is_maximized"sv,
    "window.is_focused"sv,
    "window.is_decorated"sv,
    "window.is_resizable"sv,
    "window.is_maximizable"sv,
    "window.is_minimizable"sv,
    "window.is_closable"sv,
    "window.is_visible"sv,
    "window.is_enabled"sv,
    "window.is_always_on_top"sv,
    "window.is_skip_taskbar"sv,
    "window.is_content_protected"sv,
    "window.title"sv,
    "window.current_monitor"sv,
    "window.primary_monitor"sv,
    "window.available_monitors"sv,
    "window.monitor_from_point"sv,
    "window.cursor_position"sv,
    "window.theme"sv,
    "window.toggle_maximize"sv,
};
constexpr std::array window_others{
    "window.create"sv,
    "window.close"sv,
    "window.destroy"sv,
    "window.show"sv,
    "window.hide"sv,
    "window.set_focus"sv,
    "window.minimize"sv,
    "window.unminimize"sv,
    "window.maximize"sv,
    "window.unmaximize"sv,
    "window.center"sv,
    "window.set_position"sv,
    "window.set_size"sv,
    "window.set_min_size"sv,
    "window.set_max_size"sv,
    "window.set_size_constraints"sv,
    "window.set_resizable"sv,
    "window.set_maximizable"sv,
    "window.set_minimizable"sv,
    "window.set_closable"sv,
    "window.set_title"sv,
    "window.set_decorations"sv,
    "window.set_shadow"sv,
    "window.set_effects"sv,
    "window.set_always_on_top"sv,
    "window.set_always_on_bottom"sv,
    "window.set_visible_on_all_workspaces"sv,
    "window.set_content_protected"sv,
    "window.set_skip_taskbar"sv,
    "window.set_fullscreen"sv,
    "window.set_simple_fullscreen"sv,
    "window.set_icon"sv,
    "window.set_cursor_grab"sv,
    "window.set_cursor_visible"sv,
    "window.set_cursor_icon"sv,
    "window.set_cursor_position"sv,
    "window.set_ignore_cursor_events"sv,
    "window.set_enabled"sv,
    "window.set_focusable"sv,
    "window.set_progress_bar"sv,
    "window.set_badge_count"sv,
    "window.set_badge_label"sv,
    "window.set_overlay_icon"sv,
    "window.set_title_bar_style"sv,
    "window.set_theme"sv,
    "window.set_background_color"sv,
    "window.start_dragging"sv,
    "window.start_resize_dragging"sv,
    "window.request_user_attention"sv,
    "window.toggle_maximize_state"sv,
    "window.print"sv,
};

constexpr std::array hotkey_others{
    "hotkey.register"sv,       "hotkey.register_all"sv,  "hotkey.unregister"sv,
    "hotkey.unregister_all"sv, "hotkey.is_registered"sv,
};

constexpr std::array<std::string_view, 0> none{};

constexpr std::array families{
    OperationFamily{"app", app_default, app_others},
    OperationFamily{"event", event_default, none},
    OperationFamily{"image", image_default, none},
    OperationFamily{"menu", menu_default, none},
    OperationFamily{"path", path_default, none},
    OperationFamily{"resources", resource_default, none},
    OperationFamily{"tray", tray_default, none},
    OperationFamily{"webview", web_view_default, web_view_others},
    OperationFamily{"window", window_default, window_others},
    OperationFamily{"hotkey", none, hotkey_others},
};

}  // namespace

std::span<const OperationFamily> operation_catalogue() { return families; }

AccessGrant::AccessGrant(std::map<std::string_view, GrantRecord, std::less<>> grants,
                         std::vector<std::string_view> refused)
    : grants_(std::move(grants)), refused_(std::move(refused)) {}

Access AccessGrant::check(std::string_view operation, std::string_view window_label, std::string_view web_view_label,
                          OriginKind origin) const {
    if (std::ranges::find(refused_, operation) != refused_.end()) return Access::refused;
    const auto found = grants_.find(operation);
    if (found == grants_.end()) return Access::refused;
    const GrantRecord& record = found->second;
    const bool window_matches = std::ranges::find(record.window_patterns, window_label) != record.window_patterns.end();
    const bool web_view_matches =
        record.web_view_patterns.empty() ||
        std::ranges::find(record.web_view_patterns, web_view_label) != record.web_view_patterns.end();
    return record.origin == origin && window_matches && web_view_matches ? Access::allowed : Access::refused;
}

AccessGrant compiled_access_grant() {
    std::map<std::string_view, GrantRecord, std::less<>> grants;
    for (const OperationFamily& family : families) {
        for (std::string_view operation : family.default_set) {
            grants.emplace(operation, GrantRecord{{overlay_window_label}, {}, OriginKind::local});
        }
    }
    return {std::move(grants), {}};
}

}  // namespace qv
