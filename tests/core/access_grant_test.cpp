#include "config/access_grant.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(AccessGrant, CatalogueCountsFamilyByFamily) {
    struct Count {
        std::size_t known;
        std::size_t granted;
    };
    const std::map<std::string_view, Count> expected{
        {"app", {16, 8}},      {"event", {4, 4}},  {"image", {5, 5}},    {"menu", {22, 22}},   {"path", {8, 8}},
        {"resources", {1, 1}}, {"tray", {12, 12}}, {"webview", {18, 4}}, {"window", {79, 28}}, {"hotkey", {5, 0}},
    };
    std::set<std::string_view> names;
    ASSERT_EQ(operation_catalogue().size(), expected.size());
    for (const OperationFamily& family : operation_catalogue()) {
        ASSERT_TRUE(expected.contains(family.name)) << family.name;
        EXPECT_EQ(family.default_set.size() + family.others.size(), expected.at(family.name).known) << family.name;
        EXPECT_EQ(family.default_set.size(), expected.at(family.name).granted) << family.name;
        for (auto set : {family.default_set, family.others}) {
            for (const std::string_view operation : set) {
                EXPECT_TRUE(operation.starts_with(std::string(family.name) + ".")) << operation;
                EXPECT_TRUE(names.insert(operation).second) << operation << " is named twice";
            }
        }
    }
    EXPECT_EQ(names.size(), 170U);
}

TEST(AccessGrant, GrantsEachDefaultSetToLocalPagesOfMainOnly) {
    const AccessGrant grant = compiled_access_grant();
    EXPECT_EQ(grant.grants().size(), 92U);
    EXPECT_TRUE(grant.refused().empty());
    for (const auto& [operation, record] : grant.grants()) {
        EXPECT_EQ(record.window_patterns, std::vector<std::string_view>{"main"}) << operation;
        EXPECT_TRUE(record.web_view_patterns.empty()) << operation;
        EXPECT_EQ(record.origin, OriginKind::local) << operation;
    }
}

TEST(AccessGrant, TheWholeMatrix) {
    struct Caller {
        const char* name;
        std::string_view window;
        OriginKind origin;
        bool may_call_granted;
    };
    const std::vector<Caller> callers = {
        {"remote page in main", "main", OriginKind::remote, false},
        {"local page in main", "main", OriginKind::local, true},
        {"local page in mainx", "mainx", OriginKind::local, false},
        {"local page in Main", "Main", OriginKind::local, false},
        {"local page in another window", "settings", OriginKind::local, false},
        {"remote page in another window", "settings", OriginKind::remote, false},
    };
    const AccessGrant grant = compiled_access_grant();
    for (const Caller& caller : callers) {
        std::size_t allowed = 0;
        for (const OperationFamily& family : operation_catalogue()) {
            for (const std::string_view operation : family.default_set) {
                const bool ok = grant.check(operation, caller.window, caller.window, caller.origin) == Access::allowed;
                EXPECT_EQ(ok, caller.may_call_granted) << caller.name << ": " << operation;
                allowed += ok ? 1 : 0;
            }
            for (const std::string_view operation : family.others) {
                EXPECT_EQ(grant.check(operation, caller.window, caller.window, caller.origin), Access::refused)
                    << caller.name << ": " << operation;
            }
        }
        EXPECT_EQ(allowed, caller.may_call_granted ? 92U : 0U) << caller.name;
    }
}

TEST(AccessGrant, NamedCasesOfThePageBridge) {
    const AccessGrant grant = compiled_access_grant();
    EXPECT_EQ(grant.check("window.inner_size", "main", "main", OriginKind::remote), Access::refused);
    EXPECT_EQ(grant.check("window.inner_size", "main", "main", OriginKind::local), Access::allowed);
    EXPECT_EQ(grant.check("window.set_ignore_cursor_events", "main", "main", OriginKind::local), Access::refused);
    EXPECT_EQ(grant.check("app.version", "mainx", "mainx", OriginKind::local), Access::refused);
    for (const char* unknown :
         {"", "window", "window.", "window.inner_size ", "Window.inner_size", "window:inner_size"}) {
        EXPECT_EQ(grant.check(unknown, "main", "main", OriginKind::local), Access::refused) << unknown;
    }
    for (const char* hotkey : {"hotkey.register", "hotkey.register_all", "hotkey.unregister", "hotkey.unregister_all",
                               "hotkey.is_registered"}) {
        EXPECT_EQ(grant.check(hotkey, "main", "main", OriginKind::local), Access::refused) << hotkey;
    }
}

TEST(AccessGrant, RefusedListOverridesAGrant) {
    const std::map<std::string_view, GrantRecord, std::less<>> grants{
        {"app.name", GrantRecord{{"main"}, {}, OriginKind::local}}};
    const AccessGrant grant(grants, {"app.name"});
    EXPECT_EQ(grant.check("app.name", "main", "main", OriginKind::local), Access::refused);
}

}  // namespace
}  // namespace qv
