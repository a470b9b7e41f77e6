// The shortcuts by key position: the code each layout gives a key, and the
// shortcuts registered anew when the foreground window's layout moves their
// key to another code. Real hotkeys, pressed through SendInput.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/hotkeys.hpp"
#include "platform/win32/text.hpp"

namespace qv::win32 {
namespace {

// ---- The code of a key position under a layout ----------------------------

struct LayoutCase {
    const wchar_t* layout;  // the layout's identifier (KLID)
    Key key;
    UINT expected;
    const char* what;
};

// The US layout's codes check the scan codes of the keys found by position.
constexpr auto layout_cases = std::to_array<LayoutCase>({
    {L"00000409", Key::Backquote, VK_OEM_3, "US: the backquote toggle"},
    {L"00000409", Key::Backslash, VK_OEM_5, "US: backslash"},
    {L"00000409", Key::BracketLeft, VK_OEM_4, "US: ["},
    {L"00000409", Key::BracketRight, VK_OEM_6, "US: ]"},
    {L"00000409", Key::Comma, VK_OEM_COMMA, "US: comma"},
    {L"00000409", Key::Equal, VK_OEM_PLUS, "US: ="},
    {L"00000409", Key::IntlBackslash, VK_OEM_102, "US: the 102nd key"},
    {L"00000409", Key::Minus, VK_OEM_MINUS, "US: minus"},
    {L"00000409", Key::Period, VK_OEM_PERIOD, "US: period"},
    {L"00000409", Key::Quote, VK_OEM_7, "US: quote"},
    {L"00000409", Key::Semicolon, VK_OEM_1, "US: semicolon"},
    {L"00000409", Key::Slash, VK_OEM_2, "US: slash"},
    {L"00000407", Key::Backquote, VK_OEM_5, "German: the toggle is ^, left of 1"},
    {L"00000407", Key::Semicolon, VK_OEM_3, "German: ö, which the US code of the toggle would take"},
    {L"00000407", Key::KeyZ, 'Z', "German: Z keeps its letter, though the key is where Y is on a US layout"},
    {L"00000809", Key::Backquote, VK_OEM_8, "UK: the toggle is `, left of 1"},
    {L"00000809", Key::Quote, VK_OEM_3, "UK: ', which the US code of the toggle would take"},
    {L"0000040C", Key::KeyQ, 'Q', "French: Ctrl+Shift+Q keeps its letter, though the key is where A is"},
});

// A layout loaded for a test, and unloaded again unless the system had it
// already.
class LoadedLayout {
public:
    explicit LoadedLayout(const wchar_t* identifier) {
        std::array<HKL, 64> before{};
        const int count = GetKeyboardLayoutList(static_cast<int>(before.size()), before.data());
        layout_ = LoadKeyboardLayoutW(identifier, KLF_NOTELLSHELL);
        added_ =
            layout_ != nullptr && std::find(before.begin(), before.begin() + count, layout_) == before.begin() + count;
    }
    ~LoadedLayout() {
        if (added_) (void)UnloadKeyboardLayout(layout_);  // dropped: the test's process ends soon
    }
    LoadedLayout(const LoadedLayout&) = delete;
    LoadedLayout& operator=(const LoadedLayout&) = delete;

