#include "config/bridge_call.hpp"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace qv {
namespace {

// A page's call is a short command; anything near these limits is not one,
// and the limits keep a hostile page from driving the decoder's recursion
// or memory.
constexpr std::size_t max_text_size = 64 * 1024;
constexpr int max_depth = 32;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::uint32_t byte_at(std::string_view text, std::size_t at) { return static_cast<unsigned char>(text[at]); }

// RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF.
// Outside strings only ASCII is valid JSON, so validating the whole text
// once leaves the grammar to deal in bytes.
Status validate_utf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::uint32_t lead = byte_at(text, at);
        std::size_t length = 0;
        std::uint32_t low = 0x80;
        std::uint32_t high = 0xbf;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if (lead >= 0xc2 && lead <= 0xdf) {
            length = 2;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            length = 3;
            if (lead == 0xe0) low = 0xa0;   // overlong below U+0800
            if (lead == 0xed) high = 0x9f;  // U+D800..U+DFFF
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            length = 4;
            if (lead == 0xf0) low = 0x90;   // overlong below U+10000
            if (lead == 0xf4) high = 0x8f;  // above U+10FFFF
        } else {
            return failure("malformed call: invalid UTF-8 at byte " + std::to_string(at));
        }
        if (text.size() - at < length) return failure("malformed call: truncated UTF-8 at byte " + std::to_string(at));
        for (std::size_t i = 1; i < length; ++i) {
            const std::uint32_t next = byte_at(text, at + i);
            const bool in_range = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xbf;
            if (!in_range) return failure("malformed call: invalid UTF-8 at byte " + std::to_string(at + i));
        }
        at += length;
    }
    return {};
}

void append_utf8(std::string& out, std::uint32_t code_point) {
    if (code_point < 0x80) {
        out += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        out += static_cast<char>(0xc0 | (code_point >> 6));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else if (code_point < 0x10000) {
        out += static_cast<char>(0xe0 | (code_point >> 12));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    } else {
        out += static_cast<char>(0xf0 | (code_point >> 18));
        out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3f));
        out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3f));
        out += static_cast<char>(0x80 | (code_point & 0x3f));
    }
}

// Each step writes what it decoded into `out` and returns a Status; values
// are built in place because GCC 12 warns falsely about the variant's
// members when a JsonValue travels inside a Result.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    Status document(JsonValue& out) {
        if (auto decoded = value(0, out); !decoded) return decoded;
        skip_whitespace();
        if (at_ != text_.size()) return fail("text after the value");
        return {};
    }

