// The page bridge as every backend runs it, over the fake shell: which
// granted operations are answered (the same list on every platform, since
// each backend carries every query of the window-shell interface), what the
// answers say, and how events travel between views.
#include "bridge/page_bridge.hpp"

#include <set>
#include <string>
#include <vector>

#include "answered_operations.hpp"
#include "support.hpp"

namespace qv {
namespace {

class PageBridgeTest : public ::testing::Test {
protected:
    PageBridgeTest()
        : shell_({Monitor{"left", {800, 600}, {0, 0}, {{0, 0}, {800, 560}}, 1.0},
                  Monitor{"right", {1920, 1080}, {800, 0}, {{800, 0}, {1920, 1040}}, 1.5}},
                 0),
          context_(build_app_context([] { return std::optional<RgbaImage>{}; }).value()) {
        EXPECT_TRUE(shell_.build(context_, {}));
        EXPECT_TRUE(shell_.create_window(context_.windows.front()));
    }

    PageBridge bridge(std::vector<std::string>* delivered = nullptr) {
        return {*shell_.window("main"), "main", context_, "Engine 1.0",
                [delivered](const std::string& event, const std::string& payload) {
                    if (delivered != nullptr) delivered->push_back(event + " " + payload);
                }};
    }

    fake::FakeShell shell_;
    AppContext context_;
};

std::string call(std::string_view operation, std::string_view args = "null") {
    return R"({"operation":")" + std::string(operation) + R"(","args":)" + std::string(args) + "}";
}

TEST_F(PageBridgeTest, AnswersTheSameGrantedOperationsOnEveryPlatform) {
    PageBridge page = bridge();
    std::set<std::string> answered;
    for (const OperationFamily& family : operation_catalogue()) {
        for (const std::string_view operation : family.default_set) {
            const auto answer =
                page.answer(call(operation, R"({"event":"x","id":1,"x":0,"y":0,"target":"main"})"), OriginKind::local);
            if (answer) {
                answered.emplace(operation);
            } else {
                EXPECT_EQ(answer.error().description, "unsupported on this platform: " + std::string(operation));
            }
        }
    }
    EXPECT_EQ(answered, testing::answered_operations);
}

TEST_F(PageBridgeTest, AnswersFromTheWindowShell) {
    PageBridge page = bridge();
    ASSERT_TRUE(shell_.window("main")->set_position({800, 0}));
    struct Case {
        std::string_view operation;
        std::string_view args;
        std::string_view answer;
    };
    const std::vector<Case> cases{
        {"app.version", "null", R"("1.2.1")"},
        {"app.shell_version", "null", R"("Engine 1.0")"},
        {"window.list", "null", R"(["main"])"},
        {"window.inner_position", "null", R"({"x":800,"y":0})"},
        {"window.outer_size", "null", R"({"height":1080,"width":1920})"},
        {"window.scale_factor", "null", "1.5"},
        {"window.monitor_from_point", R"({"x":10,"y":10})",
         R"({"name":"left","position":{"x":0,"y":0},"scaleFactor":1,"size":{"height":600,"width":800},)"
         R"("workArea":{"position":{"x":0,"y":0},"size":{"height":560,"width":800}}})"},
        {"window.is_maximized", "null", "false"},
        {"window.toggle_maximize", "null", "null"},
        {"window.is_maximized", "null", "true"},
    };
    for (const Case& c : cases) {
        const auto answer = page.answer(call(c.operation, c.args), OriginKind::local);
        ASSERT_TRUE(answer) << c.operation << ": " << answer.error().description;
        EXPECT_EQ(*answer, c.answer) << c.operation;
    }
}

TEST_F(PageBridgeTest, RefusesRemotePagesAndBadArguments) {
    PageBridge page = bridge();
    struct Case {
        std::string json;
        OriginKind origin;
        std::string_view error;
    };
    const std::vector<Case> cases{
        {call("app.version"), OriginKind::remote, "refused: app.version is not granted to this page"},
        {"{", OriginKind::local, "malformed call: "},
        {call("window.monitor_from_point", R"({"x":1.5,"y":0})"), OriginKind::local,
         R"(monitor_from_point needs whole numbers "x" and "y")"},
        {call("event.unlisten", R"({"id":-1})"), OriginKind::local, R"(unlisten needs a listener's number "id")"},
        {call("event.emit_to", R"({"event":"x"})"), OriginKind::local, R"(emit_to needs a string "target")"},
    };
    for (const Case& c : cases) {
        const auto answer = page.answer(c.json, c.origin);
        ASSERT_FALSE(answer) << c.json;
        EXPECT_TRUE(answer.error().description.starts_with(c.error)) << answer.error().description;
    }
}

TEST_F(PageBridgeTest, AFailingQueryIsTheAnswersError) {
    PageBridge page = bridge();
    shell_.faults.failing.insert("inner_bounds");
    const auto answer = page.answer(call("window.inner_size"), OriginKind::local);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().description, "inner_bounds failed");
}

TEST_F(PageBridgeTest, EventsReachTheViewsListeningForThem) {
    std::vector<std::string> first_heard;
    std::vector<std::string> second_heard;
    PageBridge first = bridge(&first_heard);
    PageBridge second = bridge(&second_heard);
    const auto id = first.answer(call("event.listen", R"({"event":"score"})"), OriginKind::local);
    ASSERT_TRUE(id);
    ASSERT_TRUE(second.answer(call("app.add_listener", R"({"event":"other"})"), OriginKind::local));

    ASSERT_TRUE(second.answer(call("event.emit", R"({"event":"score","payload":{"points":3,"by":"p\"1"}})"),
                              OriginKind::local));
    ASSERT_TRUE(second.answer(call("event.emit_to", R"({"event":"score","target":"elsewhere"})"), OriginKind::local));
    ASSERT_TRUE(second.answer(call("event.emit_to", R"({"event":"score","target":"main"})"), OriginKind::local));
    EXPECT_EQ(first_heard, (std::vector<std::string>{R"(score {"by":"p\"1","points":3})", "score null"}));
    EXPECT_TRUE(second_heard.empty());

    ASSERT_TRUE(first.answer(call("event.unlisten", R"({"id":)" + *id + "}"), OriginKind::local));
    ASSERT_TRUE(second.answer(call("event.emit", R"({"event":"score"})"), OriginKind::local));
    EXPECT_EQ(first_heard.size(), 2U) << "heard after unlisten";
}

}  // namespace
}  // namespace qv
