// Plain data that the program and the window shell hand to each other.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// ---- Geometry, in physical pixels unless a name says otherwise ----

struct PhysicalPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalRect {
    PhysicalPosition position;
    PhysicalSize size;
    friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

struct LogicalPosition {
    double x = 0;
    double y = 0;
};

struct LogicalSize {
    double width = 0;
    double height = 0;
};

struct Monitor {
    std::optional<std::string> name;
    PhysicalSize size;          // the full extent, taskbar area included
    PhysicalPosition position;  // top-left corner in virtual-screen coordinates
    PhysicalRect work_area;     // the monitor less the taskbar
    double scale_factor = 1.0;
};

// ---- Images ----

// 8-bit red, green, blue and alpha per pixel, rows from top to bottom.
enum class Theme : std::uint8_t { light, dark };

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
    friend bool operator==(const RgbaImage&, const RgbaImage&) = default;
};

// ---- Shortcuts ----

namespace modifier {
inline constexpr std::uint32_t alt = 0x001;
inline constexpr std::uint32_t control = 0x008;
inline constexpr std::uint32_t meta = 0x040;
inline constexpr std::uint32_t shift = 0x200;
inline constexpr std::uint32_t super = 0x2000;
}  // namespace modifier

// The hotkey service's key list: the writing-system keys of the W3C UI Events
// code values, in their alphabetical order. A shortcut names its main key by
// its position in this list; every backend maps a position to the physical
// key, whatever the keyboard layout.
enum class Key : std::uint8_t {
    Backquote,
    Backslash,
    BracketLeft,
    BracketRight,
    Comma,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Equal,
    IntlBackslash,
    IntlRo,
    IntlYen,
    KeyA,
    KeyB,
    KeyC,
    KeyD,
    KeyE,
    KeyF,
    KeyG,
    KeyH,
    KeyI,
    KeyJ,
    KeyK,
    KeyL,
    KeyM,
    KeyN,
    KeyO,
    KeyP,
    KeyQ,
    KeyR,
    KeyS,
    KeyT,
    KeyU,
    KeyV,
    KeyW,
    KeyX,
    KeyY,
    KeyZ,
    Minus,
    Period,
    Quote,
    Semicolon,
    Slash,
};
inline constexpr std::size_t key_count = static_cast<std::size_t>(Key::Slash) + 1;

struct ShortcutRecord {
    std::uint32_t modifiers = 0;
    std::uint32_t id = 0;
    std::uint8_t key = 0;
    friend bool operator==(const ShortcutRecord&, const ShortcutRecord&) = default;
};

constexpr ShortcutRecord make_shortcut(std::uint32_t modifiers, Key key) {
    const auto code = static_cast<std::uint8_t>(key);
    return ShortcutRecord{modifiers, (modifiers << 16U) | code, code};
}

enum class KeyState : std::uint8_t { pressed, released };

struct ShortcutEvent {
    std::uint32_t id = 0;
    KeyState state = KeyState::pressed;
};

// ---- Tray ----

struct MenuItemSpec {
    std::string id;
    std::string text;
    bool enabled = true;
    std::optional<std::string> accelerator;
};

struct MenuEvent {
    std::string item_id;
};

enum class TrayEventKind : std::uint8_t { click, double_click, enter, move, leave };
enum class MouseButton : std::uint8_t { left, right, middle };
enum class ButtonState : std::uint8_t { down, up };

struct TrayEvent {
    std::string icon_id;
    TrayEventKind kind = TrayEventKind::click;
    MouseButton button = MouseButton::left;  // click and double click
    ButtonState state = ButtonState::up;     // click
    LogicalPosition cursor;
    PhysicalRect icon_rect;
};

}  // namespace qv
