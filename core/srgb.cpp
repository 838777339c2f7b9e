// The sRGB transfer rule.
//
// Encoding rounds in the encoded scale, as an 8-bit picture stores it: the
// result is the intensity e whose interval [e - 1/2, e + 1/2) holds the
// encoded value. Since decoding is increasing, that is the number of decoded
// half-way points (e + 1/2 for e = 0..254) at or below the linear value. The
// half-way points lie at least 0.0003 apart (at the dark end), so a table of
// 4096 equal steps of linear light holds at most one in each step: the count
// below the step's start, and one comparison with the next point, give the
// result with no power taken and no search.
#include "core/srgb.h"

#include <array>
#include <cmath>

namespace {

constexpr int kSteps = 4096;

// The sRGB decoding curve on 0..1.
double Decode(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

struct SrgbTables {
  std::array<double, 256> linear;          // of every intensity
  std::array<double, 256> halfway;         // of e + 1/2 for e = 0..254; 255: above every value
  std::array<uint8_t, kSteps> passedBelow;  // half-way points below the step's start
};

const SrgbTables& Tables() {
  static const SrgbTables tables = [] {
    SrgbTables made{};
    for (int v = 0; v < 256; ++v) made.linear[v] = Decode(v / 255.0);
    for (int e = 0; e < 255; ++e) made.halfway[e] = Decode((e + 0.5) / 255.0);
    made.halfway[255] = 2.0;
    int passed = 0;
    for (int step = 0; step < kSteps; ++step) {
      while (passed < 255 && made.halfway[passed] < static_cast<double>(step) / kSteps) ++passed;
      made.passedBelow[step] = static_cast<uint8_t>(passed);
    }
    return made;
  }();
  return tables;
}

}  // namespace

double LinearFromSrgb(uint8_t value) { return Tables().linear[value]; }

uint8_t SrgbFromLinear(double linear) {
  if (!(linear > 0)) return 0;  // also a NaN
  if (linear >= 1) return 255;
  const SrgbTables& tables = Tables();
  const int passed = tables.passedBelow[static_cast<int>(linear * kSteps)];
  return static_cast<uint8_t>(passed + (linear >= tables.halfway[passed] ? 1 : 0));
}
