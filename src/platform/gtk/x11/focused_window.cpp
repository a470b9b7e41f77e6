#include "platform/gtk/x11/focused_window.hpp"

#include <X11/Xatom.h>

#include "platform/gtk/x11/xlib.hpp"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::gtk {
namespace {

// The 32-bit items of a window property, empty when it has none. Read
// under a trap: the window may be gone by the time it is asked.
std::optional<std::vector<unsigned long>> property_items(GdkDisplay* display, ::Window window, Atom property,
                                                         Atom type) {
    Display* x_display = GDK_DISPLAY_XDISPLAY(display);
    Atom actual_type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    const int read = XGetWindowProperty(x_display, window, property, 0, 64, False, type, &actual_type, &format, &count,
                                        &rest, &data);
    const bool refused = gdk_x11_display_error_trap_pop(display) != 0 || read != Success;
    std::vector<unsigned long> items;
    if (!refused && data != nullptr && format == 32) {
        const std::span<const unsigned long> values(reinterpret_cast<const unsigned long*>(data), count);
        items.assign(values.begin(), values.end());
    }
    if (data != nullptr) XFree(data);
    if (refused) return std::nullopt;
    return items;
}

::Window active_window(GdkDisplay* display) {
    const auto active = property_items(display, DefaultRootWindow(GDK_DISPLAY_XDISPLAY(display)),
                                       gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW"), XA_WINDOW);
    return active && !active->empty() ? static_cast<::Window>(active->front()) : None;
}

// The window's rectangle in root coordinates; nothing for a window gone.
std::optional<PhysicalRect> root_rectangle(GdkDisplay* display, ::Window window) {
    Display* x_display = GDK_DISPLAY_XDISPLAY(display);
    ::Window root = None;
    ::Window child = None;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    gdk_x11_display_error_trap_push(display);
    const bool got = XGetGeometry(x_display, window, &root, &x, &y, &width, &height, &border, &depth) != 0 &&
                     XTranslateCoordinates(x_display, window, root, 0, 0, &x, &y, &child) != 0;
    if (gdk_x11_display_error_trap_pop(display) != 0 || !got) return std::nullopt;
    return PhysicalRect{{x, y}, {width, height}};
}

bool fills_a_monitor(GdkDisplay* display, const PhysicalRect& rectangle) {
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        // GDK's monitors are in its logical pixels.
        GdkMonitor* described = gdk_display_get_monitor(display, i);
        const int scale = gdk_monitor_get_scale_factor(described);
        GdkRectangle monitor{};
        gdk_monitor_get_geometry(described, &monitor);
        if (rectangle == PhysicalRect{{monitor.x * scale, monitor.y * scale},
                                      {static_cast<std::uint32_t>(monitor.width * scale),
                                       static_cast<std::uint32_t>(monitor.height * scale)}}) {
            return true;
        }
    }
    return false;
}

}  // namespace

Result<std::optional<PhysicalRect>> focused_full_screen_window(GdkDisplay* display) {
    const ::Window active = active_window(display);
    // None focused, or one of the program's own (GDK knows its own windows).
    if (active == None || gdk_x11_window_lookup_for_display(display, active) != nullptr) return std::nullopt;
    const std::optional<PhysicalRect> rectangle = root_rectangle(display, active);
    if (!rectangle) return std::nullopt;
    const auto states =
        property_items(display, active, gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE"), XA_ATOM);
    const auto full_screen =
        static_cast<unsigned long>(gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE_FULLSCREEN"));
    const bool in_full_screen = states && std::ranges::find(*states, full_screen) != states->end();
    if (!in_full_screen && !fills_a_monitor(display, *rectangle)) return std::nullopt;
    return rectangle;
}

std::unique_ptr<FocusedWindowWatch> FocusedWindowWatch::follow(GdkDisplay* display, std::function<void()> on_change) {
    return std::unique_ptr<FocusedWindowWatch>(new FocusedWindowWatch(display, std::move(on_change)));
}

FocusedWindowWatch::FocusedWindowWatch(GdkDisplay* display, std::function<void()> on_change)
    : display_(display),
      on_change_(std::move(on_change)),
      active_atom_(gdk_x11_get_xatom_by_name_for_display(display, "_NET_ACTIVE_WINDOW")),
      state_atom_(gdk_x11_get_xatom_by_name_for_display(display, "_NET_WM_STATE")) {
    GdkWindow* root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    gdk_window_set_events(root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_PROPERTY_CHANGE_MASK));
    // The active window is no window of GDK's: its events come to the filter of all windows.
    gdk_window_add_filter(nullptr, on_event, this);
    watch_active_window();
}

FocusedWindowWatch::~FocusedWindowWatch() { gdk_window_remove_filter(nullptr, on_event, this); }

// Its moves, sizes and state (full screen or not) are heard from the window
// itself; the watch on the one before ends with the change.
void FocusedWindowWatch::watch_active_window() {
    const ::Window active = active_window(display_);
    if (active == active_) return;
    Display* x_display = GDK_DISPLAY_XDISPLAY(display_);
    gdk_x11_display_error_trap_push(display_);
    if (active_ != None) XSelectInput(x_display, active_, NoEventMask);
    if (active != None && gdk_x11_window_lookup_for_display(display_, active) == nullptr) {
        XSelectInput(x_display, active, StructureNotifyMask | PropertyChangeMask);
    }
    // dropped: a window gone on the way has nothing left to tell
    gdk_x11_display_error_trap_pop_ignored(display_);
    active_ = active;
}

GdkFilterReturn FocusedWindowWatch::on_event(GdkXEvent* native, GdkEvent*, gpointer watch) {
    auto& self = *static_cast<FocusedWindowWatch*>(watch);
    const auto& event = *static_cast<const XEvent*>(native);
    const ::Window root = DefaultRootWindow(GDK_DISPLAY_XDISPLAY(self.display_));
    const bool active_changed =
        event.type == PropertyNotify && event.xproperty.window == root && event.xproperty.atom == self.active_atom_;
    const bool active_moved =
        self.active_ != None && ((event.type == ConfigureNotify && event.xconfigure.window == self.active_) ||
                                 (event.type == PropertyNotify && event.xproperty.window == self.active_ &&
                                  event.xproperty.atom == self.state_atom_));
    if (active_changed) self.watch_active_window();
    if (active_changed || active_moved) self.on_change_();
    return GDK_FILTER_CONTINUE;
}

}  // namespace qv::gtk
