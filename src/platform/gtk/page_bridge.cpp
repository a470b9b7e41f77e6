#include "platform/gtk/page_bridge.hpp"

#include <gdk/gdk.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "config/bridge_call.hpp"
#include "platform/gtk/overlay_window.hpp"

namespace qv::gtk {
namespace {

// Injected only into local pages, in the bridge's own world. A page posts
// {qv: "call", id, operation, args} to itself and receives
// {qv: "reply", id, value | error}; events come as {qv: "event", event, payload}.
// The host gets the call as JSON text, so that it decodes the page's values
// itself instead of reading properties off a page's object.
constexpr const char* bridge_script = R"js((() => {
  const bridge = window.webkit.messageHandlers.qv;
  const reply = (id, answer) => window.postMessage(Object.assign({qv: 'reply', id}, answer), '*');
  window.addEventListener('message', (event) => {
    const call = event.data;
    if (typeof call !== 'object' || call === null || call.qv !== 'call') return;
    let answer;
    try {
      answer = bridge.postMessage(JSON.stringify({operation: String(call.operation), args: call.args === undefined ? null : call.args}));
    } catch (error) {
      reply(call.id, {error: String(error)});
      return;
    }
    answer.then((value) => reply(call.id, {value}), (error) => reply(call.id, {error: String(error && error.message || error)}));
  });
  globalThis.qvDeliver = (event, payload) => window.postMessage({qv: 'event', event, payload}, '*');
})();)js";

std::string json_bool(bool value) { return value ? "true" : "false"; }

std::string json_position(std::int64_t x, std::int64_t y) {
    return "{\"x\":" + std::to_string(x) + ",\"y\":" + std::to_string(y) + "}";
}

std::string json_size(std::int64_t width, std::int64_t height) {
    return "{\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height) + "}";
}

// Decoded numbers are finite, so the shortest round-trip form is JSON.
std::string json_number(double value) {
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string json_text(const JsonValue& json) {
    struct Render {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool value) const { return json_bool(value); }
        std::string operator()(double value) const { return json_number(value); }
        std::string operator()(const std::string& value) const { return json_string(value); }
        std::string operator()(const JsonArray& elements) const {
            std::string out = "[";
            for (const JsonValue& element : elements) out += (out.size() > 1 ? "," : "") + json_text(element);
            return out + "]";
        }
        std::string operator()(const JsonObject& members) const {
            std::string out = "{";
            for (const auto& [name, member] : members) {
                out += (out.size() > 1 ? "," : "") + json_string(name) + ":" + json_text(member);
            }
            return out + "}";
        }
    };
    return std::visit(Render{}, json.value);
}

std::string json_monitor(GdkMonitor* gdk_monitor) {
    if (gdk_monitor == nullptr) return "null";
    const Monitor monitor = describe_monitor(gdk_monitor);
    return "{\"name\":" + (monitor.name ? json_string(*monitor.name) : std::string("null")) +
           ",\"size\":" + json_size(monitor.size.width, monitor.size.height) +
           ",\"position\":" + json_position(monitor.position.x, monitor.position.y) +
           ",\"workArea\":{\"position\":" + json_position(monitor.work_area.position.x, monitor.work_area.position.y) +
           ",\"size\":" + json_size(monitor.work_area.size.width, monitor.work_area.size.height) +
           "},\"scaleFactor\":" + std::to_string(static_cast<int>(monitor.scale_factor)) + "}";
}

// What a page listens to, per view; events reach only local pages.
struct Bridge {
    OverlayWindow* window;
    std::map<std::uint32_t, std::string> listeners;  // id → event name
};

std::vector<Bridge*>& bridges() {
    static std::vector<Bridge*> all;
    return all;
}

std::uint32_t next_listener_id = 1;

const JsonValue* argument(const JsonValue& args, std::string_view name) {
    const auto* members = std::get_if<JsonObject>(&args.value);
    if (members == nullptr) return nullptr;
    const auto found = members->find(name);
    return found != members->end() ? &found->second : nullptr;
}

std::optional<std::string> string_argument(const JsonValue& args, std::string_view name) {
    const JsonValue* value = argument(args, name);
    const auto* text = value != nullptr ? std::get_if<std::string>(&value->value) : nullptr;
    return text != nullptr ? std::optional(*text) : std::nullopt;
}

// Whole numbers within the type's range only: converting any other double
// to an integer is undefined.
template <class Integer>
std::optional<Integer> integer_argument(const JsonValue& args, std::string_view name) {
    const JsonValue* value = argument(args, name);
    const auto* number = value != nullptr ? std::get_if<double>(&value->value) : nullptr;
    if (number == nullptr || std::trunc(*number) != *number) return std::nullopt;
    if (*number < std::numeric_limits<Integer>::min() || *number > std::numeric_limits<Integer>::max()) {
        return std::nullopt;
    }
    return static_cast<Integer>(*number);
}

std::string payload_json(const JsonValue& args) {
    const JsonValue* payload = argument(args, "payload");
    return payload != nullptr ? json_text(*payload) : "null";
}

