// What the overlay makes of the end of a navigation of its web view.
#pragma once

#include "platform/win32/webview2_com.hpp"

namespace qv::win32 {

// How a navigation of the view's top document ended, as NavigationCompleted
// reports it.
struct NavigationEnd {
    bool succeeded = false;
    webview2::WebErrorStatus error = webview2::WebErrorStatus::unknown;
    // The status of the server's answer; 0 when no answer came.
    int http_status = 0;
};

// Whether the page could not be loaded, so that the view is hidden for the
// rest of the run: nothing of a failed load is drawn over the game.
bool hides_the_view(const NavigationEnd& end);

// Whether this end decides the program's own navigation, rather than being a
// step on its way: the local start page, which forwards to the HUD page, or a
// navigation that the next one replaced.
bool settles_the_programs_navigation(const NavigationEnd& end, bool local_content);

}  // namespace qv::win32
