// A recording window shell for the tests: every operation is logged in
// order, any of them can be made to fail, and events are scripted.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/shell_base.hpp"
#include "shell/shell.hpp"

namespace qv::fake {

// Thrown where a real shell would end the process on the spot.
struct ProcessEnded {
    std::int32_t exit_code;
    bool fail_fast;
};

// An exit code the program never gives: the script ran out while the
// event loop was still waiting for events.
inline constexpr std::int32_t loop_still_running = -1;

enum class MonitorAnswer : unsigned char { computed, none, failure };

struct Faults {
    // Operation names as they appear in the log, without arguments:
    // "set_cursor_pass_through", "set_position", "create_menu", ...
    std::set<std::string> failing;
    std::set<std::string> throwing;            // raise an internal fault instead
    std::set<std::string> failing_menu_items;  // by item id
    std::set<std::uint32_t> taken_shortcuts;   // held by another program
    MonitorAnswer current_monitor = MonitorAnswer::computed;
    MonitorAnswer primary_monitor = MonitorAnswer::computed;
    bool window_labelled_otherwise = false;  // the window exists, but not as "main"
    bool another_copy_runs = false;          // and holds the session
};

class FakeShell;

class FakeWindow final : public Window {
public:
    FakeWindow(FakeShell& shell, std::string label, PhysicalRect rect, std::string created_as)
        : shell_(shell), label_(std::move(label)), rect_(rect), created_as_(std::move(created_as)) {}
    Status set_cursor_pass_through(bool on) override;
    Status set_always_on_top(bool on) override;
    Status focus() override;
    Status give_back_focus() override;
    Status set_position(PhysicalPosition position) override;
    Status set_size(PhysicalSize size) override;
    MonitorQuery current_monitor() override;
    MonitorQuery primary_monitor() override;
    // The page bridge's queries: answered from the window's rectangle and
    // the shell's monitors; those that can fail are logged and can be made to.
    Result<PhysicalRect> inner_bounds() override;
    Result<PhysicalRect> outer_bounds() override;
    double scale_factor() override;
    WindowFlags flags() override;
    std::string title() override { return label_; }
    Theme theme() override { return Theme::light; }
    Result<std::vector<Monitor>> available_monitors() override;
    MonitorQuery monitor_at(PhysicalPosition point) override;
    Result<std::optional<PhysicalRect>> focused_full_screen_window() override;
    Result<PhysicalPosition> cursor_position() override;
    Result<PhysicalSize> web_view_size() override;
    Status toggle_maximise() override;

    [[nodiscard]] const std::string& label() const { return label_; }
    [[nodiscard]] PhysicalRect rect() const { return rect_; }
    [[nodiscard]] bool pass_through() const { return pass_through_; }
    // The settings a real shell acts on, those unlike a window's defaults:
    // "title=Quorvane HUD transparent=on ...".
    [[nodiscard]] const std::string& created_as() const { return created_as_; }

private:
    Status record(const std::string& operation, const std::string& argument);
    MonitorQuery answer(MonitorAnswer how, std::optional<std::size_t> computed, const char* name);

    FakeShell& shell_;
    std::string label_;
    PhysicalRect rect_;
    std::string created_as_;
    bool pass_through_ = false;
    bool maximised_ = false;
};

class FakeTrayIcon final : public ShellTrayIcon {
public:
    FakeTrayIcon(FakeShell& shell, TraySettings settings, FaultSink on_fault);
    Status set_tooltip(std::string_view text) override;

    // The tooltip as last set.
    [[nodiscard]] const std::string& tooltip() const { return tooltip_; }

private:
    FakeShell& shell_;
    std::string tooltip_;
};

class FakeShell final : public ShellBase<FakeWindow, FakeTrayIcon> {
public:
    explicit FakeShell(std::vector<Monitor> monitors = {Monitor{{}, {1920, 1080}, {0, 0}, {{0, 0}, {1920, 1040}}, 1.0}},
                       std::size_t primary = 0);

    Faults faults;
    std::vector<std::string> log;
    std::string error_stream;
    std::optional<RgbaImage> icon_to_load;
    std::thread::id icon_loaded_on;

    // ---- scripted events, taken by run_event_loop in order ----
    void press(const ShortcutRecord& record);
    void release(const ShortcutRecord& record);
    void tray(TrayEvent event);
    void choose(std::string item_id);
    void close_window();
    void quit_message();
    // The monitors become these, then the shell hears of the change.
    void change_display(std::vector<Monitor> monitors, std::size_t primary = 0);
    // Another program's window that fills its monitor gets the focus (or,
    // with nothing, a window that does not), then the shell hears of it.
    void focus_game(std::optional<PhysicalRect> game);
    void then(std::function<void()> step);  // any other step of the script

    // Windows tells a window of its new scale from inside the move that
    // takes it to a monitor of another scale: the next set_position hears a
    // display change before it returns.
    bool next_move_changes_the_scale = false;
    // The focused window of another program that fills its monitor, as the
    // platform tells it (logged only when there is one); "focused_full_screen_window"
    // among the failing operations makes the question fail.
    std::optional<PhysicalRect> focused_game;

    // ---- inspection ----
    FakeWindow* overlay();
    FakeTrayIcon* tray_icon_built();
    [[nodiscard]] std::vector<std::string> log_matching(std::string_view prefix) const;

    // ---- the shell, each operation recorded ----
    void write_error_report(std::string_view text) override;
    Status run_on_thread(const ThreadSpec& wanted, const std::function<void()>& body) override;
    std::optional<RgbaImage> load_default_window_icon() override;
    Status build(const AppContext& context, ShortcutHandler on_shortcut) override;
    Result<bool> claim_session() override;
    Status create_window(const WindowSettings& settings) override;
    std::int32_t run_event_loop() override;
    Status post_exit_request(std::int32_t exit_code) override;
    void clean_up() override;
    [[noreturn]] void end_process(std::int32_t exit_code) override;
    Result<std::unique_ptr<MenuItem>> create_menu_item(const MenuItemSpec& wanted) override;
    Result<std::unique_ptr<Menu>> create_menu(std::vector<std::unique_ptr<MenuItem>> items) override;
    Status build_tray_icon(TraySettings settings) override;
    Status register_shortcut(const ShortcutRecord& record) override;

private:
    friend class FakeWindow;
    friend class FakeTrayIcon;

    Status record(const std::string& operation, const std::string& argument = {});
    void deliver_registered(const ShortcutRecord& record, KeyState state);
    void hear_display_change();

    std::vector<Monitor> monitors_;
    std::size_t primary_;
    std::map<std::uint32_t, ShortcutRecord> registered_;
    std::deque<std::function<void()>> queue_;
    bool loop_running_ = false;
    bool loop_ended_ = false;
};

}  // namespace qv::fake
