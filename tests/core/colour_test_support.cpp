// What the quake tests share.
#include "tests/core/colour_test_support.h"

#include <array>

#include "core/brightness.h"

// Builds the inputs the colour tests share and a slow reference answer to hold the fast searches
// against. LiteralNearest shifts a colour's brightness, turns it into a point of the metric and
// hands that to LiteralNearestToPoint, which scans the game colours one by one. The preset sets
// and the game colours' points are built on first use and then kept.
TargetPalette GreyPalette(int mask) {
  Palette colours{};
  for (int g = 0; g < 256; ++g) {
    const auto grey = static_cast<int16_t>(g & mask);
    colours[static_cast<std::size_t>(g)] = {grey, grey, grey};
  }
  return MakeTargetPalette(colours);
}

ColourFlags RowsAllowed(const std::vector<int>& rows) {
  ColourFlags allowed{};
  for (const int row : rows) {
    // Row 14 sets flags 224 to 239; a row outside 0..15 would write past the 256 flags.
    for (int i = 0; i < 16; ++i) allowed[16 * row + i] = 1;
  }
  return allowed;
}

const std::vector<NamedRows>& PresetRows() {
  // Tests also pick presets by position, such as [0] and [1], so the order matters.
  static const std::vector<NamedRows> presets = {
      {"texture", RowsAllowed({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13})},  // F5
      {"skin", RowsAllowed({0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13})},         // F6
      {"shirt", RowsAllowed({1})},                                              // F7
      {"pants", RowsAllowed({6})},                                              // F8
      {"fire", RowsAllowed({14})},                                              // F9
      {"all", RowsAllowed({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})},
  };
  return presets;
}

Image MakePicture(uint32_t width, uint32_t height, const std::function<uint32_t(uint32_t, uint32_t)>& colourAt) {
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Called once per pixel, row by row from the left: a function drawing random numbers relies
      // on this order to give the same picture each time.
      const uint32_t argb = colourAt(x, y);
      uint8_t* at = image.rgba.data() + 4 * (static_cast<std::size_t>(y) * width + x);
      at[0] = RedOf(argb);
      at[1] = GreenOf(argb);
      at[2] = BlueOf(argb);
      at[3] = static_cast<uint8_t>(argb >> 24);
      if (at[3] != 255) image.hasAlpha = true;
    }
  }
  return image;
}

SourcePixels SourceOf(const Image& image, const std::vector<uint8_t>& glow) {
  return {image.width, image.height, image.rgba, image.palette, image.indices, glow};
}

int LiteralNearest(const ColourFlags& allowed, ColourMetric metric, int brightness, uint32_t rgb) {
  const uint32_t shifted = PackRgb(static_cast<uint8_t>(ShiftedComponent(RedOf(rgb), brightness)),
                                   static_cast<uint8_t>(ShiftedComponent(GreenOf(rgb), brightness)),
                                   static_cast<uint8_t>(ShiftedComponent(BlueOf(rgb), brightness)));
  return LiteralNearestToPoint(allowed, metric, PointOf(metric, shifted));
}

int LiteralNearestToPoint(const ColourFlags& allowed, ColourMetric metric, const MetricPoint& point) {
  // The game colours' points, worked out once per metric.
  static const auto gamePoints = [] {
    // Indexed by the metric's enum value, which must therefore stay within 0..2.
    std::array<std::array<MetricPoint, 256>, 3> points;
    for (const ColourMetric each : kAllMetrics) {
      for (int g = 0; g < 256; ++g) points[static_cast<int>(each)][g] = PointOf(each, GameRgb(g));
    }
    return points;
  }();
  int best = -1;
  int32_t bestDistance = 0;
  for (int g = 0; g < 256; ++g) {
    if (allowed[g] == 0) continue;
    const int32_t distance = PointDistance(metric, point, gamePoints[static_cast<int>(metric)][g]);
    // The strict comparison keeps the lowest index on ties: black, equally near 0 and 48, gives 0.
    if (best < 0 || distance < bestDistance) {
      best = g;
      bestDistance = distance;
    }
  }
  // With nothing allowed best is still -1, and the caller gets 0, just as for a real match with
  // colour 0.
  return best < 0 ? 0 : best;
}

