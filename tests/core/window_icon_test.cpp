#include "config/window_icon.hpp"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(WindowIcon, ReportedSizeOfZeroOrLessCountsAs32) {
    EXPECT_EQ(standard_icon_size(0), 32);
    EXPECT_EQ(standard_icon_size(-5), 32);
    EXPECT_EQ(standard_icon_size(32), 32);
    EXPECT_EQ(standard_icon_size(48), 48);
}

TEST(WindowIcon, ColourBitmapBecomesRgbaKeepingStraightAlpha) {
    // 2 x 2, blue-green-red-alpha.
    const std::vector<std::uint8_t> bgra{10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 0, 1, 2, 3, 4};
    const std::vector<std::uint8_t> mask(8, 0xff);  // ignored while any alpha is set
    const auto image = icon_image_from_bitmaps({2, 2, bgra, mask});
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width, 2U);
    EXPECT_EQ(image->height, 2U);
    EXPECT_EQ(image->pixels, (std::vector<std::uint8_t>{30, 20, 10, 255, 60, 50, 40, 128, 90, 80, 70, 0, 3, 2, 1, 4}));
}

TEST(WindowIcon, WithoutAlphaTheMaskDecides) {
    // 3 x 2 with every alpha 0; mask rows padded to 4 bytes, a set bit is transparent.
    const std::vector<std::uint8_t> bgra(std::size_t{3} * 2 * 4, 7);
    std::vector<std::uint8_t> bgra_no_alpha = bgra;
    for (std::size_t i = 3; i < bgra_no_alpha.size(); i += 4) bgra_no_alpha[i] = 0;
    const std::vector<std::uint8_t> mask{0b1010'0000, 0, 0, 0, 0b0100'0000, 0, 0, 0};
    const auto image = icon_image_from_bitmaps({3, 2, bgra_no_alpha, mask});
    ASSERT_TRUE(image);
    std::vector<std::uint8_t> alphas;
    for (std::size_t i = 3; i < image->pixels.size(); i += 4) alphas.push_back(image->pixels[i]);
    EXPECT_EQ(alphas, (std::vector<std::uint8_t>{0, 255, 0, 255, 0, 255}));
}

TEST(WindowIcon, BitmapsThatDoNotFitGiveNoIcon) {
    const std::vector<std::uint8_t> four_pixels(16, 0);
    const std::vector<std::uint8_t> short_mask(4, 0);
    EXPECT_FALSE(icon_image_from_bitmaps({0, 2, four_pixels, short_mask}));
    EXPECT_FALSE(icon_image_from_bitmaps({2, -2, four_pixels, short_mask}));
    EXPECT_FALSE(icon_image_from_bitmaps({3, 2, four_pixels, short_mask})) << "colour bitmap too small";
    EXPECT_FALSE(icon_image_from_bitmaps({2, 2, four_pixels, short_mask})) << "all alpha 0 and the mask too short";
    EXPECT_FALSE(icon_image_from_bitmaps({2, 2, {}, {}})) << "a monochrome icon has no colour bitmap";
}

}  // namespace
}  // namespace qv
