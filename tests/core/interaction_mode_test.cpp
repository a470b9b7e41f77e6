#include "mode/interaction_mode.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "input/shortcuts.hpp"
#include "input/tray.hpp"
#include "main/startup.hpp"
#include "support.hpp"

namespace qv {
namespace {

using fake::FakeShell;
using ::testing::ElementsAre;

class ToggleTest : public ::testing::Test {
protected:
    void SetUp() override { testing::start_in_playing(); }
    FakeShell shell;
    testing::Prepared prepared{shell};
};

TEST_F(ToggleTest, FirstToggleEntersMouseOnAndTakesFocus) {
    ASSERT_TRUE(run_setup_hook(shell, registration_list));
    shell.log.clear();

    toggle_interaction_mode(shell);

    EXPECT_FALSE(click_through());
    EXPECT_THAT(shell.log, ElementsAre("main.set_cursor_pass_through(off)", "main.set_always_on_top(on)", "main.focus",
                                       "tray.set_tooltip(Quorvane HUD \u2014 MOUSE ON. Click to return to game.)"));
}

TEST_F(ToggleTest, SecondToggleReturnsToPlayingAndGivesTheKeyboardBack) {
    ASSERT_TRUE(run_setup_hook(shell, registration_list));
    toggle_interaction_mode(shell);
    shell.log.clear();

    toggle_interaction_mode(shell);

    EXPECT_TRUE(click_through());
    EXPECT_THAT(shell.log,
                ElementsAre("main.set_cursor_pass_through(on)", "main.set_always_on_top(on)", "main.give_back_focus",
                            "tray.set_tooltip(Quorvane HUD \u2014 PLAYING (click-through). Click to use mouse.)"));
}

TEST_F(ToggleTest, ModeFollowsParityWhicheverSurfaceToggles) {
    ASSERT_TRUE(run_setup_hook(shell, registration_list));
    const ShortcutHandler handler = make_shortcut_handler(dispatch_table);
    const std::vector<std::function<void()>> surfaces{
        [&] {
            handler(shell, backquote_toggle, {backquote_toggle.id, KeyState::pressed});
        },
        [&] {
            handler(shell, ctrl_alt_m_toggle, {ctrl_alt_m_toggle.id, KeyState::pressed});
        },
        [&] { on_menu_event(shell, MenuEvent{"toggle"}); },
        [&] {
            on_tray_event(*shell.tray_icon_built(),
                          TrayEvent{"qv-tray", TrayEventKind::click, MouseButton::left, ButtonState::up, {}, {}});
        },
    };
    for (int n = 1; n <= 23; ++n) {
        surfaces[n % 4]();
        const bool playing = n % 2 == 0;
        ASSERT_EQ(click_through(), playing) << "after " << n << " toggles";
        ASSERT_EQ(shell.overlay()->pass_through(), playing);
        ASSERT_EQ(shell.tray_icon_built()->tooltip(), playing ? playing_tooltip : mouse_on_tooltip);
    }
}

TEST_F(ToggleTest, WithoutTheWindowTheFlagAndTooltipStillChange) {
    ASSERT_TRUE(run_setup_hook(shell, registration_list));
    shell.close_window();
    ASSERT_EQ(shell.run_event_loop(), exit_orderly);
    shell.log.clear();

    toggle_interaction_mode(shell);

    EXPECT_FALSE(click_through());
    EXPECT_THAT(shell.log, ElementsAre("tray.set_tooltip(Quorvane HUD \u2014 MOUSE ON. Click to return to game.)"));
}

TEST_F(ToggleTest, WithoutTheTrayIconTheWindowIsStillApplied) {
    shell.faults.failing.insert("build_tray_icon");
    ASSERT_TRUE(run_setup_hook(shell, registration_list));
    shell.log.clear();

    toggle_interaction_mode(shell);

    EXPECT_FALSE(click_through());
    EXPECT_THAT(shell.log,
                ElementsAre("main.set_cursor_pass_through(off)", "main.set_always_on_top(on)", "main.focus"));
}

TEST_F(ToggleTest, AFailingStepIsDroppedAndTheRestStillRun) {
    ASSERT_TRUE(run_setup_hook(shell, registration_list));
    // Each step fails once on the way into MOUSE ON or back.
    const std::vector<std::pair<const char*, bool>> cases{
        {"set_cursor_pass_through", true}, {"set_always_on_top", true}, {"focus", true}, {"set_tooltip", true},
        {"give_back_focus", false},
    };
    for (const auto& [failing, playing_before] : cases) {
        SCOPED_TRACE(failing);
        testing::start_in_playing();
        if (!playing_before) toggle_interaction_mode(shell);
        shell.faults.failing = {failing};
        shell.log.clear();

        toggle_interaction_mode(shell);

        EXPECT_EQ(click_through(), !playing_before) << "the flag keeps its new value";
        EXPECT_EQ(shell.log.size(), 4U);
    }
}

}  // namespace
}  // namespace qv
