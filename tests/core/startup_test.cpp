#include "main/startup.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "input/shortcuts.hpp"
#include "main/exit.hpp"
#include "shell/exit_request.hpp"
#include "support.hpp"

namespace qv {
namespace {

using fake::FakeShell;
using fake::ProcessEnded;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::vector<std::string> full_start{
    "run_on_thread(qv-app-context,8388608)",
    "build",
    "claim_session",
    "create_window(main)",
    "register_shortcut(0)",
    "register_shortcut(589855)",
    "register_shortcut(34078755)",
    "create_menu_item(toggle,Toggle mouse control (`),enabled)",
    "create_menu_item(quit,Quit overlay,enabled)",
    "create_menu(toggle,quit)",
    "build_tray_icon(qv-tray,Quorvane HUD \u2014 PLAYING (click-through). Click to use mouse.)",
    "main.current_monitor(1920x1080@0,0)",
    "main.set_position(0,0)",
    "main.set_size(1920x1080)",
    "main.set_cursor_pass_through(on)",
};

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override { testing::start_in_playing(); }
    FakeShell shell;
};

TEST_F(StartupTest, RunsEveryStepInOrderThenTheLoop) {
    shell.then([&] { EXPECT_EQ(shell.log, full_start); });
    shell.press(quit_shortcut);
    EXPECT_EQ(run_overlay(shell), exit_orderly);
    EXPECT_THAT(shell.error_stream, IsEmpty());
    EXPECT_TRUE(click_through());
}

TEST_F(StartupTest, TheContextIsBuiltOnItsOwnThread) {
    shell.quit_message();
    EXPECT_EQ(run_overlay(shell), exit_orderly);
    EXPECT_NE(shell.icon_loaded_on, std::thread::id{});
    EXPECT_NE(shell.icon_loaded_on, std::this_thread::get_id());
}

TEST_F(StartupTest, EachFatalFailureWritesItsReportAndGives101) {
    struct Case {
        const char* name;
        std::function<void(FakeShell&)> arrange;
        std::string report;
        std::size_t steps_done;
    };
    const std::vector<Case> cases{
        {"context thread", [](FakeShell& s) { s.faults.failing = {"run_on_thread"}; },
         "unable to create thread with 8MiB stack: run_on_thread failed\n", 1},
        {"fault on the context thread", [](FakeShell& s) { s.faults.throwing = {"load_default_window_icon"}; },
         "Quorvane Overlay: internal fault in the application context: load_default_window_icon broke an "
         "invariant\nthe application context failed while it was being created\n",
         1},
        {"shell build", [](FakeShell& s) { s.faults.failing = {"build"}; },
         "failed to start Quorvane Overlay: build failed\n", 2},
        {"window creation", [](FakeShell& s) { s.faults.failing = {"create_window"}; },
         "Failed to setup app: create_window failed\n", 4},
        {"menu item toggle", [](FakeShell& s) { s.faults.failing_menu_items = {"toggle"}; },
         "Failed to setup app: error encountered during setup hook: menu item \"toggle\" could not be created\n", 8},
        {"menu item quit", [](FakeShell& s) { s.faults.failing_menu_items = {"quit"}; },
         "Failed to setup app: error encountered during setup hook: menu item \"quit\" could not be created\n", 9},
        {"menu", [](FakeShell& s) { s.faults.failing = {"create_menu"}; },
         "Failed to setup app: error encountered during setup hook: create_menu failed\n", 10},
        {"cursor pass-through", [](FakeShell& s) { s.faults.failing = {"set_cursor_pass_through"}; },
         "Failed to setup app: error encountered during setup hook: set_cursor_pass_through failed\n", 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeShell failing;
        c.arrange(failing);
        failing.quit_message();

        EXPECT_EQ(run_overlay(failing), exit_fatal);

        EXPECT_EQ(failing.error_stream, c.report);
        // Nothing after the failing step; what was done before stays, the
        // registered shortcuts included.
        EXPECT_EQ(failing.log,
                  std::vector<std::string>(full_start.begin(), full_start.begin() + static_cast<long>(c.steps_done)));
        if (c.steps_done < full_start.size()) {
            EXPECT_EQ(failing.tray_icon_built(), nullptr) << "no tray icon shown";
        }
    }
}

TEST_F(StartupTest, ASecondCopyEndsWithZeroHavingTakenNothing) {
    shell.faults.another_copy_runs = true;
    EXPECT_EQ(run_overlay(shell), exit_orderly);
    EXPECT_THAT(shell.log, ElementsAre("run_on_thread(qv-app-context,8388608)", "build", "claim_session"));
    EXPECT_THAT(shell.error_stream, IsEmpty());
}

TEST_F(StartupTest, DroppedFailuresLetStartUpComplete) {
    shell.faults.failing = {"claim_session"};  // and the copy runs as if alone
    shell.faults.taken_shortcuts = {backquote_toggle.id, ctrl_alt_m_toggle.id, quit_shortcut.id};
    shell.faults.failing.insert({"build_tray_icon", "set_position", "set_size"});
    shell.then([&] {
        EXPECT_EQ(shell.tray_icon("qv-tray"), nullptr);
        EXPECT_EQ(shell.log.back(), "main.set_cursor_pass_through(on)");
        EXPECT_TRUE(shell.overlay()->pass_through());
    });
    shell.press(quit_shortcut);  // registration failed: the press never arrives
    shell.quit_message();
    EXPECT_EQ(run_overlay(shell), exit_orderly);
    EXPECT_THAT(shell.error_stream, IsEmpty());
    EXPECT_THAT(shell.log_matching("post_exit_request"), IsEmpty());
}

TEST_F(StartupTest, WithoutAWindowMainStartUpCompletesUnplaced) {
    shell.faults.window_labelled_otherwise = true;
    shell.quit_message();
    EXPECT_EQ(run_overlay(shell), exit_orderly);
    EXPECT_THAT(shell.log_matching("mainx."), ElementsAre("mainx.hide"));
}

TEST_F(StartupTest, EveryOrderlyEndGivesZeroAndCleansUpOnce) {
    struct Case {
        const char* name;
        std::function<void(FakeShell&)> script;
    };
    const std::vector<Case> cases{
        {"quit shortcut in PLAYING", [](FakeShell& s) { s.press(quit_shortcut); }},
        {"quit shortcut in MOUSE ON",
         [](FakeShell& s) {
             s.press(backquote_toggle);
             s.press(quit_shortcut);
         }},
        {"quit held past the end",
         [](FakeShell& s) {
             s.press(quit_shortcut);
             s.release(quit_shortcut);
         }},
        {"menu quit", [](FakeShell& s) { s.choose("quit"); }},
        {"shortcut then menu quit",
         [](FakeShell& s) {
             s.press(quit_shortcut);
             s.choose("quit");
         }},
        {"window closed",
         [](FakeShell& s) {
             s.press(backquote_toggle);
             s.close_window();
         }},
        {"quit message", [](FakeShell& s) { s.quit_message(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::start_in_playing();
        FakeShell running;
        c.script(running);

        EXPECT_EQ(run_overlay(running), exit_orderly);

        EXPECT_EQ(running.log_matching("clean_up").size(), 1U);
        EXPECT_EQ(running.tray_icon_built(), nullptr) << "clean-up takes the tray icon away";
        EXPECT_THAT(running.error_stream, IsEmpty());
    }
}

TEST_F(StartupTest, ExitIsCarriedOutOnlyAfterTheHandlerReturns) {
    const testing::Prepared prepared(shell);
    bool returned = false;
    shell.then([&] {
        request_exit(shell, exit_orderly);
        returned = true;
    });
    shell.then([&] { EXPECT_TRUE(returned); });
    EXPECT_EQ(shell.run_event_loop(), exit_orderly);
    EXPECT_TRUE(returned);
}

TEST_F(StartupTest, AnExitRequestAfterTheLoopEndedCleansUpAndEndsAtOnce) {
    const testing::Prepared prepared(shell);
    shell.quit_message();
    ASSERT_EQ(shell.run_event_loop(), exit_orderly);
    shell.log.clear();
    try {
        request_exit(shell, 7);
        FAIL() << "request_exit returned";
    } catch (const ProcessEnded& ended) {
        EXPECT_EQ(ended.exit_code, 7);
        EXPECT_FALSE(ended.fail_fast);
    }
    EXPECT_THAT(shell.log, ElementsAre("post_exit_request(7)", "clean_up", "main.hide", "end_process(7)"));
}

TEST_F(StartupTest, AFaultInATrayHandlerEndsTheRunWith101) {
    shell.faults.throwing = {"set_always_on_top"};
    shell.choose("toggle");
    shell.then([] { ADD_FAILURE() << "the loop went on after the fault"; });
    EXPECT_EQ(run_overlay(shell), exit_fatal);
    EXPECT_EQ(shell.error_stream,
              "Quorvane Overlay: internal fault in the menu-event handler: set_always_on_top broke an invariant\n");
    EXPECT_EQ(shell.log_matching("clean_up").size(), 1U);
}

TEST_F(StartupTest, AFaultInTheShortcutHandlerEndsThroughFailFast) {
    shell.faults.throwing = {"set_always_on_top"};
    shell.press(ctrl_alt_m_toggle);
    try {
        (void)run_overlay(shell);
        FAIL() << "the fault did not end the process";
    } catch (const ProcessEnded& ended) {
        EXPECT_TRUE(ended.fail_fast);
    }
    EXPECT_THAT(shell.log_matching("clean_up"), IsEmpty()) << "fail-fast skips clean-up";
    EXPECT_NE(shell.error_stream.find("internal fault in the shortcut handler"), std::string::npos);
}

TEST_F(StartupTest, AFaultInTheSetupHookIsFatal) {
    shell.faults.throwing = {"create_menu"};
    EXPECT_EQ(run_overlay(shell), exit_fatal);
    EXPECT_EQ(shell.error_stream,
              "Quorvane Overlay: internal fault in the setup hook: create_menu broke an invariant\n");
}

TEST(FatalReport, ContextFailureAddsALineAfterTheCause) {
    EXPECT_EQ(fatal_report(FatalFailure::context, "the HUD address does not parse"),
              "the HUD address does not parse\nthe application context failed while it was being created\n");
}

}  // namespace
}  // namespace qv
