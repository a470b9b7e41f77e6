// A top-level Win32 window holding one WebView2 view, made from a window
// settings record.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bridge/page_bridge.hpp"
#include "platform/win32/webview2.hpp"
#include "shell/shell.hpp"

namespace qv::win32 {

class OverlayWindow final : public Window {
public:
    // `on_destroyed` runs once the window is gone, whoever closed it;
    // `on_display_change` each time the system tells the window of a new
    // resolution, monitor or scale.
    static Result<std::unique_ptr<OverlayWindow>> create(const WindowSettings& settings, const AppContext& context,
                                                         HICON icon, std::function<void(OverlayWindow*)> on_destroyed,
                                                         std::function<void()> on_display_change);
    ~OverlayWindow() override;
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;

    Status set_cursor_pass_through(bool on) override;
    Status set_always_on_top(bool on) override;
    Status focus() override;
    Status give_back_focus() override;
    Status set_position(PhysicalPosition position) override;
    Status set_size(PhysicalSize size) override;
    MonitorQuery current_monitor() override;
    MonitorQuery primary_monitor() override;
    Result<PhysicalRect> inner_bounds() override;
    Result<PhysicalRect> outer_bounds() override;
    double scale_factor() override;
    WindowFlags flags() override;
    std::string title() override;
    Theme theme() override;
    Result<std::vector<Monitor>> available_monitors() override;
    MonitorQuery monitor_at(PhysicalPosition point) override;
    Result<std::optional<PhysicalRect>> focused_full_screen_window() override;
    Result<PhysicalPosition> cursor_position() override;
    Result<PhysicalSize> web_view_size() override;
    Status toggle_maximise() override;

    [[nodiscard]] const std::string& label() const { return label_; }
    [[nodiscard]] HWND handle() const { return window_; }

    // Back to the top of the topmost band, if the window is in it, without
    // taking the foreground.
    void return_to_top();

    // Whether `other` belongs with this window: owned by it, or shown by one
    // of its web view's processes (the runtime's own dialogs).
    [[nodiscard]] bool belongs_with(HWND other) const;

    // Another program's window took the foreground. The last one outside the
    // notification area is the game a toggle from the tray icon or its menu
    // hands the keyboard back to: by then the taskbar or the menu has it.
    void note_foreground(HWND foreground);

    // Clean-up: hide the window, then let go of the web view and the window.
    void release();

private:
    OverlayWindow(std::string label, const AppContext& context, std::function<void(OverlayWindow*)> on_destroyed,
                  std::function<void()> on_display_change)
        : label_(std::move(label)),
          context_(context),
          on_destroyed_(std::move(on_destroyed)),
          on_display_change_(std::move(on_display_change)) {}
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    std::string answer_web_message(std::wstring_view source, std::string_view json);

    std::string label_;
    const AppContext& context_;
    std::function<void(OverlayWindow*)> on_destroyed_;
    std::function<void()> on_display_change_;
    HWND window_ = nullptr;
    std::unique_ptr<WebView2Host> web_view_;
    std::unique_ptr<PageBridge> bridge_;
    HWND keyboard_taken_from_ = nullptr;  // by focus(), until it is given back
    HWND last_foreground_outside_tray_ = nullptr;
    bool transparent_ = false;  // painted transparent black where the view shows it
};

}  // namespace qv::win32
