#include "platform/win32/hotkeys.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/win32/text.hpp"

namespace qv::win32 {
namespace {

// The scan codes of the keys found by position. On a German layout the key
// left of 1 sends VK_OEM_5 and ö sends VK_OEM_3, which the US layout gives
// the key left of 1; on a UK layout that key sends VK_OEM_8.
constexpr auto scan_codes = std::to_array<std::pair<Key, UINT>>({
    {Key::Backquote, 0x29},
    {Key::Backslash, 0x2B},
    {Key::BracketLeft, 0x1A},
    {Key::BracketRight, 0x1B},
    {Key::Comma, 0x33},
    {Key::Equal, 0x0D},
    {Key::IntlBackslash, 0x56},
    {Key::IntlRo, 0x73},
    {Key::IntlYen, 0x7D},
    {Key::Minus, 0x0C},
    {Key::Period, 0x34},
    {Key::Quote, 0x28},
    {Key::Semicolon, 0x27},
    {Key::Slash, 0x35},
});

UINT modifier_flags(std::uint32_t modifiers) {
    UINT flags = MOD_NOREPEAT;  // one press event per physical press
    if ((modifiers & modifier::alt) != 0) flags |= MOD_ALT;
    if ((modifiers & modifier::control) != 0) flags |= MOD_CONTROL;
    if ((modifiers & modifier::shift) != 0) flags |= MOD_SHIFT;
    if ((modifiers & (modifier::meta | modifier::super)) != 0) flags |= MOD_WIN;
    return flags;
}

// A watch's timer is the shortcut's identifier plus one: a timer of 0 is no timer.
UINT_PTR timer_of(std::uint32_t id) { return static_cast<UINT_PTR>(id) + 1; }

// How often a watch looks whether the key came up.
constexpr UINT watch_interval_ms = 10;

// The shortest keyboard repeat delay Windows offers (its setting 0).
constexpr DWORD shortest_repeat_delay_ms = 250;

}  // namespace

UINT virtual_key_of(Key key, HKL layout) {
    const auto position = static_cast<UINT>(key);
    if (key >= Key::Digit0 && key <= Key::Digit9) return '0' + position - static_cast<UINT>(Key::Digit0);
    if (key >= Key::KeyA && key <= Key::KeyZ) return 'A' + position - static_cast<UINT>(Key::KeyA);
    const auto* found = std::ranges::find(scan_codes, key, &std::pair<Key, UINT>::first);
    if (found == scan_codes.end()) return 0;
    return MapVirtualKeyExW(found->second, MAPVK_VSC_TO_VK_EX, layout);
}

HKL foreground_layout() {
    HWND foreground = GetForegroundWindow();
    // A thread of 0 is the calling thread.
    return GetKeyboardLayout(foreground != nullptr ? GetWindowThreadProcessId(foreground, nullptr) : 0);
}

Status Hotkeys::register_shortcut(const ShortcutRecord& record) {
    if (record.key >= key_count) return failure("no such key " + std::to_string(record.key));
    const UINT virtual_key = key_code_of_(static_cast<Key>(record.key), layout_);
    if (virtual_key == 0) return failure("the key has no virtual-key code on this keyboard layout");
    if (RegisterHotKey(window_, static_cast<int>(record.id), modifier_flags(record.modifiers), virtual_key) == 0) {
        const DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED) return failure("HotKey already registered");
        return failure(error_text(error));
    }
    registered_.insert_or_assign(record.id, Registered{record, virtual_key});
    return {};
}

void Hotkeys::follow_layout(HKL layout) {
    const bool moved = layout != layout_;
    layout_ = layout;
    for (auto& [id, shortcut] : registered_) {
        // One that could not move is asked for again at each foreground
        // change: the other program may have let its combination go, or the
        // layout given its key back.
        if (!moved && shortcut.virtual_key != 0) continue;
        const UINT virtual_key = key_code_of_(static_cast<Key>(shortcut.record.key), layout);
        if (virtual_key != shortcut.virtual_key || virtual_key == 0) move_to(id, shortcut, virtual_key);
    }
}

void Hotkeys::move_to(std::uint32_t id, Registered& shortcut, UINT virtual_key) {
    // dropped: it fails only for a combination that is not registered
    (void)UnregisterHotKey(window_, static_cast<int>(id));
    const bool registered =
        virtual_key != 0 &&
        RegisterHotKey(window_, static_cast<int>(id), modifier_flags(shortcut.record.modifiers), virtual_key) != 0;
    // dropped: another program holds the new combination, or the layout has
    // no key there; the shortcut is inactive until a later foreground change
    // brings a layout under which it can be registered
    shortcut.virtual_key = registered ? virtual_key : 0;
}

Hotkeys::~Hotkeys() {
    for (const auto& [id, shortcut] : registered_) {
        // dropped: a timer of a window already gone went with it
        if (shortcut.held_key != 0) static_cast<void>(KillTimer(window_, timer_of(id)));
    }
}

void Hotkeys::on_hotkey(WPARAM id, DWORD message_time) {
    const auto found = registered_.find(static_cast<std::uint32_t>(id));
    // A report queued before the shortcut became inactive is no press.
    if (found == registered_.end() || found->second.virtual_key == 0) return;
    Registered& shortcut = found->second;
    if (shortcut.held_key != 0) {
        // Wine repeats WM_HOTKEY while the keys are held, whatever
        // MOD_NOREPEAT asks, but no key repeats that soon after its press: a
        // report that soon is a second tap, the key up and down again
        // between two looks of the watch (macro keys send their taps so).
        if (message_time - shortcut.pressed_at >= shortest_repeat_delay_ms) return;
        release(shortcut, timer_of(found->first));
    }
    // The release is looked for on the key the press came by, even if the
    // layout moves the shortcut to another key meanwhile.
    shortcut.held_key = shortcut.virtual_key;
    shortcut.pressed_at = message_time;
    on_event_(shortcut.record, KeyState::pressed);

    // The system reports no release of a hotkey: a timer of the window looks
    // for the key to come up, on the window's thread, so that nothing is
    // reported once the shell is gone. A watch that cannot start is dropped,
    // and the release is reported at once, which leaves no key held.
    if (SetTimer(window_, timer_of(found->first), watch_interval_ms, nullptr) == 0) {
        shortcut.held_key = 0;
        on_event_(shortcut.record, KeyState::released);
    }
}

void Hotkeys::on_timer(WPARAM timer) {
    if (timer == 0) return;
    const auto found = registered_.find(static_cast<std::uint32_t>(timer - 1));
    if (found == registered_.end() || found->second.held_key == 0) return;
    if ((GetAsyncKeyState(static_cast<int>(found->second.held_key)) & 0x8000) != 0) return;
    release(found->second, timer);
}

void Hotkeys::release(Registered& shortcut, UINT_PTR timer) {
    // dropped: a timer that will not stop finds the key up and nothing held
    static_cast<void>(KillTimer(window_, timer));
    shortcut.held_key = 0;
    on_event_(shortcut.record, KeyState::released);
}

}  // namespace qv::win32
