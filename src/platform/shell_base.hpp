// What the three window shells answer alike, over their one book: the
// lookups, the configuration they were built from, the menus as specs, the
// shortcut handler's call and the program's answer to a display change. A
// backend derives from it and does only the platform's part; the recording
// fake derives from it too, so the tests run this code as the products do.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/app_context.hpp"
#include "mode/placement.hpp"
#include "platform/thread.hpp"
#include "shell/fault.hpp"
#include "shell/shell.hpp"
#include "shell/shell_book.hpp"

namespace qv {

template <class WindowType, class TrayType>
class ShellBase : public Shell, public App {
public:
    // ---- Shell ----
    Status run_on_thread(const ThreadSpec& wanted, const std::function<void()>& body) override {
        return run_on_native_thread(wanted, body);
    }
    App& app() final { return *this; }

    // ---- App ----
    Window* window(std::string_view label) final { return book_.window(label); }
    TrayIcon* tray_icon(std::string_view id) final { return book_.tray(id); }
    [[nodiscard]] const Identity& identity() const final { return context_->identity; }
    [[nodiscard]] const std::optional<RgbaImage>& default_window_icon() const final {
        return context_->default_window_icon;
    }
    // Every backend builds its platform's menu from the specs when the tray
    // icon is built.
    Result<std::unique_ptr<MenuItem>> create_menu_item(const MenuItemSpec& wanted) override {
        return std::make_unique<MenuItem>(wanted);
    }
    Result<std::unique_ptr<Menu>> create_menu(std::vector<std::unique_ptr<MenuItem>> items) override {
        return std::make_unique<Menu>(items);
    }

protected:
    // `end_loop` wakes the platform's event loop to end it, at the first stop.
    explicit ShellBase(std::function<void()> end_loop)
        : book_(std::move(end_loop), [this](std::string_view text) { write_error_report(text); }) {}

    // Taken at build; the configuration outlives the shell's run.
    void take(const AppContext& context, ShortcutHandler on_shortcut) {
        context_ = &context;
        on_shortcut_ = std::move(on_shortcut);
    }

    // A press or release of a registered shortcut. Returns false when the
    // handler faulted: its report is written, and the caller ends the
    // process at once, since the hotkey path may be on any thread.
    [[nodiscard]] bool deliver_shortcut(const ShortcutRecord& record, KeyState state) {
        bool faulted = false;
        call_handler(
            "the shortcut handler",
            [&] {
                on_shortcut_(*this, record, ShortcutEvent{record.id, state});
            },
            [&](const std::string& report) {
                write_error_report(report);
                faulted = true;
            });
        return !faulted;
    }

    // The display changed: a resolution, a monitor, a scale. Heard on the
    // main thread, from the event loop; a fault in the program's handler
    // ends the run with 101, as a tray handler's does.
    void deliver_display_change() {
        call_handler(
            "the display-change handler", [this] { follow_display_change(*this); },
            [this](const std::string& report) { book_.stop_with_fault(report); });
    }

    // Another window got the focus, or the focused one moved: heard on the
    // main thread, from the event loop, as a display change is.
    void deliver_focus_change() {
        call_handler(
            "the focus-change handler", [this] { follow_focus_change(*this); },
            [this](const std::string& report) { book_.stop_with_fault(report); });
    }

    [[nodiscard]] const AppContext& context() const { return *context_; }

    ShellBook<WindowType, TrayType> book_;

private:
    const AppContext* context_ = nullptr;
    ShortcutHandler on_shortcut_;
};

}  // namespace qv
