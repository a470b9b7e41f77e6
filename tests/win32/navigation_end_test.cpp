// Which ends of a navigation leave the view hidden for the rest of the run:
// a load that failed, whatever the cause; not a navigation that another one
// replaced, nor an error page that the server answered with. And which end
// the program's own navigation.
#include <gtest/gtest.h>

#include <array>
#include <string_view>

#include "platform/win32/navigation_end.hpp"

namespace qv::win32 {
namespace {

using webview2::WebErrorStatus;

struct Case {
    std::string_view name;
    NavigationEnd end;
    bool hidden;
};

// As the runtime reports each outcome: a 4xx or 5xx answer fails the
// navigation, with the answer's status; a failure before any answer has
// status 0.
constexpr auto cases = std::to_array<Case>({
    {"the page loaded", {true, WebErrorStatus::unknown, 200}, false},
    {"replaced by the next navigation", {false, WebErrorStatus::operation_canceled, 0}, false},
    {"the server's 404 page", {false, WebErrorStatus::unknown, 404}, false},
    {"the server's 500 page", {false, WebErrorStatus::unknown, 500}, false},
    {"the server's 503 page, cut short", {false, WebErrorStatus::connection_reset, 503}, false},
    {"connection refused", {false, WebErrorStatus::cannot_connect, 0}, true},
    {"name not resolved", {false, WebErrorStatus::host_name_not_resolved, 0}, true},
    {"server unreachable", {false, WebErrorStatus::server_unreachable, 0}, true},
    {"no answer in time", {false, WebErrorStatus::timeout, 0}, true},
    {"certificate not trusted", {false, WebErrorStatus::certificate_is_invalid, 0}, true},
    {"certificate for another name", {false, WebErrorStatus::certificate_common_name_is_incorrect, 0}, true},
    {"certificate expired", {false, WebErrorStatus::certificate_expired, 0}, true},
    {"the server closed before answering", {false, WebErrorStatus::connection_aborted, 0}, true},
    {"the server stopped mid-page", {false, WebErrorStatus::connection_reset, 200}, true},
    {"the answer broke off", {false, WebErrorStatus::error_http_invalid_server_response, 0}, true},
    {"the load was stopped", {false, WebErrorStatus::connection_aborted, 200}, true},
    {"a redirect that failed", {false, WebErrorStatus::redirect_failed, 302}, true},
    {"a failure of no known kind", {false, WebErrorStatus::unknown, 0}, true},
    {"a status newer than the declarations", {false, static_cast<WebErrorStatus>(18), 0}, true},
});

TEST(NavigationEnd, HidesTheViewOnlyWhenThePageCouldNotBeLoaded) {
    for (const Case& outcome : cases) {
        EXPECT_EQ(hides_the_view(outcome.end), outcome.hidden) << outcome.name;
    }
}

struct Step {
    std::string_view name;
    NavigationEnd end;
    bool local_content;
    bool settles;
};

// The program's navigation goes through the local start page when that comes
// first: only the end of the navigation that leaves a page other than the
// start page, or none, decides whether the HUD page could be loaded.
constexpr auto steps = std::to_array<Step>({
    {"the start page, which forwards", {true, WebErrorStatus::unknown, 200}, true, false},
    {"replaced by the start page's forward", {false, WebErrorStatus::operation_canceled, 0}, true, false},
    {"replaced by a redirect", {false, WebErrorStatus::operation_canceled, 0}, false, false},
    {"the HUD page loaded", {true, WebErrorStatus::unknown, 200}, false, true},
    {"the HUD page could not be reached", {false, WebErrorStatus::cannot_connect, 0}, false, true},
    {"the server's 500 page", {false, WebErrorStatus::unknown, 500}, false, true},
    {"the start page could not be loaded", {false, WebErrorStatus::unknown, 0}, true, true},
});

TEST(NavigationEnd, OnlyAPageOtherThanTheStartPageSettlesTheProgramsNavigation) {
    for (const Step& step : steps) {
        EXPECT_EQ(settles_the_programs_navigation(step.end, step.local_content), step.settles) << step.name;
    }
}

}  // namespace
}  // namespace qv::win32
