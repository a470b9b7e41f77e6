#include "platform/gtk/sni_tray.hpp"

#include <gio/gio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <utility>

namespace qv::gtk {
namespace {

constexpr const char* item_path = "/StatusNotifierItem";
constexpr const char* item_interface = "org.kde.StatusNotifierItem";
constexpr const char* menu_path = "/MenuBar";
constexpr const char* menu_interface = "com.canonical.dbusmenu";
constexpr const char* watcher_name = "org.kde.StatusNotifierWatcher";

constexpr const char* introspection_xml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
  <interface name="com.canonical.dbusmenu">
    <property name="Version" type="u" access="read"/>
    <property name="TextDirection" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="IconThemePath" type="as" access="read"/>
    <method name="GetLayout">
      <arg name="parentId" type="i" direction="in"/>
      <arg name="recursionDepth" type="i" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="revision" type="u" direction="out"/>
      <arg name="layout" type="(ia{sv}av)" direction="out"/>
    </method>
    <method name="GetGroupProperties">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="propertyNames" type="as" direction="in"/>
      <arg name="properties" type="a(ia{sv})" direction="out"/>
    </method>
    <method name="GetProperty">
      <arg name="id" type="i" direction="in"/>
      <arg name="name" type="s" direction="in"/>
      <arg name="value" type="v" direction="out"/>
    </method>
    <method name="Event">
      <arg name="id" type="i" direction="in"/>
      <arg name="eventId" type="s" direction="in"/>
      <arg name="data" type="v" direction="in"/>
      <arg name="timestamp" type="u" direction="in"/>
    </method>
    <method name="EventGroup">
      <arg name="events" type="a(isvu)" direction="in"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <method name="AboutToShow">
      <arg name="id" type="i" direction="in"/>
      <arg name="needUpdate" type="b" direction="out"/>
    </method>
    <method name="AboutToShowGroup">
      <arg name="ids" type="ai" direction="in"/>
      <arg name="updatesNeeded" type="ai" direction="out"/>
      <arg name="idErrors" type="ai" direction="out"/>
    </method>
    <signal name="LayoutUpdated"><arg name="revision" type="u"/><arg name="parent" type="i"/></signal>
    <signal name="ItemsPropertiesUpdated">
      <arg name="updatedProps" type="a(ia{sv})"/>
      <arg name="removedProps" type="a(ias)"/>
    </signal>
  </interface>
</node>)xml";

// The menu never changes, so its layout keeps its first revision.
constexpr std::uint32_t menu_revision = 1;
constexpr std::array<const char*, 1> root_keys{"children-display"};
constexpr std::array<const char*, 4> item_keys{"type", "label", "enabled", "visible"};

bool is_utf8(std::string_view text) {
    return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr) != FALSE;
}

// A single underscore marks a mnemonic in dbusmenu labels; doubling it shows it as typed.
std::string without_mnemonics(std::string_view text) {
    std::string label;
    for (const char c : text) {
        label += c;
        if (c == '_') label += '_';
    }
    return label;
}

std::vector<std::uint8_t> to_argb(const RgbaImage& image) {
    std::vector<std::uint8_t> argb(image.pixels.size());
    for (std::size_t i = 0; i + 3 < argb.size(); i += 4) {
        argb[i] = image.pixels[i + 3];
        argb[i + 1] = image.pixels[i];
        argb[i + 2] = image.pixels[i + 1];
        argb[i + 3] = image.pixels[i + 2];
    }
    return argb;
}

// An empty list asks for every property.
bool wanted(const std::vector<std::string>& names, std::string_view key) {
    return names.empty() || std::ranges::find(names, key) != names.end();
}

std::vector<std::string> strings_of(GVariant* array) {
    std::vector<std::string> strings;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    const gchar* text = nullptr;
    while (g_variant_iter_next(&iter, "&s", &text)) strings.emplace_back(text);
    return strings;
}

std::vector<gint32> ids_of(GVariant* array) {
    std::vector<gint32> ids;
    GVariantIter iter;
    g_variant_iter_init(&iter, array);
    gint32 id = 0;
    while (g_variant_iter_next(&iter, "i", &id)) ids.push_back(id);
    return ids;
}

}  // namespace

