#include "platform/gtk/x11/hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>
#include <glib.h>
// Xlib's macro would rename qv::Status.
#undef Status

#include <array>
#include <bitset>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qv::gtk {

namespace {

// The XKB name of each key of qv::Key, in the enum's order. XKB names a key
// by its place on the keyboard, so a shortcut stays on the same physical key
// whatever the layout.
constexpr std::array<std::string_view, key_count> xkb_key_names{
    "TLDE", "BKSL", "AD11", "AD12", "AB08",                                          // Backquote .. Comma
    "AE10", "AE01", "AE02", "AE03", "AE04", "AE05", "AE06", "AE07", "AE08", "AE09",  // Digit0 .. Digit9
    "AE12", "LSGT", "AB11", "AE13",                                                  // Equal .. IntlYen
    "AC01", "AB05", "AB03", "AC03", "AD03", "AC04", "AC05", "AC06", "AD08",          // KeyA .. KeyI
    "AC07", "AC08", "AC09", "AB07", "AB06", "AD09", "AD10", "AD01", "AD04",          // KeyJ .. KeyR
    "AC02", "AD05", "AD07", "AB04", "AD02", "AB02", "AD06", "AB01",                  // KeyS .. KeyZ
    "AE11", "AB09", "AC11", "AC10", "AB10",                                          // Minus .. Slash
};

// The modifiers a shortcut can name; CapsLock and NumLock are left out of
// the match so that a shortcut works whatever their state.
constexpr unsigned int shortcut_modifier_mask = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

constexpr std::array<std::pair<std::uint32_t, unsigned int>, 5> modifier_masks{{
    {modifier::alt, Mod1Mask},
    {modifier::control, ControlMask},
    {modifier::shift, ShiftMask},
    {modifier::super, Mod4Mask},
    {modifier::meta, Mod4Mask},
}};

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct SourceDestroyer {
    void operator()(GSource* source) const {
        g_source_destroy(source);
        g_source_unref(source);
    }
};

struct KeyboardDescriptionFree {
    void operator()(XkbDescPtr keyboard) const { XkbFreeKeyboard(keyboard, 0, True); }
};

struct ModifierMappingFree {
    void operator()(XModifierKeymap* mapping) const { XFreeModifiermap(mapping); }
};

// The error handler is process-wide and takes no user data, so the one trap
// in progress lives here. Errors of other connections (GDK's) go on to the
// handler that was in place before.
struct ErrorTrap {
    Display* display = nullptr;
    XErrorHandler previous_handler = nullptr;
    std::optional<XErrorEvent> first_error;
};
ErrorTrap active_trap;

int record_error(Display* display, XErrorEvent* error) {
    if (display != active_trap.display) return active_trap.previous_handler(display, error);
    if (!active_trap.first_error) active_trap.first_error = *error;
    return 0;
}

// Sends `requests` and waits for the server to answer them, so that their
// errors come back as a value instead of reaching the default handler, which
// ends the process.
template <class Requests>
std::optional<XErrorEvent> first_error_of(Display* display, Requests&& requests) {
    active_trap.display = display;
    active_trap.first_error.reset();
    active_trap.previous_handler = XSetErrorHandler(&record_error);
    requests();
    XSync(display, False);
    XSetErrorHandler(active_trap.previous_handler);
    active_trap.display = nullptr;
    return std::exchange(active_trap.first_error, std::nullopt);
}

std::string error_text(Display* display, const XErrorEvent& error) {
    std::array<char, 256> text{};
    XGetErrorText(display, error.error_code, text.data(), static_cast<int>(text.size()));
    return text.data();
}

Result<unsigned int> x_modifier_mask(std::uint32_t modifiers) {
    unsigned int mask = 0;
    std::uint32_t known = 0;
    for (const auto& [bit, x_mask] : modifier_masks) {
        if ((modifiers & bit) != 0) mask |= x_mask;
        known |= bit;
    }
    if ((modifiers & ~known) != 0) return failure("unknown modifier bits " + std::to_string(modifiers & ~known));
    return mask;
}

Result<KeyCode> physical_keycode(Display* display, std::string_view key_name) {
    const std::unique_ptr<XkbDescRec, KeyboardDescriptionFree> keyboard(XkbGetMap(display, 0, XkbUseCoreKbd));
    if (!keyboard) return failure("the X server gives no XKB keyboard description");
    if (XkbGetNames(display, XkbKeyNamesMask, keyboard.get()) != Success) {
        return failure("the X server gives no XKB key names");
    }
    for (int keycode = keyboard->min_key_code; keycode <= keyboard->max_key_code; ++keycode) {
        const char* name = keyboard->names->keys[keycode].name;
        if (std::string_view(name, strnlen(name, XkbKeyNameLength)) == key_name) return static_cast<KeyCode>(keycode);
    }
    return failure("the keyboard has no key <" + std::string(key_name) + ">");
}

// NumLock has no fixed modifier bit: it is whichever modifier the Num_Lock
// key is mapped to (Mod2 on most servers), or none.
Result<unsigned int> num_lock_mask(Display* display) {
    const KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
    if (num_lock == 0) return 0U;
    const std::unique_ptr<XModifierKeymap, ModifierMappingFree> mapping(XGetModifierMapping(display));
    if (!mapping) return failure("the X server gives no modifier mapping");
    const int keys_per_modifier = mapping->max_keypermod;
    for (int modifier_index = 0; modifier_index < 8; ++modifier_index) {
        for (int slot = 0; slot < keys_per_modifier; ++slot) {
            if (mapping->modifiermap[modifier_index * keys_per_modifier + slot] == num_lock) {
                return 1U << modifier_index;
            }
        }
    }
    return 0U;
}

// A passive grab matches the modifier state exactly, so each combination is
// grabbed once for every state of CapsLock and NumLock.
std::vector<unsigned int> lock_variants(unsigned int num_lock) {
    std::vector<unsigned int> variants{0, LockMask};
    if (num_lock != 0) {
        variants.push_back(num_lock);
        variants.push_back(num_lock | LockMask);
    }
    return variants;
}

void ungrab(Display* display, KeyCode keycode, unsigned int modifiers, std::span<const unsigned int> variants) {
    for (const unsigned int variant : variants) {
        XUngrabKey(display, keycode, modifiers | variant, DefaultRootWindow(display));
    }
}

}  // namespace

