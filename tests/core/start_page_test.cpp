#include <brotli/decode.h>
#include <gtest/gtest.h>

#include "config/assets.hpp"
#include "generated/hud_address.hpp"
#include "generated/start_page.hpp"

namespace qv {
namespace {

std::string expected_start_page() {
    return std::string(R"(<!doctype html><meta http-equiv="refresh" content="0;url=https://)") +
           std::string(generated::hud_host) + "/overlay\">\r\n";
}

TEST(StartPage, IsTheExactForwardingDocument) {
    const std::optional<std::string> page = embedded_assets().get("/index.html");
    ASSERT_TRUE(page);
    EXPECT_EQ(*page, expected_start_page());
    EXPECT_EQ(page->size(), 77 + generated::hud_host.size());
    EXPECT_EQ(page->find("<script"), std::string::npos);
    EXPECT_EQ(page->find("app="), std::string::npos) << "the forward carries no query";
}

TEST(StartPage, StoredFormIsABrotliStreamOfIt) {
    const auto& stored = generated::start_page_brotli;
    std::string out(1024, '\0');
    std::size_t size = out.size();
    ASSERT_EQ(BrotliDecoderDecompress(stored.size(), stored.data(), &size, reinterpret_cast<std::uint8_t*>(out.data())),
              BROTLI_DECODER_RESULT_SUCCESS);
    out.resize(size);
    EXPECT_EQ(out, expected_start_page());
    EXPECT_LT(stored.size(), out.size());
}

TEST(StartPage, LookupTakesThePathWithOrWithoutItsSlash) {
    EXPECT_TRUE(embedded_assets().get("index.html"));
    EXPECT_FALSE(embedded_assets().get("/index"));
    EXPECT_FALSE(embedded_assets().get("/"));
    EXPECT_FALSE(embedded_assets().get("//index.html"));
}

TEST(StartPage, AnswersEveryLocalPathAsHtmlWithoutAPolicy) {
    for (const char* path : {"/", "", "/index.html", "index.html", "/index", "/nothing/here.js", "/../etc/passwd"}) {
        const LocalResponse response = answer_local_request(embedded_assets(), path);
        EXPECT_EQ(response.body, expected_start_page()) << path;
        EXPECT_EQ(response.content_type, "text/html") << path;
        EXPECT_FALSE(response.content_security_policy) << path;
    }
}

TEST(StartPage, ACorruptStoredStreamIsAFaultNotAnAnswer) {
    const std::array<std::uint8_t, 4> garbage{0xff, 0xff, 0xff, 0xff};
    const std::array<std::uint8_t, 5> truncated{generated::start_page_brotli[0], generated::start_page_brotli[1],
                                                generated::start_page_brotli[2], generated::start_page_brotli[3],
                                                generated::start_page_brotli[4]};
    for (const std::span<const std::uint8_t> stream :
         {std::span<const std::uint8_t>(garbage), std::span<const std::uint8_t>(truncated)}) {
        const std::array assets{StoredAsset{"/index.html", stream}};
        EXPECT_THROW((void)AssetTable(assets).get("/index.html"), std::logic_error);
    }
}

}  // namespace
}  // namespace qv
