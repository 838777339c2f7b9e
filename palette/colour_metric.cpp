// The colour metrics.
//
// OKLab is the perceptual space: a lightness axis and two colour axes in
// which equal distances look about equally different, with hues kept along
// straight lines (where CIELAB bends blues toward purple), and with no white
// point or viewing conditions to choose; its distance is a plain Euclidean
// one, so the same fast searches serve it as serve RGB. CIEDE2000 follows the
// eye slightly better on some pairs but is no distance of points: nothing
// can be worked out once per game colour, and it is many times slower.
//
// The coordinates are rounded to steps of 1/4096. The eye tells apart
// differences of about 0.02 in OKLab, some 80 steps, so the rounding loses
// nothing that can be seen; in return every distance is a whole number, the
// same on every processor and in every search, and small enough for 16-bit
// vector lanes.
#include "palette/colour_metric.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>

#include "palette/srgb.h"

namespace {

// Linear sRGB to OKLab, as OKLab is defined.
std::array<double, 3> Oklab(double red, double green, double blue) {
  const double l = std::cbrt(0.4122214708 * red + 0.5363325363 * green + 0.0514459929 * blue);
  const double m = std::cbrt(0.2119034982 * red + 0.6806995451 * green + 0.1073969566 * blue);
  const double s = std::cbrt(0.0883024619 * red + 0.2817188376 * green + 0.6299787005 * blue);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

int16_t Scaled(double coordinate) { return static_cast<int16_t>(std::lround(coordinate * kOklabScale)); }

int32_t Square(int32_t value) { return value * value; }

}  // namespace

uint32_t GameRgb(const GamePalette& palette, int g) {
  const auto& entry = palette[static_cast<std::size_t>(g)];
  return PackRgb(static_cast<uint8_t>(entry[2]), static_cast<uint8_t>(entry[1]), static_cast<uint8_t>(entry[0]));
}

MetricPoint PointOf(ColourMetric metric, uint32_t rgb) {
  if (metric != ColourMetric::Perceptual) return {RedOf(rgb), GreenOf(rgb), BlueOf(rgb)};
  const auto lab = Oklab(LinearFromSrgb(RedOf(rgb)), LinearFromSrgb(GreenOf(rgb)), LinearFromSrgb(BlueOf(rgb)));
  return {Scaled(lab[0]), Scaled(lab[1]), Scaled(lab[2])};
}

PointBounds BoundsOf(ColourMetric metric) {
  // The colours of sRGB lie within L 0..1 and a, b -0.32..0.28; half the
  // scale either side of the colour axes leaves room around them, and keeps
  // every squared distance to a colour below 2^26.
  if (metric == ColourMetric::Perceptual) {
    constexpr int16_t kHalf = kOklabScale / 2;
    return {{0, -kHalf, -kHalf}, {kOklabScale, kHalf, kHalf}};
  }
  return {{0, 0, 0}, {255, 255, 255}};
}

MetricPoint ClampedPoint(ColourMetric metric, const std::array<int32_t, 3>& point) {
  const PointBounds bounds = BoundsOf(metric);
  MetricPoint clamped;
  for (int k = 0; k < 3; ++k) clamped[k] = static_cast<int16_t>(std::clamp<int32_t>(point[k], bounds.lowest[k], bounds.highest[k]));
  return clamped;
}

int32_t PointDistance(ColourMetric metric, const MetricPoint& a, const MetricPoint& b) {
  if (metric == ColourMetric::Sum) return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
  return Square(a[0] - b[0]) + Square(a[1] - b[1]) + Square(a[2] - b[2]);
}

double ColourError(ColourMetric metric, const MetricPoint& a, const MetricPoint& b) {
  const int32_t distance = PointDistance(metric, a, b);
  if (metric == ColourMetric::Perceptual) return std::sqrt(static_cast<double>(distance)) / kOklabScale;
  return distance;
}
