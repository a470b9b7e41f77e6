#include "platform/gtk/x11/own_requests.hpp"

#include "platform/gtk/x11/xlib.hpp"

#include <array>
#include <cstdio>
#include <set>
#include <string>

namespace qv::gtk {

bool sent_without_error(GdkDisplay* display, std::string_view what, const std::function<void()>& send) {
    gdk_x11_display_error_trap_push(display);
    send();
    const int error = gdk_x11_display_error_trap_pop(display);
    if (error == 0) return true;
    // A request refused once is likely refused on every frame after.
    static std::set<std::string, std::less<>> said;
    if (said.contains(what)) return false;
    said.emplace(what);
    std::array<char, 128> text{};
    XGetErrorText(GDK_DISPLAY_XDISPLAY(display), error, text.data(), static_cast<int>(text.size()));
    std::fprintf(stderr, "quorvane-overlay: the X server refused %.*s (%s): the overlay goes on without it\n",
                 static_cast<int>(what.size()), what.data(), text.data());
    return false;
}

}  // namespace qv::gtk
