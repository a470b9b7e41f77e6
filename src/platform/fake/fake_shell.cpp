#include "platform/fake/fake_shell.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <utility>

#include "config/app_context.hpp"
#include "platform/fake/monitor_choice.hpp"
#include "shell/fault.hpp"

namespace qv::fake {
namespace {

std::string on_off(bool on) { return on ? "on" : "off"; }

std::string describe(const Monitor& monitor) {
    return std::to_string(monitor.size.width) + "x" + std::to_string(monitor.size.height) + "@" +
           std::to_string(monitor.position.x) + "," + std::to_string(monitor.position.y);
}

std::string text_of(bool on) { return on_off(on); }
std::string text_of(const std::string& text) { return text; }
std::string text_of(double number) {
    std::array<char, 32> text{};
    std::snprintf(text.data(), text.size(), "%g", number);
    return text.data();
}
std::string text_of(LogicalPosition position) { return text_of(position.x) + "," + text_of(position.y); }
std::string text_of(LogicalSize size) { return text_of(size.width) + "x" + text_of(size.height); }
std::string text_of(Theme theme) { return theme == Theme::dark ? "dark" : "light"; }
std::string text_of(Rgba colour) {
    std::array<char, 10> text{};
    std::snprintf(text.data(), text.size(), "#%02x%02x%02x%02x", colour.red, colour.green, colour.blue, colour.alpha);
    return text.data();
}
std::string text_of(const boost::urls::url& address) { return std::string(address.buffer()); }
template <class Value>
std::string text_of(const std::optional<Value>& value) {
    return value ? text_of(*value) : "unset";
}

// Every setting that the GTK or the Windows shell reads when it creates a
// window, named as in WindowSettings; those left out change nothing there.
std::string describe_creation(const WindowSettings& settings) {
    const WindowSettings plain;
    std::string description;
    const auto add = [&](const char* name, auto WindowSettings::*field) {
        const std::string value = text_of(settings.*field);
        if (value == text_of(plain.*field)) return;
        description += (description.empty() ? "" : " ") + std::string(name) + "=" + value;
    };
    add("title", &WindowSettings::title);
    add("first_address", &WindowSettings::first_address);
    add("position", &WindowSettings::position);
    add("size", &WindowSettings::size);
    add("min_size", &WindowSettings::min_size);
    add("max_size", &WindowSettings::max_size);
    add("centred", &WindowSettings::centred);
    add("resizable", &WindowSettings::resizable);
    add("closable", &WindowSettings::closable);
    add("full_screen", &WindowSettings::full_screen);
    add("maximised", &WindowSettings::maximised);
    add("focused_at_creation", &WindowSettings::focused_at_creation);
    add("focusable", &WindowSettings::focusable);
    add("visible", &WindowSettings::visible);
    add("transparent", &WindowSettings::transparent);
    add("decorations", &WindowSettings::decorations);
    add("always_on_top", &WindowSettings::always_on_top);
    add("always_on_bottom", &WindowSettings::always_on_bottom);
    add("on_all_workspaces", &WindowSettings::on_all_workspaces);
    add("taskbar_button", &WindowSettings::taskbar_button);
    add("theme", &WindowSettings::theme);
    add("background_colour", &WindowSettings::background_colour);
    add("user_agent", &WindowSettings::user_agent);
    add("handles_file_drops", &WindowSettings::handles_file_drops);
    add("zoom_shortcuts", &WindowSettings::zoom_shortcuts);
    add("developer_tools", &WindowSettings::developer_tools);
    add("private_browsing", &WindowSettings::private_browsing);
    add("proxy", &WindowSettings::proxy);
    add("web_view_data_folder", &WindowSettings::web_view_data_folder);
    add("page_scripts", &WindowSettings::page_scripts);
    return description;
}

}  // namespace

// ---- FakeWindow ----

Status FakeWindow::record(const std::string& operation, const std::string& argument) {
    return shell_.record(label_ + "." + operation, argument);
}

Status FakeWindow::set_cursor_pass_through(bool on) {
    auto status = record("set_cursor_pass_through", on_off(on));
    if (status) pass_through_ = on;
    return status;
}

Status FakeWindow::set_always_on_top(bool on) { return record("set_always_on_top", on_off(on)); }

Status FakeWindow::focus() { return record("focus", ""); }
Status FakeWindow::give_back_focus() { return record("give_back_focus", ""); }

Status FakeWindow::set_position(PhysicalPosition position) {
    auto status = record("set_position", std::to_string(position.x) + "," + std::to_string(position.y));
    if (status) rect_.position = position;
    if (std::exchange(shell_.next_move_changes_the_scale, false)) shell_.hear_display_change();
    return status;
}

Status FakeWindow::set_size(PhysicalSize size) {
    auto status = record("set_size", std::to_string(size.width) + "x" + std::to_string(size.height));
    if (status) rect_.size = size;
    return status;
}

MonitorQuery FakeWindow::answer(MonitorAnswer how, std::optional<std::size_t> computed, const char* name) {
    switch (how) {
        case MonitorAnswer::failure:
            (void)record(name, "failure");
            return failure(std::string(name) + " failed");
        case MonitorAnswer::none:
            (void)record(name, "none");
            return std::optional<Monitor>{};
        case MonitorAnswer::computed:
            break;
    }
    if (!computed) {
        (void)record(name, "none");
        return std::optional<Monitor>{};
    }
    const Monitor& monitor = shell_.monitors_[*computed];
    (void)record(name, describe(monitor));
    return std::optional<Monitor>{monitor};
}

MonitorQuery FakeWindow::current_monitor() {
    return answer(shell_.faults.current_monitor, monitor_holding_most(rect_, shell_.monitors_), "current_monitor");
}

MonitorQuery FakeWindow::primary_monitor() {
    return answer(shell_.faults.primary_monitor, shell_.primary_, "primary_monitor");
}

Result<PhysicalRect> FakeWindow::inner_bounds() {
    if (auto status = record("inner_bounds", ""); !status) return std::unexpected(status.error());
    return rect_;
}

Result<PhysicalRect> FakeWindow::outer_bounds() {
    if (auto status = record("outer_bounds", ""); !status) return std::unexpected(status.error());
    return rect_;  // no frame
}

double FakeWindow::scale_factor() {
    const auto monitor = monitor_holding_most(rect_, shell_.monitors_);
    return monitor ? shell_.monitors_[*monitor].scale_factor : 1.0;
}

WindowFlags FakeWindow::flags() {
    return WindowFlags{.maximised = maximised_, .always_on_top = true, .visible = true, .enabled = true};
}

Result<std::vector<Monitor>> FakeWindow::available_monitors() {
    if (auto status = record("available_monitors", ""); !status) return std::unexpected(status.error());
    return shell_.monitors_;
}

MonitorQuery FakeWindow::monitor_at(PhysicalPosition point) {
    return answer(MonitorAnswer::computed, monitor_holding_most(PhysicalRect{point, {1, 1}}, shell_.monitors_),
                  "monitor_at");
}

Result<std::optional<PhysicalRect>> FakeWindow::focused_full_screen_window() {
    const std::optional<PhysicalRect>& game = shell_.focused_game;
    // Logged only with a game to tell of, or a failure: most placements have neither.
    if (!game && !shell_.faults.failing.contains("focused_full_screen_window")) return std::nullopt;
    const std::string argument = game
                                     ? std::to_string(game->position.x) + "," + std::to_string(game->position.y) + " " +
                                           std::to_string(game->size.width) + "x" + std::to_string(game->size.height)
                                     : "none";
    if (auto status = record("focused_full_screen_window", argument); !status) return std::unexpected(status.error());
    return game;
}

Result<PhysicalPosition> FakeWindow::cursor_position() {
    if (auto status = record("cursor_position", ""); !status) return std::unexpected(status.error());
    return rect_.position;
}

Result<PhysicalSize> FakeWindow::web_view_size() {
    if (auto status = record("web_view_size", ""); !status) return std::unexpected(status.error());
    return rect_.size;
}

Status FakeWindow::toggle_maximise() {
    auto status = record("toggle_maximise", "");
    if (status) maximised_ = !maximised_;
    return status;
}

// ---- FakeTrayIcon ----

FakeTrayIcon::FakeTrayIcon(FakeShell& shell, TraySettings settings, FaultSink on_fault)
    : ShellTrayIcon(shell, std::move(settings), std::move(on_fault)),
      shell_(shell),
      tooltip_(this->settings().tooltip) {}

Status FakeTrayIcon::set_tooltip(std::string_view text) {
    auto status = shell_.record("tray.set_tooltip", std::string(text));
    if (status) tooltip_ = std::string(text);
    return status;
}

// ---- FakeShell ----

// The recorded loop ends by itself once a stop is taken.
FakeShell::FakeShell(std::vector<Monitor> monitors, std::size_t primary)
    : ShellBase({}), monitors_(std::move(monitors)), primary_(primary) {}

Status FakeShell::record(const std::string& operation, const std::string& argument) {
    log.push_back(argument.empty() ? operation : operation + "(" + argument + ")");
    const auto dot = operation.find('.');
    const std::string bare = dot == std::string::npos ? operation : operation.substr(dot + 1);
    if (faults.throwing.contains(bare)) throw std::runtime_error(bare + " broke an invariant");
    if (faults.failing.contains(bare)) return failure(bare + " failed");
    return {};
}

void FakeShell::press(const ShortcutRecord& record) {
    queue_.emplace_back([this, record] { deliver_registered(record, KeyState::pressed); });
}

void FakeShell::release(const ShortcutRecord& record) {
    queue_.emplace_back([this, record] { deliver_registered(record, KeyState::released); });
}

// Like the system: only a registered combination reaches the handler, with
// the record as it was registered.
void FakeShell::deliver_registered(const ShortcutRecord& record, KeyState state) {
    const auto found = registered_.find(record.id);
    if (found == registered_.end()) return;
    const ShortcutRecord registered = found->second;
    if (!deliver_shortcut(registered, state)) throw ProcessEnded{exit_fatal, true};  // fail-fast: no clean-up
}

void FakeShell::tray(TrayEvent event) {
    queue_.emplace_back([this, event = std::move(event)] {
        if (FakeTrayIcon* icon = book_.tray()) icon->deliver(event);
    });
}

void FakeShell::choose(std::string item_id) {
    queue_.emplace_back([this, item_id = std::move(item_id)] {
        if (FakeTrayIcon* icon = book_.tray()) icon->deliver_choice(item_id);
    });
}

void FakeShell::close_window() {
    queue_.emplace_back([this] {
        if (book_.windows().empty()) return;
        (void)record("window_closed", book_.windows().back()->label());
        book_.remove_window(book_.windows().back().get());
    });
}

void FakeShell::quit_message() {
    queue_.emplace_back([this] {
        (void)record("quit_message");
        book_.stop(exit_orderly);
    });
}

void FakeShell::change_display(std::vector<Monitor> monitors, std::size_t primary) {
    queue_.emplace_back([this, monitors = std::move(monitors), primary] {
        monitors_ = monitors;
        primary_ = primary;
        hear_display_change();
    });
}

void FakeShell::focus_game(std::optional<PhysicalRect> game) {
    queue_.emplace_back([this, game] {
        focused_game = game;
        (void)record("focus_changed");
        deliver_focus_change();
    });
}

void FakeShell::hear_display_change() {
    (void)record("display_changed");
    deliver_display_change();
}

void FakeShell::then(std::function<void()> step) { queue_.push_back(std::move(step)); }

FakeWindow* FakeShell::overlay() { return book_.windows().empty() ? nullptr : book_.windows().front().get(); }

FakeTrayIcon* FakeShell::tray_icon_built() { return book_.tray(); }

std::vector<std::string> FakeShell::log_matching(std::string_view prefix) const {
    std::vector<std::string> matching;
    for (const std::string& line : log) {
        if (line.starts_with(prefix)) matching.push_back(line);
    }
    return matching;
}

void FakeShell::write_error_report(std::string_view text) { error_stream += text; }

Status FakeShell::run_on_thread(const ThreadSpec& wanted, const std::function<void()>& body) {
    if (auto status =
            record("run_on_thread", std::string(wanted.name) + "," + std::to_string(wanted.stack_reservation));
        !status) {
        return status;
    }
    return ShellBase::run_on_thread(wanted, body);
}

std::optional<RgbaImage> FakeShell::load_default_window_icon() {
    icon_loaded_on = std::this_thread::get_id();
    if (faults.throwing.contains("load_default_window_icon")) {
        throw std::runtime_error("load_default_window_icon broke an invariant");
    }
    return icon_to_load;
}

Status FakeShell::build(const AppContext& context, ShortcutHandler on_shortcut) {
    if (auto status = record("build"); !status) return status;
    take(context, std::move(on_shortcut));
    return {};
}

Result<bool> FakeShell::claim_session() {
    if (auto status = record("claim_session"); !status) return std::unexpected(status.error());
    return !faults.another_copy_runs;
}

Status FakeShell::create_window(const WindowSettings& settings) {
    if (auto status = record("create_window", settings.label); !status) return status;
    // Created at its logical position and size, scaled by the primary
    // monitor's factor, as a real shell lays a new window out.
    const double scale = monitors_[primary_].scale_factor;
    const LogicalPosition position = settings.position.value_or(LogicalPosition{});
    const LogicalSize size = settings.size.value_or(LogicalSize{800, 600});
    const PhysicalRect rect{{static_cast<std::int32_t>(std::lround(position.x * scale)),
                             static_cast<std::int32_t>(std::lround(position.y * scale))},
                            {static_cast<std::uint32_t>(std::lround(size.width * scale)),
                             static_cast<std::uint32_t>(std::lround(size.height * scale))}};
    const std::string label = faults.window_labelled_otherwise ? settings.label + "x" : settings.label;
    book_.add_window(std::make_unique<FakeWindow>(*this, label, rect, describe_creation(settings)));
    return {};
}

std::int32_t FakeShell::run_event_loop() {
    loop_running_ = true;
    while (!book_.stopped_with() && !queue_.empty()) {
        auto step = std::move(queue_.front());
        queue_.pop_front();
        step();
    }
    loop_running_ = false;
    loop_ended_ = true;
    return book_.stopped_with().value_or(loop_still_running);
}

Status FakeShell::post_exit_request(std::int32_t exit_code) {
    if (auto status = record("post_exit_request", std::to_string(exit_code)); !status) return status;
    if (loop_ended_) return failure("the event loop takes no more messages");
    queue_.emplace_back([this, exit_code] { book_.stop(exit_code); });
    return {};
}

void FakeShell::clean_up() {
    (void)record("clean_up");
    // The windows stay for the tests to look at after the run.
    book_.set_tray(nullptr);
    for (const auto& window : book_.windows()) (void)record(window->label() + ".hide");
}

void FakeShell::end_process(std::int32_t exit_code) {
    (void)record("end_process", std::to_string(exit_code));
    throw ProcessEnded{exit_code, false};
}

Result<std::unique_ptr<MenuItem>> FakeShell::create_menu_item(const MenuItemSpec& wanted) {
    if (auto status =
            record("create_menu_item", wanted.id + "," + wanted.text + "," + (wanted.enabled ? "enabled" : "disabled") +
                                           (wanted.accelerator ? "," + *wanted.accelerator : ""));
        !status) {
        return std::unexpected(status.error());
    }
    if (faults.failing_menu_items.contains(wanted.id)) {
        return failure("menu item \"" + wanted.id + "\" could not be created");
    }
    return ShellBase::create_menu_item(wanted);
}

Result<std::unique_ptr<Menu>> FakeShell::create_menu(std::vector<std::unique_ptr<MenuItem>> items) {
    std::string ids;
    for (const auto& item : items) ids += (ids.empty() ? "" : ",") + item->spec().id;
    if (auto status = record("create_menu", ids); !status) return std::unexpected(status.error());
    return ShellBase::create_menu(std::move(items));
}

Status FakeShell::build_tray_icon(TraySettings settings) {
    if (auto status = record("build_tray_icon", settings.id + "," + settings.tooltip); !status) return status;
    book_.set_tray(std::make_unique<FakeTrayIcon>(*this, std::move(settings), book_.fault_sink()));
    return {};
}

Status FakeShell::register_shortcut(const ShortcutRecord& record) {
    if (auto status = this->record("register_shortcut", std::to_string(record.id)); !status) return status;
    if (faults.taken_shortcuts.contains(record.id)) return failure("HotKey already registered");
    registered_.emplace(record.id, record);
    return {};
}

}  // namespace qv::fake