    [[nodiscard]] HKL handle() const { return layout_; }
    // A layout's handle carries its language in its low word.
    [[nodiscard]] bool is(const wchar_t* identifier) const {
        return LOWORD(reinterpret_cast<UINT_PTR>(layout_)) == LOWORD(std::wcstoul(identifier, nullptr, 16));
    }

private:
    HKL layout_ = nullptr;
    bool added_ = false;
};

class KeyPosition : public testing::TestWithParam<LayoutCase> {};

TEST_P(KeyPosition, SendsTheLayoutsCode) {
    const LayoutCase& wanted = GetParam();
    const LoadedLayout layout(wanted.layout);
    // Wine 8 loads no layout but its locale's: LoadKeyboardLayoutW gives
    // that one whatever it is asked for, and answers every scan code by the
    // X server's keymap, whatever the layout.
    if (!layout.is(wanted.layout)) {
        GTEST_SKIP() << "layout " << narrow(wanted.layout) << " was not loaded; the system gave " << layout.handle();
    }
    EXPECT_EQ(virtual_key_of(wanted.key, layout.handle()), wanted.expected) << wanted.what;
}

INSTANTIATE_TEST_SUITE_P(Layouts, KeyPosition, testing::ValuesIn(layout_cases));

// ---- Registered anew on a change of layout --------------------------------

// A layout that moves the key left of 1 from the US code to the German one.
// Wine loads no second layout, so the test answers for this one itself.
const auto german = reinterpret_cast<HKL>(0x04070407);

UINT us_or_german(Key key, HKL layout) {
    if (key == Key::Backquote) return layout == german ? VK_OEM_5 : VK_OEM_3;
    return virtual_key_of(key, layout);
}

constexpr ShortcutRecord toggle = make_shortcut(0, Key::Backquote);

struct Event {
    std::uint32_t id;
    KeyState state;
    friend bool operator==(const Event&, const Event&) = default;
};

void PrintTo(const Event& event, std::ostream* out) {
    *out << event.id << (event.state == KeyState::pressed ? " pressed" : " released");
}

class Shortcuts : public testing::Test {
protected:
    void SetUp() override {
        window_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        hotkeys_ =
            std::make_unique<Hotkeys>(window_, us_or_german, [this](const ShortcutRecord& record, KeyState state) {
                events_.push_back(Event{record.id, state});
            });
    }
    void TearDown() override {
        hotkeys_.reset();
        if (other_ != nullptr) DestroyWindow(other_);
        DestroyWindow(window_);
    }

    // The toggle registered under the US layout, then moved to the German
    // one while another window holds its combination there: it is inactive.
    void move_fails_under_german() {
        other_ = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        ASSERT_NE(other_, nullptr);
        ASSERT_NE(RegisterHotKey(other_, 1, MOD_NOREPEAT, VK_OEM_5), 0);
        ASSERT_TRUE(hotkeys_->register_shortcut(toggle));
        hotkeys_->follow_layout(german);
    }

    // Runs the window's messages for a while: the hotkeys and the watches'
    // timers.
    void run_messages(std::chrono::milliseconds how_long = std::chrono::milliseconds(300)) {
        const auto end = std::chrono::steady_clock::now() + how_long;
        while (std::chrono::steady_clock::now() < end) {
            MSG message;
            while (PeekMessageW(&message, window_, 0, 0, PM_REMOVE) != 0) {
                if (message.message == WM_HOTKEY) hotkeys_->on_hotkey(message.wParam, message.time);
                if (message.message == WM_TIMER) hotkeys_->on_timer(message.wParam);
            }
            (void)MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);  // dropped: the loop looks again
        }
    }

    static void send_key(UINT code, bool down) {
        INPUT input{};
        input.type = INPUT_KEYBOARD;
        input.ki.wVk = static_cast<WORD>(code);
        input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
    }

    // The events one press and release of the key brought.
    std::vector<Event> tap(UINT code) {
        events_.clear();
        send_key(code, true);
        run_messages();
        send_key(code, false);
        run_messages();
        return std::exchange(events_, {});
    }

