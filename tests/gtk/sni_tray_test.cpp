// The tray item on a real session bus: called from a connection of its own,
// so every call crosses the bus, and registered with the test watcher
// (sni_watcher.py) run as a subprocess.
#include "platform/gtk/sni_tray.hpp"

#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv::gtk {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* menu_interface = "com.canonical.dbusmenu";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";
constexpr const char* playing_tooltip = "Quorvane HUD \u2014 PLAYING (click-through). Click to use mouse.";

SniTraySettings hud_settings(std::optional<RgbaImage> image = std::nullopt) {
    return {"qv-tray",
            "Quorvane Overlay",
            playing_tooltip,
            std::move(image),
            {{"toggle", "Toggle mouse control (`)", true}, {"quit", "Quit overlay", true}}};
}

struct VariantUnref {
    void operator()(GVariant* value) const { g_variant_unref(value); }
};
using Variant = std::unique_ptr<GVariant, VariantUnref>;

std::string print(GVariant* value) {
    g_autofree gchar* text = g_variant_print(value, FALSE);
    return text;
}

std::string describe(const TrayEvent& event) {
    constexpr std::array kinds{"click", "double_click", "enter", "move", "leave"};
    constexpr std::array buttons{"left", "right", "middle"};
    constexpr std::array states{"down", "up"};
    return event.icon_id + " " + kinds[static_cast<std::size_t>(event.kind)] + " " +
           buttons[static_cast<std::size_t>(event.button)] + " " + states[static_cast<std::size_t>(event.state)] +
           " at " + std::to_string(static_cast<int>(event.cursor.x)) + "," +
           std::to_string(static_cast<int>(event.cursor.y));
}

// Iterates the default main context until `done` holds or `timeout` passes.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds timeout = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        // The tick wakes the loop to look again at conditions outside it, such as a log file.
        GSource* tick = g_timeout_source_new(10);
        g_source_set_callback(
            tick, +[](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
        g_source_attach(tick, nullptr);
        g_main_context_iteration(nullptr, TRUE);
        g_source_destroy(tick);
        g_source_unref(tick);
    }
    return true;
}

// Waits for the reply with the main loop running, so the item in this process can answer.
Result<Variant> call(GDBusConnection* bus, const std::string& destination, const char* path, const char* interface,
                     const char* method, GVariant* parameters) {
    struct Pending {
        GVariant* reply = nullptr;
        GError* error = nullptr;
        bool done = false;
    } pending;
    g_dbus_connection_call(
        bus, destination.c_str(), path, interface, method, parameters, nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
        +[](GObject* source, GAsyncResult* result, gpointer data) {
            auto& finished = *static_cast<Pending*>(data);
            finished.reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &finished.error);
            finished.done = true;
        },
        &pending);
    // The call's own timeout ends this wait.
    while (!pending.done) g_main_context_iteration(nullptr, TRUE);
    if (pending.reply == nullptr) {
        auto error = failure(std::string(method) + ": " + pending.error->message);
        g_error_free(pending.error);
        return error;
    }
    return Variant(pending.reply);
}

Result<Variant> call_bus(GDBusConnection* bus, const char* method, GVariant* parameters) {
    return call(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method, parameters);
}

bool has_owner(GDBusConnection* bus, const std::string& name) {
    auto reply = call_bus(bus, "NameHasOwner", g_variant_new("(s)", name.c_str()));
    gboolean owned = FALSE;
    if (reply) g_variant_get(reply->get(), "(b)", &owned);
    return owned != FALSE;
}

// The names this process's items own.
std::vector<std::string> item_names(GDBusConnection* bus) {
    const std::string prefix = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-";
    std::vector<std::string> names;
    auto reply = call_bus(bus, "ListNames", nullptr);
    if (!reply) return names;
    g_autoptr(GVariantIter) iter = nullptr;
    g_variant_get(reply->get(), "(as)", &iter);
    const gchar* name = nullptr;
    while (g_variant_iter_next(iter, "&s", &name)) {
        if (std::string_view(name).starts_with(prefix)) names.emplace_back(name);
    }
    return names;
}

Result<Variant> get_property(GDBusConnection* bus, const std::string& destination, const char* path,
                             const char* interface, const char* property) {
    auto reply = call(bus, destination, path, "org.freedesktop.DBus.Properties", "Get",
                      g_variant_new("(ss)", interface, property));
    if (!reply) return reply;
    GVariant* value = nullptr;
    g_variant_get(reply->get(), "(v)", &value);
    return Variant(value);
}

