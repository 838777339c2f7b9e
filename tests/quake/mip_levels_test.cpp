// The smaller mip levels: averages in linear light of the source's blocks,
// see-through pixels left out, each level from the source itself, glow by
// the block's majority.
#include "quake/mip_levels.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/core/colour_test_support.h"

namespace {

uint32_t ColourAt(const Image& image, uint32_t x, uint32_t y) {
  const uint8_t* at = image.rgba.data() + 4 * (static_cast<std::size_t>(y) * image.width + x);
  return static_cast<uint32_t>(at[3]) << 24 | PackRgb(at[0], at[1], at[2]);
}

TEST(MipLevels, SizesHalveAndABlockOfOneColourKeepsItExactly) {
  // 8 x 8 blocks of every intensity, as grey and mixed with its opposite.
  const Image picture = MakePicture(16, 8 * 256, [](uint32_t x, uint32_t y) -> uint32_t {
    const auto v = static_cast<uint8_t>(y / 8);
    return 0xFF000000 | (x < 8 ? PackRgb(v, v, v) : PackRgb(v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 3)));
  });
  const MipSources sources = MakeMipLevels(picture, {}, false);
  for (int k = 1; k <= 3; ++k) {
    const Image& level = sources.levels[k - 1];
    ASSERT_EQ(level.width, 16u >> k);
    ASSERT_EQ(level.height, (8u * 256) >> k);
    EXPECT_FALSE(level.hasAlpha);
    EXPECT_TRUE(sources.glow[k - 1].empty());
    for (uint32_t y = 0; y < level.height; ++y) {
      for (uint32_t x = 0; x < level.width; ++x) {
        ASSERT_EQ(ColourAt(level, x, y), ColourAt(picture, x << k, y << k)) << "level " << k << " at " << x << "," << y;
      }
    }
  }
}

TEST(MipLevels, AveragesInLinearLight) {
  struct Case {
    std::array<uint32_t, 4> block;  // 2 x 2, row by row
    uint32_t average;
  };
  const Case cases[] = {
      {{0xFFFFFF, 0x000000, 0x000000, 0xFFFFFF}, 0xBCBCBC},  // linear 0.5 is 187.5 encoded: 188, not 128
      {{0xFFFFFF, 0x000000, 0x000000, 0x000000}, 0x898989},  // linear 0.25: 137, not 64
      {{0x6400C8, 0xC80064, 0x6400C8, 0xC80064}, 0xA000A0},  // 100 and 200 give 160, not 150
      {{0xFF0000, 0x0000FF, 0x00FF00, 0x000000}, 0x898989},  // each channel on its own
  };
  for (const Case& c : cases) {
    const Image picture = MakePicture(2, 2, [&](uint32_t x, uint32_t y) { return 0xFF000000 | c.block[2 * y + x]; });
    EXPECT_EQ(ColourAt(MakeMipLevels(picture, {}, false).levels[0], 0, 0), 0xFF000000 | c.average) << std::hex << c.average;
  }
}

TEST(MipLevels, SeeThroughPixelsAreLeftOutOfTheAverage) {
  // Red and three see-through pixels: red; four see-through: see-through.
  const Image picture = MakePicture(4, 2, [](uint32_t x, uint32_t y) -> uint32_t {
    if (x < 2) return x == 0 && y == 0 ? 0xFFFF0000 : 0x7F00FF00;
    return 0x0000FF00;
  });
  const MipSources kept = MakeMipLevels(picture, {}, true);
  EXPECT_TRUE(kept.levels[0].hasAlpha);
  EXPECT_EQ(ColourAt(kept.levels[0], 0, 0), 0xFFFF0000u);
  EXPECT_EQ(ColourAt(kept.levels[0], 1, 0), 0x00000000u);
  // Without see-through every pixel counts, whatever its alpha.
  const MipSources all = MakeMipLevels(picture, {}, false);
  EXPECT_EQ(ColourAt(all.levels[0], 0, 0), 0xFF89E100u);  // red 0.25 and green 0.75 in linear light: 137, 225
  EXPECT_EQ(ColourAt(all.levels[0], 1, 0), 0xFF00FF00u);
}

TEST(MipLevels, EachLevelIsMadeFromTheSourceNotFromTheLevelAbove) {
  // A 4 x 4 picture: one white pixel among three see-through ones at the top
  // left, black everywhere else. Over the source that is 1 white of 13
  // pixels: linear 1/13, 78. Averaging level 1 again would weigh the top left
  // block like the whole ones: 137 and three blacks, 71.
  const Image picture = MakePicture(4, 4, [](uint32_t x, uint32_t y) -> uint32_t {
    if (x < 2 && y < 2) return x == 0 && y == 0 ? 0xFFFFFFFF : 0x00FFFFFF;
    return 0xFF000000;
  });
  const MipSources sources = MakeMipLevels(picture, {}, true);
  EXPECT_EQ(ColourAt(sources.levels[0], 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(ColourAt(sources.levels[1], 0, 0), 0xFF4E4E4Eu);
}

TEST(MipLevels, ABlockGlowsWhenAtLeastHalfItsCountedPixelsDo) {
  // Blocks of 2 x 2: two of four glowing; one of four; one of the two opaque
  // pixels (the others see-through); none.
  const Image picture = MakePicture(8, 2, [](uint32_t x, uint32_t y) -> uint32_t {
    return x >= 4 && x < 6 && y == 1 ? 0x00FFFFFF : 0xFFFFFFFF;
  });
  const std::vector<uint8_t> glow = {1, 0, 1, 0, 1, 0, 0, 0,
                                     1, 0, 0, 0, 0, 0, 0, 0};
  const MipSources sources = MakeMipLevels(picture, glow, true);
  EXPECT_EQ(sources.glow[0], (std::vector<uint8_t>{1, 0, 1, 0}));
  // Two rows have no level 2 or 3: they are empty, not read past the picture.
  EXPECT_EQ(sources.levels[1].height, 0u);
  EXPECT_TRUE(sources.glow[1].empty());
}

}  // namespace
