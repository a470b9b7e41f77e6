#include "platform/gtk/wayland/display.hpp"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>
#include <wayland-client.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "config/window_settings.hpp"
#include "input/shortcuts.hpp"
#include "platform/gtk/wayland/bus_control.hpp"
#include "platform/gtk/wayland/portal_shortcuts.hpp"

namespace qv::gtk {
namespace {

// How long the compositor has to take the keyboard from a surface that let
// it go, before the surface is mapped anew.
constexpr guint keyboard_release_ms = 100;

// A layer surface above every window, full-screen ones included (the top
// layer is under them), over the whole output, panels included, without
// the keyboard.
void lay_over_the_output(GtkWindow* window, const char* name) {
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, name);
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
    for (const GtkLayerShellEdge edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT,
                                         GTK_LAYER_SHELL_EDGE_TOP, GTK_LAYER_SHELL_EDGE_BOTTOM}) {
        gtk_layer_set_anchor(window, edge, TRUE);
    }
    gtk_layer_set_exclusive_zone(window, -1);
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
}

// A handler of a window's after-paint, held with the window's frame clock:
// the clock goes as the window unrealizes, and drops its handlers itself.
class AfterPaint {
public:
    AfterPaint(GtkWidget* window, GCallback handler, gpointer data)
        : clock_(GDK_FRAME_CLOCK(g_object_ref(gtk_widget_get_frame_clock(window)))),
          handler_(g_signal_connect_swapped(clock_, "after-paint", handler, data)) {}
    ~AfterPaint() {
        if (g_signal_handler_is_connected(clock_, handler_) != FALSE) g_signal_handler_disconnect(clock_, handler_);
        g_object_unref(clock_);
    }
    AfterPaint(const AfterPaint&) = delete;
    AfterPaint& operator=(const AfterPaint&) = delete;

private:
    GdkFrameClock* clock_;
    gulong handler_;
};

// A still of the HUD as it last drew, on a surface of its own above it,
// that takes neither the keyboard nor the pointer: while the HUD's own
// surface is unmapped and mapped anew, the still shows in its place, so that
// no frame of the screen lacks the HUD. It is destroyed once the new surface
// has drawn.
class HudStill {
public:
    // `on_shown` runs once the still's first frame is on its way to the
    // compositor.
    HudStill(GtkWidget* hud, std::function<void()> on_shown) : on_shown_(std::move(on_shown)) {
        const int scale = gtk_widget_get_scale_factor(hud);
        const int width = gtk_widget_get_allocated_width(hud);
        const int height = gtk_widget_get_allocated_height(hud);
        image_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * scale, height * scale);
        cairo_surface_set_device_scale(image_, scale, scale);
        cairo_t* cr = cairo_create(image_);
        gtk_widget_draw(hud, cr);
        cairo_destroy(cr);

        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        if (GdkVisual* clear = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_)); clear != nullptr) {
            gtk_widget_set_visual(window_, clear);
        }
        gtk_widget_set_app_paintable(window_, TRUE);
        lay_over_the_output(GTK_WINDOW(window_), "quorvane-overlay-still");
        g_signal_connect(window_, "draw", G_CALLBACK(draw), this);
        gtk_widget_realize(window_);
        painted_.emplace(window_, G_CALLBACK(on_painted), this);
        gtk_widget_show(window_);
        cairo_region_t* nothing = cairo_region_create();
        gtk_widget_input_shape_combine_region(window_, nothing);
        cairo_region_destroy(nothing);
    }
    ~HudStill() {
        painted_.reset();
        gtk_widget_destroy(window_);
        cairo_surface_destroy(image_);
    }
    HudStill(const HudStill&) = delete;
    HudStill& operator=(const HudStill&) = delete;

private:
    static gboolean draw(GtkWidget*, cairo_t* cr, gpointer still) {
        cairo_set_source_surface(cr, static_cast<HudStill*>(still)->image_, 0, 0);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
        return TRUE;
    }
    static void on_painted(gpointer still) {
        auto* self = static_cast<HudStill*>(still);
        self->painted_.reset();
        std::exchange(self->on_shown_, nullptr)();
    }

    std::function<void()> on_shown_;
    cairo_surface_t* image_ = nullptr;
    GtkWidget* window_ = nullptr;
    std::optional<AfterPaint> painted_;
};

