// The granted operations the page bridge answers, the same on every
// platform; every other granted one answers "unsupported on this platform".
#pragma once

#include <set>
#include <string>

namespace qv::testing {

inline const std::set<std::string> answered_operations{"app.add_listener",
                                                       "app.identifier",
                                                       "app.name",
                                                       "app.package_kind",
                                                       "app.remove_listener",
                                                       "app.shell_version",
                                                       "app.supports_multiple_windows",
                                                       "app.version",
                                                       "event.emit",
                                                       "event.emit_to",
                                                       "event.listen",
                                                       "event.unlisten",
                                                       "webview.list",
                                                       "webview.position",
                                                       "webview.size",
                                                       "window.available_monitors",
                                                       "window.current_monitor",
                                                       "window.cursor_position",
                                                       "window.inner_position",
                                                       "window.inner_size",
                                                       "window.is_always_on_top",
                                                       "window.is_closable",
                                                       "window.is_content_protected",
                                                       "window.is_decorated",
                                                       "window.is_enabled",
                                                       "window.is_focused",
                                                       "window.is_fullscreen",
                                                       "window.is_maximizable",
                                                       "window.is_maximized",
                                                       "window.is_minimizable",
                                                       "window.is_minimized",
                                                       "window.is_resizable",
                                                       "window.is_skip_taskbar",
                                                       "window.is_visible",
                                                       "window.list",
                                                       "window.monitor_from_point",
                                                       "window.outer_position",
                                                       "window.outer_size",
                                                       "window.primary_monitor",
                                                       "window.scale_factor",
                                                       "window.theme",
                                                       "window.title",
                                                       "window.toggle_maximize"};

}  // namespace qv::testing
