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
//   qv-bench-probe key-taps TITLE COMBINATION COUNT GAP_MS HOLD_MS [MAX_LOST]
//       COUNT taps of COMBINATION ("grave", "ctrl+alt+m") through XTest, each
//       press and its release HOLD_MS apart (0: sent together, as macro keys
//       and controllers send them), GAP_MS after the toggle was seen; each
//       must change the input region of the window titled TITLE to the other
//       mode within 2 s. Prints one latency in nanoseconds a line, or "lost N"
//       for tap N that changed nothing or left the wrong mode, and ends with
//       "taps COUNT lost LOST"; with MAX_LOST, stops once that many are lost
//   qv-bench-probe tray-toggles TITLE PID COUNT GAP_MS
//       the same, each toggle an Activate call to the StatusNotifierItem of
//       process PID on the session bus
//   qv-bench-probe shape-floor COUNT GAP_MS
//       the same for a bare Xlib client of the probe's own that sets its input
//       region at each press of F12 it grabbed: the floor of a toggle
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

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <vector>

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

// The SHAPE extension's first event, with the window's shape changes
// selected; nothing (and a word on stderr) without the extension.
std::optional<int> follow_input_shape(Display* display, ::Window window) {
    int shape_event = 0;
    int shape_error = 0;
    if (XShapeQueryExtension(display, &shape_event, &shape_error) == 0) {
        std::cerr << "qv-bench-probe: the X server has no SHAPE extension\n";
        return std::nullopt;
    }
    XShapeSelectInput(display, window, ShapeNotifyMask);
    XSync(display, False);
    return shape_event;
}

// Whatever came in since the last toggle belongs to it, not to the next one.
void drop_stale_events(Display* display) {
    XSync(display, False);
    while (XPending(display) > 0) {
        XEvent stale;
        XNextEvent(display, &stale);
    }
}

// When the window's input region next changed, within `timeout_ms`.
std::optional<std::int64_t> input_shape_changed(Display* display, ::Window window, int shape_event, int timeout_ms) {
    XEvent event;
    while (next_event(display, &event, timeout_ms)) {
        if (event.type != shape_event + ShapeNotify) continue;
        const auto& shape = reinterpret_cast<const XShapeEvent&>(event);
        if (shape.window == window && shape.kind == ShapeInput) return now_ns();
    }
    return std::nullopt;
}