struct SniTray::State {
    SniTraySettings settings;
    Callbacks callbacks;
    std::string bus_name;
    std::vector<std::uint8_t> icon_argb;
    GDBusConnection* connection = nullptr;
    GDBusNodeInfo* interfaces = nullptr;
    guint item_registration = 0;
    guint menu_registration = 0;
    guint name_owner = 0;
    guint watcher_watch = 0;

    State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    // Also undoes a create() that stopped halfway.
    ~State() {
        if (watcher_watch != 0) g_bus_unwatch_name(watcher_watch);
        if (item_registration != 0) g_dbus_connection_unregister_object(connection, item_registration);
        if (menu_registration != 0) g_dbus_connection_unregister_object(connection, menu_registration);
        if (name_owner != 0) g_bus_unown_name(name_owner);
        if (connection != nullptr) {
            // Dropped: a connection that cannot flush is already off the bus.
            (void)g_dbus_connection_flush_sync(connection, nullptr, nullptr);
            g_object_unref(connection);
        }
        if (interfaces != nullptr) g_dbus_node_info_unref(interfaces);
    }

    [[nodiscard]] bool is_node(gint32 id) const {
        return id >= 0 && static_cast<std::size_t>(id) <= settings.menu.size();
    }

    // Null for a key the node does not have.
    [[nodiscard]] GVariant* node_property(gint32 id, std::string_view key) const {
        if (id == 0) return key == "children-display" ? g_variant_new_string("submenu") : nullptr;
        const SniMenuItem& item = settings.menu[static_cast<std::size_t>(id) - 1];
        if (key == "type") return g_variant_new_string("standard");
        if (key == "label") return g_variant_new_string(without_mnemonics(item.text).c_str());
        if (key == "enabled") return g_variant_new_boolean(item.enabled);
        if (key == "visible") return g_variant_new_boolean(TRUE);
        return nullptr;
    }

    [[nodiscard]] GVariant* node_properties(gint32 id, const std::vector<std::string>& names) const {
        GVariantBuilder properties;
        g_variant_builder_init(&properties, G_VARIANT_TYPE_VARDICT);
        auto add = [&](const auto& keys) {
            for (const char* key : keys) {
                if (wanted(names, key)) g_variant_builder_add(&properties, "{sv}", key, node_property(id, key));
            }
        };
        if (id == 0) {
            add(root_keys);
        } else {
            add(item_keys);
        }
        return g_variant_builder_end(&properties);
    }

    [[nodiscard]] GVariant* layout(gint32 id, gint32 depth, const std::vector<std::string>& names) const {
        GVariantBuilder children;
        g_variant_builder_init(&children, G_VARIANT_TYPE("av"));
        if (id == 0 && depth != 0) {
            for (std::size_t i = 1; i <= settings.menu.size(); ++i) {
                g_variant_builder_add(&children, "v", layout(static_cast<gint32>(i), depth - 1, names));
            }
        }
        return g_variant_new("(i@a{sv}av)", id, node_properties(id, names), &children);
    }

    [[nodiscard]] GVariant* icon_pixmaps() const {
        GVariantBuilder pixmaps;
        g_variant_builder_init(&pixmaps, G_VARIANT_TYPE("a(iiay)"));
        if (settings.image) {
            g_variant_builder_add(
                &pixmaps, "(ii@ay)", static_cast<gint32>(settings.image->width),
                static_cast<gint32>(settings.image->height),
                g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, icon_argb.data(), icon_argb.size(), 1));
        }
        return g_variant_builder_end(&pixmaps);
    }
};

