// The sRGB transfer rule.
//
// Encoding rounds in the encoded scale, as an 8-bit picture stores it: the
// result is the intensity e whose interval [e - 1/2, e + 1/2] holds the
// encoded value. Since decoding is increasing, that is the e whose decoded
// interval ends hold the linear value, so encoding is a search among the
// 255 decoded half-way points, with no power taken per value.
#include "palette/srgb.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The sRGB decoding curve on 0..1.
double Decode(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

struct SrgbTables {
  std::array<double, 256> linear;      // of every intensity
  std::array<double, 255> halfway;     // of e + 1/2, for e = 0..254
};

const SrgbTables& Tables() {
  static const SrgbTables tables = [] {
    SrgbTables made{};
    for (int v = 0; v < 256; ++v) made.linear[v] = Decode(v / 255.0);
    for (int e = 0; e < 255; ++e) made.halfway[e] = Decode((e + 0.5) / 255.0);
    return made;
  }();
  return tables;
}

}  // namespace

double LinearFromSrgb(uint8_t value) { return Tables().linear[value]; }

uint8_t SrgbFromLinear(double linear) {
  const auto& halfway = Tables().halfway;
  // Half way points at or below the value: each one passed is one step up.
  const auto passed = std::upper_bound(halfway.begin(), halfway.end(), linear) - halfway.begin();
  return static_cast<uint8_t>(passed);
}
