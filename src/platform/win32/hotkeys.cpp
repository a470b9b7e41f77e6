#include "platform/win32/hotkeys.hpp"

#include <array>

#include "platform/win32/text.hpp"

namespace qv::win32 {
namespace {

// In the order of qv::Key.
constexpr std::array<UINT, key_count> virtual_keys{
    VK_OEM_3,
    VK_OEM_5,
    VK_OEM_4,
    VK_OEM_6,
    VK_OEM_COMMA,  // Backquote .. Comma
    '0',
    '1',
    '2',
    '3',
    '4',
    '5',
    '6',
    '7',
    '8',
    '9',  // Digit0 .. Digit9
    VK_OEM_PLUS,
    VK_OEM_102,
    0xC1 /* VK_ABNT_C1 */,
    0,  // Equal .. IntlYen
    'A',
    'B',
    'C',
    'D',
    'E',
    'F',
    'G',
    'H',
    'I',
    'J',
    'K',
    'L',
    'M',  // KeyA .. KeyM
    'N',
    'O',
    'P',
    'Q',
    'R',
    'S',
    'T',
    'U',
    'V',
    'W',
    'X',
    'Y',
    'Z',  // KeyN .. KeyZ
    VK_OEM_MINUS,
    VK_OEM_PERIOD,
    VK_OEM_7,
    VK_OEM_1,
    VK_OEM_2,  // Minus .. Slash
};

UINT modifier_flags(std::uint32_t modifiers) {
    UINT flags = MOD_NOREPEAT;  // one press event per physical press
    if ((modifiers & modifier::alt) != 0) flags |= MOD_ALT;
    if ((modifiers & modifier::control) != 0) flags |= MOD_CONTROL;
    if ((modifiers & modifier::shift) != 0) flags |= MOD_SHIFT;
    if ((modifiers & (modifier::meta | modifier::super)) != 0) flags |= MOD_WIN;
    return flags;
}

}  // namespace

UINT virtual_key_of(Key key) { return virtual_keys[static_cast<std::size_t>(key)]; }

Status Hotkeys::register_shortcut(const ShortcutRecord& record) {
    if (record.key >= key_count) return failure("no such key " + std::to_string(record.key));
    const UINT virtual_key = virtual_key_of(static_cast<Key>(record.key));
    if (virtual_key == 0) return failure("the key has no virtual-key code on Windows");
    if (RegisterHotKey(window_, static_cast<int>(record.id), modifier_flags(record.modifiers), virtual_key) == 0) {
        const DWORD error = GetLastError();
        if (error == ERROR_HOTKEY_ALREADY_REGISTERED) return failure("HotKey already registered");
        return failure(error_text(error));
    }
    registered_.insert_or_assign(record.id, Registered{record, virtual_key});
    return {};
}

namespace {

// A watch's timer is the shortcut's identifier plus one: a timer of 0 is no timer.
UINT_PTR timer_of(std::uint32_t id) { return static_cast<UINT_PTR>(id) + 1; }

// How often a watch looks whether the key came up.
constexpr UINT watch_interval_ms = 10;

}  // namespace

Hotkeys::~Hotkeys() {
    for (const auto& [id, shortcut] : registered_) {
        // dropped: a timer of a window already gone went with it
        if (shortcut.held) static_cast<void>(KillTimer(window_, timer_of(id)));
    }
}

void Hotkeys::on_hotkey(WPARAM id) {
    const auto found = registered_.find(static_cast<std::uint32_t>(id));
    if (found == registered_.end()) return;
    Registered& shortcut = found->second;
    // Wine repeats WM_HOTKEY while the keys are held, whatever MOD_NOREPEAT
    // asks: a report while the key is still down is no new press.
    if (shortcut.held) return;
    shortcut.held = true;
    on_event_(shortcut.record, KeyState::pressed);

    // The system reports no release of a hotkey: a timer of the window looks
    // for the key to come up, on the window's thread, so that nothing is
    // reported once the shell is gone. A watch that cannot start is dropped,
    // and the release is reported at once, which leaves no key held.
    if (SetTimer(window_, timer_of(found->first), watch_interval_ms, nullptr) == 0) {
        shortcut.held = false;
        on_event_(shortcut.record, KeyState::released);
    }
}

void Hotkeys::on_timer(WPARAM timer) {
    if (timer == 0) return;
    const auto found = registered_.find(static_cast<std::uint32_t>(timer - 1));
    if (found == registered_.end() || !found->second.held) return;
    if ((GetAsyncKeyState(static_cast<int>(found->second.virtual_key)) & 0x8000) != 0) return;
    release(found->second, timer);
}

void Hotkeys::release(Registered& shortcut, UINT_PTR timer) {
    // dropped: a timer that will not stop finds the key up and nothing held
    static_cast<void>(KillTimer(window_, timer));
    shortcut.held = false;
    on_event_(shortcut.record, KeyState::released);
}

}  // namespace qv::win32
