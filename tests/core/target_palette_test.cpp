// The core's colour rules on palettes of our own: a grey ramp, where the
// nearest colour has a closed form in each metric (the median of the three
// components by the sum of differences, their rounded mean by squared
// distance), and a palette holding every grey twice, where the lowest of
// equal colours, keep-exact and the editor's match meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "core/auto_brightness.h"
#include "core/colour_match.h"
#include "core/dither.h"
#include "core/picture_match.h"
#include "tests/core/colour_test_support.h"

namespace {

int Median(int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); }
// The mean of three whole numbers rounded: it is never half way.
int RoundedMean(int a, int b, int c) { return (a + b + c + 1) / 3; }

ColourFlags Range(int first, int last) {
  ColourFlags allowed{};
  for (int g = first; g <= last; ++g) allowed[static_cast<std::size_t>(g)] = 1;
  return allowed;
}

TEST(TargetPalette, AGreyRampMatchesEachColourByTheMetricsClosedForm) {
  std::mt19937 random(20);
  const Image picture = MakePicture(64, 64, [&](uint32_t, uint32_t) { return 0xFF000000 | (random() & 0xFFFFFF); });
  struct RampCase { ColourMetric metric; int first, last; };
  const RampCase kCases[] = {{ColourMetric::Sum, 0, 255}, {ColourMetric::Sum, 0, 223},  {ColourMetric::Sum, 32, 63},
                             {ColourMetric::Rgb, 0, 255}, {ColourMetric::Rgb, 100, 223}};
  for (const RampCase& c : kCases) {
    ColourChoice choice;
    choice.palette = GreyPalette(0xFF);
    choice.metric = c.metric;
    choice.allowed = Range(c.first, c.last);
    const std::vector<uint8_t> indices = MatchPicture(SourceOf(picture), choice);
    int wrong = 0;
    for (std::size_t p = 0; p < indices.size(); ++p) {
      const uint8_t* at = &picture.rgba[4 * p];
      // Both distances only grow away from their best grey, so the nearest
      // allowed one is that grey moved into the allowed range.
      const int best = c.metric == ColourMetric::Sum ? Median(at[0], at[1], at[2]) : RoundedMean(at[0], at[1], at[2]);
      wrong += indices[p] != std::clamp(best, c.first, c.last) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << MetricName(c.metric) << " " << c.first << "-" << c.last;
  }
  // The editor's match of palette entries (an indexed picture's way) and the
  // perceptual metric agree on greys: each is its own colour.
  std::vector<Colour> greys(256);
  for (int v = 0; v < 256; ++v) greys[static_cast<std::size_t>(v)] = {static_cast<int16_t>(v), static_cast<int16_t>(v), static_cast<int16_t>(v)};
  std::vector<int16_t> matches(256, -1);
  MatchColours(GreyPalette(0xFF), greys, Range(0, 255), 0, matches);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(matches[static_cast<std::size_t>(v)], v);
  const Image ramp = MakePicture(256, 1, [](uint32_t x, uint32_t) { return 0xFF000000 | x * 0x010101; });
  ColourChoice perceptual;
  perceptual.palette = GreyPalette(0xFF);
  perceptual.metric = ColourMetric::Perceptual;
  perceptual.allowed = Range(0, 255);
  const std::vector<uint8_t> itself = MatchPicture(SourceOf(ramp), perceptual);
  for (int v = 0; v < 256; ++v) EXPECT_EQ(itself[static_cast<std::size_t>(v)], v);
}

TEST(TargetPalette, EqualColoursGoToTheLowerAndKeepExactKeepsAnIndexedPictureWhole) {
  const TargetPalette twice = GreyPalette(0xFE);
  // Every index once, as a picture stored in the palette and as its colours only.
  Image indexed = MakePicture(16, 16, [](uint32_t x, uint32_t y) { return 0xFF000000 | ((16 * y + x) & 0xFE) * 0x010101; });
  for (int g = 0; g < 256; ++g) {
    const auto grey = static_cast<uint8_t>(g & 0xFE);
    indexed.palette.push_back({grey, grey, grey, 255});
    indexed.indices.push_back(static_cast<uint8_t>(g));
  }
  Image truecolour = indexed;
  truecolour.palette.clear();
  truecolour.indices.clear();
  for (const ColourMetric metric : kAllMetrics) {
    ColourChoice choice;
    choice.palette = twice;
    choice.metric = metric;
    choice.allowed = Range(0, 255);
    std::vector<uint8_t> lower(256);
    for (int g = 0; g < 256; ++g) lower[static_cast<std::size_t>(g)] = static_cast<uint8_t>(g & 0xFE);
    // Matched: each colour to the lower of its two entries.
    EXPECT_EQ(MatchPicture(SourceOf(indexed), choice), lower) << MetricName(metric);
    choice.keepExact = true;
    // Kept: the indexed picture comes back index for index; its colours only
    // cannot tell the twins apart and keep the lower.
    EXPECT_EQ(MatchPicture(SourceOf(indexed), choice), indexed.indices) << MetricName(metric);
    EXPECT_EQ(MatchPicture(SourceOf(truecolour), choice), lower) << MetricName(metric);
    // Dithering keeps them too, and an exact picture passes on no error.
    for (const DitherMethod method : {DitherMethod::FloydSteinberg, DitherMethod::Ordered}) {
      EXPECT_EQ(DitherPicture(SourceOf(indexed), choice, method), indexed.indices) << MetricName(metric);
    }
    choice.keepExact = false;
    EXPECT_EQ(DitherPicture(SourceOf(truecolour), choice, DitherMethod::FloydSteinberg), lower) << MetricName(metric);
    // Its exact colours lose nothing: the mean error is 0, the best brightness 0.
    EXPECT_EQ(MeanColourError(SourceOf(truecolour), lower, choice, metric), 0.0) << MetricName(metric);
    EXPECT_EQ(ChooseBrightness(SourceOf(truecolour), choice, metric).brightness, 0) << MetricName(metric);
  }
}

}  // namespace