namespace {

using State = SniTray::State;

void on_item_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                  GDBusMethodInvocation* invocation, gpointer user_data) {
    const auto& state = *static_cast<const State*>(user_data);
    const std::string_view name(method);
    g_dbus_method_invocation_return_value(invocation, nullptr);
    if (name == "Scroll" || !state.callbacks.on_tray_event) return;

    gint32 x = 0;
    gint32 y = 0;
    g_variant_get(parameters, "(ii)", &x, &y);
    MouseButton button = MouseButton::left;
    if (name == "SecondaryActivate") button = MouseButton::middle;
    if (name == "ContextMenu") button = MouseButton::right;
    const TrayEvent event{.icon_id = state.settings.id,
                          .kind = TrayEventKind::click,
                          .button = button,
                          .state = ButtonState::up,
                          .cursor = {.x = static_cast<double>(x), .y = static_cast<double>(y)},
                          // The StatusNotifierItem protocol never says where the icon is.
                          .icon_rect = {}};
    // Called from a copy, after the reply: the callback may destroy the tray.
    auto on_tray_event = state.callbacks.on_tray_event;
    on_tray_event(event);
}

GVariant* on_item_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                           gpointer user_data) {
    const auto& state = *static_cast<const State*>(user_data);
    const std::string_view name(property);
    if (name == "Category") return g_variant_new_string("ApplicationStatus");
    if (name == "Id") return g_variant_new_string(state.settings.id.c_str());
    if (name == "Title") return g_variant_new_string(state.settings.title.c_str());
    if (name == "Status") return g_variant_new_string("Active");
    if (name == "WindowId") return g_variant_new_int32(0);
    if (name == "IconPixmap") return state.icon_pixmaps();
    if (name == "ToolTip") {
        return g_variant_new("(s@a(iiay)ss)", "", g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0),
                             state.settings.tooltip.c_str(), "");
    }
    if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);
    if (name == "Menu") return g_variant_new_object_path(menu_path);
    // GDBus asks only for declared properties; those left are the icon names, all empty.
    return g_variant_new_string("");
}

// The ids of the items clicked among `events`, an a(isvu); unknown ids go to `unknown`.
std::vector<std::string> clicked_items(const State& state, GVariant* events, GVariantBuilder* unknown) {
    std::vector<std::string> clicked;
    GVariantIter iter;
    g_variant_iter_init(&iter, events);
    gint32 id = 0;
    const gchar* event_id = nullptr;
    while (g_variant_iter_next(&iter, "(i&svu)", &id, &event_id, nullptr, nullptr)) {
        if (!state.is_node(id)) {
            g_variant_builder_add(unknown, "i", id);
        } else if (id != 0 && std::string_view(event_id) == "clicked") {
            clicked.push_back(state.settings.menu[static_cast<std::size_t>(id) - 1].id);
        }
    }
    return clicked;
}

// The dbusmenu methods, each answered from the menu as built; the menu
// never changes.
void answer_get_layout(const State& state, GVariant* parameters, GDBusMethodInvocation* invocation) {
    gint32 parent = 0;
    gint32 depth = 0;
    g_autoptr(GVariant) names = nullptr;
    g_variant_get(parameters, "(ii@as)", &parent, &depth, &names);
    if (!state.is_node(parent)) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No menu item %d",
                                              parent);
        return;
    }
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(u@(ia{sv}av))", menu_revision, state.layout(parent, depth, strings_of(names))));
}

