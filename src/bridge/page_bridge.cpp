#include "bridge/page_bridge.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "config/bridge_call.hpp"

namespace qv {
namespace {

// Every view's bridge of the run, for the events one page emits to all.
// Bridges live and die on the main thread, where every call is answered.
std::vector<PageBridge*>& every_bridge() {
    static std::vector<PageBridge*> bridges;
    return bridges;
}

std::uint32_t next_listener_id = 1;

const JsonValue* argument(const JsonValue& args, std::string_view name) {
    const auto* members = std::get_if<JsonObject>(&args.value);
    if (members == nullptr) return nullptr;
    const auto found = members->find(name);
    return found != members->end() ? &found->second : nullptr;
}

const std::string* string_argument(const JsonValue& args, std::string_view name) {
    const JsonValue* value = argument(args, name);
    return value != nullptr ? std::get_if<std::string>(&value->value) : nullptr;
}

// Whole numbers within the type's range only: converting any other double
// to an integer is undefined.
template <class Integer>
std::optional<Integer> integer_argument(const JsonValue& args, std::string_view name) {
    const JsonValue* value = argument(args, name);
    const auto* number = value != nullptr ? std::get_if<double>(&value->value) : nullptr;
    if (number == nullptr || std::trunc(*number) != *number) return std::nullopt;
    if (*number < static_cast<double>(std::numeric_limits<Integer>::min()) ||
        *number > static_cast<double>(std::numeric_limits<Integer>::max())) {
        return std::nullopt;
    }
    return static_cast<Integer>(*number);
}

JsonValue number(double value) { return JsonValue{value}; }

JsonValue position_json(PhysicalPosition position) {
    return JsonValue{JsonObject{{"x", number(position.x)}, {"y", number(position.y)}}};
}

JsonValue size_json(PhysicalSize size) {
    return JsonValue{JsonObject{{"width", number(size.width)}, {"height", number(size.height)}}};
}

JsonValue monitor_json(const Monitor& monitor) {
    return JsonValue{JsonObject{
        {"name", monitor.name ? JsonValue{*monitor.name} : JsonValue{nullptr}},
        {"size", size_json(monitor.size)},
        {"position", position_json(monitor.position)},
        {"workArea", JsonValue{JsonObject{{"position", position_json(monitor.work_area.position)},
                                          {"size", size_json(monitor.work_area.size)}}}},
        {"scaleFactor", number(monitor.scale_factor)},
    }};
}

Result<std::string> text_of(const MonitorQuery& query) {
    if (!query) return std::unexpected(query.error());
    const std::optional<Monitor>& found = *query;
    return found ? json_text(monitor_json(*found)) : std::string("null");
}

std::string flag_text(bool on) { return on ? "true" : "false"; }

// The window's state flags by the name a page asks for them.
constexpr std::array<std::pair<std::string_view, bool WindowFlags::*>, 14> flag_queries{{
    {"window.is_fullscreen", &WindowFlags::full_screen},
    {"window.is_minimized", &WindowFlags::minimised},
    {"window.is_maximized", &WindowFlags::maximised},
    {"window.is_always_on_top", &WindowFlags::always_on_top},
    {"window.is_focused", &WindowFlags::focused},
    {"window.is_decorated", &WindowFlags::decorated},
    {"window.is_resizable", &WindowFlags::resizable},
    {"window.is_maximizable", &WindowFlags::resizable},
    {"window.is_minimizable", &WindowFlags::minimisable},
    {"window.is_closable", &WindowFlags::closable},
    {"window.is_visible", &WindowFlags::visible},
    {"window.is_enabled", &WindowFlags::enabled},
    {"window.is_skip_taskbar", &WindowFlags::skips_taskbar},
    {"window.is_content_protected", &WindowFlags::content_protected},
}};

}  // namespace

PageBridge::PageBridge(Window& window, std::string window_label, const AppContext& context, std::string engine,
                       Deliver deliver)
    : window_(window),
      label_(std::move(window_label)),
      context_(context),
      engine_(std::move(engine)),
      deliver_(std::move(deliver)) {
    every_bridge().push_back(this);
}

PageBridge::~PageBridge() { std::erase(every_bridge(), this); }

Result<std::string> PageBridge::answer(std::string_view json, OriginKind origin) {
    const Result<BridgeCall> call = screen_bridge_call(json, context_.access, label_, origin);
    if (!call) return std::unexpected(call.error());
    return carry_out(call->operation, call->args);
}

Result<std::string> PageBridge::carry_out(std::string_view operation, const JsonValue& args) {
    const Identity& app = context_.identity;
    if (operation == "app.version") return json_string(app.version);
    if (operation == "app.name") return json_string(app.product_name);
    if (operation == "app.identifier") return json_string(app.identifier);
    if (operation == "app.package_kind") return std::string("null");  // how the program was installed is not known
    if (operation == "app.shell_version") return json_string(engine_);
    if (operation == "app.supports_multiple_windows") return flag_text(true);
    if (operation == "app.add_listener" || operation == "event.listen") {
        const std::string* event = string_argument(args, "event");
        if (event == nullptr) return failure("listen needs a string \"event\"");
        const std::uint32_t id = next_listener_id++;
        listeners_.emplace(id, *event);
        return std::to_string(id);
    }
    if (operation == "app.remove_listener" || operation == "event.unlisten") {
        const auto id = integer_argument<std::uint32_t>(args, "id");
        if (!id) return failure("unlisten needs a listener's number \"id\"");
        listeners_.erase(*id);
        return std::string("null");
    }
    if (operation == "event.emit") return emit(args, nullptr);
    if (operation == "event.emit_to") {
        const std::string* target = string_argument(args, "target");
        if (target == nullptr) return failure("emit_to needs a string \"target\"");
        return emit(args, target);
    }
    if (operation == "webview.list") {
        return json_text(
            JsonValue{JsonArray{JsonValue{JsonObject{{"label", JsonValue{label_}}, {"window", JsonValue{label_}}}}}});
    }
    if (operation == "webview.position") return json_text(position_json({}));  // the view fills its window
    if (operation == "webview.size") {
        const Result<PhysicalSize> size = window_.web_view_size();
        if (!size) return std::unexpected(size.error());
        return json_text(size_json(*size));
    }
    if (operation.starts_with("window.")) return window_operation(operation, args);
    return failure("unsupported on this platform: " + std::string(operation));
}

Result<std::string> PageBridge::window_operation(std::string_view operation, const JsonValue& args) {
    for (const auto& [name, flag] : flag_queries) {
        if (operation == name) return flag_text(window_.flags().*flag);
    }
    if (operation == "window.list") return json_text(JsonValue{JsonArray{JsonValue{label_}}});
    if (operation == "window.scale_factor") return json_text(number(window_.scale_factor()));
    if (operation == "window.title") return json_string(window_.title());
    if (operation == "window.theme") return json_string(window_.theme() == Theme::dark ? "dark" : "light");
    if (operation == "window.current_monitor") return text_of(window_.current_monitor());
    if (operation == "window.primary_monitor") return text_of(window_.primary_monitor());
    if (operation == "window.available_monitors") {
        const Result<std::vector<Monitor>> monitors = window_.available_monitors();
        if (!monitors) return std::unexpected(monitors.error());
        JsonArray list;
        for (const Monitor& monitor : *monitors) list.push_back(monitor_json(monitor));
        return json_text(JsonValue{std::move(list)});
    }
    if (operation == "window.monitor_from_point") {
        const auto x = integer_argument<std::int32_t>(args, "x");
        const auto y = integer_argument<std::int32_t>(args, "y");
        if (!x || !y) return failure(R"(monitor_from_point needs whole numbers "x" and "y")");
        return text_of(window_.monitor_at({*x, *y}));
    }
    if (operation == "window.cursor_position") {
        const Result<PhysicalPosition> cursor = window_.cursor_position();
        if (!cursor) return std::unexpected(cursor.error());
        return json_text(position_json(*cursor));
    }
    const bool inner = operation == "window.inner_position" || operation == "window.inner_size";
    if (inner || operation == "window.outer_position" || operation == "window.outer_size") {
        const Result<PhysicalRect> bounds = inner ? window_.inner_bounds() : window_.outer_bounds();
        if (!bounds) return std::unexpected(bounds.error());
        return json_text(operation.ends_with("_position") ? position_json(bounds->position) : size_json(bounds->size));
    }
    if (operation == "window.toggle_maximize") {
        if (const Status toggled = window_.toggle_maximise(); !toggled) return std::unexpected(toggled.error());
        return std::string("null");
    }
    return failure("unsupported on this platform: " + std::string(operation));
}

Result<std::string> PageBridge::emit(const JsonValue& args, const std::string* target) {
    const std::string* event = string_argument(args, "event");
    if (event == nullptr) return failure("emit needs a string \"event\"");
    const JsonValue* payload = argument(args, "payload");
    const std::string payload_text = payload != nullptr ? json_text(*payload) : "null";
    for (PageBridge* bridge : every_bridge()) {
        if (target != nullptr && bridge->label_ != *target) continue;
        const bool listening =
            std::ranges::any_of(bridge->listeners_, [&](const auto& listener) { return listener.second == *event; });
        if (listening && bridge->deliver_) bridge->deliver_(*event, payload_text);
    }
    return std::string("null");
}

}  // namespace qv
