// The brightness search: the same choice and mean error as converting the
// picture at every brightness and comparing with the shift undone, the tie
// rule, and what it finds.
#include "core/auto_brightness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "tests/core/colour_test_support.h"

namespace {

// Every brightness converted whole and measured pixel by pixel, the plain
// way: each matched pixel's game colour scaled back by 100 / (100 + b) and
// compared with the pixel; kept pixels (their colour exactly) count 0.
BrightnessChoice LiteralChoice(const SourcePixels& source, ColourChoice choice, ColourMetric errorMetric) {
  BrightnessChoice best;
  bool first = true;
  for (int brightness = -95; brightness <= 100; brightness += 5) {
    choice.brightness = brightness;
    const std::vector<uint8_t> indices = MatchPicture(source, choice);
    double total = 0;
    int counted = 0;
    for (std::size_t p = 0; p < indices.size(); ++p) {
      if (choice.seeThrough && source.rgba[4 * p + 3] < 128) continue;
      ++counted;
      const uint32_t rgb = PackRgb(source.rgba[4 * p], source.rgba[4 * p + 1], source.rgba[4 * p + 2]);
      const uint32_t game = GameRgb(indices[p]);
      if (choice.keepExact && game == rgb) continue;
      const double scale = 100.0 / (100 + brightness);
      total += RealColourError(errorMetric, RealPointOf(errorMetric, {1.0 * RedOf(rgb), 1.0 * GreenOf(rgb), 1.0 * BlueOf(rgb)}),
                               RealPointOf(errorMetric, {RedOf(game) * scale, GreenOf(game) * scale, BlueOf(game) * scale}));
    }
    const double error = counted == 0 ? 0 : total / counted;
    if (first || error < best.meanError || (error == best.meanError && std::abs(brightness) < std::abs(best.brightness))) {
      best = {brightness, error};
      first = false;
    }
  }
  return best;
}

// Smooth colour fields with some grain and see-through corners, darker than
// the game palette likes.
Image PhotoLike(uint32_t width, uint32_t height, unsigned seed) {
  std::mt19937 random(seed);
  return MakePicture(width, height, [&](uint32_t x, uint32_t y) -> uint32_t {
    const double u = x / static_cast<double>(width), v = y / static_cast<double>(height);
    const auto grain = [&] { return static_cast<int>(random() % 13) - 6; };
    const auto level = [&](double value) { return static_cast<uint8_t>(std::clamp(static_cast<int>(value) + grain(), 0, 255)); };
    const uint32_t alpha = (x < 3 && y < 3) ? 0x20 : 0xFF;
    return alpha << 24 | PackRgb(level(40 + 120 * u * v), level(30 + 90 * std::sin(3 * u + v)), level(60 + 50 * v));
  });
}

TEST(AutoBrightness, ChoosesAsConvertingAtEveryBrightnessDoes) {
  const Image picture = PhotoLike(40, 30, 4);
  std::vector<uint8_t> glow(40 * 30, 0);
  for (std::size_t p = 0; p < glow.size(); p += 7) glow[p] = 1;
  ColourChoice choice;
  choice.allowed = PresetRows()[1].allowed;  // skin rows
  choice.glowAllowed = PresetRows()[5].allowed;
  choice.seeThrough = true;
  for (const bool keepExact : {false, true}) {
    choice.keepExact = keepExact;
    for (const ColourMetric metric : kAllMetrics) {
      choice.metric = metric;
      for (const ColourMetric errorMetric : kAllMetrics) {
        const BrightnessChoice found = ChooseBrightness(SourceOf(picture, glow), choice, errorMetric);
        const BrightnessChoice literal = LiteralChoice(SourceOf(picture, glow), choice, errorMetric);
        EXPECT_EQ(found.brightness, literal.brightness) << MetricName(metric) << " measured " << MetricName(errorMetric);
        EXPECT_NEAR(found.meanError, literal.meanError, 1e-9 * literal.meanError);
      }
    }
  }
}

TEST(AutoBrightness, PicksTheShiftThatUndoesADarkenedPicture) {
  // Every texture colour at half its brightness: doubled, each lands on (or
  // next to) its game colour again, which halved is the pixel; unshifted, the
  // dark colours fall between the game's.
  const Image picture = MakePicture(16, 14, [](uint32_t x, uint32_t y) {
    const uint32_t rgb = GameRgb(static_cast<int>(16 * y + x));
    return 0xFF000000 | PackRgb(RedOf(rgb) / 2, GreenOf(rgb) / 2, BlueOf(rgb) / 2);
  });
  ColourChoice choice;
  choice.allowed = PresetRows()[0].allowed;
  for (const ColourMetric metric : kAllMetrics) {
    choice.metric = metric;
    const BrightnessChoice found = ChooseBrightness(SourceOf(picture), choice, metric);
    EXPECT_EQ(found.brightness, 100) << MetricName(metric);
    const BrightnessChoice literal = LiteralChoice(SourceOf(picture), choice, metric);
    EXPECT_EQ(literal.brightness, 100);
  }
}

TEST(AutoBrightness, EqualErrorsGoToTheBrightnessNearestZero) {
  // Every pixel keeps its game colour: every error is 0.
  const Image kept = MakePicture(16, 4, [](uint32_t x, uint32_t y) { return 0xFF000000 | GameRgb(static_cast<int>(16 * y + x)); });
  ColourChoice choice;
  choice.allowed = PresetRows()[0].allowed;
  choice.keepExact = true;
  const BrightnessChoice exact = ChooseBrightness(SourceOf(kept), choice, ColourMetric::Rgb);
  EXPECT_EQ(exact.brightness, 0);
  EXPECT_EQ(exact.meanError, 0);
  // Only see-through pixels: nothing to measure, every error 0.
  const Image clear = MakePicture(4, 4, [](uint32_t, uint32_t) { return 0x00808080u; });
  choice.seeThrough = true;
  const BrightnessChoice none = ChooseBrightness(SourceOf(clear), choice, ColourMetric::Sum);
  EXPECT_EQ(none.brightness, 0);
  EXPECT_EQ(none.meanError, 0);
}

}  // namespace
