// The benchmark's X11 and D-Bus client: it sees the programs under test as
// another client of their display does, and times them with CLOCK_MONOTONIC,
// the clock the benchmark's driver reads too.
//
//   qv-bench-probe map-watch MIN_SIZE
//       prints "ready" once it watches the root window, then, on the first
//       map of a top-level window at least MIN_SIZE pixels wide and high,
//       "mapped NANOSECONDS WINDOW WIDTHxHEIGHT" and ends
//   qv-bench-probe key-toggles TITLE COUNT GAP_MS
//       COUNT presses of the backquote key through XTest, each timed from the
//       press to the ShapeNotify of the input region of the window titled
//       TITLE; prints one latency in nanoseconds a line
//   qv-bench-probe tray-toggles TITLE PID COUNT GAP_MS
//       the same, each toggle an Activate call to the StatusNotifierItem of
//       process PID on the session bus
//   qv-bench-probe backdrop RRGGBB
//       a full-screen window of one colour beneath everything, kept until
//       stdin closes
//
// Exit status 0 on success, 1 when what was waited for did not come in time,
// 2 on a usage or set-up error.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <gio/gio.h>
#include <poll.h>

#include <ctime>

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "x_window_lookup.hpp"

namespace {

constexpr int exit_timeout = 1;
constexpr int exit_usage = 2;

std::int64_t now_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void sleep_ms(long milliseconds) {
    timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1'000'000};
    while (nanosleep(&pause, &pause) != 0) {
    }
}

// Windows come and go while the tree is walked: an error about one that is
// gone is no failure of the probe.
int ignore_error(Display*, XErrorEvent*) { return 0; }

Display* open_display() {
    XSetErrorHandler(ignore_error);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "qv-bench-probe: cannot open the display\n";
        std::exit(exit_usage);
    }
    return display;
}

// Waits up to `timeout_ms` for the next event, reading Xlib's queue first.
bool next_event(Display* display, XEvent* event, int timeout_ms) {
    const std::int64_t deadline = now_ns() + std::int64_t{timeout_ms} * 1'000'000;
    while (XPending(display) == 0) {
        const std::int64_t left_ms = (deadline - now_ns()) / 1'000'000;
        if (left_ms <= 0) return false;
        pollfd socket{ConnectionNumber(display), POLLIN, 0};
        poll(&socket, 1, static_cast<int>(left_ms));
    }
    XNextEvent(display, event);
    return true;
}

using qv::testing::find_titled;

::Window wait_for_titled(Display* display, const std::string& title) {
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (const ::Window found = find_titled(display, DefaultRootWindow(display), title)) return found;
        sleep_ms(20);
    }
    return 0;
}

int map_watch(long min_size) {
    Display* display = open_display();
    const ::Window root = DefaultRootWindow(display);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);
    std::cout << "ready" << std::endl;
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        const std::int64_t at = now_ns();
        // A map among the root's children is a frame of the window manager,
        // or an override-redirect window such as the overlay's own: the
        // moment the window becomes viewable. The size leaves out menus,
        // tooltips and GTK's 1x1 helper window.
        if (event.type != MapNotify || event.xmap.event != root) continue;
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, event.xmap.window, &attributes) == 0) continue;
        if (attributes.width < min_size || attributes.height < min_size) continue;
        std::cout << "mapped " << at << " " << event.xmap.window << " " << attributes.width << "x" << attributes.height
                  << std::endl;
        return 0;
    }
}

// What sets off one toggle: a key press through XTest, or a D-Bus call.
class Trigger {
public:
    virtual ~Trigger() = default;
    virtual void fire() = 0;
    virtual void after() {}
};

class KeyTrigger final : public Trigger {
public:
    explicit KeyTrigger(Display* display) : display_(display), keycode_(XKeysymToKeycode(display, XK_grave)) {}
    void fire() override {
        XTestFakeKeyEvent(display_, keycode_, True, CurrentTime);
        XFlush(display_);
    }
    void after() override {
        XTestFakeKeyEvent(display_, keycode_, False, CurrentTime);
        XFlush(display_);
    }

private:
    Display* display_;
    KeyCode keycode_;
};

class TrayTrigger final : public Trigger {
public:
    TrayTrigger(GDBusConnection* bus, std::string name) : bus_(bus), name_(std::move(name)) {}
    void fire() override {
        GDBusMessage* call = g_dbus_message_new_method_call(name_.c_str(), "/StatusNotifierItem",
                                                            "org.kde.StatusNotifierItem", "Activate");
        g_dbus_message_set_body(call, g_variant_new("(ii)", 10, 10));
        // No reply wanted: the toggle is seen on the display, not on the bus.
        g_dbus_message_set_flags(call, G_DBUS_MESSAGE_FLAGS_NO_REPLY_EXPECTED);
        g_dbus_connection_send_message(bus_, call, G_DBUS_SEND_MESSAGE_FLAGS_NONE, nullptr, nullptr);
        g_object_unref(call);
    }

private:
    GDBusConnection* bus_;
    std::string name_;
};

