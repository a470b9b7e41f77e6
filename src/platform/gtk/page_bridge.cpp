#include "platform/gtk/page_bridge.hpp"

#include <array>
#include <memory>
#include <string>

#include "bridge/page_bridge.hpp"
#include "config/bridge_call.hpp"
#include "platform/gtk/overlay_window.hpp"

namespace qv::gtk {
namespace {

// Injected only into local pages, in the bridge's own world. A page posts
// {qv: "call", id, operation, args} to itself and receives
// {qv: "reply", id, value | error}; events come as {qv: "event", event, payload}.
// Only the page's own window is heard: a frame inside it posts from a window
// of its own. The host gets the call as JSON text, so that it decodes the
// page's values itself instead of reading properties off a page's object.
constexpr const char* bridge_script = R"js((() => {
  const bridge = window.webkit.messageHandlers.qv;
  const reply = (id, answer) => window.postMessage(Object.assign({qv: 'reply', id}, answer), '*');
  window.addEventListener('message', (event) => {
    const call = event.data;
    if (event.source !== window || typeof call !== 'object' || call === null || call.qv !== 'call') return;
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

std::string engine_version() {
    return "WebKitGTK " + std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." + std::to_string(webkit_get_micro_version());
}

struct Bridge {
    OverlayWindow* window;
    std::unique_ptr<PageBridge> core;
};

void deliver(OverlayWindow& window, const std::string& event, const std::string& payload) {
    if (window.destroyed()) return;
    const std::string script = "qvDeliver(" + json_string(event) + "," + payload + ")";
    webkit_web_view_evaluate_javascript(window.web_view(), script.c_str(), -1, bridge_world, nullptr, nullptr, nullptr,
                                        nullptr);
}

gboolean on_call(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
    Bridge& bridge = *static_cast<Bridge*>(data);
    if (!jsc_value_is_string(message)) {
        webkit_script_message_reply_return_error_message(reply, "malformed call: not JSON text");
        return TRUE;
    }
    const OverlayWindow& window = *bridge.window;
    const char* uri = window.destroyed() ? nullptr : webkit_web_view_get_uri(window.web_view());
    gchar* text = jsc_value_to_string(message);
    const Result<std::string> result = bridge.core->answer(text, origin_of(uri != nullptr ? uri : ""));
    g_free(text);
    if (result) {
        JSCValue* value = jsc_value_new_from_json(jsc_value_get_context(message), result->c_str());
        webkit_script_message_reply_return_value(reply, value);
        g_object_unref(value);
    } else {
        webkit_script_message_reply_return_error_message(reply, result.error().description.c_str());
    }
    return TRUE;
}

void forget_bridge(gpointer data) { delete static_cast<Bridge*>(data); }

}  // namespace

OriginKind origin_of(std::string_view uri) {
    const std::string prefix = std::string(local_scheme) + ":";
    return uri.starts_with(prefix) ? OriginKind::local : OriginKind::remote;
}

void attach_page_bridge(OverlayWindow& window, WebKitUserContentManager* content) {
    auto* bridge = new Bridge{&window, nullptr};
    bridge->core = std::make_unique<PageBridge>(
        window, window.label(), window.context(), engine_version(),
        [&window](const std::string& event, const std::string& payload) { deliver(window, event, payload); });
    g_object_set_data_full(G_OBJECT(content), "qv-bridge", bridge, forget_bridge);

    webkit_user_content_manager_register_script_message_handler_with_reply(content, bridge_handler, bridge_world);
    const std::string signal = std::string("script-message-with-reply-received::") + bridge_handler;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(on_call), bridge);

    const std::string local_pages = std::string(local_scheme) + "://*/*";
    const std::array<const char*, 2> allowed{local_pages.c_str(), nullptr};
    WebKitUserScript* script = webkit_user_script_new_for_world(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
                                                                bridge_world, allowed.data(), nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

}  // namespace qv::gtk