struct X11Hotkeys::State {
    struct Registration {
        ShortcutRecord record;
        KeyCode keycode = 0;
        unsigned int modifiers = 0;
        // The lock variants as grabbed: the NumLock bit may move later.
        std::vector<unsigned int> variants;
    };

    ~State() {
        for (const auto& [id, registration] : registrations) {
            ungrab(display.get(), registration.keycode, registration.modifiers, registration.variants);
        }
    }

    std::unique_ptr<Display, DisplayCloser> display;
    Handler on_event;
    std::unordered_map<std::uint32_t, Registration> registrations;  // by record identifier
    // The record each held key was pressed as. Auto-repeat sends presses
    // again while a key is held, and the release matches by key alone
    // because the modifiers are often let go first.
    std::unordered_map<KeyCode, ShortcutRecord> held_keys;
    std::unique_ptr<GSource, SourceDestroyer> source;

    // Raw key events reach the root window whoever holds the keyboard; they
    // carry the shortcuts while another client's active grab (a game's, or
    // the overlay's own in MOUSE ON) keeps the passive grabs from firing.
    int xinput_opcode = -1;  // none: the passive grabs alone
    std::bitset<256> raw_pressed;
    std::array<unsigned int, 256> modifier_of_key{};  // the modifier bit each keycode sets
    // A shortcut's raw press waits for the queue to be read: if its passive
    // grab fired, the grab's own press comes in the same batch and wins.
    std::optional<std::pair<KeyCode, ShortcutRecord>> raw_press_waiting;
    // When the press that fired the passive grab came: its keyboard is let
    // go of once the toggle's input region is out.
    std::optional<Time> keyboard_release_due;
    // No passive grab fires while a client holds the keyboard, and in MOUSE
    // ON the overlay's window does.
    bool keyboard_held_by_overlay = false;
};

