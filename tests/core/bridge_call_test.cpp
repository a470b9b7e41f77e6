#include "config/bridge_call.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// The product's own encoder writes what the tests compare: members in name
// order, numbers in their shortest round-trip form.
std::string canonical(const JsonValue& json) { return json_text(json); }

struct Accepted {
    const char* name;
    std::string json;
    std::string operation;
    std::string args;  // canonical
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const Accepted& accepted, std::ostream* out) { *out << accepted.name; }

class DecodesACall : public ::testing::TestWithParam<Accepted> {};

TEST_P(DecodesACall, IntoItsOperationAndArguments) {
    const auto call = decode_bridge_call(GetParam().json);
    ASSERT_TRUE(call) << call.error().description;
    EXPECT_EQ(call->operation, GetParam().operation);
    EXPECT_EQ(canonical(call->args), GetParam().args);
}

INSTANTIATE_TEST_SUITE_P(
    BridgeCall, DecodesACall,
    ::testing::Values(
        Accepted{"no_args_is_null", R"({"operation":"app.version"})", "app.version", "null"},
        Accepted{"args_null", R"({"operation":"app.version","args":null})", "app.version", "null"},
        Accepted{"object_args", R"({"operation":"window.monitor_from_point","args":{"y":-2.5e1,"x":10}})",
                 "window.monitor_from_point", R"({"x":10,"y":-25})"},
        Accepted{"extra_members_ignored", R"({"qv":"call","id":7,"operation":"a","payload":{}})", "a", "null"},
        Accepted{"every_kind_of_whitespace",
                 " \t\r\n{ \"operation\" :\t\"a\" ,\r\n\"args\" : [ 1 , true , false , null , [ ] , { } ] } \n", "a",
                 "[1,true,false,null,[],{}]"},
        Accepted{"operation_text_is_not_judged_here", R"({"operation":""})", "", "null"},
        Accepted{"short_escapes", R"({"operation":"a","args":"\"\\\/\b\f\n\r\t"})", "a",
                 "\"\\\"\\\\/\\u0008\\u000c\\n\\r\\t\""},
        Accepted{"unicode_escapes_and_a_surrogate_pair", R"({"operation":"a","args":"\u0041\u00e9\u20AC\ud83d\ude00"})",
                 "a", "\"A\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\""},
        Accepted{"raw_utf8", "{\"operation\":\"\xe2\x82\xac\",\"args\":\"\xf0\x9f\x98\x80\xef\xbf\xbf\"}",
                 "\xe2\x82\xac", "\"\xf0\x9f\x98\x80\xef\xbf\xbf\""},
        Accepted{"escaped_nul", R"({"operation":"a","args":"x\u0000y"})", "a", "\"x\\u0000y\""},
        Accepted{"escaped_member_name", R"({"oper\u0061tion":"a"})", "a", "null"},
        Accepted{"numbers",
                 R"({"operation":"a","args":[0,-0,1.5,1e3,1E+3,2e-3,123456789012345678901234567890,4.9e-324]})", "a",
                 "[0,-0,1.5,1000,1000,0.002,1.2345678901234568e+29,5e-324]"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

struct Refused {
    const char* name;
    std::string json;
    const char* because;  // a part of the description
};

// NOLINTNEXTLINE(readability-identifier-naming): the name GoogleTest looks for
void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.name; }

class RefusesACall : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusesACall, WithADescription) {
    const auto call = decode_bridge_call(GetParam().json);
    ASSERT_FALSE(call) << "decoded " << call->operation << " " << canonical(call->args);
    EXPECT_TRUE(call.error().description.starts_with("malformed call: ")) << call.error().description;
    EXPECT_NE(call.error().description.find(GetParam().because), std::string::npos) << call.error().description;
}

