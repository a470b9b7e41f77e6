#include "platform/win32/navigation_end.hpp"

namespace qv::win32 {

bool hides_the_view(const NavigationEnd& end) {
    if (end.succeeded) return false;
    // Replaced by the next navigation, as when the start page forwards to the
    // HUD page: the next navigation's end decides.
    if (end.error == webview2::WebErrorStatus::operation_canceled) return false;
    // The runtime counts a 4xx or 5xx answer as a failed navigation, but what
    // it shows is the server's own page. Any other failure leaves no page, or
    // one cut short (an answer that broke off, a stopped load).
    constexpr int first_error_status = 400;
    return end.http_status < first_error_status;
}

bool settles_the_programs_navigation(const NavigationEnd& end, bool local_content) {
    if (end.succeeded) return !local_content;
    return end.error != webview2::WebErrorStatus::operation_canceled;
}

}  // namespace qv::win32
