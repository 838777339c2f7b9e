// The colour distances the converter can match by: the editor's sum of
// component differences, the squared RGB distance, and a perceptual distance
// (squared distance in OKLab). Each metric works on points of its own: red,
// green, blue for the first two, OKLab coordinates in whole steps for the
// third. Pure.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "core/game_palette.h"

enum class ColourMetric {
  Sum,         // |dr| + |dg| + |db|: the editor's
  Rgb,         // dr^2 + dg^2 + db^2
  Perceptual,  // dL^2 + da^2 + db^2 in OKLab, in steps of 1 / kOklabScale
};

// The metric's name: "sum", "rgb" or "perceptual".
std::string_view MetricName(ColourMetric metric);

// A colour as 0xRRGGBB.
constexpr uint32_t PackRgb(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(green) << 8 | blue;
}
constexpr uint8_t RedOf(uint32_t rgb) { return static_cast<uint8_t>(rgb >> 16); }
constexpr uint8_t GreenOf(uint32_t rgb) { return static_cast<uint8_t>(rgb >> 8); }
constexpr uint8_t BlueOf(uint32_t rgb) { return static_cast<uint8_t>(rgb); }

// Colour g of the game palette as 0xRRGGBB.
uint32_t GameRgb(int g);

// OKLab coordinates are held times this, rounded to whole numbers.
constexpr int kOklabScale = 4096;

// A colour in a metric's coordinates: red, green, blue (0..255) for Sum and
// Rgb; OKLab L (0..kOklabScale for colours), a, b times kOklabScale for
// Perceptual.
using MetricPoint = std::array<int16_t, 3>;

// The point of an 8-bit sRGB colour (0xRRGGBB) in the metric.
MetricPoint PointOf(ColourMetric metric, uint32_t rgb);

// The range every point is kept in when something is added to it (dithering):
// it holds the points of all colours, and keeps every distance of such a
// point from a colour's point within what the searches can hold.
struct PointBounds {
  MetricPoint lowest;
  MetricPoint highest;
};
// The colours of sRGB lie within L 0..1 and a, b -0.32..0.28 of OKLab; half
// the scale either side of the colour axes leaves room around them, and
// keeps every squared distance to a colour below 2^26.
constexpr PointBounds BoundsOf(ColourMetric metric) {
  if (metric == ColourMetric::Perceptual) return {{0, -kOklabScale / 2, -kOklabScale / 2}, {kOklabScale, kOklabScale / 2, kOklabScale / 2}};
  return {{0, 0, 0}, {255, 255, 255}};
}
// The point moved into the bounds.
inline MetricPoint ClampedPoint(const PointBounds& bounds, const std::array<int32_t, 3>& point) {
  MetricPoint clamped;
  for (int k = 0; k < 3; ++k) {
    const int32_t value = point[k];
    clamped[k] = static_cast<int16_t>(value < bounds.lowest[k] ? bounds.lowest[k]
                                      : value > bounds.highest[k] ? bounds.highest[k]
                                                                  : value);
  }
  return clamped;
}

// The metric's distance of two points: the sum of differences, or the squared
// distance. Smaller is nearer; equal means equally near.
int32_t PointDistance(ColourMetric metric, const MetricPoint& a, const MetricPoint& b);

// The error a conversion makes when the colour of point a is shown as the
// colour of point b, in the metric's own units: the sum of differences
// (0..765), the squared RGB distance (0..195075), or the OKLab distance (not
// squared; 0 to about 1).
double ColourError(ColourMetric metric, const MetricPoint& a, const MetricPoint& b);

// A colour of real sRGB components on the 0..255 scale (beyond it the
// curves go on) as a real point of the metric: red, green, blue as they are,
// or OKLab coordinates (not scaled).
using RealPoint = std::array<double, 3>;
RealPoint RealPointOf(ColourMetric metric, const RealPoint& rgb);
// The error between two real points in the metric's own units, as
// ColourError measures it: the sum of differences, the squared RGB distance,
// or the OKLab distance.
double RealColourError(ColourMetric metric, const RealPoint& a, const RealPoint& b);