int time_toggles(Display* display, ::Window window, Trigger& trigger, long count, long gap_ms) {
    const std::optional<int> shape_event = follow_input_shape(display, window);
    if (!shape_event) return exit_usage;
    for (long i = 0; i < count; ++i) {
        drop_stale_events(display);
        const std::int64_t start = now_ns();
        trigger.fire();
        const std::optional<std::int64_t> seen = input_shape_changed(display, window, *shape_event, 5000);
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

std::vector<KeyCode> keycodes_of(Display* display, std::string_view combination) {
    std::vector<KeyCode> keys;
    for (std::size_t start = 0; start <= combination.size();) {
        const std::size_t end = std::min(combination.find('+', start), combination.size());
        std::string name(combination.substr(start, end - start));
        if (name == "ctrl") name = "Control_L";
        if (name == "alt") name = "Alt_L";
        if (name == "shift") name = "Shift_L";
        const KeySym keysym = XStringToKeysym(name.c_str());
        const KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
        if (keycode == 0) return {};
        keys.push_back(keycode);
        start = end + 1;
    }
    return keys;
}

// Whether the window takes the mouse anywhere: MOUSE ON.
bool takes_input(Display* display, ::Window window) {
    int count = 0;
    int ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
    if (rectangles != nullptr) XFree(rectangles);
    return count > 0;
}

struct Taps {
    long count;
    long gap_ms;
    long hold_ms;
    long max_lost;
};

int time_taps(Display* display, ::Window window, const std::vector<KeyCode>& keys, Taps taps) {
    const std::optional<int> shape_event = follow_input_shape(display, window);
    if (!shape_event) return exit_usage;
    bool mouse_on = takes_input(display, window);
    long lost = 0;
    long tapped = 0;
    for (; tapped < taps.count && lost < taps.max_lost; ++tapped) {
        drop_stale_events(display);
        const std::int64_t start = now_ns();
        for (const KeyCode key : keys) XTestFakeKeyEvent(display, key, True, CurrentTime);
        if (taps.hold_ms > 0) {
            XFlush(display);
            sleep_ms(taps.hold_ms);
        }
        for (const KeyCode key : std::ranges::reverse_view(keys)) XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
        const std::optional<std::int64_t> seen = input_shape_changed(display, window, *shape_event, 2000);
        // A toggle that went the wrong way, or two toggles, count as lost too.
        const bool now_mouse_on = takes_input(display, window);
        if (seen && now_mouse_on != mouse_on) {
            std::cout << (*seen - start) << "\n";
        } else {
            std::cout << "lost " << tapped << "\n";
            ++lost;
        }
        mouse_on = now_mouse_on;
        sleep_ms(taps.gap_ms);
    }
    std::cout << "taps " << tapped << " lost " << lost << std::endl;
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

// The floor a toggle is held to: a bare Xlib client of its own, a window
// with a passive grab of F12, that sets its own input region at each press.
// Each press through XTest is timed as key-toggles times the overlay's, to
// the ShapeNotify another connection sees.
int shape_floor(long count, long gap_ms) {
    Display* display = open_display();
    Display* client = XOpenDisplay(nullptr);
    if (client == nullptr) return exit_usage;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    const ::Window window = XCreateWindow(client, DefaultRootWindow(client), 0, 0, 200, 200, 0, CopyFromParent,
                                          InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
    XMapWindow(client, window);
    const KeyCode key = XKeysymToKeycode(display, XK_F12);
    XGrabKey(client, key, AnyModifier, DefaultRootWindow(client), False, GrabModeAsync, GrabModeAsync);
    XSync(client, False);
    const std::optional<int> shape_event = follow_input_shape(display, window);
    if (!shape_event) return exit_usage;
    XRectangle whole{0, 0, 200, 200};
    bool taking = true;
    for (long i = 0; i < count; ++i) {
        drop_stale_events(display);
        const std::int64_t start = now_ns();
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XFlush(display);
        XEvent event;
        bool pressed = false;
        while (!pressed && next_event(client, &event, 2000)) pressed = event.type == KeyPress;
        if (!pressed) {
            std::cerr << "qv-bench-probe: the floor client saw no press " << i << "\n";
            return exit_timeout;
        }
        taking = !taking;
        XShapeCombineRectangles(client, window, ShapeInput, 0, 0, &whole, taking ? 1 : 0, ShapeSet, Unsorted);
        XFlush(client);
        const std::optional<std::int64_t> seen = input_shape_changed(display, window, *shape_event, 2000);
        if (!seen) {
            std::cerr << "qv-bench-probe: the floor client's press " << i << " changed no input region\n";
            return exit_timeout;
        }
        std::cout << (*seen - start) << "\n";
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        XFlush(display);
        sleep_ms(gap_ms);
    }
    std::cout.flush();
    return 0;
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
                 "       key-taps TITLE COMBINATION COUNT GAP_MS HOLD_MS [MAX_LOST] |\n"
                 "       tray-toggles TITLE PID COUNT GAP_MS | shape-floor COUNT GAP_MS | backdrop RRGGBB\n";
    return exit_usage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return usage();
    const std::string_view command = argv[1];
    if (command == "map-watch" && argc == 3) return map_watch(std::strtol(argv[2], nullptr, 10));
    if (command == "backdrop" && argc == 3) return backdrop(argv[2]);
    if (command == "shape-floor" && argc == 4) {
        return shape_floor(std::strtol(argv[2], nullptr, 10), std::strtol(argv[3], nullptr, 10));
    }
    if (command == "key-toggles" && argc == 5) {
        Display* display = open_display();
        const ::Window window = wait_for_titled(display, argv[2]);
        if (window == 0) return exit_timeout;
        KeyTrigger trigger(display);
        return time_toggles(display, window, trigger, std::strtol(argv[3], nullptr, 10),
                            std::strtol(argv[4], nullptr, 10));
    }
    if (command == "key-taps" && (argc == 7 || argc == 8)) {
        Display* display = open_display();
        const ::Window window = wait_for_titled(display, argv[2]);
        if (window == 0) return exit_timeout;
        const std::vector<KeyCode> keys = keycodes_of(display, argv[3]);
        if (keys.empty()) return usage();
        const Taps taps{std::strtol(argv[4], nullptr, 10), std::strtol(argv[5], nullptr, 10),
                        std::strtol(argv[6], nullptr, 10),
                        argc == 8 ? std::strtol(argv[7], nullptr, 10) : std::numeric_limits<long>::max()};
        return time_taps(display, window, keys, taps);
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
