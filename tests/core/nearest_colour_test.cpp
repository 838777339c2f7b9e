// The colour metrics and the nearest allowed game colour: OKLab and sRGB
// against their published values, colours whose nearest game colour is worked
// out by hand, and every search path against the literal definition.
#include "core/nearest_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/srgb.h"
#include "tests/core/engine_model.h"
#include "tests/core/colour_test_support.h"

namespace {

TEST(ColourSpaces, OklabPointsOfThePrimariesAreThePublishedOnesInSteps) {
  // OKLab's own reference values, times 4096, rounded.
  struct Case {
    uint32_t rgb;
    MetricPoint lab;
  };
  const Case cases[] = {
      {0x000000, {0, 0, 0}},
      {0xFFFFFF, {4096, 0, 0}},
      {0xFF0000, {2572, 921, 515}},    // 0.627955, 0.224863, 0.125846
      {0x00FF00, {3549, -958, 735}},   // 0.866440, -0.233888, 0.179498
      {0x0000FF, {1851, -133, -1276}}, // 0.452014, -0.032457, -0.311528
  };
  for (const Case& c : cases) EXPECT_EQ(PointOf(ColourMetric::Perceptual, c.rgb), c.lab) << std::hex << c.rgb;
  EXPECT_EQ(PointOf(ColourMetric::Rgb, 0x123456), (MetricPoint{0x12, 0x34, 0x56}));
}

TEST(ColourSpaces, SrgbEncodingRoundsInTheEncodedScale) {
  for (int v = 0; v < 256; ++v) {
    const auto value = static_cast<uint8_t>(v);
    EXPECT_EQ(SrgbFromLinear(LinearFromSrgb(value)), v);
  }
  EXPECT_DOUBLE_EQ(LinearFromSrgb(255), 1.0);
  EXPECT_NEAR(LinearFromSrgb(128), 0.2158605, 1e-7);
  // Linear 0.5 encodes as 187.52, so 188; the decoded half-way point between
  // two intensities goes up, just below it stays down.
  EXPECT_EQ(SrgbFromLinear(0.5), 188);
  const double halfway = std::pow((100.5 / 255 + 0.055) / 1.055, 2.4);
  EXPECT_EQ(SrgbFromLinear(halfway), 101);
  EXPECT_EQ(SrgbFromLinear(std::nextafter(halfway, 0.0)), 100);
  EXPECT_EQ(SrgbFromLinear(-1.0), 0);
  EXPECT_EQ(SrgbFromLinear(2.0), 255);
}

struct HandCase {
  uint32_t rgb;
  std::vector<int> rows;
  int nearest;
};

void ExpectHandCases(ColourMetric metric, const std::vector<HandCase>& cases) {
  for (const HandCase& c : cases) {
    const GameCandidates candidates = PrepareCandidates(kGameTargetPalette, RowsAllowed(c.rows), metric);
    uint8_t nearest = 0;
    NearestColours(candidates, 0, std::span<const uint32_t>(&c.rgb, 1), std::span<uint8_t>(&nearest, 1));
    EXPECT_EQ(nearest, c.nearest) << MetricName(metric) << " " << std::hex << c.rgb;
  }
}

// Row 0 is the grey ramp 0, 15, 31, 47, 63, 75, 91, 107, 123, 139, ... (entry
// i holds grey 16 i - 1 from entry 1 on, with 75 at 5).
TEST(NearestColour, SumOfDifferencesByHand) {
  ExpectHandCases(ColourMetric::Sum, {
      {0x000000, {0, 3}, 0},        // equal to 0 and to 48: the lower
      {0x0F0B07, {1, 10}, 16},      // equal to 16 and to 175: the lower
      {0x171717, {0}, 1},           // grey 23: 24 from grey 15 and from 31: the lower
      {0x6464A0, {0}, 7},           // 100, 100, 160: the sum is least at the middle component, 100: grey 107 (67) beats 91 (87)
      {0x00FF00, {0}, 0},           // pure green: grey v is 255 + v away, so black
      {0xFF0000, {0, 4}, 79},       // pure red: red 127 (128 away) beats any grey (at least 255)
  });
}

TEST(NearestColour, SquaredRgbByHand) {
  ExpectHandCases(ColourMetric::Rgb, {
      {0x000000, {0, 3}, 0},
      {0x0F0B07, {1, 10}, 16},
      {0x171717, {0}, 1},           // 192 from grey 15 and from 31: the lower
      {0x6464A0, {0}, 8},           // squares are least at the mean, 120: grey 123 (2427) beats 107 (2907)
      {0x00FF00, {0}, 6},           // 2v^2 + (255 - v)^2 is least at v = 85: grey 91 (43458) beats 75 (43650)
      {0xFF0000, {0, 4}, 79},       // red 127 is 128^2 away, a grey at least 2 * 85^2 + 170^2
  });
}

TEST(NearestColour, PerceptualByHand) {
  ExpectHandCases(ColourMetric::Perceptual, {
      {0x000000, {0, 3}, 0},
      {0x0F0B07, {1, 10}, 16},
      {0x070707, {0}, 1},           // grey 7 has lightness 0.129: nearer grey 15 (0.168) than black (0)
      {0x171717, {0}, 2},           // grey 23, lightness 0.2047: grey 31 (0.2393) beats 15 (0.1684)
      {0x6464A0, {0}, 7},           // lightness 0.530, the tint the same for every grey: grey 107 (0.528)
      {0x3C5A28, {0, 12}, 202},     // olive 60, 90, 40 (L 0.431, a -0.059, b 0.060) keeps its hue: olive 91, 71, 0
                                    // (L 0.407, b 0.083; 0.067 away) where the sum and RGB take grey 63 (0.105 away)
  });
  ExpectHandCases(ColourMetric::Sum, {{0x3C5A28, {0, 12}, 4}});
  ExpectHandCases(ColourMetric::Rgb, {{0x3C5A28, {0, 12}, 4}});
}

std::vector<uint32_t> TestColours() {
  std::vector<uint32_t> colours;
  for (int g = 0; g < 256; ++g) colours.push_back(GameRgb(g));
  for (const uint32_t corner : {0x000000u, 0xFFFFFFu, 0xFF0000u, 0x00FF00u, 0x0000FFu, 0xFFFF00u, 0x00FFFFu, 0xFF00FFu}) {
    colours.push_back(corner);
  }
  std::mt19937 random(11);
  for (int i = 0; i < 700; ++i) colours.push_back(random() & 0xFFFFFF);
  return colours;  // 964 colours: an odd number of vector pairs is covered by the batches
}

std::vector<EnginePath> RunnablePaths() {
  std::vector<EnginePath> paths = {EnginePath::Plain};
  if (EnginePathAvailable(EnginePath::Avx2)) paths.push_back(EnginePath::Avx2);
  return paths;
}

TEST(NearestColour, EveryPathGivesTheLiteralChoice) {
  std::vector<ColourFlags> sets;
  for (const NamedRows& preset : PresetRows()) sets.push_back(preset.allowed);
  ColourFlags single{};
  single[200] = 1;
  sets.push_back(single);
  ColourFlags scattered{};
  for (int g = 3; g < 256; g += 7) scattered[g] = 1;  // 36 colours: a part-filled last block
  sets.push_back(scattered);
  const std::vector<uint32_t> colours = TestColours();
  for (const ColourMetric metric : kAllMetrics) {
    for (const int brightness : {0, 15, -35, 100, -100}) {
      for (const ColourFlags& allowed : sets) {
        std::vector<int> expected;
        for (const uint32_t rgb : colours) expected.push_back(LiteralNearest(allowed, metric, brightness, rgb));
        for (const EnginePath path : RunnablePaths()) {
          const GameCandidates candidates = PrepareCandidates(kGameTargetPalette, allowed, metric, path);
          std::vector<uint8_t> nearest(colours.size());
          NearestColours(candidates, brightness, colours, nearest);
          for (std::size_t i = 0; i < colours.size(); ++i) {
            ASSERT_EQ(nearest[i], expected[i]) << MetricName(metric) << " brightness " << brightness << " colour "
                                               << std::hex << colours[i] << " path " << static_cast<int>(path);
          }
        }
      }
    }
  }
}

TEST(NearestColour, PointsAnywhereInTheBoundsAndBeyondThemGiveTheLiteralChoice) {
  // Dithering moves points to the edges of the bounds, where the vector
  // lanes hold their largest differences.
  std::mt19937 random(5);
  for (const ColourMetric metric : kAllMetrics) {
    const PointBounds bounds = BoundsOf(metric);
    std::vector<MetricPoint> points;
    for (int corner = 0; corner < 8; ++corner) {
      MetricPoint point;
      for (int k = 0; k < 3; ++k) point[k] = (corner >> k & 1) != 0 ? bounds.highest[k] : bounds.lowest[k];
      points.push_back(point);
    }
    for (int i = 0; i < 300; ++i) {
      MetricPoint point;
      for (int k = 0; k < 3; ++k) {
        const int span = bounds.highest[k] - bounds.lowest[k];
        point[k] = static_cast<int16_t>(bounds.lowest[k] - span / 4 + static_cast<int>(random() % (3 * span / 2 + 1)));
      }
      points.push_back(point);
    }
    for (const NamedRows& preset : PresetRows()) {
      for (const EnginePath path : RunnablePaths()) {
        const GameCandidates candidates = PrepareCandidates(kGameTargetPalette, preset.allowed, metric, path);
        std::vector<uint8_t> nearest(points.size());
        NearestToPoints(candidates, points, nearest);
        for (std::size_t i = 0; i < points.size(); ++i) {
          const std::array<int32_t, 3> wide = {points[i][0], points[i][1], points[i][2]};
          ASSERT_EQ(nearest[i], LiteralNearestToPoint(preset.allowed, metric, ClampedPoint(BoundsOf(metric), wide)))
              << MetricName(metric) << " " << preset.name << " point " << i;
          ASSERT_EQ(NearestToPoint(candidates, points[i]), nearest[i]);
        }
      }
    }
  }
}

TEST(NearestColour, SumsChooseAsTheEditorsLiteralRuleDoes) {
  // The editor's rule written out literally (single-precision distances, the
  // shift in extended reals) over random picture palettes, for every preset
  // and brightness values that include the corners of its 80-bit rounding.
  // Where the editor finds no colour (every sum 765), the nearest is still given.
  std::mt19937 random(21);
  const RowFlags allRows = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  for (const int brightness : {0, 5, -5, 25, -50, 75, -100, 100, 335}) {
    Palette palette;
    std::vector<uint32_t> colours(256);
    for (int s = 0; s < 256; ++s) {
      const uint32_t rgb = random() & 0xFFFFFF;
      colours[s] = rgb;
      palette[s] = {BlueOf(rgb), GreenOf(rgb), RedOf(rgb)};
    }
    palette[0] = {0, 0, 0};
    colours[0] = 0;
    std::vector<ColourFlags> sets;
    for (const NamedRows& preset : PresetRows()) sets.push_back(preset.allowed);
    ColourFlags onlyWhite{};
    onlyWhite[254] = 1;  // black is 765 from it: no match for the editor
    sets.push_back(onlyWhite);
    for (const ColourFlags& allowed : sets) {
      PaletteMap unmatched;
      unmatched.fill(-1);
      const PaletteMap editor = ModelColourMap(palette, allRows, allowed, brightness, false, unmatched, ModelReals::Exact);
      for (const EnginePath path : RunnablePaths()) {
        const GameCandidates candidates = PrepareCandidates(kGameTargetPalette, allowed, ColourMetric::Sum, path);
        std::vector<uint8_t> nearest(256);
        NearestColours(candidates, brightness, colours, nearest);
        for (int s = 0; s < 256; ++s) {
          const int expected = editor[s] >= 0 ? editor[s] : LiteralNearest(allowed, ColourMetric::Sum, brightness, colours[s]);
          ASSERT_EQ(nearest[s], expected) << "brightness " << brightness << " colour " << s;
        }
      }
    }
  }
}

TEST(NearestColour, NothingAllowedGivesColourZero) {
  const GameCandidates candidates = PrepareCandidates(kGameTargetPalette, ColourFlags{}, ColourMetric::Rgb);
  std::vector<uint8_t> nearest(3, 9);
  const std::vector<uint32_t> colours = {0xFFFFFF, 0x123456, 0x000000};
  NearestColours(candidates, 0, colours, nearest);
  EXPECT_EQ(nearest, (std::vector<uint8_t>{0, 0, 0}));
}

}  // namespace