int time_toggles(Display* display, ::Window window, Trigger& trigger, long count, long gap_ms) {
    int shape_event = 0;
    int shape_error = 0;
    if (XShapeQueryExtension(display, &shape_event, &shape_error) == 0) {
        std::cerr << "qv-bench-probe: the X server has no SHAPE extension\n";
        return exit_usage;
    }
    XShapeSelectInput(display, window, ShapeNotifyMask);
    XSync(display, False);
    for (long i = 0; i < count; ++i) {
        // Whatever came in since the last toggle belongs to it, not to this one.
        XSync(display, False);
        while (XPending(display) > 0) {
            XEvent stale;
            XNextEvent(display, &stale);
        }
        const std::int64_t start = now_ns();
        trigger.fire();
        std::optional<std::int64_t> seen;
        XEvent event;
        while (!seen && next_event(display, &event, 5000)) {
            if (event.type != shape_event + ShapeNotify) continue;
            const auto& shape = reinterpret_cast<const XShapeEvent&>(event);
            if (shape.window == window && shape.kind == ShapeInput) seen = now_ns();
        }
        if (!seen) {
            std::cerr << "qv-bench-probe: toggle " << i << " changed no input region in 5 s\n";
            return exit_timeout;
        }
        std::cout << (*seen - start) << "\n";
        trigger.after();
        sleep_ms(gap_ms);
    }
    std::cout.flush();
    return 0;
}

std::optional<std::string> tray_name(GDBusConnection* bus, long pid) {
    const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(pid) + "-";
    for (int attempt = 0; attempt < 250; ++attempt) {
        GVariant* reply = g_dbus_connection_call_sync(
            bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames", nullptr,
            G_VARIANT_TYPE("(as)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
        std::optional<std::string> found;
        if (reply != nullptr) {
            GVariantIter* names = nullptr;
            g_variant_get(reply, "(as)", &names);
            const gchar* name = nullptr;
            while (g_variant_iter_next(names, "&s", &name)) {
                if (std::string_view(name).starts_with(prefix)) found = name;
            }
            g_variant_iter_free(names);
            g_variant_unref(reply);
        }
        if (found) return found;
        sleep_ms(20);
    }
    return std::nullopt;
}

int wait_for_stdin_to_close() {
    std::cout << "ready" << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}

int backdrop(const char* colour) {
    Display* display = open_display();
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = std::strtoul(colour, nullptr, 16);
    attributes.override_redirect = True;  // beneath everything, untouched by the window manager
    const ::Window window =
        XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)),
                      static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
    XMapWindow(display, window);
    XLowerWindow(display, window);
    XSync(display, False);
    return wait_for_stdin_to_close();
}

int usage() {
    std::cerr << "usage: qv-bench-probe map-watch MIN_SIZE | key-toggles TITLE COUNT GAP_MS |\n"
                 "       tray-toggles TITLE PID COUNT GAP_MS | backdrop RRGGBB\n";
    return exit_usage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string_view command = argv[1];
    if (command == "map-watch" && argc == 3) return map_watch(std::strtol(argv[2], nullptr, 10));
    if (command == "backdrop" && argc == 3) return backdrop(argv[2]);
    if (command == "key-toggles" && argc == 5) {
        Display* display = open_display();
        const ::Window window = wait_for_titled(display, argv[2]);
        if (window == 0) return exit_timeout;
        KeyTrigger trigger(display);
        return time_toggles(display, window, trigger, std::strtol(argv[3], nullptr, 10),
                            std::strtol(argv[4], nullptr, 10));
    }
    if (command == "tray-toggles" && argc == 6) {
        Display* display = open_display();
        const ::Window window = wait_for_titled(display, argv[2]);
        if (window == 0) return exit_timeout;
        GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus == nullptr) {
            std::cerr << "qv-bench-probe: no session bus\n";
            return exit_usage;
        }
        const auto name = tray_name(bus, std::strtol(argv[3], nullptr, 10));
        if (!name) {
            std::cerr << "qv-bench-probe: process " << argv[3] << " has no tray item on the bus\n";
            return exit_timeout;
        }
        TrayTrigger trigger(bus, *name);
        const int status = time_toggles(display, window, trigger, std::strtol(argv[4], nullptr, 10),
                                        std::strtol(argv[5], nullptr, 10));
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
        g_object_unref(bus);
        return status;
    }
    return usage();
}
