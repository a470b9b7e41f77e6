// The overlay window's monitors, geometry and state, in physical pixels:
// what the placement and the page bridge read.
#include <shellscalingapi.h>

#include "platform/win32/monitors.hpp"
#include "platform/win32/overlay_window.hpp"
#include "platform/win32/text.hpp"

namespace qv::win32 {
namespace {

PhysicalRect physical(const RECT& rect) {
    return {{rect.left, rect.top},
            {static_cast<std::uint32_t>(rect.right - rect.left), static_cast<std::uint32_t>(rect.bottom - rect.top)}};
}

BOOL CALLBACK collect_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM into) {
    auto& found = *reinterpret_cast<Result<std::vector<Monitor>>*>(into);
    const MonitorQuery described = describe_monitor(monitor);
    if (!described) {
        found = std::unexpected(described.error());
        return FALSE;
    }
    found->push_back(**described);
    return TRUE;
}

}  // namespace

double scale_of(HMONITOR monitor) {
    UINT dpi_x = USER_DEFAULT_SCREEN_DPI;
    UINT dpi_y = USER_DEFAULT_SCREEN_DPI;
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y))) return 1.0;
    return static_cast<double>(dpi_x) / USER_DEFAULT_SCREEN_DPI;
}

MonitorQuery describe_monitor(HMONITOR monitor) {
    if (monitor == nullptr) return std::optional<Monitor>{};
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoW(monitor, &info) == 0) return failure("GetMonitorInfoW: " + last_error_text());
    const PhysicalRect bounds = physical(info.rcMonitor);
    return std::optional<Monitor>{
        Monitor{narrow(info.szDevice), bounds.size, bounds.position, physical(info.rcWork), scale_of(monitor)}};
}

MonitorQuery OverlayWindow::current_monitor() {
    if (window_ == nullptr) return failure("the window is gone");
    return describe_monitor(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST));
}

MonitorQuery OverlayWindow::primary_monitor() {
    return describe_monitor(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

Result<PhysicalRect> OverlayWindow::inner_bounds() {
    if (window_ == nullptr) return failure("the window is gone");
    RECT client{};
    POINT origin{0, 0};
    if (GetClientRect(window_, &client) == 0 || ClientToScreen(window_, &origin) == 0) {
        return failure("GetClientRect: " + last_error_text());
    }
    return PhysicalRect{{origin.x, origin.y}, physical(client).size};
}

Result<PhysicalRect> OverlayWindow::outer_bounds() {
    if (window_ == nullptr) return failure("the window is gone");
    RECT outer{};
    if (GetWindowRect(window_, &outer) == 0) return failure("GetWindowRect: " + last_error_text());
    return physical(outer);
}

double OverlayWindow::scale_factor() {
    if (window_ == nullptr) return 1.0;
    return static_cast<double>(GetDpiForWindow(window_)) / USER_DEFAULT_SCREEN_DPI;
}

WindowFlags OverlayWindow::flags() {
    if (window_ == nullptr) return {};
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    const auto ex_style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
    DWORD affinity = WDA_NONE;
    (void)GetWindowDisplayAffinity(window_, &affinity);  // dropped: unread, the window counts as unprotected
    return WindowFlags{
        .full_screen = false,  // the overlay lies over its monitor but is no full-screen window
        .minimised = IsIconic(window_) != FALSE,
        .maximised = IsZoomed(window_) != FALSE,
        .always_on_top = (ex_style & WS_EX_TOPMOST) != 0,
        .focused = GetForegroundWindow() == window_,
        .decorated = (style & WS_CAPTION) == WS_CAPTION,
        .resizable = (style & WS_THICKFRAME) != 0,
        .minimisable = (style & WS_MINIMIZEBOX) != 0 || (style & WS_POPUP) != 0,
        .closable = true,
        .visible = IsWindowVisible(window_) != FALSE,
        .enabled = IsWindowEnabled(window_) != FALSE,
        .skips_taskbar = (ex_style & WS_EX_TOOLWINDOW) != 0,
        .content_protected = affinity != WDA_NONE,
    };
}

std::string OverlayWindow::title() {
    if (window_ == nullptr) return {};
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
    return narrow(text);
}

Theme OverlayWindow::theme() {
    // The apps' half of the personalisation setting; light when it is unset.
    DWORD light = 1;
    DWORD size = sizeof light;
    (void)RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                       L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);  // dropped: light
    return light == 0 ? Theme::dark : Theme::light;
}

Result<std::vector<Monitor>> OverlayWindow::available_monitors() {
    Result<std::vector<Monitor>> found = std::vector<Monitor>{};
    if (EnumDisplayMonitors(nullptr, nullptr, collect_monitor, reinterpret_cast<LPARAM>(&found)) == 0 && found) {
        return failure("EnumDisplayMonitors: " + last_error_text());
    }
    return found;
}

MonitorQuery OverlayWindow::monitor_at(PhysicalPosition point) {
    return describe_monitor(MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONEAREST));
}

Result<PhysicalPosition> OverlayWindow::cursor_position() {
    POINT cursor{};
    if (GetCursorPos(&cursor) == 0) return failure("GetCursorPos: " + last_error_text());
    return PhysicalPosition{cursor.x, cursor.y};
}

Result<PhysicalSize> OverlayWindow::web_view_size() {
    // The view fills the client area.
    const Result<PhysicalRect> inner = inner_bounds();
    if (!inner) return std::unexpected(inner.error());
    return inner->size;
}

Status OverlayWindow::toggle_maximise() {
    if (window_ == nullptr) return failure("the window is gone");
    ShowWindow(window_, IsZoomed(window_) != FALSE ? SW_RESTORE : SW_MAXIMIZE);
    return {};
}

}  // namespace qv::win32