namespace {

const ShortcutRecord* registered_as(const X11Hotkeys::State& state, KeyCode keycode, unsigned int modifiers) {
    for (const auto& [id, registration] : state.registrations) {
        if (registration.keycode == keycode && registration.modifiers == modifiers) return &registration.record;
    }
    return nullptr;
}

void press(X11Hotkeys::State& state, KeyCode keycode, const ShortcutRecord& record) {
    state.held_keys.emplace(keycode, record);
    state.on_event(record, KeyState::pressed);
}

// A raw press whose passive grab did not fire. Called before each event
// that is not the grab's own press: the server sends that press right after
// the raw one, so any other event means it is not coming, and the press
// counts before what follows it (its own release among them).
void apply_waiting_press(X11Hotkeys::State& state) {
    if (auto waiting = std::exchange(state.raw_press_waiting, std::nullopt)) {
        press(state, waiting->first, waiting->second);
    }
}

void release_keyboard(X11Hotkeys::State& state) {
    if (auto time = std::exchange(state.keyboard_release_due, std::nullopt)) {
        XUngrabKeyboard(state.display.get(), *time);
        XSync(state.display.get(), False);
    }
}

void on_key_press(X11Hotkeys::State& state, const XKeyEvent& event) {
    const auto keycode = static_cast<KeyCode>(event.keycode);
    if (state.raw_press_waiting && state.raw_press_waiting->first == keycode) {
        state.raw_press_waiting.reset();
    } else {
        apply_waiting_press(state);
    }
    if (state.held_keys.contains(keycode)) return;
    const ShortcutRecord* record = registered_as(state, keycode, event.state & shortcut_modifier_mask);
    if (record == nullptr) return;
    if (state.xinput_opcode >= 0) {
        // The passive grab holds the keyboard until the key comes up, and a
        // toggle into MOUSE ON takes the keyboard with a grab of its own,
        // which has to come after the passive one has been let go of. The
        // toggle's input region needs neither, and goes out first. The raw
        // release still tells when the key comes up.
        state.keyboard_release_due = event.time;
    }
    press(state, keycode, *record);
    release_keyboard(state);
}

void on_key_release(X11Hotkeys::State& state, KeyCode keycode) {
    apply_waiting_press(state);
    auto held = state.held_keys.extract(keycode);
    if (held) state.on_event(held.mapped(), KeyState::released);
}

// The modifiers held, as the raw events have shown their keys going down.
unsigned int raw_modifiers(const X11Hotkeys::State& state) {
    unsigned int modifiers = 0;
    for (std::size_t keycode = 0; keycode < state.raw_pressed.size(); ++keycode) {
        if (state.raw_pressed.test(keycode)) modifiers |= state.modifier_of_key[keycode];
    }
    return modifiers & shortcut_modifier_mask;
}

// Looks through Xlib's queue, after reading what the socket holds, without
// taking anything out of it.
bool key_press_queued(Display* display, KeyCode keycode) {
    struct Search {
        KeyCode keycode = 0;
        bool found = false;
    } search{keycode};
    const auto look = [](Display*, XEvent* event, XPointer argument) -> Bool {
        auto& wanted = *reinterpret_cast<Search*>(argument);
        if (event->type == KeyPress && event->xkey.keycode == wanted.keycode) wanted.found = true;
        return False;
    };
    XEvent unused;
    XCheckIfEvent(display, &unused, look, reinterpret_cast<XPointer>(&search));
    return search.found;
}

void on_raw_key(X11Hotkeys::State& state, const XIRawEvent& event) {
    apply_waiting_press(state);
    const auto keycode = static_cast<KeyCode>(event.detail);
    if (event.evtype == XI_RawKeyRelease) {
        state.raw_pressed.reset(keycode);
        on_key_release(state, keycode);
        return;
    }
    if ((event.flags & XIKeyRepeat) != 0 || state.held_keys.contains(keycode)) return;
    const ShortcutRecord* record = registered_as(state, keycode, raw_modifiers(state));
    state.raw_pressed.set(keycode);
    if (record == nullptr) return;
    if (state.keyboard_held_by_overlay) {
        press(state, keycode, *record);
        return;
    }
    // Everything the server made of this press is in the queue after a
    // round trip, the passive grab's own press included if it fired. The
    // server sends that press with the raw one, so it is most often read
    // already, and the round trip is needed only when it is not.
    if (!key_press_queued(state.display.get(), keycode)) XSync(state.display.get(), False);
    state.raw_press_waiting.emplace(keycode, *record);
}

void read_modifier_keys(X11Hotkeys::State& state) {
    state.modifier_of_key.fill(0);
    const std::unique_ptr<XModifierKeymap, ModifierMappingFree> mapping(XGetModifierMapping(state.display.get()));
    if (!mapping) return;  // dropped: raw presses then match shortcuts without modifiers only
    const int keys_per_modifier = mapping->max_keypermod;
    for (int modifier_index = 0; modifier_index < 8; ++modifier_index) {
        for (int slot = 0; slot < keys_per_modifier; ++slot) {
            const KeyCode keycode = mapping->modifiermap[modifier_index * keys_per_modifier + slot];
            if (keycode != 0) state.modifier_of_key[keycode] |= 1U << modifier_index;
        }
    }
}

struct DisplaySource {
    GSource source;
    X11Hotkeys::State* state;
};

Display* display_of(GSource* source) { return reinterpret_cast<DisplaySource*>(source)->state->display.get(); }

// Xlib reads more than one event from the socket at a time: events already in
// its queue leave nothing to poll for, so the queue counts as ready too.
gboolean prepare_display_source(GSource* source, gint* timeout) noexcept {
    *timeout = -1;
    return XPending(display_of(source)) > 0;
}

gboolean check_display_source(GSource* source) noexcept { return XPending(display_of(source)) > 0; }

// noexcept: an exception of the handler ends the process here instead of
// unwinding through GLib's C frames.
gboolean dispatch_display_source(GSource* source, GSourceFunc, gpointer) noexcept {
    X11Hotkeys::State& state = *reinterpret_cast<DisplaySource*>(source)->state;
    Display* display = state.display.get();
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress) {
            on_key_press(state, event.xkey);
        } else if (event.type == KeyRelease) {
            on_key_release(state, static_cast<KeyCode>(event.xkey.keycode));
        } else if (event.type == GenericEvent && event.xcookie.extension == state.xinput_opcode &&
                   XGetEventData(display, &event.xcookie) != 0) {
            on_raw_key(state, *static_cast<const XIRawEvent*>(event.xcookie.data));
            XFreeEventData(display, &event.xcookie);
        } else if (event.type == MappingNotify) {
            // Keeps Xlib's keysym table right for the NumLock look-up.
            XRefreshKeyboardMapping(&event.xmapping);
            if (event.xmapping.request == MappingModifier) read_modifier_keys(state);
        }
    }
    // No passive grab fired for the raw press: another client's active grab
    // holds the keyboard, and the raw event is all that comes of the press.
    apply_waiting_press(state);
    return G_SOURCE_CONTINUE;
}

