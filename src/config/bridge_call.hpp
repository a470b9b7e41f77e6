// A call through the page bridge, as a page sends it: the JSON text
// {"operation": "<family.operation>", "args": <any JSON value>}. Both
// backends decode with this one function before the access check.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "config/access_grant.hpp"
#include "shell/result.hpp"

namespace qv {

struct JsonValue;
using JsonArray = std::vector<JsonValue>;
using JsonObject = std::map<std::string, JsonValue, std::less<>>;

struct JsonValue {
    std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> value;
};

struct BridgeCall {
    std::string operation;
    JsonValue args;  // null when the page gave none
};

// Strict JSON (RFC 8259) with a depth and size limit; anything else, or an
// object without a string "operation", is a failure with a description.
Result<BridgeCall> decode_bridge_call(std::string_view json);

// What a page of the window `label` sent, decoded and held against the
// access grant: the call to carry out, or why it is not carried out
// ("malformed call: ..." or "refused: <operation> is not granted to this
// page"), to be sent back as the error.
Result<BridgeCall> screen_bridge_call(std::string_view json, const AccessGrant& access, std::string_view label,
                                      OriginKind origin);

// The text as a JSON string, control characters escaped.
std::string json_string(std::string_view text);

// The JSON text of a value, as the bridge's answers are written: members in
// name order, numbers in their shortest form that reads back the same.
std::string json_text(const JsonValue& value);

}  // namespace qv
