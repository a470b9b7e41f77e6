// What every window shell keeps alike: its windows by label, its one tray
// icon by identifier, the exit code of the first stop, and the end of the run
// once the last window is gone. Each backend keeps one book and does only
// the platform's part; the recording fake keeps the same book, so the tests
// run this code as the products do.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/fault.hpp"
#include "shell/shell.hpp"

namespace qv {

// The tray icon as every shell hands it to the program: the program's
// settings and handlers. A fault in a handler goes to `on_fault`, never
// across the platform's callback.
class ShellTrayIcon : public TrayIcon {
public:
    using FaultSink = std::function<void(const std::string& report)>;

    ShellTrayIcon(App& app, TraySettings settings, FaultSink on_fault)
        : app_(app), settings_(std::move(settings)), on_fault_(std::move(on_fault)) {}

    App& app() override { return app_; }
    [[nodiscard]] const TraySettings& settings() const { return settings_; }

    // A click or other event of the icon itself.
    void deliver(const TrayEvent& event) {
        call_handler(
            "the tray-event handler", [&] { settings_.on_tray_event(*this, event); }, on_fault_);
    }
    // A choice in the icon's menu.
    void deliver_choice(std::string_view item_id) {
        call_handler(
            "the menu-event handler", [&] { settings_.on_menu_event(app_, MenuEvent{std::string(item_id)}); },
            on_fault_);
    }

private:
    App& app_;
    TraySettings settings_;
    FaultSink on_fault_;
};

template <class WindowType, class TrayType>
class ShellBook {
public:
    // `end_loop` wakes the platform's event loop to end it, once, at the
    // first stop; `write_error` is the platform's standard error stream.
    ShellBook(std::function<void()> end_loop, std::function<void(std::string_view)> write_error)
        : end_loop_(std::move(end_loop)), write_error_(std::move(write_error)) {}

    [[nodiscard]] WindowType* window(std::string_view label) const {
        const auto found = std::ranges::find_if(windows_, [label](const auto& held) { return held->label() == label; });
        return found == windows_.end() ? nullptr : found->get();
    }
    [[nodiscard]] const std::vector<std::unique_ptr<WindowType>>& windows() const { return windows_; }
    void add_window(std::unique_ptr<WindowType> window) { windows_.push_back(std::move(window)); }
    // The last window gone is an exit request without a code, which nothing
    // cancels.
    void remove_window(const WindowType* window) {
        std::erase_if(windows_, [window](const auto& held) { return held.get() == window; });
        if (windows_.empty()) stop(exit_orderly);
    }

    [[nodiscard]] TrayType* tray() const { return tray_.get(); }
    [[nodiscard]] TrayType* tray(std::string_view id) const {
        return tray_ && tray_->settings().id == id ? tray_.get() : nullptr;
    }
    void set_tray(std::unique_ptr<TrayType> tray) { tray_ = std::move(tray); }

    // Ends the run with `exit_code`; the first stop wins.
    void stop(std::int32_t exit_code) {
        if (stopped_with_) return;
        stopped_with_ = exit_code;
        if (end_loop_) end_loop_();
    }
    // A fault in a handler the loop runs: reported, and the run ends with 101.
    void stop_with_fault(const std::string& report) {
        write_error_(report);
        stop(exit_fatal);
    }
    [[nodiscard]] const std::optional<std::int32_t>& stopped_with() const { return stopped_with_; }
    // The sink for the tray icon's handlers.
    ShellTrayIcon::FaultSink fault_sink() {
        return [this](const std::string& report) { stop_with_fault(report); };
    }

    // Takes the tray icon away first, then hands the windows over, in the
    // order they were made, for the backend to let go of.
    std::vector<std::unique_ptr<WindowType>> release() {
        tray_.reset();
        return std::exchange(windows_, {});
    }

private:
    std::function<void()> end_loop_;
    std::function<void(std::string_view)> write_error_;
    std::vector<std::unique_ptr<WindowType>> windows_;
    std::unique_ptr<TrayType> tray_;
    std::optional<std::int32_t> stopped_with_;
};

}  // namespace qv