GSourceFuncs display_source_funcs{
    prepare_display_source, check_display_source, dispatch_display_source, nullptr, nullptr, nullptr,
};

// Raw events reach every client on the root window since XInput 2.1; a
// server without it leaves the shortcuts to the passive grabs.
int select_raw_keys(Display* display) {
    int opcode = 0;
    int first_event = 0;
    int first_error = 0;
    if (XQueryExtension(display, "XInputExtension", &opcode, &first_event, &first_error) == False) return -1;
    int major = 2;
    int minor = 1;
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 1)) return -1;
    std::array<unsigned char, XIMaskLen(XI_LASTEVENT)> bits{};
    XISetMask(bits.data(), XI_RawKeyPress);
    XISetMask(bits.data(), XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(bits.size()), bits.data()};
    if (XISelectEvents(display, DefaultRootWindow(display), &mask, 1) != Success) return -1;
    return opcode;
}

}  // namespace

Result<std::unique_ptr<X11Hotkeys>> X11Hotkeys::create(const std::string& display_name, Handler on_event) {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(display_name.c_str()));
    if (!display) return failure(std::string("cannot open display ") + XDisplayName(display_name.c_str()));

    // Dropped: a server without detectable auto-repeat sends a fake release
    // before each repeated press, and nothing tells the two apart.
    (void)XkbSetDetectableAutoRepeat(display.get(), True, nullptr);

    auto state = std::make_unique<State>();
    state->display = std::move(display);
    state->on_event = std::move(on_event);
    state->xinput_opcode = select_raw_keys(state->display.get());
    read_modifier_keys(*state);

    state->source.reset(g_source_new(&display_source_funcs, sizeof(DisplaySource)));
    reinterpret_cast<DisplaySource*>(state->source.get())->state = state.get();
    g_source_add_unix_fd(state->source.get(), ConnectionNumber(state->display.get()), G_IO_IN);
    // A press ready with other work of the same turn of the loop (the web
    // view's messages, a frame) is dispatched first.
    g_source_set_priority(state->source.get(), G_PRIORITY_HIGH);
    g_source_attach(state->source.get(), g_main_context_get_thread_default());

    return std::unique_ptr<X11Hotkeys>(new X11Hotkeys(std::move(state)));
}