// The test watcher; ended by its PID, and expected to end cleanly.
class Watcher {
public:
    Watcher() {
        static int started = 0;
        log_ = ::testing::TempDir() + "sni-watcher-" + std::to_string(getpid()) + "-" + std::to_string(++started);
        g_autoptr(GError) error = nullptr;
        process_ = g_subprocess_new(G_SUBPROCESS_FLAGS_NONE, &error, QV_GI_PYTHON, QV_SNI_WATCHER, "--log",
                                    log_.c_str(), nullptr);
        if (process_ == nullptr) ADD_FAILURE() << "cannot start the watcher: " << error->message;
    }
    ~Watcher() {
        if (process_ != nullptr) {
            g_subprocess_send_signal(process_, SIGTERM);
            g_autoptr(GError) error = nullptr;
            EXPECT_TRUE(g_subprocess_wait_check(process_, nullptr, &error)) << error->message;
            g_object_unref(process_);
        }
        std::remove(log_.c_str());
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    [[nodiscard]] std::vector<std::string> registrations() const {
        std::vector<std::string> lines;
        std::ifstream log(log_);
        for (std::string line; std::getline(log, line);) lines.push_back(line);
        return lines;
    }

private:
    std::string log_;
    GSubprocess* process_ = nullptr;
};

class SniTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_autoptr(GError) error = nullptr;
        g_autofree gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
        ASSERT_NE(address, nullptr) << error->message;
        bus = g_dbus_connection_new_for_address_sync(
            address,
            static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                              G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, &error);
        ASSERT_NE(bus, nullptr) << error->message;
    }
    void TearDown() override {
        if (bus != nullptr) g_object_unref(bus);
    }

    std::unique_ptr<SniTray> create(SniTraySettings settings = hud_settings()) {
        auto tray =
            SniTray::create(std::move(settings), {[this](const TrayEvent& event) { events.push_back(describe(event)); },
                                                  [this](std::string_view item) { menu_items.emplace_back(item); }});
        if (!tray) {
            ADD_FAILURE() << tray.error().description;
            return nullptr;
        }
        return std::move(*tray);
    }

    // The bus name of this process's one item, once the bus has given it.
    std::string item_name() {
        std::vector<std::string> names;
        EXPECT_TRUE(wait_until([&] { return (names = item_names(bus)).size() == 1; })) << names.size() << " items";
        return names.empty() ? "" : names.front();
    }

    GDBusConnection* bus = nullptr;
    std::vector<std::string> events;
    std::vector<std::string> menu_items;
};

TEST_F(SniTrayTest, RegistersWithEveryWatcherThatAppears) {
    for (const bool watcher_first : {true, false}) {
        SCOPED_TRACE(watcher_first ? "watcher before the item" : "watcher after the item");
        std::optional<Watcher> watcher;
        if (watcher_first) {
            watcher.emplace();
            ASSERT_TRUE(wait_until([&] { return has_owner(bus, watcher_name); }));
        }
        auto tray = create();
        ASSERT_NE(tray, nullptr);
        const std::string name = item_name();
        if (!watcher_first) watcher.emplace();

        ASSERT_TRUE(wait_until([&] { return !watcher->registrations().empty(); }));
        EXPECT_THAT(watcher->registrations(), ElementsAre(name));
        auto listed =
            get_property(bus, watcher_name, "/StatusNotifierWatcher", watcher_name, "RegisteredStatusNotifierItems");
        ASSERT_TRUE(listed) << listed.error().description;
        EXPECT_EQ(print(listed->get()), "['" + name + "']");

        watcher.reset();
        watcher.emplace();
        ASSERT_TRUE(wait_until([&] { return !watcher->registrations().empty(); })) << "after a restart";
        EXPECT_THAT(watcher->registrations(), ElementsAre(name));
    }
}

TEST_F(SniTrayTest, PropertiesCarryTheSettingsAndTheIconAsArgbInNetworkOrder) {
    struct Case {
        std::optional<RgbaImage> image;
        std::string pixmaps;
    };
    const RgbaImage two_by_one{2, 1, {0x11, 0x22, 0x33, 0x44, 0xaa, 0xbb, 0xcc, 0xdd}};
    for (const Case& c :
         {Case{std::nullopt, "[]"}, Case{two_by_one, "[(2, 1, [0x44, 0x11, 0x22, 0x33, 0xdd, 0xaa, 0xbb, 0xcc])]"}}) {
        auto tray = create(hud_settings(c.image));
        ASSERT_NE(tray, nullptr);
        // GetAll fails if any property does.
        auto all = call(bus, item_name(), item_path, "org.freedesktop.DBus.Properties", "GetAll",
                        g_variant_new("(s)", item_interface));
        ASSERT_TRUE(all) << all.error().description;
        g_autoptr(GVariant) properties = g_variant_get_child_value(all->get(), 0);
        auto text = [&](const char* key) {
            g_autoptr(GVariant) value = g_variant_lookup_value(properties, key, nullptr);
            return value != nullptr ? print(value) : std::string("missing");
        };
        EXPECT_EQ(text("IconPixmap"), c.pixmaps);
        EXPECT_EQ(text("Id"), "'qv-tray'");
        EXPECT_EQ(text("Title"), "'Quorvane Overlay'");
        EXPECT_EQ(text("Status"), "'Active'");
        EXPECT_EQ(text("ItemIsMenu"), "false");
    }
}