INSTANTIATE_TEST_SUITE_P(
    BridgeCall, RefusesACall,
    ::testing::Values(
        // The shape of a call.
        Refused{"empty", "", "incomplete JSON at byte 0"},
        Refused{"only_whitespace", " \n", "incomplete JSON at byte 2"},
        Refused{"array", R"([{"operation":"a"}])", "not an object"},
        Refused{"string", R"("app.version")", "not an object"}, Refused{"null", "null", "not an object"},
        Refused{"no_operation", R"({"args":1})", "no operation"},
        Refused{"numeric_operation", R"({"operation":1})", "not a string"},
        Refused{"null_operation", R"({"operation":null})", "not a string"},
        Refused{"array_operation", R"({"operation":["app.version"]})", "not a string"},
        Refused{"operation_in_args_only", R"({"args":{"operation":"a"}})", "no operation"},
        // Duplicates are refused at any depth.
        Refused{"duplicate_operation", R"({"operation":"app.version","operation":"app.exit"})",
                "a duplicate member name at byte 48"},
        Refused{"duplicate_in_args", R"({"operation":"a","args":{"x":1,"x":2}})", "duplicate member name"},
        Refused{"duplicate_after_unescaping", R"({"operation":"a","oper\u0061tion":"b"})", "duplicate member name"},
        // Grammar.
        Refused{"text_after_the_value", R"({"operation":"a"} x)", "text after the value at byte 18"},
        Refused{"two_values", R"({"operation":"a"}{})", "text after the value"},
        Refused{"trailing_comma_in_object", R"({"operation":"a",})", "syntax error at byte 17"},
        Refused{"trailing_comma_in_array", R"({"operation":"a","args":[1,]})", "syntax error at byte 27"},
        Refused{"missing_comma", R"({"operation":"a" "args":1})", "syntax error at byte 17"},
        Refused{"missing_colon", R"({"operation" "a"})", "syntax error at byte 13"},
        Refused{"unquoted_name", R"({operation:"a"})", "syntax error at byte 1"},
        Refused{"single_quotes", R"({'operation':'a'})", "syntax error at byte 1"},
        Refused{"comment", R"({"operation":"a" /* x */})", "syntax error at byte 17"},
        Refused{"unclosed_object", R"({"operation":"a")", "incomplete JSON at byte 16"},
        Refused{"unclosed_array", R"({"operation":"a","args":[1)", "incomplete JSON at byte 26"},
        Refused{"byte_order_mark", "\xef\xbb\xbf{\"operation\":\"a\"}", "syntax error at byte 0"},
        Refused{"capital_literal", R"({"operation":"a","args":True})", "syntax error at byte 24"},
        Refused{"cut_literal", R"({"operation":"a","args":nul})", "syntax error at byte 24"},
        Refused{"undefined", R"({"operation":"a","args":undefined})", "syntax error at byte 24"},
        // Numbers.
        Refused{"leading_zero", R"({"operation":"a","args":01})", "syntax error at byte 25"},
        Refused{"plus_sign", R"({"operation":"a","args":+1})", "syntax error at byte 24"},
        Refused{"bare_fraction", R"({"operation":"a","args":.5})", "syntax error at byte 24"},
        Refused{"no_fraction_digits", R"({"operation":"a","args":1.})", "syntax error at byte 26"},
        Refused{"no_exponent_digits", R"({"operation":"a","args":1e+})", "syntax error at byte 27"},
        Refused{"lone_minus", R"({"operation":"a","args":-})", "syntax error at byte 25"},
        Refused{"nan", R"({"operation":"a","args":NaN})", "syntax error at byte 24"},
        Refused{"infinity", R"({"operation":"a","args":-Infinity})", "syntax error at byte 25"},
        Refused{"hex", R"({"operation":"a","args":0x10})", "syntax error at byte 25"},
        Refused{"too_large_for_a_double", R"({"operation":"a","args":1e400})", "does not fit a double"},
        // Strings.
        Refused{"raw_newline", "{\"operation\":\"a\nb\"}", "syntax error at byte 15"},
        Refused{"raw_nul", std::string("{\"operation\":\"a\0b\"}", 19), "syntax error at byte 15"},
        Refused{"unknown_escape", R"({"operation":"\x41"})", "syntax error at byte 15"},
        Refused{"short_u_escape", R"({"operation":"\u41"})", "expected hex digit at byte 18"},
        Refused{"u_escape_at_the_end", R"({"operation":"\u00)", "incomplete JSON at byte 18"},
        Refused{"non_hex_u_escape", R"({"operation":"\u12G4"})", "expected hex digit at byte 18"},
        Refused{"signed_u_escape", R"({"operation":"\u-123"})", "expected hex digit at byte 16"},
        Refused{"lone_high_surrogate", R"({"operation":"\ud83d"})", "syntax error at byte 20"},
        Refused{"high_surrogate_then_a_letter", R"({"operation":"\ud83d\u0041"})",
                "illegal trailing surrogate at byte 22"},
        Refused{"two_high_surrogates", R"({"operation":"\ud83d\ud83d"})", "illegal trailing surrogate at byte 22"},
        Refused{"lone_low_surrogate", R"({"operation":"\ude00"})", "illegal trailing surrogate at byte 20"},
        Refused{"unterminated_string", R"({"operation":"a)", "incomplete JSON at byte 15"},
        // UTF-8.
        Refused{"overlong_slash", "{\"operation\":\"\xc0\xaf\"}", "syntax error at byte 14"},
        Refused{"overlong_three_bytes", "{\"operation\":\"\xe0\x80\xaf\"}", "syntax error at byte 14"},
        Refused{"overlong_four_bytes", "{\"operation\":\"\xf0\x8f\xbf\xbf\"}", "syntax error at byte 14"},
        Refused{"encoded_surrogate", "{\"operation\":\"\xed\xa0\x80\"}", "syntax error at byte 14"},
        Refused{"above_u10ffff", "{\"operation\":\"\xf4\x90\x80\x80\"}", "syntax error at byte 14"},
        Refused{"lead_byte_f5", "{\"operation\":\"\xf5\x80\x80\x80\"}", "syntax error at byte 14"},
        Refused{"stray_continuation", "{\"operation\":\"\x80\"}", "syntax error at byte 14"},
        Refused{"continuation_missing", "{\"operation\":\"\xe2\x82\"}", "syntax error at byte 14"},
        Refused{"truncated_at_the_end", "{\"operation\":\"a\"}\xe2\x82", "text after the value at byte 17"},
        Refused{"latin1_text", "{\"operation\":\"caf\xe9\"}", "syntax error at byte 17"}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

std::string nested_args(int arrays) {
    return R"({"operation":"a","args":)" + std::string(static_cast<std::size_t>(arrays), '[') +
           std::string(static_cast<std::size_t>(arrays), ']') + "}";
}

TEST(BridgeCall, NestingStopsAtThirtyTwoLevelsTheCallItselfIncluded) {
    EXPECT_TRUE(decode_bridge_call(nested_args(31)));
    const auto deeper = decode_bridge_call(nested_args(32));
    ASSERT_FALSE(deeper);
    EXPECT_NE(deeper.error().description.find("nesting deeper than 32"), std::string::npos);
    // Refused at the limit, long before the decoder's own stack runs out.
    EXPECT_FALSE(decode_bridge_call(std::string(60000, '[')));
    EXPECT_FALSE(decode_bridge_call(std::string(30000, '{') + std::string(30000, '}')));
}

TEST(BridgeCall, TextStopsAtSixtyFourKibibytes) {
    const std::string head = R"({"operation":"a","args":")";
    const auto of_size = [&head](std::size_t size) { return head + std::string(size - head.size() - 2, 'x') + "\"}"; };
    ASSERT_EQ(of_size(65536).size(), 65536U);
    EXPECT_TRUE(decode_bridge_call(of_size(65536)));
    const auto longer = decode_bridge_call(of_size(65537));
    ASSERT_FALSE(longer);
    EXPECT_NE(longer.error().description.find("longer than 65536 bytes"), std::string::npos);
}

TEST(BridgeCall, WhatJsonStringifyMakesOfAPageCallDecodes) {
    // The bridge script sends JSON.stringify({operation, args}). A lone
    // surrogate, which JSON.stringify writes as an escape, is refused.
    const auto call = decode_bridge_call(
        R"({"operation":"event.emit","args":{"event":"hud:\"ready\"","payload":{"list":[1,2.5,"\u2028"],"none":null}}})");
    ASSERT_TRUE(call) << call.error().description;
    EXPECT_EQ(call->operation, "event.emit");
    EXPECT_EQ(canonical(call->args), R"({"event":"hud:\"ready\"","payload":{"list":[1,2.5,")"
                                     "\xe2\x80\xa8"
                                     R"("],"none":null}})");
    EXPECT_FALSE(decode_bridge_call(R"({"operation":"event.emit","args":"\udead"})"));
}

