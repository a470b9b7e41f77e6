// Finding a mapped top-level window by its title, as another X client does:
// shared by the tests' probe and the benchmark's.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace qv::testing {

inline std::string window_title(Display* display, ::Window window) {
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom net_name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long rest = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, net_name, 0, 1024, False, utf8, &type, &format, &count, &rest, &data) ==
            Success &&
        data != nullptr) {
        title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data != nullptr) XFree(data);
    return title;
}

// Depth-first: the program's window is a child of the window manager's frame.
inline ::Window find_titled(Display* display, ::Window parent_window, const std::string& wanted) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree(display, parent_window, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            window_title(display, children[i]) == wanted) {
            found = children[i];
        } else {
            found = find_titled(display, children[i], wanted);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// The first window at or below WINDOW that has a title.
inline ::Window find_titled_any(Display* display, ::Window window) {
    if (!window_title(display, window).empty()) return window;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    ::Window found = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) return 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) found = find_titled_any(display, children[i]);
    if (children != nullptr) XFree(children);
    return found;
}

}  // namespace qv::testing