TEST_F(SniTrayTest, TooltipChangesOverTheBusWithASignal) {
    auto tray = create();
    ASSERT_NE(tray, nullptr);
    const std::string name = item_name();
    auto tooltip_title = [&] {
        auto tooltip = get_property(bus, name, item_path, item_interface, "ToolTip");
        const gchar* title = "unreadable";
        if (tooltip) g_variant_get(tooltip->get(), "(&s@a(iiay)&s&s)", nullptr, nullptr, &title, nullptr);
        return std::string(title);
    };
    int signals = 0;
    const guint subscription = g_dbus_connection_signal_subscribe(
        bus, nullptr, item_interface, "NewToolTip", item_path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
        +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant*, gpointer count) {
            ++*static_cast<int*>(count);
        },
        &signals, nullptr);

    // Also a round trip behind the subscription, which the bus then has before the signal.
    EXPECT_EQ(tooltip_title(), playing_tooltip);
    const std::string using_mouse = "Quorvane HUD \u2014 USING MOUSE. Click to return to the game.";
    ASSERT_TRUE(tray->set_tooltip(using_mouse));
    EXPECT_TRUE(wait_until([&] { return signals == 1; }));
    EXPECT_EQ(tooltip_title(), using_mouse);
    g_dbus_connection_signal_unsubscribe(bus, subscription);
}

TEST_F(SniTrayTest, ActivationsArriveAsReleasedClicks) {
    auto tray = create();
    ASSERT_NE(tray, nullptr);
    const std::string name = item_name();
    struct Case {
        const char* method;
        const char* arguments;
        std::vector<std::string> events;
    };
    for (const Case& c : {Case{"Activate", "(12, -34)", {"qv-tray click left up at 12,-34"}},
                          Case{"SecondaryActivate", "(5, 6)", {"qv-tray click middle up at 5,6"}},
                          Case{"ContextMenu", "(1919, 0)", {"qv-tray click right up at 1919,0"}},
                          Case{"Scroll", "(120, 'vertical')", {}}}) {
        SCOPED_TRACE(c.method);
        events.clear();
        auto reply = call(bus, name, item_path, item_interface, c.method, g_variant_new_parsed(c.arguments));
        ASSERT_TRUE(reply) << reply.error().description;
        EXPECT_EQ(events, c.events);
    }
}

TEST_F(SniTrayTest, MenuLaysOutTheItemsInOrderAndReportsClicks) {
    SniTraySettings settings = hud_settings();
    settings.menu.push_back({"reset", "Reset_all", false});
    auto tray = create(std::move(settings));
    ASSERT_NE(tray, nullptr);
    const std::string name = item_name();
    auto menu_path = get_property(bus, name, item_path, item_interface, "Menu");
    ASSERT_TRUE(menu_path) << menu_path.error().description;
    const char* menu = g_variant_get_string(menu_path->get(), nullptr);

    auto layout = call(bus, name, menu, menu_interface, "GetLayout", g_variant_new_parsed("(0, -1, @as [])"));
    ASSERT_TRUE(layout) << layout.error().description;
    gint32 root = -1;
    g_autoptr(GVariant) root_properties = nullptr;
    g_autoptr(GVariantIter) children = nullptr;
    g_variant_get(layout->get(), "(u(i@a{sv}av))", nullptr, &root, &root_properties, &children);
    EXPECT_EQ(root, 0);
    EXPECT_EQ(print(root_properties), "{'children-display': <'submenu'>}");
    std::vector<std::string> items;
    GVariant* next = nullptr;
    while (g_variant_iter_next(children, "v", &next)) {
        g_autoptr(GVariant) child = next;
        gint32 id = 0;
        const gchar* label = nullptr;
        gboolean enabled = FALSE;
        g_autoptr(GVariant) item_properties = nullptr;
        g_variant_get(child, "(i@a{sv}av)", &id, &item_properties, nullptr);
        EXPECT_TRUE(g_variant_lookup(item_properties, "label", "&s", &label));
        EXPECT_TRUE(g_variant_lookup(item_properties, "enabled", "b", &enabled));
        items.push_back(std::to_string(id) + " " + (label ? label : "") + (enabled ? "" : " (disabled)"));
    }
    // A lone underscore would make a mnemonic of the next letter.
    EXPECT_THAT(items, ElementsAre("1 Toggle mouse control (`)", "2 Quit overlay", "3 Reset__all (disabled)"));

    struct Case {
        gint32 id;
        const char* event;
        std::vector<std::string> items;
    };
    for (const Case& c : {Case{1, "clicked", {"toggle"}}, Case{2, "clicked", {"quit"}}, Case{1, "hovered", {}}}) {
        SCOPED_TRACE(std::to_string(c.id) + " " + c.event);
        menu_items.clear();
        auto reply = call(bus, name, menu, menu_interface, "Event",
                          g_variant_new("(isvu)", c.id, c.event, g_variant_new_int32(0), 0U));
        ASSERT_TRUE(reply) << reply.error().description;
        EXPECT_EQ(menu_items, c.items);
    }
}