private:
    std::unexpected<Error> fail(std::string_view what) const {
        return failure("malformed call: " + std::string(what) + " at byte " + std::to_string(at_));
    }

    bool at_end() const { return at_ == text_.size(); }
    char peek() const { return text_[at_]; }

    void skip_whitespace() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r')) ++at_;
    }

    bool consume(std::string_view word) {
        if (!text_.substr(at_).starts_with(word)) return false;
        at_ += word.size();
        return true;
    }

    Status value(int depth, JsonValue& out) {
        skip_whitespace();
        if (at_end()) return fail("end of text where a value belongs");
        switch (peek()) {
            case '{':
                return object(depth + 1, out.value.emplace<JsonObject>());
            case '[':
                return array(depth + 1, out.value.emplace<JsonArray>());
            case '"':
                return string(out.value.emplace<std::string>());
            case 't':
                return literal("true", true, out);
            case 'f':
                return literal("false", false, out);
            case 'n':
                return literal("null", nullptr, out);
            default:
                if (peek() == '-' || is_digit(peek())) return number(out.value.emplace<double>());
                return fail("no value");
        }
    }

    template <class Value>
    Status literal(std::string_view word, Value meaning, JsonValue& out) {
        if (!consume(word)) return fail("no value");
        out.value = meaning;
        return {};
    }

    Status object(int depth, JsonObject& members) {
        if (depth > max_depth) return fail("nesting deeper than " + std::to_string(max_depth));
        ++at_;  // the '{'
        skip_whitespace();
        if (!at_end() && peek() == '}') {
            ++at_;
            return {};
        }
        for (;;) {
            skip_whitespace();
            if (at_end() || peek() != '"') return fail("no member name");
            const std::size_t name_at = at_;
            std::string name;
            if (auto decoded = string(name); !decoded) return decoded;
            skip_whitespace();
            if (at_end() || peek() != ':') return fail("no ':' after a member name");
            ++at_;
            JsonValue member;
            if (auto decoded = value(depth, member); !decoded) return decoded;
            // Refused rather than resolved: a reader that kept the first and
            // one that kept the last would see two different calls.
            if (!members.emplace(std::move(name), std::move(member)).second) {
                at_ = name_at;
                return fail("duplicate member name");
            }
            skip_whitespace();
            if (at_end()) return fail("end of text inside an object");
            if (peek() == '}') {
                ++at_;
                return {};
            }
            if (peek() != ',') return fail("no ',' or '}' after a member");
            ++at_;
        }
    }

    Status array(int depth, JsonArray& elements) {
        if (depth > max_depth) return fail("nesting deeper than " + std::to_string(max_depth));
        ++at_;  // the '['
        skip_whitespace();
        if (!at_end() && peek() == ']') {
            ++at_;
            return {};
        }
        for (;;) {
            if (auto decoded = value(depth, elements.emplace_back()); !decoded) return decoded;
            skip_whitespace();
            if (at_end()) return fail("end of text inside an array");
            if (peek() == ']') {
                ++at_;
                return {};
            }
            if (peek() != ',') return fail("no ',' or ']' after an element");
            ++at_;
        }
    }

    // The grammar is checked here; the conversion is from_chars', which
    // takes a superset of it ("inf", a leading '+', hex).
    Status number(double& out) {
        const std::size_t start = at_;
        const auto digits = [this] {
            const std::size_t first = at_;
            while (!at_end() && is_digit(peek())) ++at_;
            return at_ - first;
        };
        if (peek() == '-') ++at_;
        if (!at_end() && peek() == '0') {
            ++at_;
        } else if (digits() == 0) {
            return fail("no digits in a number");
        }
        if (!at_end() && peek() == '.') {
            ++at_;
            if (digits() == 0) return fail("no digits after a decimal point");
        }
        if (!at_end() && (peek() == 'e' || peek() == 'E')) {
            ++at_;
            if (!at_end() && (peek() == '+' || peek() == '-')) ++at_;
            if (digits() == 0) return fail("no digits in an exponent");
        }
        const char* first = text_.data() + start;
        const char* last = text_.data() + at_;
        const auto [end, error] = std::from_chars(first, last, out);
        if (error != std::errc{} || end != last) {
            at_ = start;
            return fail("a number that does not fit a double");
        }
        return {};
    }

    Result<std::uint32_t> hex4() {
        if (text_.size() - at_ < 4) return fail("a short \\u escape");
        std::uint32_t unit = 0;
        const char* first = text_.data() + at_;
        const auto [end, error] = std::from_chars(first, first + 4, unit, 16);
        if (error != std::errc{} || end != first + 4) return fail("a \\u escape without four hex digits");
        at_ += 4;
        return unit;
    }

    Result<std::uint32_t> escaped_code_point() {
        const std::size_t escape_at = at_ - 2;  // the "\u" is behind us
        auto unit = hex4();
        if (!unit) return unit;
        if (*unit >= 0xdc00 && *unit <= 0xdfff) {
            at_ = escape_at;
            return fail("a low surrogate without a high one");
        }
        if (*unit < 0xd800 || *unit > 0xdbff) return unit;
        if (!consume("\\u")) {
            at_ = escape_at;
            return fail("a high surrogate without a low one");
        }
        auto low = hex4();
        if (!low) return low;
        if (*low < 0xdc00 || *low > 0xdfff) {
            at_ = escape_at;
            return fail("a high surrogate without a low one");
        }
        return 0x10000 + ((*unit - 0xd800) << 10) + (*low - 0xdc00);
    }

    Status string(std::string& out) {
        ++at_;  // the opening quote
        for (;;) {
            if (at_end()) return fail("end of text inside a string");
            const char c = peek();
            if (c == '"') {
                ++at_;
                return {};
            }
            if (static_cast<unsigned char>(c) < 0x20) return fail("a control character inside a string");
            if (c != '\\') {
                out += c;
                ++at_;
                continue;
            }
            ++at_;
            if (at_end()) return fail("end of text inside an escape");
            const char kind = peek();
            ++at_;
            switch (kind) {
                case '"':
                    out += '"';
                    break;
                case '\\':
                    out += '\\';
                    break;
                case '/':
                    out += '/';
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    auto code_point = escaped_code_point();
                    if (!code_point) return std::unexpected(code_point.error());
                    append_utf8(out, *code_point);
                    break;
                }
                default:
                    at_ -= 2;  // back to the backslash
                    return fail("an unknown escape");
            }
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

Result<BridgeCall> decode_bridge_call(std::string_view json) {
    if (json.size() > max_text_size) {
        return failure("malformed call: longer than " + std::to_string(max_text_size) + " bytes");
    }
    if (auto valid = validate_utf8(json); !valid) return std::unexpected(valid.error());
    JsonValue document;
    if (auto decoded = Parser(json).document(document); !decoded) return std::unexpected(decoded.error());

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
                    char escaped[8];
                    std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                    out += escaped;
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

}  // namespace qv