TEST(BridgeCall, IsScreenedAgainstTheGrantAfterDecoding) {
    const AccessGrant grant = compiled_access_grant();
    struct Case {
        std::string_view json;
        std::string_view label;
        OriginKind origin;
        std::string_view refusal;  // empty when the call goes through
    };
    const std::vector<Case> cases = {
        {R"({"operation":"app.version"})", "main", OriginKind::local, ""},
        {R"({"operation":"app.version"})", "main", OriginKind::remote,
         "refused: app.version is not granted to this page"},
        {R"({"operation":"app.version"})", "other", OriginKind::local,
         "refused: app.version is not granted to this page"},
        {R"({"operation":"app.nothing"})", "main", OriginKind::local,
         "refused: app.nothing is not granted to this page"},
        {R"(["app.version"])", "main", OriginKind::local, "malformed call: not an object"},
    };
    for (const Case& c : cases) {
        const auto call = screen_bridge_call(c.json, grant, c.label, c.origin);
        if (c.refusal.empty()) {
            ASSERT_TRUE(call) << c.json << ": " << call.error().description;
            EXPECT_EQ(call->operation, "app.version");
        } else {
            ASSERT_FALSE(call) << c.json;
            EXPECT_EQ(call.error().description, c.refusal);
        }
    }
}

TEST(BridgeCall, RepliesQuoteEveryTextSoThatItDecodesUnchanged) {
    // Error replies carry a page's own operation name back: quotes, control
    // characters and all.
    const std::string control_characters{'\x00', '\x01', '\b', '\f', '\x1f'};
    for (const std::string& text : {std::string(), std::string(R"(say "hi" \ back)"), std::string("line\nnext\r\t"),
                                    control_characters, std::string("\xe2\x80\x94 em dash")}) {
        const auto call = decode_bridge_call(R"({"operation":)" + json_string(text) + "}");
        ASSERT_TRUE(call) << json_string(text) << ": " << call.error().description;
        EXPECT_EQ(call->operation, text);
    }
}

}  // namespace
}  // namespace qv