void answer_get_group_properties(const State& state, GVariant* parameters, GDBusMethodInvocation* invocation) {
    g_autoptr(GVariant) ids = nullptr;
    g_autoptr(GVariant) names = nullptr;
    g_variant_get(parameters, "(@ai@as)", &ids, &names);
    const std::vector<std::string> keys = strings_of(names);
    GVariantBuilder properties;
    g_variant_builder_init(&properties, G_VARIANT_TYPE("a(ia{sv})"));
    for (const gint32 id : ids_of(ids)) {
        if (state.is_node(id)) g_variant_builder_add(&properties, "(i@a{sv})", id, state.node_properties(id, keys));
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(a(ia{sv}))", &properties));
}

void answer_get_property(const State& state, GVariant* parameters, GDBusMethodInvocation* invocation) {
    gint32 id = 0;
    const gchar* key = nullptr;
    g_variant_get(parameters, "(i&s)", &id, &key);
    GVariant* value = state.is_node(id) ? state.node_property(id, key) : nullptr;
    if (value == nullptr) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS,
                                              "No property %s on menu item %d", key, id);
        return;
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

// `events` is an a(isvu): Event's one event, or EventGroup's several. Event
// fails on an unknown item; EventGroup answers the unknown ones.
void answer_events(const State& state, GVariant* events, bool group, GDBusMethodInvocation* invocation) {
    GVariantBuilder unknown;
    g_variant_builder_init(&unknown, G_VARIANT_TYPE("ai"));
    const std::vector<std::string> clicked = clicked_items(state, events, &unknown);
    g_autoptr(GVariant) unknown_ids = g_variant_ref_sink(g_variant_builder_end(&unknown));
    if (group) {
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(@ai)", unknown_ids));
    } else if (g_variant_n_children(unknown_ids) != 0) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_INVALID_ARGS, "No such menu item");
        return;
    } else {
        g_dbus_method_invocation_return_value(invocation, nullptr);
    }
    if (!state.callbacks.on_menu_item) return;
    // Called from a copy, after the reply: the callback may destroy the tray.
    auto on_menu_item = state.callbacks.on_menu_item;
    for (const std::string& item : clicked) on_menu_item(item);
}

void answer_event(const State& state, GVariant* parameters, GDBusMethodInvocation* invocation) {
    g_autoptr(GVariant) events = g_variant_ref_sink(g_variant_new_array(nullptr, &parameters, 1));
    answer_events(state, events, false, invocation);
}

void answer_event_group(const State& state, GVariant* parameters, GDBusMethodInvocation* invocation) {
    g_autoptr(GVariant) events = g_variant_get_child_value(parameters, 0);
    answer_events(state, events, true, invocation);
}

void answer_about_to_show(const State&, GVariant*, GDBusMethodInvocation* invocation) {
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(b)", FALSE));
}

void answer_about_to_show_group(const State& state, GVariant* parameters, GDBusMethodInvocation* invocation) {
    g_autoptr(GVariant) ids = g_variant_get_child_value(parameters, 0);
    GVariantBuilder unknown;
    g_variant_builder_init(&unknown, G_VARIANT_TYPE("ai"));
    for (const gint32 id : ids_of(ids)) {
        if (!state.is_node(id)) g_variant_builder_add(&unknown, "i", id);
    }
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(@aiai)", g_variant_new_array(G_VARIANT_TYPE_INT32, nullptr, 0), &unknown));
}

struct MenuMethod {
    std::string_view name;
    void (*answer)(const State&, GVariant*, GDBusMethodInvocation*);
};
constexpr std::array menu_methods{
    MenuMethod{"GetLayout", answer_get_layout},
    MenuMethod{"GetGroupProperties", answer_get_group_properties},
    MenuMethod{"GetProperty", answer_get_property},
    MenuMethod{"Event", answer_event},
    MenuMethod{"EventGroup", answer_event_group},
    MenuMethod{"AboutToShow", answer_about_to_show},
    MenuMethod{"AboutToShowGroup", answer_about_to_show_group},
};

void on_menu_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method, GVariant* parameters,
                  GDBusMethodInvocation* invocation, gpointer user_data) {
    // GDBus delivers only the declared methods, all of which are here.
    const auto* found = std::ranges::find(menu_methods, std::string_view(method), &MenuMethod::name);
    if (found == menu_methods.end()) {
        g_dbus_method_invocation_return_error(invocation, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, "No method %s",
                                              method);
        return;
    }
    found->answer(*static_cast<const State*>(user_data), parameters, invocation);
}

GVariant* on_menu_property(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                           gpointer) {
    const std::string_view name(property);
    if (name == "Version") return g_variant_new_uint32(3);
    if (name == "TextDirection") return g_variant_new_string("ltr");
    if (name == "Status") return g_variant_new_string("normal");
    // GDBus asks only for declared properties; the one left is IconThemePath.
    return g_variant_new_strv(nullptr, 0);
}