// What panels ask besides the layout (KDE's asks for groups): the answers
// for known and unknown items, and the clicks that reach the program.
TEST_F(SniTrayTest, MenuAnswersTheGroupAndPropertyMethods) {
    auto tray = create();
    ASSERT_NE(tray, nullptr);
    const std::string name = item_name();
    struct Case {
        const char* method;
        const char* parameters;
        const char* reply;  // printed, or the error's text when `fails`
        bool fails;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases{
        {"GetProperty", "(2, 'label')", "(<'Quit overlay'>,)", false, {}},
        {"GetProperty", "(0, 'children-display')", "(<'submenu'>,)", false, {}},
        {"GetProperty", "(1, 'icon-name')", "No property icon-name on menu item 1", true, {}},
        {"GetProperty", "(7, 'label')", "No property label on menu item 7", true, {}},
        {"GetLayout", "(9, -1, @as [])", "No menu item 9", true, {}},
        {"GetGroupProperties", "([1, 9], ['enabled'])", "([(1, {'enabled': <true>})],)", false, {}},
        {"Event", "(9, 'clicked', <0>, @u 0)", "No such menu item", true, {}},
        {"EventGroup",
         "([(2, 'clicked', <0>, @u 0), (9, 'clicked', <0>, @u 0), (1, 'clicked', <0>, @u 0)],)",
         "([9],)",
         false,
         {"quit", "toggle"}},
        {"AboutToShow", "(1,)", "(false,)", false, {}},
        {"AboutToShowGroup", "([0, 1, -3],)", "([], [-3])", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.parameters);
        menu_items.clear();
        auto reply = call(bus, name, "/MenuBar", menu_interface, c.method, g_variant_new_parsed(c.parameters));
        if (c.fails) {
            ASSERT_FALSE(reply);
            EXPECT_THAT(reply.error().description, HasSubstr(c.reply));
        } else {
            ASSERT_TRUE(reply) << reply.error().description;
            EXPECT_EQ(print(reply->get()), c.reply);
        }
        EXPECT_EQ(menu_items, c.items);
    }
}

TEST_F(SniTrayTest, LeavesTheBusWhenDestroyed) {
    auto tray = create();
    ASSERT_NE(tray, nullptr);
    const std::string name = item_name();
    tray.reset();
    EXPECT_FALSE(has_owner(bus, name));
}

TEST_F(SniTrayTest, RefusesTextAndImagesTheBusCannotCarry) {
    struct Case {
        const char* what;
        std::function<void(SniTraySettings&)> spoil;
    };
    for (const Case& c : {Case{"a title that is not UTF-8", [](auto& s) { s.title = "Quorvane \xff"; }},
                          Case{"a NUL in a menu text", [](auto& s) { s.menu[1].text = std::string("Quit\0now", 8); }},
                          Case{"an image short of pixels", [](auto& s) {
                                   s.image = RgbaImage{2, 1, {1, 2, 3, 4}};
                               }}}) {
        SCOPED_TRACE(c.what);
        SniTraySettings settings = hud_settings();
        c.spoil(settings);
        auto tray = SniTray::create(std::move(settings), {});
        ASSERT_FALSE(tray);
        EXPECT_THAT(tray.error().description, Not(IsEmpty()));
    }
    auto tray = create();
    ASSERT_NE(tray, nullptr);
    EXPECT_FALSE(tray->set_tooltip("Quorvane HUD \xe2\x80"));
}

TEST(NoSessionBus, CreateFailsWithADescription) {
    auto tray = SniTray::create(hud_settings(), {});
    ASSERT_FALSE(tray);
    EXPECT_THAT(tray.error().description, HasSubstr("session bus"));
}

}  // namespace
}  // namespace qv::gtk
