// A top-level GTK window holding one WebKit web view, made from a window
// settings record.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gtk/display_server.hpp"
#include "shell/shell.hpp"

namespace qv::gtk {

// The scheme of the program's local content: "qv://localhost/index.html".
inline constexpr const char* local_scheme = "qv";

// The part of a monitor GDK reports, in physical pixels.
Monitor describe_monitor(GdkMonitor* monitor);

// The web context every window of the run shares: its site data folders,
// and the local scheme answered from the context's asset table.
Result<WebKitWebContext*> make_web_context(const WindowSettings& settings, const AppContext& context);

class OverlayWindow final : public Window {
public:
    // `on_destroyed` runs once GTK has destroyed the window, whoever closed it.
    static Result<std::unique_ptr<OverlayWindow>> create(const WindowSettings& settings, const AppContext& context,
                                                         WebKitWebContext* web_context, DisplayServer& display,
                                                         std::function<void(OverlayWindow*)> on_destroyed);
    ~OverlayWindow() override;
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    Status set_cursor_pass_through(bool on) override;
    Status set_always_on_top(bool on) override;
    Status focus() override;
    Status give_back_focus() override;
    Status set_position(PhysicalPosition position) override;
    Status set_size(PhysicalSize size) override;
    MonitorQuery current_monitor() override;
    MonitorQuery primary_monitor() override;
    Result<PhysicalRect> inner_bounds() override;
    Result<PhysicalRect> outer_bounds() override;
    double scale_factor() override;
    WindowFlags flags() override;
    std::string title() override;
    Theme theme() override;
    Result<std::vector<Monitor>> available_monitors() override;
    MonitorQuery monitor_at(PhysicalPosition point) override;
    Result<std::optional<PhysicalRect>> focused_full_screen_window() override;
    Result<PhysicalPosition> cursor_position() override;
    Result<PhysicalSize> web_view_size() override;
    Status toggle_maximise() override;

    [[nodiscard]] const std::string& label() const { return label_; }
    [[nodiscard]] GtkWindow* gtk_window() const { return GTK_WINDOW(window_); }
    [[nodiscard]] WebKitWebView* web_view() const { return web_view_; }
    [[nodiscard]] const AppContext& context() const { return context_; }
    [[nodiscard]] bool destroyed() const { return window_ == nullptr; }

    // Clean-up: hide the window, then let go of the web view and the window.
    void release();

private:
    OverlayWindow(std::string label, const AppContext& context, std::function<void(OverlayWindow*)> on_destroyed);
    static void on_destroy(GtkWidget* widget, OverlayWindow* self);
    // Read each time: the desktop may change the scale while the program runs.
    [[nodiscard]] int gdk_scale() const { return gtk_widget_get_scale_factor(window_); }

    std::string label_;
    const AppContext& context_;
    std::function<void(OverlayWindow*)> on_destroyed_;
    GtkWidget* window_ = nullptr;
    WebKitWebView* web_view_ = nullptr;
    std::unique_ptr<Surface> surface_;
    // Above every window by itself (override-redirect, the overlay layer),
    // with no taskbar entry.
    bool above_all_ = false;
};

}  // namespace qv::gtk