// The watcher calls back through the name, and a restarted watcher has forgotten the item.
void on_watcher_appeared(GDBusConnection* connection, const gchar*, const gchar* owner, gpointer user_data) {
    const auto& state = *static_cast<const State*>(user_data);
    // Dropped: a watcher that refuses the item only leaves it off the panel.
    g_dbus_connection_call(connection, owner, "/StatusNotifierWatcher", watcher_name, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", state.bus_name.c_str()), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                           nullptr, nullptr, nullptr);
}

constexpr GDBusInterfaceVTable item_vtable{on_item_call, on_item_property, nullptr, {}};
constexpr GDBusInterfaceVTable menu_vtable{on_menu_call, on_menu_property, nullptr, {}};

Status check(const SniTraySettings& settings) {
    if (!is_utf8(settings.id) || !is_utf8(settings.title) || !is_utf8(settings.tooltip)) {
        return failure("the tray item's id, title and tooltip must be UTF-8 text without NUL");
    }
    for (const SniMenuItem& item : settings.menu) {
        if (!is_utf8(item.text)) return failure("the text of menu item " + item.id + " is not UTF-8 text without NUL");
    }
    if (settings.image &&
        settings.image->pixels.size() != std::uint64_t{settings.image->width} * settings.image->height * 4) {
        return failure("the tray image's pixels do not match its " + std::to_string(settings.image->width) + "x" +
                       std::to_string(settings.image->height) + " size");
    }
    return {};
}

}  // namespace

SniTray::SniTray(std::unique_ptr<State> state) : state_(std::move(state)) {}

SniTray::~SniTray() = default;

Result<std::unique_ptr<SniTray>> SniTray::create(SniTraySettings settings, Callbacks callbacks) {
    if (Status valid = check(settings); !valid) return std::unexpected(valid.error());

    auto state = std::make_unique<State>();
    g_autoptr(GError) error = nullptr;
    const auto failed = [&error](const char* what) {
        auto result = failure(std::string(what) + error->message);
        g_clear_error(&error);
        return result;
    };
    state->connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (state->connection == nullptr) return failed("no session bus for the tray icon: ");
    // A session bus that goes away takes the tray icon with it, not the
    // overlay: GLib would otherwise end the whole process.
    g_dbus_connection_set_exit_on_close(state->connection, FALSE);
    state->interfaces = g_dbus_node_info_new_for_xml(introspection_xml, &error);
    if (state->interfaces == nullptr) return failed("bad tray interface description: ");

    if (settings.image) state->icon_argb = to_argb(*settings.image);
    state->settings = std::move(settings);
    state->callbacks = std::move(callbacks);

    state->item_registration = g_dbus_connection_register_object(
        state->connection, item_path, g_dbus_node_info_lookup_interface(state->interfaces, item_interface),
        &item_vtable, state.get(), nullptr, &error);
    if (state->item_registration == 0) return failed("cannot export the tray item: ");
    state->menu_registration = g_dbus_connection_register_object(
        state->connection, menu_path, g_dbus_node_info_lookup_interface(state->interfaces, menu_interface),
        &menu_vtable, state.get(), nullptr, &error);
    if (state->menu_registration == 0) return failed("cannot export the tray menu: ");

    static std::atomic<unsigned> trays_named{0};
    state->bus_name = "org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-" + std::to_string(++trays_named);
    // No handlers: the PID and the count make the name this process's alone.
    state->name_owner =
        g_bus_own_name_on_connection(state->connection, state->bus_name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                     nullptr, nullptr, nullptr, nullptr);
    state->watcher_watch =
        g_bus_watch_name_on_connection(state->connection, watcher_name, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                       on_watcher_appeared, nullptr, state.get(), nullptr);
    return std::unique_ptr<SniTray>(new SniTray(std::move(state)));
}

Status SniTray::set_tooltip(std::string_view text) {
    if (!is_utf8(text)) return failure("the tooltip is not UTF-8 text without NUL");
    state_->settings.tooltip = text;
    g_autoptr(GError) error = nullptr;
    if (g_dbus_connection_emit_signal(state_->connection, nullptr, item_path, item_interface, "NewToolTip", nullptr,
                                      &error) == FALSE) {
        return failure(std::string("cannot signal the new tooltip: ") + error->message);
    }
    return {};
}

}  // namespace qv::gtk
