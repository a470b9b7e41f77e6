// The overlay window's monitors, geometry and state, in physical pixels:
// what the placement and the page bridge read.
#include <algorithm>

#include "platform/gtk/overlay_window.hpp"

namespace qv::gtk {
namespace {

PhysicalRect scaled(const GdkRectangle& logical, int scale) {
    return {{logical.x * scale, logical.y * scale},
            {static_cast<std::uint32_t>(std::max(0, logical.width) * scale),
             static_cast<std::uint32_t>(std::max(0, logical.height) * scale)}};
}

MonitorQuery described(GdkMonitor* monitor) {
    if (monitor == nullptr) return std::optional<Monitor>{};
    return std::optional<Monitor>{describe_monitor(monitor)};
}

}  // namespace

Monitor describe_monitor(GdkMonitor* monitor) {
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle geometry{};
    GdkRectangle work_area{};
    gdk_monitor_get_geometry(monitor, &geometry);
    gdk_monitor_get_workarea(monitor, &work_area);
    const PhysicalRect bounds = scaled(geometry, scale);
    const char* model = gdk_monitor_get_model(monitor);
    return Monitor{model != nullptr ? std::optional<std::string>(model) : std::nullopt, bounds.size, bounds.position,
                   scaled(work_area, scale), static_cast<double>(scale)};
}

MonitorQuery OverlayWindow::current_monitor() {
    if (window_ == nullptr) return failure("the window is gone");
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    if (gdk_window == nullptr) return failure("the window is not realized");
    // GDK's answer is the monitor holding the largest part of the window,
    // or the nearest one.
    return described(gdk_display_get_monitor_at_window(gtk_widget_get_display(window_), gdk_window));
}

MonitorQuery OverlayWindow::primary_monitor() {
    if (window_ == nullptr) return failure("the window is gone");
    return described(gdk_display_get_primary_monitor(gtk_widget_get_display(window_)));
}

Result<PhysicalRect> OverlayWindow::inner_bounds() {
    GdkWindow* gdk_window = window_ != nullptr ? gtk_widget_get_window(window_) : nullptr;
    if (gdk_window == nullptr) return failure("the window is not realized");
    GdkRectangle inner{};
    gdk_window_get_origin(gdk_window, &inner.x, &inner.y);
    inner.width = gdk_window_get_width(gdk_window);
    inner.height = gdk_window_get_height(gdk_window);
    return scaled(inner, gdk_window_get_scale_factor(gdk_window));
}

Result<PhysicalRect> OverlayWindow::outer_bounds() {
    GdkWindow* gdk_window = window_ != nullptr ? gtk_widget_get_window(window_) : nullptr;
    if (gdk_window == nullptr) return failure("the window is not realized");
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    return scaled(frame, gdk_window_get_scale_factor(gdk_window));
}

double OverlayWindow::scale_factor() {
    return window_ != nullptr ? static_cast<double>(gtk_widget_get_scale_factor(window_)) : 1.0;
}

WindowFlags OverlayWindow::flags() {
    if (window_ == nullptr) return {};
    GtkWindow* top = gtk_window();
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    const GdkWindowState state = gdk_window != nullptr ? gdk_window_get_state(gdk_window) : GdkWindowState{};
    const auto has = [state](GdkWindowState flag) { return (state & flag) != 0; };
    return WindowFlags{
        .full_screen = has(GDK_WINDOW_STATE_FULLSCREEN),
        .minimised = has(GDK_WINDOW_STATE_ICONIFIED),
        .maximised = has(GDK_WINDOW_STATE_MAXIMIZED),
        .always_on_top = above_all_ || has(GDK_WINDOW_STATE_ABOVE),
        .focused = gtk_window_is_active(top) != FALSE,
        .decorated = gtk_window_get_decorated(top) != FALSE,
        .resizable = gtk_window_get_resizable(top) != FALSE,
        .minimisable = true,
        .closable = gtk_window_get_deletable(top) != FALSE,
        .visible = gtk_widget_get_visible(window_) != FALSE,
        .enabled = gtk_widget_get_sensitive(window_) != FALSE,
        .skips_taskbar = above_all_ || gtk_window_get_skip_taskbar_hint(top) != FALSE,
        .content_protected = false,
    };
}

std::string OverlayWindow::title() {
    const char* title = window_ != nullptr ? gtk_window_get_title(gtk_window()) : nullptr;
    return title != nullptr ? title : "";
}

Theme OverlayWindow::theme() {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark != FALSE ? Theme::dark : Theme::light;
}

Result<std::vector<Monitor>> OverlayWindow::available_monitors() {
    if (window_ == nullptr) return failure("the window is gone");
    GdkDisplay* display = gtk_widget_get_display(window_);
    const int count = gdk_display_get_n_monitors(display);
    std::vector<Monitor> monitors;
    monitors.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        monitors.push_back(describe_monitor(gdk_display_get_monitor(display, i)));
    }
    return monitors;
}

MonitorQuery OverlayWindow::monitor_at(PhysicalPosition point) {
    if (window_ == nullptr) return failure("the window is gone");
    const int scale = gdk_scale();
    return described(
        gdk_display_get_monitor_at_point(gtk_widget_get_display(window_), point.x / scale, point.y / scale));
}

Result<std::optional<PhysicalRect>> OverlayWindow::focused_full_screen_window() {
    if (window_ == nullptr) return failure("the window is gone");
    return surface_->focused_full_screen_window();
}

Result<PhysicalPosition> OverlayWindow::cursor_position() {
    if (window_ == nullptr) return failure("the window is gone");
    GdkDisplay* display = gtk_widget_get_display(window_);
    int x = 0;
    int y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x, &y);
    const int scale = gdk_scale();
    return PhysicalPosition{x * scale, y * scale};
}

Result<PhysicalSize> OverlayWindow::web_view_size() {
    if (web_view_ == nullptr) return failure("the web view is gone");
    GtkWidget* view = GTK_WIDGET(web_view_);
    const int scale = gtk_widget_get_scale_factor(view);
    return PhysicalSize{static_cast<std::uint32_t>(std::max(0, gtk_widget_get_allocated_width(view)) * scale),
                        static_cast<std::uint32_t>(std::max(0, gtk_widget_get_allocated_height(view)) * scale)};
}

Status OverlayWindow::toggle_maximise() {
    GdkWindow* gdk_window = window_ != nullptr ? gtk_widget_get_window(window_) : nullptr;
    if (gdk_window == nullptr) return failure("the window is not realized");
    if ((gdk_window_get_state(gdk_window) & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
        gtk_window_unmaximize(gtk_window());
    } else {
        gtk_window_maximize(gtk_window());
    }
    return {};
}

}  // namespace qv::gtk
