// What another X client sees of the overlay, for the end-to-end tests.
//
//   xprobe find TITLE TIMEOUT_MS      the id of a mapped top-level window with that title
//   xprobe state ID                   key=value lines: geometry, input shape, stacking, focus
//   xprobe close ID                   sends the window a close request (WM_DELETE_WINDOW)
//   xprobe grab COMBINATION           holds a passive grab of COMBINATION ("grave", "ctrl+alt+m")
//                                     until stdin closes, printing "pressed" for each press it takes
//   xprobe backdrop RRGGBB            a full-screen window of one colour, kept until stdin closes
//   xprobe panel HEIGHT RRGGBB        a dock along the top edge that reserves HEIGHT pixels (a strut),
//                                     kept until stdin closes
//   xprobe game RRGGBB                a managed window of one colour that asks to be full screen,
//                                     printing "key CODE" and "button X Y" for what it gets, until
//                                     stdin closes
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <poll.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "x_window_lookup.hpp"

namespace {

// Windows come and go while the tree is walked; an error about one that is
// gone is no failure of the probe.
int ignore_error(Display*, XErrorEvent*) { return 0; }

Display* open_display() {
    XSetErrorHandler(ignore_error);
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::cerr << "xprobe: cannot open the display\n";
        std::exit(2);
    }
    return display;
}

using qv::testing::find_titled;

std::vector<std::string> atom_list(Display* display, ::Window window, const char* property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> names;
    if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 64, False, XA_ATOM, &type,
                           &format, &count, &rest, &data) == Success &&
        data != nullptr) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            char* name = XGetAtomName(display, atoms[i]);
            names.emplace_back(name);
            XFree(name);
        }
    }
    if (data != nullptr) XFree(data);
    return names;
}

// The top-level windows stacked above WINDOW's own that show something,
// bottom to top, by title or id.
std::string shown_above(Display* display, ::Window window) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // The top-level ancestor: the window manager's frame of a managed window.
    for (::Window at = window;; at = parent) {
        if (XQueryTree(display, at, &root, &parent, &children, &count) == 0) return "?";
        if (children != nullptr) XFree(children);
        if (parent == root) {
            window = at;
            break;
        }
    }
    if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return "?";
    std::string above;
    bool passed = false;
    for (unsigned int i = 0; i < count; ++i) {
        if (children[i] == window) {
            passed = true;
            continue;
        }
        XWindowAttributes attributes;
        if (!passed || XGetWindowAttributes(display, children[i], &attributes) == 0 ||
            attributes.map_state != IsViewable || attributes.c_class != InputOutput) {
            continue;
        }
        const ::Window titled = qv::testing::find_titled_any(display, children[i]);
        const std::string title = titled != 0 ? qv::testing::window_title(display, titled) : "";
        above += (above.empty() ? "" : ",") + (title.empty() ? std::to_string(children[i]) : title);
    }
    if (children != nullptr) XFree(children);
    return above;
}

int state(Display* display, ::Window window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, window, &attributes) == 0) return 1;
    int x = 0;
    int y = 0;
    ::Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    std::cout << "x=" << x << "\ny=" << y << "\nwidth=" << attributes.width << "\nheight=" << attributes.height
              << "\ndepth=" << attributes.depth << "\nmapped=" << (attributes.map_state == IsViewable ? 1 : 0) << "\n";

    int count = 0;
    int ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display, window, ShapeInput, &count, &ordering);
    long area = 0;
    for (int i = 0; i < count; ++i) area += static_cast<long>(rectangles[i].width) * rectangles[i].height;
    if (rectangles != nullptr) XFree(rectangles);
    std::cout << "input_rectangles=" << count << "\ninput_area=" << area << "\n";

    std::string states;
    for (const std::string& name : atom_list(display, window, "_NET_WM_STATE")) states += name + ",";
    std::cout << "net_wm_state=" << states << "\n";

    // GDK gives the focus to a child of its top-level window.
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    bool focused = false;
    for (::Window at = focus; at != 0 && at != PointerRoot && !focused;) {
        focused = at == window;
        ::Window root = 0;
        ::Window parent = 0;
        ::Window* children = nullptr;
        unsigned int child_count = 0;
        if (XQueryTree(display, at, &root, &parent, &children, &child_count) == 0) break;
        if (children != nullptr) XFree(children);
        at = parent == root ? 0 : parent;
    }
    std::cout << "focused=" << (focused ? 1 : 0) << "\n";
    // Whether some client holds the keyboard: the probe's own grab is
    // refused then, and let go at once otherwise.
    const int grab =
        XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (grab == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
    XSync(display, False);
    std::cout << "keyboard_grabbed=" << (grab == AlreadyGrabbed ? 1 : 0) << "\n";
    std::cout << "override_redirect=" << (attributes.override_redirect ? 1 : 0) << "\n";
    std::cout << "shown_above=" << shown_above(display, window) << "\n";
    return 0;
}

// What a window manager, a taskbar or a pager ends with: the close request
// of the window's own protocol, sent to the window itself, which needs no
// window manager to pass it on.
int close_window(Display* display, ::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XSync(display, False);
    return 0;
}

int wait_for_stdin_to_close() {
    std::cout << "ready" << std::endl;
    std::string ignored;
    while (std::getline(std::cin, ignored)) {
    }
    return 0;
}

