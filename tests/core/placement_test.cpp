#include "mode/placement.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "main/startup.hpp"
#include "support.hpp"

namespace qv {
namespace {

using fake::FakeShell;
using fake::MonitorAnswer;
using ::testing::ElementsAre;

Monitor monitor(std::uint32_t width, std::uint32_t height, std::int32_t x = 0, std::int32_t y = 0, double scale = 1.0) {
    // A taskbar of 40 pixels along the bottom: the work area is never used.
    return Monitor{{}, {width, height}, {x, y}, {{x, y}, {width, height - 40}}, scale};
}

struct PlacementCase {
    const char* name;
    std::vector<Monitor> monitors;
    std::size_t primary;
    PhysicalRect expected;
};

class PlacementOnMonitors : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementOnMonitors, CoversTheMonitorInPhysicalPixels) {
    FakeShell shell(GetParam().monitors, GetParam().primary);
    const testing::Prepared prepared(shell);

    ASSERT_TRUE(place_overlay_window(shell));

    EXPECT_EQ(shell.overlay()->rect(), GetParam().expected);
    EXPECT_TRUE(shell.overlay()->pass_through());
    // Position before size, both before pass-through; no stacking, no focus.
    const auto& expected = GetParam().expected;
    EXPECT_EQ(shell.log_matching("main.set").size(), 3U);
    EXPECT_EQ(shell.log_matching("main.set").back(), "main.set_cursor_pass_through(on)");
    EXPECT_EQ(shell.log_matching("main.set").front(), "main.set_position(" + std::to_string(expected.position.x) + "," +
                                                          std::to_string(expected.position.y) + ")");
}

INSTANTIATE_TEST_SUITE_P(
    Placement, PlacementOnMonitors,
    ::testing::Values(PlacementCase{"qhd", {monitor(2560, 1440)}, 0, {{0, 0}, {2560, 1440}}},
                      PlacementCase{"uhd_at_150_percent", {monitor(3840, 2160, 0, 0, 1.5)}, 0, {{0, 0}, {3840, 2160}}},
                      PlacementCase{"smaller_than_the_window", {monitor(1366, 768)}, 0, {{0, 0}, {1366, 768}}},
                      PlacementCase{"straddle_goes_to_the_larger_part",
                                    {monitor(800, 600), monitor(1920, 1080, 800, 0)},
                                    0,
                                    {{800, 0}, {1920, 1080}}},
                      PlacementCase{"negative_origin", {monitor(1920, 1080, -1920, 0)}, 0, {{-1920, 0}, {1920, 1080}}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Placement, ScaledWindowIsCreatedAtItsLogicalSizeTimesTheScale) {
    FakeShell shell({monitor(3840, 2160, 0, 0, 1.5)});
    const testing::Prepared prepared(shell);
    EXPECT_EQ(shell.overlay()->rect(), (PhysicalRect{{0, 0}, {2880, 1620}}));
}

TEST(Placement, FailedCurrentMonitorFallsBackToThePrimary) {
    FakeShell shell({monitor(2560, 1440)});
    const testing::Prepared prepared(shell);
    shell.faults.current_monitor = MonitorAnswer::failure;

    ASSERT_TRUE(place_overlay_window(shell));

    EXPECT_THAT(shell.log,
                ElementsAre("main.current_monitor(failure)", "main.primary_monitor(2560x1440@0,0)",
                            "main.set_position(0,0)", "main.set_size(2560x1440)", "main.set_cursor_pass_through(on)"));
}

TEST(Placement, NoMonitorOrBothFailingKeepsTheWindowButStillPassesThrough) {
    for (auto [current, primary] : {std::pair{MonitorAnswer::none, MonitorAnswer::computed},
                                    std::pair{MonitorAnswer::failure, MonitorAnswer::none},
                                    std::pair{MonitorAnswer::failure, MonitorAnswer::failure}}) {
        FakeShell shell;
        const testing::Prepared prepared(shell);
        shell.faults.current_monitor = current;
        shell.faults.primary_monitor = primary;

        ASSERT_TRUE(place_overlay_window(shell));

        EXPECT_TRUE(shell.log_matching("main.set_position").empty());
        EXPECT_TRUE(shell.log_matching("main.set_size").empty());
        EXPECT_EQ(shell.log.back(), "main.set_cursor_pass_through(on)");
        // "No monitor" is an answer: only a failure asks for the primary.
        EXPECT_EQ(shell.log_matching("main.primary_monitor").size(), current == MonitorAnswer::failure ? 1U : 0U);
    }
}

TEST(Placement, FailedMoveOrResizeIsDropped) {
    FakeShell shell({monitor(2560, 1440)});
    const testing::Prepared prepared(shell);
    shell.faults.failing = {"set_position", "set_size"};

    EXPECT_TRUE(place_overlay_window(shell));
    EXPECT_EQ(shell.log.back(), "main.set_cursor_pass_through(on)");
}

TEST(Placement, FailedPassThroughIsTheResult) {
    FakeShell shell;
    const testing::Prepared prepared(shell);
    shell.faults.failing = {"set_cursor_pass_through"};

    const Status placed = place_overlay_window(shell);

    ASSERT_FALSE(placed);
    EXPECT_EQ(placed.error().description, "set_cursor_pass_through failed");
}

TEST(Placement, WithoutAWindowMainNothingIsDone) {
    FakeShell shell;
    shell.faults.window_labelled_otherwise = true;
    const testing::Prepared prepared(shell);

    EXPECT_TRUE(place_overlay_window(shell));
    EXPECT_TRUE(shell.log.empty());
}

std::string laid_at(const PhysicalRect& rect) {
    return "main.set_position(" + std::to_string(rect.position.x) + "," + std::to_string(rect.position.y) + ")";
}

std::string laid_as(const PhysicalRect& rect) {
    return "main.set_size(" + std::to_string(rect.size.width) + "x" + std::to_string(rect.size.height) + ")";
}

struct DisplayChangeCase {
    const char* name;
    std::vector<Monitor> before;
    PhysicalPosition window_at;  // where the start placement finds the window
    std::vector<Monitor> after;
    PhysicalRect expected;
};

class PlacementOnDisplayChange : public ::testing::TestWithParam<DisplayChangeCase> {};

TEST_P(PlacementOnDisplayChange, LaysTheWindowOverItsMonitorAgainAndLeavesPassThroughAlone) {
    FakeShell shell(GetParam().before);
    const testing::Prepared prepared(shell);
    ASSERT_TRUE(shell.overlay()->set_position(GetParam().window_at));
    ASSERT_TRUE(place_overlay_window(shell));
    shell.log.clear();

    shell.change_display(GetParam().after);
    EXPECT_EQ(shell.run_event_loop(), fake::loop_still_running);

    const PhysicalRect& expected = GetParam().expected;
    EXPECT_EQ(shell.overlay()->rect(), expected);
    ASSERT_EQ(shell.log.size(), 4U);
    EXPECT_EQ(shell.log[0], "display_changed");
    EXPECT_TRUE(shell.log[1].starts_with("main.current_monitor(")) << shell.log[1];
    EXPECT_EQ(shell.log[2], laid_at(expected));
    EXPECT_EQ(shell.log[3], laid_as(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Placement, PlacementOnDisplayChange,
    ::testing::Values(
        DisplayChangeCase{
            "resolution_lowered", {monitor(2560, 1440)}, {}, {monitor(1920, 1080)}, {{0, 0}, {1920, 1080}}},
        DisplayChangeCase{"resolution_raised", {monitor(1366, 768)}, {}, {monitor(2560, 1440)}, {{0, 0}, {2560, 1440}}},
        // The monitor on its left went down in width, and its origin followed.
        DisplayChangeCase{"moved_by_its_neighbour",
                          {monitor(2560, 1440), monitor(1920, 1080, 2560, 0)},
                          {2560, 0},
                          {monitor(1920, 1080), monitor(1920, 1080, 1920, 0)},
                          {{1920, 0}, {1920, 1080}}},
        DisplayChangeCase{"its_monitor_unplugged",
                          {monitor(1920, 1080), monitor(2560, 1440, 1920, 0)},
                          {},
                          {monitor(2560, 1440, 1920, 0)},
                          {{1920, 0}, {2560, 1440}}},
        DisplayChangeCase{"another_plugged_in_beside",
                          {monitor(1920, 1080)},
                          {},
                          {monitor(1920, 1080), monitor(3840, 2160, 1920, 0, 1.5)},
                          {{0, 0}, {1920, 1080}}}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Placement, DisplayChangeKeepsTheModeThePlayerIsIn) {
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "PLAYING" : "MOUSE ON");
        testing::start_in_playing();
        FakeShell shell({monitor(2560, 1440)});
        const testing::Prepared prepared(shell);
        ASSERT_TRUE(run_setup_hook(shell, registration_list));
        if (!playing) toggle_interaction_mode(shell);
        const std::string tooltip = shell.tray_icon_built()->tooltip();
        shell.log.clear();

        shell.change_display({monitor(1920, 1080)});
        EXPECT_EQ(shell.run_event_loop(), fake::loop_still_running);

        EXPECT_EQ(click_through(), playing);
        EXPECT_EQ(shell.overlay()->pass_through(), playing);
        EXPECT_EQ(shell.tray_icon_built()->tooltip(), tooltip);
        // Neither pass-through nor stacking nor the keyboard: only the monitor's rectangle.
        EXPECT_THAT(shell.log, ElementsAre("display_changed", "main.current_monitor(1920x1080@0,0)",
                                           "main.set_position(0,0)", "main.set_size(1920x1080)"));
    }
    testing::start_in_playing();
}

TEST(Placement, DisplayChangeWithAFailedCurrentMonitorFallsBackToTheNewPrimary) {
    FakeShell shell({monitor(1920, 1080)});
    const testing::Prepared prepared(shell);
    shell.faults.current_monitor = MonitorAnswer::failure;

    shell.change_display({monitor(1920, 1080), monitor(2560, 1440, 1920, 0)}, 1);
    EXPECT_EQ(shell.run_event_loop(), fake::loop_still_running);

    EXPECT_THAT(shell.log, ElementsAre("display_changed", "main.current_monitor(failure)",
                                       "main.primary_monitor(2560x1440@1920,0)", "main.set_position(1920,0)",
                                       "main.set_size(2560x1440)"));
}

TEST(Placement, ChangeHeardFromInsideTheMoveIsTheMovesOwn) {
    FakeShell shell({monitor(1920, 1080), monitor(2560, 1440, 1920, 0, 1.5)});
    const testing::Prepared prepared(shell);
    shell.next_move_changes_the_scale = true;

    shell.change_display({monitor(2560, 1440, 1920, 0, 1.5)});
    EXPECT_EQ(shell.run_event_loop(), fake::loop_still_running);

    // The laying goes on with the monitor it read: no second query, no second move.
    EXPECT_THAT(shell.log, ElementsAre("display_changed", "main.current_monitor(2560x1440@1920,0)",
                                       "main.set_position(1920,0)", "display_changed", "main.set_size(2560x1440)"));
    EXPECT_EQ(shell.overlay()->rect(), (PhysicalRect{{1920, 0}, {2560, 1440}}));
}

TEST(Placement, FaultOnDisplayChangeEndsTheRunWithItsReport) {
    FakeShell shell;
    const testing::Prepared prepared(shell);
    shell.faults.throwing = {"current_monitor"};

    shell.change_display({monitor(2560, 1440)});
    shell.then([] { ADD_FAILURE() << "the loop went on after the fault"; });

    EXPECT_EQ(shell.run_event_loop(), exit_fatal);
    EXPECT_EQ(shell.error_stream,
              "Quorvane Overlay: internal fault in the display-change handler: current_monitor broke an invariant\n");
}

TEST(Placement, DisplayChangeWithoutAWindowMainDoesNothing) {
    FakeShell shell;
    shell.faults.window_labelled_otherwise = true;
    const testing::Prepared prepared(shell);

    shell.change_display({monitor(2560, 1440)});
    EXPECT_EQ(shell.run_event_loop(), fake::loop_still_running);

    EXPECT_THAT(shell.log, ElementsAre("display_changed"));
}

// An 800x600 monitor at 0,0 and a 1920x1080 one beside it: the window as
// created lies mostly on the second.
std::vector<Monitor> small_and_large() { return {monitor(800, 600), monitor(1920, 1080, 800, 0)}; }
constexpr PhysicalRect small_monitor{{0, 0}, {800, 600}};
constexpr PhysicalRect large_monitor{{800, 0}, {1920, 1080}};

struct GameCase {
    const char* name;
    std::optional<PhysicalRect> game;  // another program's focused full-screen window
    bool question_fails;
    PhysicalRect expected;
};

class PlacementWithAGame : public ::testing::TestWithParam<GameCase> {};

TEST_P(PlacementWithAGame, AtStartGoesOverTheFocusedGamesMonitor) {
    FakeShell shell(small_and_large());
    const testing::Prepared prepared(shell);
    shell.focused_game = GetParam().game;
    if (GetParam().question_fails) shell.faults.failing = {"focused_full_screen_window"};

    ASSERT_TRUE(place_overlay_window(shell));

    EXPECT_EQ(shell.overlay()->rect(), GetParam().expected);
    EXPECT_TRUE(shell.overlay()->pass_through());
}

INSTANTIATE_TEST_SUITE_P(Placement, PlacementWithAGame,
                         ::testing::Values(GameCase{"game_on_the_small_monitor", small_monitor, false, small_monitor},
                                           GameCase{"game_on_the_large_monitor", large_monitor, false, large_monitor},
                                           // No game: the start-up placement as before, the larger part of the window.
                                           GameCase{"no_game", std::nullopt, false, large_monitor},
                                           GameCase{"question_fails", std::nullopt, true, large_monitor}),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(Placement, FollowsTheGameToAnotherMonitorInTheModeThePlayerIsIn) {
    for (const bool playing : {true, false}) {
        SCOPED_TRACE(playing ? "PLAYING" : "MOUSE ON");
        testing::start_in_playing();
        FakeShell shell(small_and_large());
        const testing::Prepared prepared(shell);
        ASSERT_TRUE(run_setup_hook(shell, registration_list));
        if (!playing) toggle_interaction_mode(shell);
        ASSERT_EQ(shell.overlay()->rect(), large_monitor);
        shell.log.clear();

        shell.focus_game(small_monitor);
        // Focus on the game's own monitor again, and a window that is no game: the overlay stays.
        shell.focus_game(small_monitor);
        shell.focus_game(std::nullopt);
        EXPECT_EQ(shell.run_event_loop(), fake::loop_still_running);

        EXPECT_EQ(shell.overlay()->rect(), small_monitor);
        EXPECT_EQ(shell.log_matching("main.set_position"), std::vector<std::string>{"main.set_position(0,0)"});
        EXPECT_EQ(click_through(), playing);
        EXPECT_EQ(shell.overlay()->pass_through(), playing);
        EXPECT_TRUE(shell.log_matching("main.set_cursor_pass_through").empty());
        EXPECT_EQ(std::ranges::count(shell.log, "main.focus"), 0);
    }
    testing::start_in_playing();
}

TEST(Placement, FocusChangeWithoutAWindowMainOrWithAFailingQuestionDoesNothing) {
    FakeShell shell(small_and_large());
    shell.faults.window_labelled_otherwise = true;
    const testing::Prepared prepared(shell);
    shell.focus_game(small_monitor);
    EXPECT_EQ(shell.run_event_loop(), fake::loop_still_running);
    EXPECT_THAT(shell.log, ElementsAre("focus_changed"));

    FakeShell failing(small_and_large());
    const testing::Prepared prepared_too(failing);
    failing.faults.failing = {"focused_full_screen_window"};
    failing.focus_game(small_monitor);
    EXPECT_EQ(failing.run_event_loop(), fake::loop_still_running);
    EXPECT_TRUE(failing.log_matching("main.set_position").empty());
}

}  // namespace
}  // namespace qv
