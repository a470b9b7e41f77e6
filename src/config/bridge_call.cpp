#include "config/bridge_call.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace qv {
namespace {

// A page's call is a short command; anything near these limits is not one,
// and the limits keep a hostile page from driving the decoder's memory.
constexpr std::size_t max_text_size = std::size_t{64} * 1024;
constexpr std::size_t max_depth = 32;

// Boost.JSON parses strict JSON and validates UTF-8 and surrogates; the
// handler builds the value and refuses what is ours to refuse: a member
// name given twice, and numbers no double holds.
class CallBuilder {
public:
    constexpr static std::size_t max_object_size = std::size_t(-1);
    constexpr static std::size_t max_array_size = std::size_t(-1);
    constexpr static std::size_t max_key_size = std::size_t(-1);
    constexpr static std::size_t max_string_size = std::size_t(-1);

    bool on_document_begin(boost::system::error_code&) { return true; }
    bool on_document_end(boost::system::error_code&) { return true; }
    // Containers are made in place: GCC 12 warns falsely about a variant's
    // members when a JsonValue holding one is moved in.
    bool on_array_begin(boost::system::error_code&) {
        open_.emplace_back().container.value.emplace<JsonArray>();
        return true;
    }
    bool on_array_end(std::size_t, boost::system::error_code& ec) { return close(ec); }
    bool on_object_begin(boost::system::error_code&) {
        open_.emplace_back().container.value.emplace<JsonObject>();
        return true;
    }
    bool on_object_end(std::size_t, boost::system::error_code& ec) { return close(ec); }
    bool on_string_part(boost::json::string_view part, std::size_t, boost::system::error_code&) {
        text_.append(part.data(), part.size());
        return true;
    }
    bool on_string(boost::json::string_view part, std::size_t, boost::system::error_code& ec) {
        text_.append(part.data(), part.size());
        return add(JsonValue{std::exchange(text_, {})}, ec);
    }
    bool on_key_part(boost::json::string_view part, std::size_t, boost::system::error_code&) {
        text_.append(part.data(), part.size());
        return true;
    }
    bool on_key(boost::json::string_view part, std::size_t, boost::system::error_code&) {
        text_.append(part.data(), part.size());
        open_.back().key = std::exchange(text_, {});
        return true;
    }
    bool on_number_part(boost::json::string_view, boost::system::error_code&) { return true; }
    // Boost.JSON has checked the number's grammar; its own conversion is not
    // always correctly rounded, so every number is converted from its text,
    // which comes whole since the call is parsed in one piece.
    bool on_int64(std::int64_t, boost::json::string_view text, boost::system::error_code& ec) {
        return add_number(text, ec);
    }
    bool on_uint64(std::uint64_t, boost::json::string_view text, boost::system::error_code& ec) {
        return add_number(text, ec);
    }
    bool on_double(double, boost::json::string_view text, boost::system::error_code& ec) {
        return add_number(text, ec);
    }
    bool on_bool(bool flag, boost::system::error_code& ec) { return add(JsonValue{flag}, ec); }
    bool on_null(boost::system::error_code& ec) { return add(JsonValue{nullptr}, ec); }
    bool on_comment_part(boost::json::string_view, boost::system::error_code&) { return true; }
    bool on_comment(boost::json::string_view, boost::system::error_code&) { return true; }

    JsonValue document;
    std::string refusal;  // ours, when the handler stopped the parse

private:
    struct Open {
        JsonValue container;
        std::string key;  // of the member being read, in an object
    };

    bool refuse(std::string why, boost::system::error_code& ec) {
        refusal = std::move(why);
        ec = boost::json::error::syntax;
        return false;
    }

    bool add_number(boost::json::string_view text, boost::system::error_code& ec) {
        double number = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
        if (error != std::errc{} || end != text.data() + text.size()) {
            return refuse("a number that does not fit a double", ec);
        }
        return add(JsonValue{number}, ec);
    }

    bool add(JsonValue value, boost::system::error_code& ec) {
        if (open_.empty()) {
            document = std::move(value);
            return true;
        }
        Open& into = open_.back();
        if (auto* elements = std::get_if<JsonArray>(&into.container.value)) {
            elements->push_back(std::move(value));
            return true;
        }
        auto& members = std::get<JsonObject>(into.container.value);
        if (!members.emplace(std::move(into.key), std::move(value)).second) {
            return refuse("a duplicate member name", ec);
        }
        return true;
    }

    bool close(boost::system::error_code& ec) {
        JsonValue done = std::move(open_.back().container);
        open_.pop_back();
        return add(std::move(done), ec);
    }

    std::vector<Open> open_;
    std::string text_;
};

}  // namespace

Result<BridgeCall> decode_bridge_call(std::string_view json) {
    if (json.size() > max_text_size) {
        return failure("malformed call: longer than " + std::to_string(max_text_size) + " bytes");
    }
    boost::json::parse_options options;  // strict: no comments, no trailing commas, valid UTF-8 only
    options.max_depth = max_depth;
    boost::json::basic_parser<CallBuilder> parser(options);
    boost::system::error_code error;
    const std::size_t read = parser.write_some(false, json.data(), json.size(), error);
    if (error) {
        const std::string why = !parser.handler().refusal.empty() ? parser.handler().refusal
                                : error == boost::json::error::too_deep
                                    ? "nesting deeper than " + std::to_string(max_depth)
                                    : error.message();
        return failure("malformed call: " + why + " at byte " + std::to_string(read));
    }
    if (read != json.size()) return failure("malformed call: text after the value at byte " + std::to_string(read));
    JsonValue& document = parser.handler().document;

    auto* members = std::get_if<JsonObject>(&document.value);
    if (members == nullptr) return failure("malformed call: not an object");
    const auto operation = members->find("operation");
    if (operation == members->end()) return failure("malformed call: no operation named");
    auto* name = std::get_if<std::string>(&operation->second.value);
    if (name == nullptr) return failure("malformed call: the operation is not a string");

    BridgeCall call{std::move(*name), JsonValue{nullptr}};
    if (const auto args = members->find("args"); args != members->end()) call.args = std::move(args->second);
    return call;
}

Result<BridgeCall> screen_bridge_call(std::string_view json, const AccessGrant& access, std::string_view label,
                                      OriginKind origin) {
    auto call = decode_bridge_call(json);
    if (!call) return call;
    // A web view's label is its window's: each window holds one view.
    if (access.check(call->operation, label, label, origin) == Access::refused) {
        return failure("refused: " + call->operation + " is not granted to this page");
    }
    return call;
}

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    std::array<char, 8> escaped{};
                    std::snprintf(escaped.data(), escaped.size(), "\\u%04x", c);
                    out += escaped.data();
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string json_text(const JsonValue& value) {
    struct Render {
        std::string operator()(std::nullptr_t) const { return "null"; }
        std::string operator()(bool flag) const { return flag ? "true" : "false"; }
        // Decoded and answered numbers are finite.
        std::string operator()(double number) const {
            std::array<char, 32> text{};
            const char* end = std::to_chars(text.data(), text.data() + text.size(), number).ptr;
            return {text.data(), static_cast<std::size_t>(end - text.data())};
        }
        std::string operator()(const std::string& text) const { return json_string(text); }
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
    return std::visit(Render{}, value.value);
}

}  // namespace qv