void deliver(Bridge& bridge, const std::string& event, const std::string& payload) {
    bool listening = false;
    for (const auto& [id, name] : bridge.listeners) listening = listening || name == event;
    if (!listening || bridge.window->destroyed()) return;
    const std::string script = "qvDeliver(" + json_string(event) + "," + payload + ")";
    webkit_web_view_evaluate_javascript(bridge.window->web_view(), script.c_str(), -1, bridge_world, nullptr, nullptr,
                                        nullptr, nullptr);
}

Result<std::string> listen(Bridge& bridge, const JsonValue& args) {
    const auto event = string_argument(args, "event");
    if (!event) return failure("listen needs a string \"event\"");
    const std::uint32_t id = next_listener_id++;
    bridge.listeners.emplace(id, *event);
    return std::to_string(id);
}

Result<std::string> unlisten(Bridge& bridge, const JsonValue& args) {
    const auto id = integer_argument<std::uint32_t>(args, "id");
    if (!id) return failure("unlisten needs a listener's number \"id\"");
    bridge.listeners.erase(*id);
    return std::string("null");
}

Result<std::string> emit(const JsonValue& args, const std::optional<std::string>& target) {
    const auto event = string_argument(args, "event");
    if (!event) return failure("emit needs a string \"event\"");
    const std::string payload = payload_json(args);
    for (Bridge* other : bridges()) {
        if (!target || other->window->label() == *target) deliver(*other, *event, payload);
    }
    return std::string("null");
}

Result<std::string> window_query(OverlayWindow& window, std::string_view operation, const JsonValue& args) {
    GtkWindow* top = window.gtk_window();
    GtkWidget* widget = GTK_WIDGET(top);
    GdkWindow* gdk_window = gtk_widget_get_window(widget);
    GdkDisplay* display = gtk_widget_get_display(widget);
    const int scale = gtk_widget_get_scale_factor(widget);
    const GdkWindowState state = gdk_window != nullptr ? gdk_window_get_state(gdk_window) : GdkWindowState{};
    const auto has = [state](GdkWindowState flag) { return json_bool((state & flag) != 0); };

    if (operation == "window.list") return "[" + json_string(window.label()) + "]";
    if (operation == "window.scale_factor") return std::to_string(scale);
    if (operation == "window.title") return json_string(gtk_window_get_title(top) ? gtk_window_get_title(top) : "");
    if (operation == "window.is_fullscreen") return has(GDK_WINDOW_STATE_FULLSCREEN);
    if (operation == "window.is_minimized") return has(GDK_WINDOW_STATE_ICONIFIED);
    if (operation == "window.is_maximized") return has(GDK_WINDOW_STATE_MAXIMIZED);
    if (operation == "window.is_always_on_top") {
        return window.unmanaged() ? json_bool(true) : has(GDK_WINDOW_STATE_ABOVE);
    }
    if (operation == "window.is_focused") return json_bool(gtk_window_is_active(top));
    if (operation == "window.is_decorated") return json_bool(gtk_window_get_decorated(top));
    if (operation == "window.is_resizable" || operation == "window.is_maximizable") {
        return json_bool(gtk_window_get_resizable(top));
    }
    if (operation == "window.is_minimizable") return json_bool(true);
    if (operation == "window.is_closable") return json_bool(gtk_window_get_deletable(top));
    if (operation == "window.is_visible") return json_bool(gtk_widget_get_visible(widget));
    if (operation == "window.is_enabled") return json_bool(gtk_widget_get_sensitive(widget));
    if (operation == "window.is_skip_taskbar") {
        return json_bool(window.unmanaged() || gtk_window_get_skip_taskbar_hint(top));
    }
    if (operation == "window.is_content_protected") return json_bool(false);
    if (operation == "window.theme") {
        gboolean dark = FALSE;
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
        return json_string(dark ? "dark" : "light");
    }
    if (operation == "window.primary_monitor") return json_monitor(gdk_display_get_primary_monitor(display));
    if (operation == "window.available_monitors") {
        std::string list = "[";
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            list += (i == 0 ? "" : ",") + json_monitor(gdk_display_get_monitor(display, i));
        }
        return list + "]";
    }
    if (operation == "window.monitor_from_point") {
        const auto x = integer_argument<int>(args, "x");
        const auto y = integer_argument<int>(args, "y");
        if (!x || !y) return failure("monitor_from_point needs whole numbers \"x\" and \"y\"");
        return json_monitor(gdk_display_get_monitor_at_point(display, *x / scale, *y / scale));
    }
    if (operation == "window.cursor_position") {
        int x = 0;
        int y = 0;
        gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x, &y);
        return json_position(std::int64_t{x} * scale, std::int64_t{y} * scale);
    }
    if (gdk_window == nullptr) return failure("the window is not realized");
    if (operation == "window.current_monitor")
        return json_monitor(gdk_display_get_monitor_at_window(display, gdk_window));
    if (operation == "window.inner_position") {
        int x = 0;
        int y = 0;
        gdk_window_get_origin(gdk_window, &x, &y);
        return json_position(std::int64_t{x} * scale, std::int64_t{y} * scale);
    }
    if (operation == "window.inner_size") {
        return json_size(std::int64_t{gdk_window_get_width(gdk_window)} * scale,
                         std::int64_t{gdk_window_get_height(gdk_window)} * scale);
    }
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk_window, &frame);
    if (operation == "window.outer_position")
        return json_position(std::int64_t{frame.x} * scale, std::int64_t{frame.y} * scale);
    if (operation == "window.outer_size")
        return json_size(std::int64_t{frame.width} * scale, std::int64_t{frame.height} * scale);
    if (operation == "window.toggle_maximize") {
        if ((state & GDK_WINDOW_STATE_MAXIMIZED) != 0) {
            gtk_window_unmaximize(top);
        } else {
            gtk_window_maximize(top);
        }
        return std::string("null");
    }
    return failure("unsupported on this platform: " + std::string(operation));
}