    HWND window_ = nullptr;
    HWND other_ = nullptr;  // another program's window, holding a combination
    std::unique_ptr<Hotkeys> hotkeys_;
    std::vector<Event> events_;
};

const std::vector<Event> pressed_and_released{{toggle.id, KeyState::pressed}, {toggle.id, KeyState::released}};

TEST_F(Shortcuts, MoveToTheCodeTheirKeySendsUnderTheNewLayout) {
    ASSERT_TRUE(hotkeys_->register_shortcut(toggle));
    ASSERT_EQ(tap(VK_OEM_3), pressed_and_released) << "under the US layout";
    hotkeys_->follow_layout(german);
    EXPECT_EQ(tap(VK_OEM_3), std::vector<Event>{}) << "ö under the German layout";
    EXPECT_EQ(tap(VK_OEM_5), pressed_and_released) << "^ under the German layout";
}

TEST_F(Shortcuts, ReportTheReleaseOfTheKeyThePressCameBy) {
    ASSERT_TRUE(hotkeys_->register_shortcut(toggle));
    send_key(VK_OEM_3, true);
    run_messages();
    hotkeys_->follow_layout(german);
    run_messages();
    EXPECT_EQ(events_, (std::vector<Event>{{toggle.id, KeyState::pressed}})) << "released while still held";
    send_key(VK_OEM_3, false);
    run_messages();
    EXPECT_EQ(events_, pressed_and_released);
}

// Taps as the watch of a held key sees them: two sent back to back come
// before it looks, and a key held for a second gets Wine's repeats.
struct TapCase {
    std::string name;
    std::vector<std::pair<bool, std::chrono::milliseconds>> keys;  // down or up, then a wait
    std::size_t presses;
};

void PrintTo(const TapCase& taps, std::ostream* out) { *out << taps.name; }

class Taps : public Shortcuts, public testing::WithParamInterface<TapCase> {};

TEST_P(Taps, GiveOnePressAndOneReleaseEach) {
    ASSERT_TRUE(hotkeys_->register_shortcut(toggle));
    for (const auto& [down, wait] : GetParam().keys) {
        send_key(VK_OEM_3, down);
        if (wait.count() > 0) run_messages(wait);
    }
    run_messages();
    std::vector<Event> expected;
    for (std::size_t i = 0; i < GetParam().presses; ++i) {
        expected.insert(expected.end(), pressed_and_released.begin(), pressed_and_released.end());
    }
    EXPECT_EQ(events_, expected);
}

using namespace std::chrono_literals;
INSTANTIATE_TEST_SUITE_P(
    Shapes, Taps,
    testing::Values(TapCase{"two_back_to_back", {{true, 0ms}, {false, 0ms}, {true, 0ms}, {false, 0ms}}, 2},
                    TapCase{"two_60_ms_apart", {{true, 0ms}, {false, 60ms}, {true, 0ms}, {false, 0ms}}, 2},
                    TapCase{"held_for_a_second", {{true, 1000ms}, {false, 0ms}}, 1}),
    [](const testing::TestParamInfo<TapCase>& param_info) { return param_info.param.name; });

TEST_F(Shortcuts, StayInactiveWhileAnotherWindowHoldsTheNewCombinationAndComeBackAfter) {
    ASSERT_NO_FATAL_FAILURE(move_fails_under_german());
    EXPECT_EQ(tap(VK_OEM_5), std::vector<Event>{}) << "the other window's combination";
    EXPECT_EQ(tap(VK_OEM_3), std::vector<Event>{}) << "the combination let go";
    // The next foreground change, under the same layout, once the other window let go.
    ASSERT_NE(UnregisterHotKey(other_, 1), 0);
    hotkeys_->follow_layout(german);
    EXPECT_EQ(tap(VK_OEM_5), pressed_and_released) << "^ once the other window let it go";
    ASSERT_NE(RegisterHotKey(other_, 1, MOD_NOREPEAT, VK_OEM_3), 0) << "the US combination is free";
    ASSERT_NE(UnregisterHotKey(other_, 1), 0);
}

TEST_F(Shortcuts, ComeBackWithTheFirstLayoutAfterAMoveThatFailed) {
    ASSERT_NO_FATAL_FAILURE(move_fails_under_german());
    EXPECT_EQ(tap(VK_OEM_3), std::vector<Event>{}) << "inactive under the German layout";
    hotkeys_->follow_layout(GetKeyboardLayout(0));
    EXPECT_EQ(tap(VK_OEM_3), pressed_and_released) << "back under the US layout";
}

}  // namespace
}  // namespace qv::win32
