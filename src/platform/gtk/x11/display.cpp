#include "platform/gtk/x11/display.hpp"

// Before xlib.hpp, which undefines Xlib's Status macro that XInput2.h uses,
// and so before every header that names the program's own Status.
#include <X11/extensions/XInput2.h>
// clang-format off
#include "platform/gtk/x11/xlib.hpp"
// clang-format on

#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "config/window_settings.hpp"
#include "platform/gtk/x11/focused_window.hpp"
#include "platform/gtk/x11/hotkeys.hpp"
#include "platform/gtk/x11/painted_shape.hpp"
#include "platform/gtk/x11/session.hpp"

namespace qv::gtk {
namespace {

// A keyboard grab moves the focus to the grab for as long as it lasts, and
// GDK takes that for the window losing and regaining the focus. Our own
// shortcuts grab on every press: the page would get blur and focus events,
// and GTK would repaint the whole screen-sized window twice while the
// toggle's input-region change waits behind it in the X server. The overlay's
// own grab in MOUSE ON is no focus change either: the keys come to the page
// all the same, and a repaint would be read back for the window's shape on
// each toggle. So the window counts as active while it has the X input
// focus, whatever grabs come and go: the focus events of a grab's start and
// end are dropped, and a real focus change during a grab is passed on as a
// plain one.
GdkFilterReturn ignore_grab_focus_changes(GdkXEvent* native, GdkEvent*, gpointer xinput_opcode) {
    auto* event = static_cast<XEvent*>(native);
    int* mode = nullptr;
    if (event->type == FocusIn || event->type == FocusOut) {
        mode = &event->xfocus.mode;
    } else if (event->type == GenericEvent && event->xcookie.extension == GPOINTER_TO_INT(xinput_opcode) &&
               (event->xcookie.evtype == XI_FocusIn || event->xcookie.evtype == XI_FocusOut) &&
               event->xcookie.data != nullptr) {
        mode = &static_cast<XIFocusInEvent*>(event->xcookie.data)->mode;
    }
    if (mode == nullptr) return GDK_FILTER_CONTINUE;
    // The core and the XInput 2 modes share their numbers; XInput 2 tells
    // passive grabs (key grabs) apart.
    switch (*mode) {
        case XINotifyGrab:
        case XINotifyUngrab:
        case XINotifyPassiveGrab:
        case XINotifyPassiveUngrab:
            return GDK_FILTER_REMOVE;
        case XINotifyWhileGrabbed:
            *mode = XINotifyNormal;
            return GDK_FILTER_CONTINUE;
        default:
            return GDK_FILTER_CONTINUE;
    }
}

// No window manager hands an override-redirect window the keyboard, and
// taking the X input focus from a full-screen game is a focus loss that SDL
// games answer by minimising themselves. So the overlay grabs the keyboard
// instead: the focus stays with the game, which takes a grab for a global
// shortcut's and carries on, and every key typed goes to the page until the
// grab ends.
Status grab_keyboard(GdkWindow* window) {
    GdkSeat* seat = gdk_display_get_default_seat(gdk_window_get_display(window));
    switch (gdk_seat_grab(seat, window, GDK_SEAT_CAPABILITY_KEYBOARD, FALSE, nullptr, nullptr, nullptr, nullptr)) {
        case GDK_GRAB_SUCCESS:
            return {};
        case GDK_GRAB_ALREADY_GRABBED:
            return failure("another program holds the keyboard");
        case GDK_GRAB_NOT_VIEWABLE:
            return failure("the window is not shown");
        default:
            return failure("the X server refused the keyboard grab");
    }
}

// A click on the page in MOUSE ON takes the keyboard again for the page, if
// another window took it since (the game activated again with Alt+Tab): the
// grab kept from the overlay when MOUSE ON began; in PLAYING no click
// reaches the window.
void take_keyboard_on_press(GtkGestureMultiPress* gesture, gint, gdouble, gdouble, gpointer) {
    GtkWidget* widget = gtk_event_controller_get_widget(GTK_EVENT_CONTROLLER(gesture));
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window == nullptr || gtk_window_is_active(GTK_WINDOW(widget))) return;
    (void)grab_keyboard(window);  // dropped: the click still reaches the page
}

// The window manager tells a window it manages when each frame is on the
// screen, and GTK waits for that before it draws the next; an
// override-redirect window is none of its windows. Under Mutter on Wayland
// no such word ever comes for it, and GTK drew the first frame, blank, and
// no other.
void draw_without_window_manager(GtkWidget* window, gpointer) {
    if (GdkWindow* gdk_window = gtk_widget_get_window(window)) gdk_x11_window_set_frame_sync_enabled(gdk_window, FALSE);
}

class X11Surface final : public Surface {
public:
    X11Surface(GtkWindow* window, const WindowSettings& settings, std::weak_ptr<X11Hotkeys> hotkeys)
        : window_(window), unmanaged_(settings.always_on_top), hotkeys_(std::move(hotkeys)) {
        if (settings.transparent) painted_shape_ = PaintedShape::follow(GTK_WIDGET(window));
        if (unmanaged_) {
            // A utility window, not a normal one: an XWayland compositor
            // (sway) hands a normal override-redirect window the keyboard as
            // it maps, taking it from the game.
            gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
            g_signal_connect_after(window, "realize", G_CALLBACK(draw_without_window_manager), nullptr);
            GtkGesture* press = gtk_gesture_multi_press_new(GTK_WIDGET(window));
            gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(press), GTK_PHASE_CAPTURE);
            g_signal_connect(press, "pressed", G_CALLBACK(take_keyboard_on_press), nullptr);
            // Owned by the window from here on.
            g_object_set_data_full(G_OBJECT(window), "qv-focus-on-press", press, g_object_unref);
        }
    }