Result<std::string> answer(Bridge& bridge, std::string_view operation, const JsonValue& args) {
    OverlayWindow& window = *bridge.window;
    const Identity& identity = window.context().identity;
    if (operation == "app.version") return json_string(identity.version);
    if (operation == "app.name") return json_string(identity.product_name);
    if (operation == "app.identifier") return json_string(identity.identifier);
    if (operation == "app.package_kind") return std::string("null");  // how the program was installed is not known here
    if (operation == "app.shell_version") {
        return json_string("WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
                           std::to_string(webkit_get_minor_version()) + "." +
                           std::to_string(webkit_get_micro_version()));
    }
    if (operation == "app.supports_multiple_windows") return json_bool(true);
    if (operation == "app.add_listener" || operation == "event.listen") return listen(bridge, args);
    if (operation == "app.remove_listener" || operation == "event.unlisten") return unlisten(bridge, args);
    if (operation == "event.emit") return emit(args, std::nullopt);
    if (operation == "event.emit_to") {
        const auto target = string_argument(args, "target");
        if (!target) return failure("emit_to needs a string \"target\"");
        return emit(args, target);
    }
    if (operation == "webview.list") {
        return "[{\"label\":" + json_string(window.label()) + ",\"window\":" + json_string(window.label()) + "}]";
    }
    if (operation == "webview.position") return json_position(0, 0);  // the view fills its window
    if (operation == "webview.size") {
        GtkWidget* view = GTK_WIDGET(window.web_view());
        const int scale = gtk_widget_get_scale_factor(view);
        return json_size(std::int64_t{gtk_widget_get_allocated_width(view)} * scale,
                         std::int64_t{gtk_widget_get_allocated_height(view)} * scale);
    }
    if (operation.starts_with("window.")) return window_query(window, operation, args);
    return failure("unsupported on this platform: " + std::string(operation));
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    Bridge& bridge = *static_cast<Bridge*>(data);
    if (!jsc_value_is_string(message)) {
        webkit_script_message_reply_return_error_message(reply, "malformed call: not JSON text");
        return TRUE;
    }
    OverlayWindow& window = *bridge.window;
    const char* uri = window.destroyed() ? nullptr : webkit_web_view_get_uri(window.web_view());
    gchar* text = jsc_value_to_string(message);
    const Result<BridgeCall> call =
        screen_bridge_call(text, window.context().access, window.label(), origin_of(uri != nullptr ? uri : ""));
    g_free(text);
    if (!call) {
        webkit_script_message_reply_return_error_message(reply, call.error().description.c_str());
        return TRUE;
    }

    const Result<std::string> result = answer(bridge, call->operation, call->args);
    if (result) {
        JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), result->c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    } else {
        webkit_script_message_reply_return_error_message(reply, result.error().description.c_str());
    }
    return TRUE;
}

void forget_bridge(gpointer data) {
    auto* bridge = static_cast<Bridge*>(data);
    std::erase(bridges(), bridge);
    delete bridge;
}

}  // namespace

OriginKind origin_of(std::string_view uri) {
    const std::string prefix = std::string(local_scheme) + ":";
    return uri.starts_with(prefix) ? OriginKind::local : OriginKind::remote;
}

void attach_page_bridge(OverlayWindow& window, WebKitUserContentManager* content) {
    auto* bridge = new Bridge{&window, {}};
    bridges().push_back(bridge);
    g_object_set_data_full(G_OBJECT(content), "qv-bridge", bridge, forget_bridge);

    webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge_handler, bridge_world);
    const std::string signal = std::string("script-message-with-reply-received::") + bridge_handler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_call), bridge);

    const std::string local_pages = std::string(local_scheme) + "://*/*";
    const char* const allowed[] = {local_pages.c_str(), nullptr};
    WebKitUserScript* script =
        webkit_user_script_new_for_world(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                         WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, bridge_world, allowed, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

}  // namespace qv::gtk
