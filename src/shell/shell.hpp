// The window shell: everything the program needs of the platform, and no
// more. The program decides; a backend carries out. Each backend (gtk,
// win32, and the recording fake of the tests) implements these classes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/result.hpp"
#include "shell/types.hpp"

namespace qv {

// The compiled configuration the shell is built from and creates windows by,
// and the program's identity; only referred to here.
struct AppContext;
struct Identity;
struct WindowSettings;

class App;

// A monitor query has three outcomes: a monitor, none, or a failure.
using MonitorQuery = Result<std::optional<Monitor>>;

// The state of a window as a page may read it through the bridge.
struct WindowFlags {
    bool full_screen = false;
    bool minimised = false;
    bool maximised = false;
    bool always_on_top = false;
    bool focused = false;
    bool decorated = false;
    bool resizable = false;
    bool minimisable = false;
    bool closable = false;
    bool visible = false;
    bool enabled = false;
    bool skips_taskbar = false;
    bool content_protected = false;
};

class Window {
public:
    virtual ~Window() = default;
    virtual Status set_cursor_pass_through(bool on) = 0;
    virtual Status set_always_on_top(bool on) = 0;
    virtual Status focus() = 0;
    // Hands the keyboard back to the window that had it when focus() took
    // it, if that window is still there.
    virtual Status give_back_focus() = 0;
    virtual Status set_position(PhysicalPosition position) = 0;  // outer top-left corner
    virtual Status set_size(PhysicalSize size) = 0;              // inner size
    // The monitor holding the largest part of the window, or the nearest.
    virtual MonitorQuery current_monitor() = 0;
    virtual MonitorQuery primary_monitor() = 0;

    // What the page bridge reads and does; every backend carries all of it.
    virtual Result<PhysicalRect> inner_bounds() = 0;  // the client area
    virtual Result<PhysicalRect> outer_bounds() = 0;  // frame included
    virtual double scale_factor() = 0;
    virtual WindowFlags flags() = 0;
    virtual std::string title() = 0;
    virtual Theme theme() = 0;
    virtual Result<std::vector<Monitor>> available_monitors() = 0;
    virtual MonitorQuery monitor_at(PhysicalPosition point) = 0;
    // Where another program's focused window lies when it fills a monitor
    // (a game in full screen); nothing when the focused window is none such,
    // or the platform does not tell.
    virtual Result<std::optional<PhysicalRect>> focused_full_screen_window() = 0;
    virtual Result<PhysicalPosition> cursor_position() = 0;
    virtual Result<PhysicalSize> web_view_size() = 0;
    virtual Status toggle_maximise() = 0;
};

class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Made on the main thread; returns once the tooltip has been replaced.
    virtual Status set_tooltip(std::string_view text) = 0;
    virtual App& app() = 0;
};

// Made by the tray service; a menu takes its items, a tray icon its menu.
// Each backend builds its menus from the items' specs.
class MenuItem {
public:
    explicit MenuItem(MenuItemSpec item) : spec_(std::move(item)) {}
    [[nodiscard]] const MenuItemSpec& spec() const { return spec_; }

private:
    MenuItemSpec spec_;
};

// The items' specs in their order; each backend builds its platform's menu
// from them.
class Menu {
public:
    explicit Menu(const std::vector<std::unique_ptr<MenuItem>>& items) {
        for (const auto& item : items) items_.push_back(item->spec());
    }
    [[nodiscard]] const std::vector<MenuItemSpec>& items() const { return items_; }

private:
    std::vector<MenuItemSpec> items_;
};

using MenuEventHandler = std::function<void(App&, const MenuEvent&)>;
using TrayEventHandler = std::function<void(TrayIcon&, const TrayEvent&)>;

struct TraySettings {
    std::string id;
    std::optional<RgbaImage> image;
    std::string tooltip;
    std::unique_ptr<Menu> menu;
    bool menu_on_left_click = false;
    // Every menu choice of the application, and this icon's own events.
    MenuEventHandler on_menu_event;
    TrayEventHandler on_tray_event;
};

// Called for every press and release of a registered shortcut, with the
// record as registered. Presses come on the main thread; a release may come
// from a thread of the hotkey service.
using ShortcutHandler = std::function<void(App&, const ShortcutRecord&, const ShortcutEvent&)>;

// The application handle: what the program's handlers reach while the
// event loop runs.
class App {
public:
    virtual ~App() = default;

    // Windows and tray icons are owned by the shell; the program looks them
    // up anew each time and keeps no pointer beyond the call.
    virtual Window* window(std::string_view label) = 0;
    virtual TrayIcon* tray_icon(std::string_view id) = 0;

    [[nodiscard]] virtual const Identity& identity() const = 0;
    [[nodiscard]] virtual const std::optional<RgbaImage>& default_window_icon() const = 0;

    // Posts the request to the event loop's queue. Fails only when the loop
    // takes no more messages.
    virtual Status post_exit_request(std::int32_t exit_code) = 0;
    // Takes the tray icon away, then releases and hides each window and
    // releases each web view.
    virtual void clean_up() = 0;
    [[noreturn]] virtual void end_process(std::int32_t exit_code) = 0;

    // Tray service.
    virtual Result<std::unique_ptr<MenuItem>> create_menu_item(const MenuItemSpec& wanted) = 0;
    virtual Result<std::unique_ptr<Menu>> create_menu(std::vector<std::unique_ptr<MenuItem>> items) = 0;
    virtual Status build_tray_icon(TraySettings settings) = 0;

    // Hotkey service: registers system-wide; the events go to the one
    // shortcut handler given to the shell at build.
    virtual Status register_shortcut(const ShortcutRecord& record) = 0;
};

using SetupHook = std::function<Status(App&)>;

struct ThreadSpec {
    std::string_view name;
    std::size_t stack_reservation;
};

// The application builder and the running shell.
class Shell {
public:
    virtual ~Shell() = default;

    // The platform's standard error stream, which reaches a caller that
    // redirects it even from a windowed executable.
    virtual void write_error_report(std::string_view text) = 0;

    // Runs `body` on a new thread and waits for it to end. Fails when the
    // thread cannot be started.
    virtual Status run_on_thread(const ThreadSpec& wanted, const std::function<void()>& body) = 0;

    // Called on the context thread.
    virtual std::optional<RgbaImage> load_default_window_icon() = 0;

    // Builds the application: the shell's own services and the hotkey
    // service, which holds `on_shortcut` from then on.
    virtual Status build(const AppContext& context, ShortcutHandler on_shortcut) = 0;

    // Claims the desktop session for this copy of the program, until the
    // process ends: false when another copy holds it already.
    virtual Result<bool> claim_session() = 0;

    virtual Status create_window(const WindowSettings& settings) = 0;

    virtual App& app() = 0;

    // Dispatches events until an exit request is taken, the last window is
    // gone or a quit message arrives; returns the exit code. Handlers run
    // on this thread.
    virtual std::int32_t run_event_loop() = 0;
};

}  // namespace qv