// The combination's modifiers exactly, as a program that registers a
// hotkey takes it: the overlay's own grab of the same keys is then refused.
int grab(Display* display, const std::string& combination) {
    unsigned int modifiers = 0;
    std::string rest = combination;
    for (std::size_t plus = rest.find('+'); plus != std::string::npos; plus = rest.find('+')) {
        const std::string name = rest.substr(0, plus);
        rest.erase(0, plus + 1);
        if (name == "ctrl") {
            modifiers |= ControlMask;
        } else if (name == "alt") {
            modifiers |= Mod1Mask;
        } else if (name == "shift") {
            modifiers |= ShiftMask;
        } else {
            return 2;
        }
    }
    const KeyCode keycode = XKeysymToKeycode(display, XStringToKeysym(rest.c_str()));
    if (keycode == 0) return 2;
    XGrabKey(display, keycode, modifiers, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    std::cout << "ready" << std::endl;

    std::array<pollfd, 2> watched{{{0, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) std::cout << "pressed" << std::endl;
        }
        if (poll(watched.data(), watched.size(), -1) < 0) return 1;
        if ((watched[0].revents & (POLLIN | POLLHUP)) != 0) {
            std::array<char, 256> ignored{};
            if (read(0, ignored.data(), ignored.size()) <= 0) return 0;
        }
    }
}

int backdrop(Display* display, const char* colour) {
    const int screen = DefaultScreen(display);
    const unsigned long pixel = std::strtoul(colour, nullptr, 16);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = pixel;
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

void set_atoms(Display* display, ::Window window, const char* property, std::initializer_list<const char*> values) {
    std::vector<Atom> atoms;
    for (const char* value : values) atoms.push_back(XInternAtom(display, value, False));
    XChangeProperty(display, window, XInternAtom(display, property, False), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(atoms.data()), static_cast<int>(atoms.size()));
}

void set_title(Display* display, ::Window window, const std::string& title) {
    XStoreName(display, window, title.c_str());
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), static_cast<int>(title.size()));
}

::Window plain_window(Display* display, int x, int y, unsigned width, unsigned height, const char* colour) {
    const int screen = DefaultScreen(display);
    return XCreateSimpleWindow(display, RootWindow(display, screen), x, y, width, height, 0, 0,
                               std::strtoul(colour, nullptr, 16));
}

int panel(Display* display, int height, const char* colour) {
    const int screen = DefaultScreen(display);
    const auto width = static_cast<unsigned>(DisplayWidth(display, screen));
    const ::Window window = plain_window(display, 0, 0, width, static_cast<unsigned>(height), colour);
    set_title(display, window, "panel");
    set_atoms(display, window, "_NET_WM_WINDOW_TYPE", {"_NET_WM_WINDOW_TYPE_DOCK"});
    // left, right, top, bottom, then the start and end of each edge's span.
    const std::array<long, 12> strut{0, 0, height, 0, 0, 0, 0, 0, 0, static_cast<long>(width) - 1, 0, 0};
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT_PARTIAL", False), XA_CARDINAL, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(strut.data()), 12);
    XChangeProperty(display, window, XInternAtom(display, "_NET_WM_STRUT", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(strut.data()), 4);
    XMapWindow(display, window);
    XSync(display, False);
    return wait_for_stdin_to_close();
}

int game(Display* display, const char* colour) {
    const int screen = DefaultScreen(display);
    const ::Window window = plain_window(display, 0, 0, static_cast<unsigned>(DisplayWidth(display, screen)) / 2,
                                         static_cast<unsigned>(DisplayHeight(display, screen)) / 2, colour);
    set_title(display, window, "game");
    set_atoms(display, window, "_NET_WM_STATE", {"_NET_WM_STATE_FULLSCREEN"});
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = True;
    XSetWMHints(display, window, &hints);
    XSelectInput(display, window, KeyPressMask | ButtonPressMask);
    XMapWindow(display, window);
    XSync(display, False);
    std::cout << "ready " << window << std::endl;

    std::array<pollfd, 2> watched{{{0, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}}};
    for (;;) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == KeyPress) std::cout << "key " << event.xkey.keycode << std::endl;
            if (event.type == ButtonPress) {
                std::cout << "button " << event.xbutton.x_root << " " << event.xbutton.y_root << std::endl;
            }
        }
        if (poll(watched.data(), watched.size(), -1) < 0) return 1;
        if ((watched[0].revents & (POLLIN | POLLHUP)) != 0) {
            std::array<char, 256> ignored{};
            if (read(0, ignored.data(), ignored.size()) <= 0) return 0;
        }
    }
}

int find(Display* display, const char* title, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (std::chrono::steady_clock::now() < deadline) {
        if (const ::Window found = find_titled(display, DefaultRootWindow(display), title)) {
            std::cout << found << "\n";
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return 1;
}

int run(Display* display, const std::string& command, int argc, char** argv) {
    if (command == "find" && argc == 4) return find(display, argv[2], std::atoi(argv[3]));
    if (command == "state") return state(display, std::strtoul(argv[2], nullptr, 0));
    if (command == "close") return close_window(display, std::strtoul(argv[2], nullptr, 0));
    if (command == "grab") return grab(display, argv[2]);
    if (command == "backdrop") return backdrop(display, argv[2]);
    if (command == "panel" && argc == 4) return panel(display, std::atoi(argv[2]), argv[3]);
    if (command == "game") return game(display, argv[2]);
    std::cerr << "xprobe: unknown command " << command << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: xprobe find TITLE TIMEOUT_MS | state ID | close ID | grab COMBINATION | backdrop RRGGBB"
                     " | panel HEIGHT RRGGBB | game RRGGBB\n";
        return 2;
    }
    Display* display = open_display();
    // Closed on the way out, so that a leak check of the sanitizer builds sees nothing of it.
    const int status = run(display, argv[1], argc, argv);
    XCloseDisplay(display);
    return status;
}
