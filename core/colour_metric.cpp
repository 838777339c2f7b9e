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
// Cube roots are taken by two Halley steps from a first guess made on the
// bits of the number: within 1e-14 of the exact root, some five times faster
// than the library's. The coordinates are rounded to steps of 1/4096. The eye tells apart
// differences of about 0.02 in OKLab, some 80 steps, so the rounding loses
// nothing that can be seen; in return every distance is a whole number, the
// same on every processor and in every search, and small enough for 16-bit
// vector lanes.
#include "core/colour_metric.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "core/srgb.h"

namespace {

// The cube root of x >= 0. The first guess divides the exponent by three
// (the constant puts the bias back), within about 5 %; each Halley step then
// triples the correct digits.
double CubeRoot(double x) {
  if (!(x > 0)) return 0;
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  bits = bits / 3 + 0x2A9F7893782DA1CEull;
  double root;
  std::memcpy(&root, &bits, sizeof root);
  for (int step = 0; step < 2; ++step) {
    const double cube = root * root * root;
    root *= (cube + 2 * x) / (2 * cube + x);
  }
  return root;
}

// Linear sRGB to OKLab, as OKLab is defined.
std::array<double, 3> Oklab(double red, double green, double blue) {
  const double l = CubeRoot(0.4122214708 * red + 0.5363325363 * green + 0.0514459929 * blue);
  const double m = CubeRoot(0.2119034982 * red + 0.6806995451 * green + 0.1073969566 * blue);
  const double s = CubeRoot(0.0883024619 * red + 0.2817188376 * green + 0.6299787005 * blue);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

// Times the scale, to the nearest whole number, halves away from 0.
int16_t Scaled(double coordinate) {
  const double scaled = coordinate * kOklabScale;
  return static_cast<int16_t>(scaled >= 0 ? static_cast<int>(scaled + 0.5) : -static_cast<int>(0.5 - scaled));
}

int32_t Square(int32_t value) { return value * value; }

// Linear light of a real sRGB component on the 0..255 scale.
double LinearFromLevel(double level) {
  const double encoded = level / 255;
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

}  // namespace

std::string_view MetricName(ColourMetric metric) {
  switch (metric) {
    case ColourMetric::Sum: return "sum";
    case ColourMetric::Rgb: return "rgb";
    case ColourMetric::Perceptual: return "perceptual";
  }
  return "";
}

uint32_t GameRgb(int g) { return kGameTargetPalette.rgb[static_cast<std::size_t>(g)]; }

MetricPoint PointOf(ColourMetric metric, uint32_t rgb) {
  if (metric != ColourMetric::Perceptual) return {RedOf(rgb), GreenOf(rgb), BlueOf(rgb)};
  const auto lab = Oklab(LinearFromSrgb(RedOf(rgb)), LinearFromSrgb(GreenOf(rgb)), LinearFromSrgb(BlueOf(rgb)));
  return {Scaled(lab[0]), Scaled(lab[1]), Scaled(lab[2])};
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

RealPoint RealPointOf(ColourMetric metric, const RealPoint& rgb) {
  if (metric != ColourMetric::Perceptual) return rgb;
  return Oklab(LinearFromLevel(rgb[0]), LinearFromLevel(rgb[1]), LinearFromLevel(rgb[2]));
}

double RealColourError(ColourMetric metric, const RealPoint& a, const RealPoint& b) {
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const double difference = a[k] - b[k];
    sum += metric == ColourMetric::Sum ? std::abs(difference) : difference * difference;
  }
  return metric == ColourMetric::Perceptual ? std::sqrt(sum) : sum;
}
