// The program's own requests on GDK's X connection. GDK ends the program on
// an X error that none of its traps expects; these are sent under a trap of
// their own, and an error is said in one line on the standard error stream
// (once for each kind of request) and dropped: the overlay goes on.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <string_view>

namespace qv::gtk {

// Whether the X server took every request `send` made; `what` names them
// for the line, as in "the window's shape". Waits for the server's answer.
bool sent_without_error(GdkDisplay* display, std::string_view what, const std::function<void()>& send);

}  // namespace qv::gtk
