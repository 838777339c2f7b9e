// The brightness search: the same choice and mean error as converting the
// picture at every brightness and comparing, the tie rule, and what it finds
// when the error is measured in the matching metric itself.
#include "palette/auto_brightness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "tests/quake/quake_test_support.h"

namespace {

// Every brightness converted whole and measured, the plain way.
BrightnessChoice LiteralChoice(const SourcePixels& source, ColourChoice choice, ColourMetric errorMetric) {
  BrightnessChoice best;
  bool first = true;
  for (int brightness = -100; brightness <= 100; brightness += 5) {
    choice.brightness = brightness;
    const double error = MeanColourError(source, MatchPicture(source, choice), choice, errorMetric);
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
        // Measured in the metric it matches by, the unshifted colours are
        // already the nearest: no shift can do better than 0.
        if (errorMetric == metric) {
          EXPECT_EQ(found.brightness, 0) << MetricName(metric);
        }
      }
    }
  }
}

TEST(AutoBrightness, MatchingBySumsAndMeasuringPerceptuallyCanFindAShift) {
  // A field from green to red over a little blue: the sums send some of its
  // colours where a brighter shift, seen perceptually, does better.
  const Image picture = MakePicture(48, 32, [](uint32_t x, uint32_t y) {
    return 0xFF000000 | PackRgb(static_cast<uint8_t>(230 * x / 48), static_cast<uint8_t>(40 + 100 * y / 32), 20);
  });
  ColourChoice choice;
  choice.allowed = PresetRows()[0].allowed;
  const BrightnessChoice found = ChooseBrightness(SourceOf(picture), choice, ColourMetric::Perceptual);
  EXPECT_NE(found.brightness, 0);
  choice.brightness = found.brightness;
  const double shifted = MeanColourError(SourceOf(picture), MatchPicture(SourceOf(picture), choice), choice, ColourMetric::Perceptual);
  choice.brightness = 0;
  const double unshifted = MeanColourError(SourceOf(picture), MatchPicture(SourceOf(picture), choice), choice, ColourMetric::Perceptual);
  EXPECT_LT(shifted, unshifted);
  EXPECT_DOUBLE_EQ(found.meanError, shifted);
}

TEST(AutoBrightness, EqualErrorsGoToTheBrightnessNearestZero) {
  // One allowed colour: every brightness gives the same picture.
  const Image picture = PhotoLike(8, 8, 1);
  ColourChoice choice;
  choice.allowed[37] = 1;
  const BrightnessChoice found = ChooseBrightness(SourceOf(picture), choice, ColourMetric::Rgb);
  EXPECT_EQ(found.brightness, 0);
  // Only see-through pixels: nothing to measure, every error 0.
  const Image clear = MakePicture(4, 4, [](uint32_t, uint32_t) { return 0x00808080u; });
  choice.seeThrough = true;
  const BrightnessChoice none = ChooseBrightness(SourceOf(clear), choice, ColourMetric::Sum);
  EXPECT_EQ(none.brightness, 0);
  EXPECT_EQ(none.meanError, 0);
}

}  // namespace
