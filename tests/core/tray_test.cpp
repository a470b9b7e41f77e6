#include "input/tray.hpp"

#include <gtest/gtest.h>

#include "support.hpp"

namespace qv {
namespace {

using fake::FakeShell;
using ::testing::ElementsAre;

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override { testing::start_in_playing(); }
    FakeShell shell;
    testing::Prepared prepared{shell};
};

TEST_F(TrayTest, BuildsTheTwoItemMenuAndThePlayingIcon) {
    ASSERT_TRUE(build_tray(shell));
    EXPECT_THAT(
        shell.log,
        ElementsAre("create_menu_item(toggle,Toggle mouse control (`),enabled)",
                    "create_menu_item(quit,Quit overlay,enabled)", "create_menu(toggle,quit)",
                    "build_tray_icon(qv-tray,Quorvane HUD \u2014 PLAYING (click-through). Click to use mouse.)"));
    const TraySettings& settings = shell.tray_icon_built()->settings();
    EXPECT_FALSE(settings.menu_on_left_click);
    EXPECT_FALSE(settings.image.has_value()) << "no default window icon, no image";
}

TEST(TrayImage, IsACopyOfTheDefaultWindowIcon) {
    FakeShell shell;
    shell.icon_to_load = RgbaImage{1, 1, {1, 2, 3, 4}};
    const testing::Prepared prepared(shell);
    ASSERT_TRUE(build_tray(shell));
    EXPECT_EQ(shell.tray_icon_built()->settings().image, shell.icon_to_load);
}

TEST_F(TrayTest, AMenuFailureStopsConstructionThere) {
    struct Case {
        std::set<std::string> failing;
        std::set<std::string> failing_items;
        std::size_t operations;
    };
    for (const Case& c : {Case{{}, {"toggle"}, 1}, Case{{}, {"quit"}, 2}, Case{{"create_menu"}, {}, 3}}) {
        FakeShell fresh;
        const testing::Prepared fresh_prepared(fresh);
        fresh.faults.failing = c.failing;
        fresh.faults.failing_menu_items = c.failing_items;

        EXPECT_FALSE(build_tray(fresh));
        EXPECT_EQ(fresh.log.size(), c.operations);
        EXPECT_EQ(fresh.tray_icon_built(), nullptr);
    }
}

TEST_F(TrayTest, AnIconThatCannotBeBuiltIsDropped) {
    shell.faults.failing = {"build_tray_icon"};
    EXPECT_TRUE(build_tray(shell));
    EXPECT_EQ(shell.tray_icon("qv-tray"), nullptr);
}

TEST_F(TrayTest, OnlyTheLeftButtonReleaseToggles) {
    ASSERT_TRUE(build_tray(shell));
    struct Case {
        TrayEventKind kind;
        MouseButton button;
        ButtonState state;
        bool toggles;
    };
    for (const Case& c : {
             Case{TrayEventKind::click, MouseButton::left, ButtonState::up, true},
             Case{TrayEventKind::click, MouseButton::left, ButtonState::down, false},
             Case{TrayEventKind::double_click, MouseButton::left, ButtonState::up, false},
             Case{TrayEventKind::click, MouseButton::right, ButtonState::down, false},
             Case{TrayEventKind::click, MouseButton::right, ButtonState::up, false},
             Case{TrayEventKind::double_click, MouseButton::right, ButtonState::up, false},
             Case{TrayEventKind::click, MouseButton::middle, ButtonState::up, false},
             Case{TrayEventKind::enter, MouseButton::left, ButtonState::up, false},
             Case{TrayEventKind::move, MouseButton::left, ButtonState::up, false},
             Case{TrayEventKind::leave, MouseButton::left, ButtonState::up, false},
         }) {
        const bool before = click_through();
        on_tray_event(*shell.tray_icon_built(), TrayEvent{"another-id", c.kind, c.button, c.state, {}, {}});
        EXPECT_EQ(click_through() != before, c.toggles)
            << static_cast<int>(c.kind) << "/" << static_cast<int>(c.button) << "/" << static_cast<int>(c.state);
    }
}

TEST_F(TrayTest, MenuChoicesCompareIdentifiersExactly) {
    struct Case {
        const char* item;
        bool toggles;
        bool quits;
    };
    for (const Case& c : {Case{"toggle", true, false}, Case{"quit", false, true}, Case{"Quit", false, false},
                          Case{"toggle ", false, false}, Case{"", false, false}}) {
        shell.log.clear();
        const bool before = click_through();
        on_menu_event(shell, MenuEvent{c.item});
        EXPECT_EQ(click_through() != before, c.toggles) << c.item;
        EXPECT_EQ(shell.log_matching("post_exit_request(0)").size(), c.quits ? 1U : 0U) << c.item;
    }
}

}  // namespace
}  // namespace qv
