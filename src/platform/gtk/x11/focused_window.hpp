// The window the player is in, as the window manager tells it
// (_NET_ACTIVE_WINDOW on the root window): where a game in full screen lies,
// and when that changes, heard as events, never polled.
#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <memory>
#include <optional>

#include "shell/result.hpp"
#include "shell/types.hpp"

namespace qv::gtk {

// The focused window when it is another program's and fills a monitor (it
// is in full screen, or its geometry is a monitor's), in the root window's
// coordinates, which are physical pixels.
Result<std::optional<PhysicalRect>> focused_full_screen_window(GdkDisplay* display);

class FocusedWindowWatch {
public:
    // Calls `on_change` from the main loop when another window becomes the
    // active one, or the active one moves, changes its size or its state.
    static std::unique_ptr<FocusedWindowWatch> follow(GdkDisplay* display, std::function<void()> on_change);
    ~FocusedWindowWatch();
    FocusedWindowWatch(const FocusedWindowWatch&) = delete;
    FocusedWindowWatch& operator=(const FocusedWindowWatch&) = delete;

private:
    FocusedWindowWatch(GdkDisplay* display, std::function<void()> on_change);
    static GdkFilterReturn on_event(GdkXEvent* native, GdkEvent* event, gpointer self);
    void watch_active_window();

    GdkDisplay* display_;
    std::function<void()> on_change_;
    unsigned long active_ = 0;  // the X window whose changes are heard
    unsigned long active_atom_ = 0;
    unsigned long state_atom_ = 0;
};

}  // namespace qv::gtk
