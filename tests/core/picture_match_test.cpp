// Whole pictures matched without dithering: each pixel as the literal
// nearest colour of its kind, in pictures of one band and of many,
// keep-exact on indexed and truecolour sources, see-through pixels and index
// 255, glow pixels, and the mean error; and the numbering of the distinct
// colours.
#include "core/picture_match.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <random>
#include <vector>

#include "tests/core/colour_test_support.h"

namespace {

// 16 x 16 pixels, pixel i holding game colour i: as indices into the game
// palette when indexed, else as its colours only.
Image AllGameColours(bool indexed) {
  Image image = MakePicture(16, 16, [](uint32_t x, uint32_t y) { return 0xFF000000 | GameRgb(16 * y + x); });
  if (indexed) {
    for (int g = 0; g < 256; ++g) {
      const uint32_t rgb = GameRgb(g);
      image.palette.push_back({RedOf(rgb), GreenOf(rgb), BlueOf(rgb), 255});
      image.indices.push_back(static_cast<uint8_t>(g));
    }
  }
  return image;
}

// The lowest allowed game colour that is exactly the colour, or -1.
int LowestWithColour(const ColourFlags& allowed, uint32_t rgb) {
  for (int h = 0; h < 256; ++h) {
    if (allowed[h] != 0 && GameRgb(h) == rgb) return h;
  }
  return -1;
}

TEST(PictureMatch, EveryPixelIsTheLiteralNearestColourOfItsKind) {
  // More distinct colours than the colour table starts with, so it grows.
  std::mt19937 random(3);
  const Image picture = MakePicture(320, 240, [&](uint32_t, uint32_t) { return 0xFF000000 | (random() & 0xFFFFFF); });
  std::vector<uint8_t> glow(320 * 240);
  for (std::size_t p = 0; p < glow.size(); ++p) glow[p] = p % 3 == 0;
  for (const ColourMetric metric : kAllMetrics) {
    ColourChoice choice;
    choice.metric = metric;
    choice.brightness = -25;
    choice.allowed = RowsAllowed({0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13});
    choice.glowAllowed = RowsAllowed({0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const std::vector<uint8_t> indices = MatchPicture(SourceOf(picture, glow), choice);
    ASSERT_EQ(indices.size(), glow.size());
    for (std::size_t p = 0; p < indices.size(); ++p) {
      const uint8_t* at = picture.rgba.data() + 4 * p;
      const ColourFlags& allowed = glow[p] != 0 ? choice.glowAllowed : choice.allowed;
      ASSERT_EQ(indices[p], LiteralNearest(allowed, metric, -25, PackRgb(at[0], at[1], at[2])))
          << MetricName(metric) << " pixel " << p;
    }
  }
}

TEST(PictureMatch, PicturesOfManyBandsMatchEachColourAlikeWhereverItStands) {
  // More pixels than one band holds, drawing on one pool of colours, so that
  // most colours of each band were met in an earlier one; glow on every
  // fifth pixel, see-through on every seventh.
  std::mt19937 random(11);
  std::vector<uint32_t> pool(3000);
  for (uint32_t& colour : pool) colour = random() & 0xFFFFFF;
  const Image picture = MakePicture(1100, 500, [&](uint32_t x, uint32_t) {
    return (x % 7 == 3 ? 0x10000000u : 0xFF000000u) | pool[random() % pool.size()];
  });
  std::vector<uint8_t> glow(picture.rgba.size() / 4);
  for (std::size_t p = 0; p < glow.size(); ++p) glow[p] = p % 5 == 0;
  ColourChoice choice;
  choice.brightness = 35;
  choice.allowed = RowsAllowed({0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13});
  choice.glowAllowed = RowsAllowed({14, 15});
  choice.seeThrough = true;
  const std::vector<uint8_t> indices = MatchPicture(SourceOf(picture, glow), choice);
  std::map<uint32_t, int> literal;  // by key: colour, and the glow bit
  for (std::size_t p = 0; p < indices.size(); ++p) {
    const uint8_t* at = picture.rgba.data() + 4 * p;
    if (at[3] < kOpaqueAlpha) {
      ASSERT_EQ(indices[p], 255) << "pixel " << p;
      continue;
    }
    const uint32_t rgb = PackRgb(at[0], at[1], at[2]);
    const PixelKind kind = glow[p] != 0 ? kGlowPixel : kOrdinaryPixel;
    const auto [place, fresh] = literal.try_emplace(rgb | (kind == kGlowPixel ? kGlowKeyBit : 0), 0);
    if (fresh) place->second = LiteralNearest(AllowedFor(choice, kind), ColourMetric::Sum, 35, rgb);
    ASSERT_EQ(indices[p], place->second) << "pixel " << p;
  }
}

TEST(DistinctKeys, EachKeyBecomesTheNumberOfItsOneEntryAndLeftOutKeysStay) {
  // Keys that share their low bits, their high bits, the largest and the
  // smallest key, many repeats and left-out keys among them; and no keys.
  std::mt19937 random(5);
  std::vector<uint32_t> pool = {0, 1, kListKeyLimit - 1, 0x1FFF, 0x2000, 0x3FFF, 0x123456, 0x1123456, 0xFFFFFF};
  for (int i = 0; i < 500; ++i) pool.push_back(random() % kListKeyLimit);
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{70000}}) {
    std::vector<uint32_t> keys(count);
    for (uint32_t& key : keys) key = random() % 9 == 0 ? kNoColourKey : pool[random() % pool.size()];
    std::vector<uint32_t> numbers = keys, distinct;
    KeyNumbering scratch;
    NumberDistinctKeys(numbers, distinct, scratch);
    std::set<uint32_t> expected(keys.begin(), keys.end());
    expected.erase(kNoColourKey);
    EXPECT_EQ(std::set<uint32_t>(distinct.begin(), distinct.end()), expected);
    EXPECT_EQ(distinct.size(), expected.size()) << "each key once";
    for (std::size_t i = 0; i < count; ++i) {
      if (keys[i] == kNoColourKey) {
        ASSERT_EQ(numbers[i], kNoColourKey);
      } else {
        ASSERT_LT(numbers[i], distinct.size());
        ASSERT_EQ(distinct[numbers[i]], keys[i]) << "key " << i;
      }
    }
  }
}

TEST(PictureMatch, KeepExactGivesAnIndexedPictureInTheGamePaletteBackWhereItsRowsAreAllowed) {
  const Image picture = AllGameColours(true);
  for (const NamedRows& preset : PresetRows()) {
    for (const ColourMetric metric : kAllMetrics) {
      ColourChoice choice;
      choice.metric = metric;
      choice.brightness = 30;  // kept pixels are not shifted
      choice.allowed = preset.allowed;
      choice.keepExact = true;
      const std::vector<uint8_t> kept = MatchPicture(SourceOf(picture), choice);
      for (int g = 0; g < 256; ++g) {
        // A colour whose own index is not allowed is still exact when an
        // allowed duplicate has it (247, fullbright, is 76's colour).
        const uint32_t rgb = GameRgb(g);
        const int duplicate = LowestWithColour(preset.allowed, rgb);
        const int expected = preset.allowed[g] != 0 ? g
                             : duplicate >= 0       ? duplicate
                                                    : LiteralNearest(preset.allowed, metric, 30, rgb);
        ASSERT_EQ(kept[g], expected) << preset.name << " " << MetricName(metric) << " colour " << g;
      }
    }
  }
  // Without it the duplicate colours go to the lowest index, as the editor's do.
  ColourChoice plain;
  plain.allowed = PresetRows()[0].allowed;
  const std::vector<uint8_t> matched = MatchPicture(SourceOf(picture), plain);
  EXPECT_EQ(matched[175], 16);  // into the shirt row
  EXPECT_EQ(matched[48], 0);
  EXPECT_EQ(matched[100], 100);
}

TEST(PictureMatch, KeepExactOnTruecolourKeepsEachExactColourUnderItsLowestAllowedIndex) {
  const Image picture = AllGameColours(false);
  for (const NamedRows& preset : PresetRows()) {
    ColourChoice choice;
    choice.metric = ColourMetric::Perceptual;
    choice.brightness = -40;
    choice.allowed = preset.allowed;
    choice.keepExact = true;
    const std::vector<uint8_t> kept = MatchPicture(SourceOf(picture), choice);
    for (int g = 0; g < 256; ++g) {
      const uint32_t rgb = GameRgb(g);
      const int lowest = LowestWithColour(preset.allowed, rgb);
      const int expected = lowest >= 0 ? lowest : LiteralNearest(preset.allowed, choice.metric, -40, rgb);
      ASSERT_EQ(kept[g], expected) << preset.name << " colour " << g;
    }
  }
  // Colour 175 is colour 16's: under the skin rows (no shirt row) it stays 175.
  ColourChoice skin;
  skin.allowed = PresetRows()[1].allowed;
  skin.brightness = 50;
  skin.keepExact = true;
  EXPECT_EQ(MatchPicture(SourceOf(picture), skin)[175], 175);
}

TEST(PictureMatch, SeeThroughPixelsBecome255AndNoOtherPixelDoes) {
  // Alpha 0, 127, 128 and 255 over game colour 255 itself, and white.
  const uint32_t colour255 = GameRgb(255);
  const Image picture = MakePicture(4, 2, [&](uint32_t x, uint32_t y) {
    const uint32_t alpha[] = {0x00, 0x7F, 0x80, 0xFF};
    return alpha[x] << 24 | (y == 0 ? colour255 : 0xFFFFFF);
  });
  ColourChoice choice;
  choice.allowed = RowsAllowed({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  choice.seeThrough = true;
  for (const bool keepExact : {false, true}) {
    choice.keepExact = keepExact;
    const std::vector<uint8_t> indices = MatchPicture(SourceOf(picture), choice);
    EXPECT_EQ(indices[0], 255);
    EXPECT_EQ(indices[1], 255);
    EXPECT_EQ(indices[4], 255);
    EXPECT_EQ(indices[5], 255);
    EXPECT_EQ(indices[2], LiteralNearest(AllowedFor(choice, kOrdinaryPixel), ColourMetric::Sum, 0, colour255));
    EXPECT_NE(indices[2], 255);
    EXPECT_NE(indices[3], 255);
    EXPECT_EQ(indices[6], 254);  // white
  }
  // Without see-through alpha means nothing, and 255 is a colour like another.
  choice.seeThrough = false;
  const std::vector<uint8_t> opaque = MatchPicture(SourceOf(picture), choice);
  EXPECT_EQ(opaque, (std::vector<uint8_t>{255, 255, 255, 255, 254, 254, 254, 254}));
}

TEST(PictureMatch, ASeeThroughTextureFromTheGameComesBackUnchanged) {
  // Every game colour stored by its index, 255 standing for see-through:
  // with see-through and keep-exact on, every index comes back as it was.
  const Image picture = AllGameColours(true);
  ColourChoice choice;
  choice.allowed = RowsAllowed({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  choice.seeThrough = true;
  choice.keepExact = true;
  std::vector<uint8_t> identity(256);
  for (int g = 0; g < 256; ++g) identity[g] = static_cast<uint8_t>(g);
  EXPECT_EQ(MatchPicture(SourceOf(picture), choice), identity);
  EXPECT_EQ(KindOf(SourceOf(picture), choice, 255), kSeeThroughPixel);
  // Without keep-exact, or with another colour at 255 in the source's
  // palette, index 255 is a colour like another and 255 is never chosen.
  for (const bool otherColour : {false, true}) {
    Image other = picture;
    choice.keepExact = otherColour;
    if (otherColour) other.palette[255] = {1, 2, 3, 255};
    if (otherColour) std::copy(other.palette[255].begin(), other.palette[255].end(), other.rgba.begin() + 4 * 255);
    const std::vector<uint8_t> indices = MatchPicture(SourceOf(other), choice);
    EXPECT_NE(indices[255], 255) << otherColour;
    EXPECT_EQ(KindOf(SourceOf(other), choice, 255), kOrdinaryPixel);
  }
}

TEST(PictureMatch, GlowMaskGivesTheGlowColoursToThePixelsThatAreNotBlackInIt) {
  const Image mask = MakePicture(3, 1, [](uint32_t x, uint32_t) -> uint32_t {
    const uint32_t colours[] = {0xFF000000, 0xFF010000, 0x00000001};  // black; not black; not black though clear
    return colours[x];
  });
  const std::vector<uint8_t> glow = GlowFromMask(mask.rgba);
  EXPECT_EQ(glow, (std::vector<uint8_t>{0, 1, 1}));
  const uint32_t fire = GameRgb(235);
  const Image picture = MakePicture(3, 1, [&](uint32_t, uint32_t) { return 0xFF000000 | fire; });
  ColourChoice choice;
  choice.allowed = PresetRows()[0].allowed;
  choice.glowAllowed = RowsAllowed({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  const std::vector<uint8_t> indices = MatchPicture(SourceOf(picture, glow), choice);
  EXPECT_LT(RowOf(indices[0]), 14);
  EXPECT_EQ(indices[1], 235);
  EXPECT_EQ(indices[2], 235);
}

TEST(PictureMatch, MeanErrorIsInEachMetricsUnitsOverThePixelsThatShow) {
  // Black shown as black, and 10, 20, 30 shown as black; a see-through
  // pixel, which does not count.
  const Image picture = MakePicture(3, 1, [](uint32_t x, uint32_t) -> uint32_t {
    const uint32_t colours[] = {0xFF000000, 0xFF0A141E, 0x00FFFFFF};
    return colours[x];
  });
  const std::vector<uint8_t> indices = {0, 0, 255};
  ColourChoice choice;
  choice.seeThrough = true;
  EXPECT_DOUBLE_EQ(MeanColourError(SourceOf(picture), indices, choice, ColourMetric::Sum), 30);
  EXPECT_DOUBLE_EQ(MeanColourError(SourceOf(picture), indices, choice, ColourMetric::Rgb), 700);
  const MetricPoint lab = PointOf(ColourMetric::Perceptual, 0x0A141E);
  const double distance = std::sqrt(lab[0] * lab[0] + lab[1] * lab[1] + lab[2] * lab[2]) / kOklabScale;
  EXPECT_DOUBLE_EQ(MeanColourError(SourceOf(picture), indices, choice, ColourMetric::Perceptual), distance / 2);
  choice.seeThrough = false;  // now white shown as 255 counts too
  EXPECT_DOUBLE_EQ(MeanColourError(SourceOf(picture), indices, choice, ColourMetric::Sum),
                   (0 + 60 + (255 - 159) + (255 - 91) + (255 - 83)) / 3.0);
}

}  // namespace
