#include <gtest/gtest.h>

#include "config/app_context.hpp"
#include "generated/hud_address.hpp"
#include "main/startup.hpp"
#include "shell/fault.hpp"
#include "support.hpp"

namespace qv {
namespace {

TEST(HudAddress, IsParsedIntoItsComponents) {
    const auto address = parse_hud_address(hud_address_text());
    ASSERT_TRUE(address) << address.error().description;
    EXPECT_EQ(address->scheme(), "https");
    EXPECT_EQ(address->encoded_host_and_port(), generated::hud_host);
    EXPECT_EQ(address->path(), "/overlay");
    EXPECT_EQ(address->query(), "app=1.2.1");
    EXPECT_FALSE(address->has_fragment());
    EXPECT_EQ(address->buffer(), "https://" + std::string(generated::hud_host) + "/overlay?app=1.2.1");
}

TEST(HudAddress, QueryCarriesTheApplicationVersion) {
    EXPECT_TRUE(hud_address_text().ends_with("?app=" + std::string(identity.version)));
}

TEST(HudAddress, ATextThatIsNoAbsoluteAddressIsRefusedWithADescription) {
    for (const char* text : {"", "overlay?app=1", "https://hud example/overlay", "https://[::1/overlay"}) {
        const auto address = parse_hud_address(text);
        ASSERT_FALSE(address) << text;
        EXPECT_NE(address.error().description.find("does not parse"), std::string::npos);
    }
}

TEST(AppContext, HoldsTheOverlayWindowAndTheIconAsLoaded) {
    const RgbaImage icon{1, 1, {9, 9, 9, 9}};
    const auto context = build_app_context([&] { return std::optional<RgbaImage>(icon); });
    ASSERT_TRUE(context);
    EXPECT_EQ(context->identity.product_name, "Quorvane Overlay");
    EXPECT_EQ(context->identity.identifier, "app.quorvane.overlay");
    EXPECT_EQ(context->default_window_icon, icon);
    EXPECT_EQ(context->access.grants().size(), 92U);
    EXPECT_FALSE(context->content.content_security_policy);
    EXPECT_FALSE(context->content.page_global_object);
    EXPECT_FALSE(context->content.local_file_access);
    ASSERT_EQ(context->windows.size(), 1U);
    EXPECT_EQ(context->windows.front().label, "main");
}

// What a shell is asked to create, in the settings a shell acts on that are
// not an ordinary window's: the transparent, undecorated, topmost HUD page,
// which leaves the focus with the game.
TEST(AppContext, TheOverlayIsCreatedAsTheHudOverTheGame) {
    testing::start_in_playing();
    fake::FakeShell shell;
    shell.quit_message();
    EXPECT_EQ(run_overlay(shell), exit_orderly);
    ASSERT_NE(shell.overlay(), nullptr);
    EXPECT_EQ(shell.overlay()->label(), "main");
    EXPECT_EQ(shell.overlay()->created_as(),
              "title=Quorvane HUD first_address=" + std::string(hud_address_text()) +
                  " position=0,0 size=1920x1080 transparent=on decorations=off always_on_top=on");
}

}  // namespace
}  // namespace qv
