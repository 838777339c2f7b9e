// The literal model of the palette engine.
#include "tests/core/engine_model.h"

#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

__extension__ typedef unsigned __int128 Wide;

// significand * 2^exponent.
struct Binary {
  Wide significand;
  int exponent;
};

// The rational p / q * 2^exponent (p, q > 0) rounded to a 64-bit significand,
// nearest, ties to even: the result of one extended-real operation.
Binary RoundToExtended(Wide p, Wide q, int exponent) {
  const Wide two63 = static_cast<Wide>(1) << 63;
  while (p >= (q << 64)) {
    q <<= 1;
    ++exponent;
  }
  while (p < (q << 63)) {
    p <<= 1;
    --exponent;
  }
  Wide significand = p / q;
  const Wide twiceRest = 2 * (p % q);
  if (twiceRest > q || (twiceRest == q && (significand & 1) != 0)) ++significand;
  if (significand == 2 * two63) {
    significand = two63;
    ++exponent;
  }
  return {significand, exponent};
}

// floor((c / 100) * magnitude) in extended reals, worked out exactly.
int64_t ExactFlooredShift(int c, int64_t magnitude) {
  if (c == 0 || magnitude == 0) return 0;
  const Binary hundredth = RoundToExtended(static_cast<Wide>(c), 100, 0);
  const Binary product = RoundToExtended(hundredth.significand * static_cast<Wide>(magnitude), 1, hundredth.exponent);
  if (product.exponent >= 0) return static_cast<int64_t>(product.significand << product.exponent);
  return static_cast<int64_t>(product.significand >> -product.exponent);
}

// The magnitudes whose shifts are worked out once for the whole program.
constexpr int kTabledMagnitudes = 1000;

int64_t TabledFlooredShift(int c, int64_t magnitude) {
  static const std::vector<int64_t> table = [] {
    std::vector<int64_t> shifts(256 * (kTabledMagnitudes + 1));
    for (int m = 0; m <= kTabledMagnitudes; ++m) {
      for (int v = 0; v < 256; ++v) shifts[static_cast<std::size_t>(m * 256 + v)] = ExactFlooredShift(v, m);
    }
    return shifts;
  }();
  if (magnitude > kTabledMagnitudes) return ExactFlooredShift(c, magnitude);
  return table[static_cast<std::size_t>(magnitude * 256 + c)];
}

int Clamped(int64_t value) { return value < 0 ? 0 : (value > 255 ? 255 : static_cast<int>(value)); }

}  // namespace

bool ProcessorHasExtendedReals() {
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
  return true;
#else
  return false;
#endif
}

int ModelShiftedComponent(int c, int brightness, ModelReals reals) {
  if (brightness == 0) return c;
  const int64_t magnitude = std::abs(static_cast<int64_t>(brightness));
  const int64_t sign = brightness > 0 ? 1 : -1;
  if (reals == ModelReals::Processor && ProcessorHasExtendedReals()) {
    const long double shift = std::floor((static_cast<long double>(c) / 100.0L) * magnitude);
    return Clamped(static_cast<int64_t>(c + sign * shift));
  }
  return Clamped(c + sign * TabledFlooredShift(c, magnitude));
}

namespace {

// In normal mode without a marked row every colour maps to 0.
bool MapsAllToZero(const RowFlags& rowMarkers, bool combinationMode) {
  int markedRows = 0;
  for (int row = 0; row < 16; ++row) markedRows += rowMarkers[row];
  return markedRows == 0 && !combinationMode;
}

// The search as the algorithm states it: each picture colour s to the first
// allowed game colour whose single-precision distance is below the best so
// far; component(s, k) is component k of picture colour s after the shift.
template <typename Component>
PaletteMap LiteralSearch(const ColourFlags& allowed, PaletteMap map, Component component) {
  for (int s = 0; s < 256; ++s) {
    float best = 255.0f;
    for (int g = 0; g < 256; ++g) {
      if (allowed[g] == 0) continue;
      int sum = 0;
      for (int k = 0; k < 3; ++k) sum += std::abs(kGamePalette[g][k] - component(s, k));
      const float distance = static_cast<float>(sum) / 3.0f;
      if (best > distance) {
        map[s] = static_cast<int16_t>(g);
        best = distance;
      }
    }
  }
  return map;
}

}  // namespace

PaletteMap ModelColourMap(const Palette& palette, const RowFlags& rowMarkers, const ColourFlags& allowed,
                          int brightness, bool combinationMode, PaletteMap map, ModelReals reals) {
  if (MapsAllToZero(rowMarkers, combinationMode)) {
    map.fill(0);
    return map;
  }
  return LiteralSearch(allowed, map, [&](int s, int k) {
    const int c = palette[s][k];
    return brightness != 0 ? ModelShiftedComponent(c, brightness, reals) : c;
  });
}

PaletteMap ModelColourMapShiftedOnce(const Palette& palette, const RowFlags& rowMarkers, const ColourFlags& allowed,
                                     int brightness, bool combinationMode, PaletteMap map, ModelReals reals) {
  if (MapsAllToZero(rowMarkers, combinationMode)) {
    map.fill(0);
    return map;
  }
  std::array<std::array<int, 3>, 256> shifted{};
  for (int s = 0; s < 256; ++s) {
    for (int k = 0; k < 3; ++k) {
      const int c = palette[s][k];
      shifted[s][k] = brightness != 0 ? ModelShiftedComponent(c, brightness, reals) : c;
    }
  }
  return LiteralSearch(allowed, map, [&shifted](int s, int k) { return shifted[s][k]; });
}
