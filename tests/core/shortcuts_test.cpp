#include "input/shortcuts.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "main/startup.hpp"
#include "support.hpp"

namespace qv {
namespace {

using fake::FakeShell;

TEST(ShortcutRecords, IdentifierIsMaskShiftedOverKeyCode) {
    struct Case {
        ShortcutRecord record{};
        std::uint32_t modifiers = 0;
        std::uint8_t key = 0;
        std::uint32_t id = 0;
    };
    for (const Case& c : {Case{quit_shortcut, 0x208, 35, 0x02080023}, Case{backquote_toggle, 0x000, 0, 0x00000000},
                          Case{ctrl_alt_m_toggle, 0x009, 31, 0x0009001F}}) {
        EXPECT_EQ(c.record.modifiers, c.modifiers);
        EXPECT_EQ(c.record.key, c.key);
        EXPECT_EQ(c.record.id, c.id);
    }
}

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override { testing::start_in_playing(); }
    FakeShell shell;
    testing::Prepared prepared{shell};
    ShortcutHandler handler = make_shortcut_handler(dispatch_table);
};

TEST_F(DispatchTest, EachEventGivesItsAction) {
    struct Case {
        const char* name = "";
        ShortcutRecord record{};
        KeyState state = KeyState::pressed;
        bool toggles = false;
        bool quits = false;
    };
    const ShortcutRecord unknown = make_shortcut(modifier::super, Key::KeyQ);
    const ShortcutRecord same_id_other_key{0x208, 0x02080023, 36};
    for (const Case& c : {
             Case{"quit press", quit_shortcut, KeyState::pressed, false, true},
             Case{"quit release", quit_shortcut, KeyState::released, false, false},
             Case{"backquote press", backquote_toggle, KeyState::pressed, true, false},
             Case{"backquote release", backquote_toggle, KeyState::released, false, false},
             Case{"ctrl+alt+m press", ctrl_alt_m_toggle, KeyState::pressed, true, false},
             Case{"ctrl+alt+m release", ctrl_alt_m_toggle, KeyState::released, false, false},
             Case{"unknown record", unknown, KeyState::pressed, false, false},
             Case{"record equal in id only", same_id_other_key, KeyState::pressed, false, false},
         }) {
        SCOPED_TRACE(c.name);
        shell.log.clear();
        const bool before = click_through();

        handler(shell, c.record, {c.record.id, c.state});

        EXPECT_EQ(click_through() != before, c.toggles);
        EXPECT_EQ(shell.log_matching("post_exit_request").size(), c.quits ? 1U : 0U);
    }
}

TEST_F(DispatchTest, RegistrationDropsRefusalsAndGoesOn) {
    shell.faults.taken_shortcuts = {backquote_toggle.id};
    register_shortcuts(shell, registration_list);
    EXPECT_EQ(shell.log, (std::vector<std::string>{"register_shortcut(0)", "register_shortcut(589855)",
                                                   "register_shortcut(34078755)"}));

    // The system reports only what it registered: the backquote stays dead.
    shell.press(backquote_toggle);
    shell.press(ctrl_alt_m_toggle);
    shell.release(ctrl_alt_m_toggle);
    shell.then([&] { EXPECT_FALSE(click_through()); });
    shell.press(quit_shortcut);
    shell.release(quit_shortcut);
    EXPECT_EQ(shell.run_event_loop(), exit_orderly);
    EXPECT_EQ(shell.log_matching("post_exit_request").size(), 1U);
}

// The hotkey service reports releases from a thread of its own while the
// main thread goes on with presses; a release touches nothing, so the two
// never meet (the TSan build checks this).
TEST_F(DispatchTest, ReleasesFromAnotherThreadTouchNothingWhilePressesToggle) {
    constexpr int presses = 1000;
    std::thread releases([this] {
        for (int i = 0; i < presses; ++i) {
            for (const ShortcutRecord& record : dispatch_table) handler(shell, record, {record.id, KeyState::released});
        }
    });
    for (int i = 0; i < presses; ++i) handler(shell, backquote_toggle, {backquote_toggle.id, KeyState::pressed});
    releases.join();
    EXPECT_TRUE(click_through()) << "an even number of presses ends in PLAYING";
    EXPECT_EQ(shell.log_matching("main.set_cursor_pass_through").size(), static_cast<std::size_t>(presses));
    EXPECT_TRUE(shell.log_matching("post_exit_request").empty());
}

}  // namespace
}  // namespace qv
