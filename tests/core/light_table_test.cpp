// The game's light table: the properties its rule fixes (the identity at full
// light up to repeated colours, the fullbright rows untouched, nothing ever
// darkened into them), lightness that never rises as the light falls, and
// every level against the rule written out literally.
#include "core/light_table.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

#include "core/colour_metric.h"

namespace {

constexpr int kFullbright = 224;

// OKLab's lightness of a game colour, in the metric's steps.
int Lightness(int g) { return PointOf(ColourMetric::Perceptual, GameRgb(g))[0]; }

TEST(LightTable, FullLightIsTheIdentityUpToRepeatedColoursAndFullbrightsStayAtEveryLevel) {
  const LightMap full = LightMapAt(4);
  int repeated = 0;
  for (int g = 0; g < kFullbright; ++g) {
    const int drawn = full[static_cast<std::size_t>(g)];
    // Either the colour itself or the first entry of the very same colour.
    EXPECT_EQ(GameRgb(drawn), GameRgb(g)) << g;
    int first = 0;
    while (GameRgb(first) != GameRgb(g)) ++first;
    EXPECT_EQ(drawn, first) << g;
    repeated += drawn != g ? 1 : 0;
  }
  // The palette does repeat colours (157 is 141, 223 is 32): the identity
  // holds only up to them.
  EXPECT_GT(repeated, 0);
  EXPECT_EQ(full[157], 141);
  for (const int quarters : kLightQuarters) {
    const LightMap map = LightMapAt(quarters);
    for (int g = kFullbright; g < 256; ++g) EXPECT_EQ(map[static_cast<std::size_t>(g)], g) << quarters << "/4, " << g;
  }
}

TEST(LightTable, DarkerLevelsStayOutOfTheFullbrightRowsAndNeverGetLighter) {
  LightMap brighter = LightMapAt(kLightQuarters[0]);
  for (std::size_t level = 1; level < kLightQuarters.size(); ++level) {
    const LightMap darker = LightMapAt(kLightQuarters[level]);
    for (int g = 0; g < kFullbright; ++g) {
      const std::size_t i = static_cast<std::size_t>(g);
      EXPECT_LT(darker[i], kFullbright) << kLightQuarters[level] << "/4, " << g;
      // In perceived lightness, not per component: a darkened pure blue (208)
      // is drawn with some red and green, yet darker to the eye.
      EXPECT_LE(Lightness(darker[i]), Lightness(brighter[i])) << kLightQuarters[level] << "/4, " << g;
    }
    brighter = darker;
  }
  // Worked by hand: black stays black; the lightest grey of row 0 (15: 235)
  // is 118 at half light, drawn as grey 123 (8), and 59 at a quarter, drawn
  // as grey 63 (4).
  EXPECT_EQ(LightMapAt(1)[0], 0);
  EXPECT_EQ(LightMapAt(2)[15], 8);
  EXPECT_EQ(LightMapAt(1)[15], 4);
}

// The rule literally: each stored component times quarters / 4, halves up,
// then the first of the colours 0..223 at the least squared distance.
TEST(LightTable, EveryLevelIsTheLiteralRule) {
  for (const int quarters : kLightQuarters) {
    const LightMap map = LightMapAt(quarters);
    for (int g = 0; g < kFullbright; ++g) {
      const uint32_t rgb = GameRgb(g);
      const int target[3] = {(RedOf(rgb) * quarters + 2) / 4, (GreenOf(rgb) * quarters + 2) / 4,
                             (BlueOf(rgb) * quarters + 2) / 4};
      int best = 0;
      long bestDistance = -1;
      for (int candidate = 0; candidate < kFullbright; ++candidate) {
        const uint32_t c = GameRgb(candidate);
        const long dr = RedOf(c) - target[0], dg = GreenOf(c) - target[1], db = BlueOf(c) - target[2];
        const long distance = dr * dr + dg * dg + db * db;
        if (bestDistance < 0 || distance < bestDistance) best = candidate, bestDistance = distance;
      }
      EXPECT_EQ(map[static_cast<std::size_t>(g)], best) << quarters << "/4, " << g;
    }
  }
}

}  // namespace