class LayerSurface final : public Surface {
public:
    LayerSurface(GtkWindow* window, const WindowSettings& settings)
        : window_(window), overlay_(settings.always_on_top) {
        if (!overlay_) return;
        // Without the keyboard until MOUSE ON.
        lay_over_the_output(window, "quorvane-overlay");
    }

    Status set_click_through(bool on) override {
        click_through_ = on;
        GtkWidget* window = GTK_WIDGET(window_);
        cairo_region_t* nothing = on ? cairo_region_create() : nullptr;
        gtk_widget_input_shape_combine_region(window, nothing);
        if (nothing != nullptr) cairo_region_destroy(nothing);
        // GTK hands a new input region to the compositor with the surface's
        // next commit, which only a redraw makes.
        gtk_widget_queue_draw(window);
        return {};
    }

    Status set_always_on_top(bool on) override {
        if (!overlay_) return failure("a Wayland window has no stacking of its own to choose");
        if (!on) return failure("an overlay-layer surface has no other layer to leave");
        return {};
    }

    Status move_to(int, int) override {
        // A Wayland client places no window. The layer surface is made with
        // no output: the compositor puts it on the output it chooses (sway
        // and KWin the focused one, where the game is), and its anchors make
        // it cover that output whatever its size. GTK's guess of the output,
        // asked before the compositor has told where the surface is, would
        // take it elsewhere.
        if (!overlay_) return failure("a Wayland window has no position of its own to choose");
        return {};
    }

    // Nothing: no Wayland client sees another's windows.
    Result<std::optional<PhysicalRect>> focused_full_screen_window() override { return std::nullopt; }