    Status set_click_through(bool on) override {
        GtkWidget* window = GTK_WIDGET(window_);
        GdkDisplay* display = gtk_widget_get_display(window);
        if (!gdk_display_supports_input_shapes(display)) return failure("the X server has no input shapes");
        // An empty input region lets every click through to the window
        // beneath; no region gives the window its whole area back.
        cairo_region_t* nothing = on ? cairo_region_create() : nullptr;
        gdk_x11_display_error_trap_push(display);
        gtk_widget_input_shape_combine_region(window, nothing);
        if (painted_shape_) painted_shape_->catch_clicks(!on);
        const int error = gdk_x11_display_error_trap_pop(display);
        if (nothing != nullptr) cairo_region_destroy(nothing);
        if (error != 0) return failure("the X server refused the input shape (error " + std::to_string(error) + ")");
        return {};
    }

    Status set_always_on_top(bool on) override {
        if (!unmanaged_) {
            gtk_window_set_keep_above(window_, on ? TRUE : FALSE);
            return {};
        }
        if (!on) return failure("an override-redirect window has no stacking layer to leave");
        // Above whatever was mapped or raised over it since.
        if (GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_))) gdk_window_raise(gdk_window);
        return {};
    }

    Status move_to(int x, int y) override {
        gtk_window_move(window_, x, y);
        return {};
    }

    Status take_keyboard() override {
        GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window_));
        if (gdk_window == nullptr) return failure("the window is not realized");
        // A shortcut's press may still hold the keyboard.
        if (auto hotkeys = hotkeys_.lock()) hotkeys->release_keyboard();
        if (!unmanaged_) {
            // A shortcut reaches us through our own X connection, so GTK
            // knows no current event; the server's time is the one the
            // window manager takes.
            gtk_window_present_with_time(window_, gdk_x11_get_server_time(gdk_window));
            return {};
        }
        gdk_window_raise(gdk_window);
        auto grabbed = grab_keyboard(gdk_window);
        if (auto hotkeys = hotkeys_.lock()) hotkeys->set_keyboard_held_by_overlay(grabbed.has_value());
        return grabbed;
    }

    Result<std::optional<PhysicalRect>> focused_full_screen_window() override {
        return qv::gtk::focused_full_screen_window(gtk_widget_get_display(GTK_WIDGET(window_)));
    }

    Status give_back_keyboard() override {
        // The focus never left the game: the end of the grab gives it the
        // keys again. A managed window was given the focus by the window
        // manager, which gives it on as it sees fit.
        if (!unmanaged_) return {};
        if (auto hotkeys = hotkeys_.lock()) hotkeys->set_keyboard_held_by_overlay(false);
        gdk_seat_ungrab(gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_))));
        return {};
    }

private:
    GtkWindow* window_;
    bool unmanaged_;
    std::weak_ptr<X11Hotkeys> hotkeys_;
    std::unique_ptr<PaintedShape> painted_shape_;
};