X11Hotkeys::X11Hotkeys(std::unique_ptr<State> state) : state_(std::move(state)) {}

X11Hotkeys::~X11Hotkeys() = default;

void X11Hotkeys::release_keyboard() { qv::gtk::release_keyboard(*state_); }

void X11Hotkeys::set_keyboard_held_by_overlay(bool held) { state_->keyboard_held_by_overlay = held; }

bool X11Hotkeys::is_shortcut(unsigned int keycode, unsigned int state) const {
    return keycode <= 255 &&
           registered_as(*state_, static_cast<KeyCode>(keycode), state & shortcut_modifier_mask) != nullptr;
}

Status X11Hotkeys::register_shortcut(const ShortcutRecord& record) {
    if (record.key >= key_count) return failure("unknown key " + std::to_string(record.key));
    const auto modifiers = x_modifier_mask(record.modifiers);
    if (!modifiers) return std::unexpected(modifiers.error());
    Display* display = state_->display.get();
    const auto keycode = physical_keycode(display, xkb_key_names[record.key]);
    if (!keycode) return std::unexpected(keycode.error());
    const auto num_lock = num_lock_mask(display);
    if (!num_lock) return std::unexpected(num_lock.error());

    for (const auto& [id, registration] : state_->registrations) {
        if (id == record.id || (registration.keycode == *keycode && registration.modifiers == *modifiers)) {
            return failure("HotKey already registered");
        }
    }

    const std::vector<unsigned int> variants = lock_variants(*num_lock);
    for (std::size_t grabbed = 0; grabbed < variants.size(); ++grabbed) {
        const auto error = first_error_of(display, [&] {
            XGrabKey(display, *keycode, *modifiers | variants[grabbed], DefaultRootWindow(display), False,
                     GrabModeAsync, GrabModeAsync);
        });
        if (error) {
            ungrab(display, *keycode, *modifiers, std::span(variants).first(grabbed));
            // The key is free for other clients by the time the refusal is returned.
            XSync(display, False);
            if (error->error_code == BadAccess) return failure("HotKey already registered");
            return failure("cannot grab key <" + std::string(xkb_key_names[record.key]) +
                           ">: " + error_text(display, *error));
        }
    }
    state_->registrations.emplace(record.id, State::Registration{record, *keycode, *modifiers, variants});
    return {};
}

}  // namespace qv::gtk