    Status take_keyboard() override {
        if (!overlay_) {
            gtk_window_present(window_);
            return {};
        }
        gtk_layer_set_keyboard_mode(window_, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
        return {};
    }

    Status give_back_keyboard() override {
        // With no keyboard of its own the surface gives the keyboard back to
        // the window that had it.
        if (!overlay_) return {};
        gtk_layer_set_keyboard_mode(window_, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
        if (release_check_ == 0) release_check_ = g_timeout_add(keyboard_release_ms, check_release, this);
        return {};
    }

    ~LayerSurface() override {
        if (release_check_ != 0) g_source_remove(release_check_);
    }
    LayerSurface(const LayerSurface&) = delete;
    LayerSurface& operator=(const LayerSurface&) = delete;

private:
    // KWin 5.27 leaves the keyboard with a surface whose keyboard went from
    // exclusive to none, until another window is clicked; a surface mapped
    // anew has no keyboard, and the compositor gives it back to the game.
    static gboolean check_release(gpointer surface) {
        auto* self = static_cast<LayerSurface*>(surface);
        self->release_check_ = 0;
        GtkWidget* window = GTK_WIDGET(self->window_);
        // Nothing to do once the keyboard has left, or if MOUSE ON took it again.
        const bool settled = gtk_window_is_active(self->window_) == FALSE ||
                             gtk_layer_get_keyboard_mode(self->window_) != GTK_LAYER_SHELL_KEYBOARD_MODE_NONE;
        if (settled || !gtk_widget_get_visible(window) || self->still_) return G_SOURCE_REMOVE;
        self->still_ = std::make_unique<HudStill>(window, [self] { self->map_anew(); });
        return G_SOURCE_REMOVE;
    }

    void map_anew() {
        GtkWidget* window = GTK_WIDGET(window_);
        gtk_widget_hide(window);
        gtk_widget_show(window);
        // The new surface starts with the whole window taking clicks.
        (void)set_click_through(click_through_);
        // The still goes once the new surface has drawn twice: its first
        // frame may come before the web view has drawn into it.
        frames_since_mapped_ = 0;
        new_frame_.emplace(window, G_CALLBACK(on_new_frame), this);
    }

    static void on_new_frame(gpointer surface) {
        auto* self = static_cast<LayerSurface*>(surface);
        if (++self->frames_since_mapped_ < frames_before_the_still_goes) return;
        self->new_frame_.reset();
        self->still_.reset();
    }

    GtkWindow* window_;
    bool overlay_;
    bool click_through_ = false;
    guint release_check_ = 0;
    static constexpr int frames_before_the_still_goes = 2;
    std::unique_ptr<HudStill> still_;
    std::optional<AfterPaint> new_frame_;
    int frames_since_mapped_ = 0;
};

class WaylandDisplay final : public DisplayServer {
public:
    explicit WaylandDisplay(ShortcutSink on_shortcut) : on_shortcut_(std::move(on_shortcut)) {}

    Result<bool> claim_session(std::string_view identifier) override {
        auto control = BusControl::claim(identifier, [this](BusControl::Call call) { answer(call); });
        if (!control) return std::unexpected(control.error());
        if (!*control) return false;
        control_ = std::move(*control);
        return true;
    }

    Status register_shortcut(const ShortcutRecord& record) override {
        // The desktop's shortcuts are asked for once, with every shortcut
        // registered in this turn of the loop.
        if (registered_.empty()) portal_request_ = g_idle_add(ask_portal, this);
        registered_.push_back(record);
        return {};
    }

    ~WaylandDisplay() override {
        if (portal_request_ != 0) g_source_remove(portal_request_);
    }
    WaylandDisplay(const WaylandDisplay&) = delete;
    WaylandDisplay& operator=(const WaylandDisplay&) = delete;

    GtkWindowType window_type(const WindowSettings&) override { return GTK_WINDOW_TOPLEVEL; }

    std::unique_ptr<Surface> attach_surface(GtkWindow* window, const WindowSettings& settings) override {
        return std::make_unique<LayerSurface>(window, settings);
    }

private:
    static gboolean ask_portal(gpointer display) {
        auto* self = static_cast<WaylandDisplay*>(display);
        self->portal_request_ = 0;
        self->portal_ = PortalShortcuts::request(self->registered_, self->on_shortcut_, [](const Status& outcome) {
            // The bus methods stay, for the desktop's own key bindings.
            if (!outcome) g_printerr("%s: the bus methods remain\n", outcome.error().description.c_str());
        });
        return G_SOURCE_REMOVE;
    }

    // A call on the bus is the shortcut's press and release: the first
    // registered shortcut that does what the call asks.
    void answer(BusControl::Call call) {
        for (const ShortcutRecord& record : registered_) {
            if ((record == quit_shortcut) != (call == BusControl::Call::quit)) continue;
            on_shortcut_(record, KeyState::pressed);
            on_shortcut_(record, KeyState::released);
            return;
        }
    }

    ShortcutSink on_shortcut_;
    std::vector<ShortcutRecord> registered_;
    std::unique_ptr<BusControl> control_;
    std::unique_ptr<PortalShortcuts> portal_;
    guint portal_request_ = 0;
};

void note_global(void* offered, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) *static_cast<bool*>(offered) = true;
}

void forget_global(void*, wl_registry*, std::uint32_t) {}

}  // namespace

bool wayland_offers_layer_shell() {
    const char* backends = g_getenv("GDK_BACKEND");
    if (backends != nullptr && std::strstr(backends, "wayland") == nullptr) return false;
    if (g_getenv("WAYLAND_DISPLAY") == nullptr) return false;
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) return false;
    bool offered = false;
    static constexpr wl_registry_listener listener{.global = note_global, .global_remove = forget_global};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &listener, &offered);
    const bool answered = wl_display_roundtrip(display) >= 0;
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return answered && offered;
}

Result<std::unique_ptr<DisplayServer>> open_wayland_display(ShortcutSink on_shortcut) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || !GDK_IS_WAYLAND_DISPLAY(display)) return failure("the display is not a Wayland display");
    if (gtk_layer_is_supported() == FALSE) return failure("the Wayland compositor offers no layer shell");
    return std::make_unique<WaylandDisplay>(std::move(on_shortcut));
}

}  // namespace qv::gtk