class X11Display final : public DisplayServer {
public:
    ~X11Display() override {
        if (hotkeys_) gdk_window_remove_filter(nullptr, drop_shortcut_keys, this);
    }
    X11Display() = default;
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    Status start(ShortcutSink on_shortcut, FocusSink on_focus_change) {
        GdkDisplay* display = gdk_display_get_default();
        if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return failure("the display is not an X11 display");
        int first_event = 0;
        int first_error = 0;
        // Without XInput, GDK sees core events only, which the filters take too.
        if (XQueryExtension(gdk_x11_display_get_xdisplay(display), "XInputExtension", &xinput_opcode_, &first_event,
                            &first_error) == False) {
            xinput_opcode_ = -1;
        }
        // Once per process: GDK keeps its one display, and its filters, to the end.
        static std::once_flag focus_filter;
        std::call_once(focus_filter, [this] {
            gdk_window_add_filter(nullptr, ignore_grab_focus_changes, GINT_TO_POINTER(xinput_opcode_));
        });
        auto hotkeys = X11Hotkeys::create(gdk_display_get_name(display), std::move(on_shortcut));
        if (!hotkeys) return failure("the hotkey service could not start: " + hotkeys.error().description);
        hotkeys_ = std::move(*hotkeys);
        gdk_window_add_filter(nullptr, drop_shortcut_keys, this);
        focused_window_ = FocusedWindowWatch::follow(display, std::move(on_focus_change));
        return {};
    }

    Result<bool> claim_session(std::string_view identifier) override {
        return claim_display_selection(gdk_display_get_default(), identifier);
    }

    Status register_shortcut(const ShortcutRecord& record) override { return hotkeys_->register_shortcut(record); }

    GtkWindowType window_type(const WindowSettings& settings) override {
        // Window managers stack a focused full-screen window above every
        // keep-above window (openbox, KWin), and move a managed window out
        // from under a panel or shrink it to the work area (all of them). An
        // override-redirect window is none of theirs: it stays above the
        // game, over the whole monitor, where the program puts it. It has no
        // taskbar entry, and the keyboard comes to it only from the program.
        return settings.always_on_top ? GTK_WINDOW_POPUP : GTK_WINDOW_TOPLEVEL;
    }

    std::unique_ptr<Surface> attach_surface(GtkWindow* window, const WindowSettings& settings) override {
        return std::make_unique<X11Surface>(window, settings, hotkeys_);
    }

private:
    // In MOUSE ON the overlay's keyboard grab brings it every key, the
    // shortcuts' own too, which the raw events already carry to the shortcut
    // handler: the page never sees them, as no other program does.
    static GdkFilterReturn drop_shortcut_keys(GdkXEvent* native, GdkEvent*, gpointer display) {
        const auto* event = static_cast<const XEvent*>(native);
        const auto& self = *static_cast<const X11Display*>(display);
        if (event->type == KeyPress || event->type == KeyRelease) {
            return self.hotkeys_->is_shortcut(event->xkey.keycode, event->xkey.state) ? GDK_FILTER_REMOVE
                                                                                      : GDK_FILTER_CONTINUE;
        }
        const bool key_event = event->type == GenericEvent && event->xcookie.extension == self.xinput_opcode_ &&
                               event->xcookie.data != nullptr &&
                               (event->xcookie.evtype == XI_KeyPress || event->xcookie.evtype == XI_KeyRelease);
        if (!key_event) return GDK_FILTER_CONTINUE;
        const auto* key = static_cast<const XIDeviceEvent*>(event->xcookie.data);
        return self.hotkeys_->is_shortcut(static_cast<unsigned int>(key->detail),
                                          static_cast<unsigned int>(key->mods.effective))
                   ? GDK_FILTER_REMOVE
                   : GDK_FILTER_CONTINUE;
    }

    std::shared_ptr<X11Hotkeys> hotkeys_;
    std::unique_ptr<FocusedWindowWatch> focused_window_;
    int xinput_opcode_ = -1;
};

}  // namespace

Result<std::unique_ptr<DisplayServer>> open_x11_display(ShortcutSink on_shortcut, FocusSink on_focus_change) {
    auto display = std::make_unique<X11Display>();
    if (auto status = display->start(std::move(on_shortcut), std::move(on_focus_change)); !status) {
        return std::unexpected(status.error());
    }
    return display;
}

}  // namespace qv::gtk
