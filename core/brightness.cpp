// The brightness shift of one colour component.
//
// The shift is rounded the way an 80-bit extended real rounds it: c / 100 is
// rounded to a 64-bit significand first, then its product with the percentage
// is rounded to 64 bits again, and only then is the floor taken. For some
// values this is one less than the exact quotient c * percent / 100, and
// stored pictures depend on that. The rounding is done here with integers so
// that every platform gives the same results, whatever its long double is.
#include "core/brightness.h"

#include <cstdint>

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr Wide kTwo63 = static_cast<Wide>(1) << 63;
constexpr Wide kTwo64 = static_cast<Wide>(1) << 64;

// A positive number as significand / 2^exponent, the significand in
// [2^63, 2^64): the form of an extended real.
struct Extended {
  uint64_t significand;
  int exponent;
};

// c / 100 rounded to a 64-bit significand, nearest, ties to even (c > 0).
constexpr Extended RoundedHundredth(int component) {
  int exponent = 0;
  while ((static_cast<Wide>(component) << exponent) / 100 < kTwo63) ++exponent;
  const Wide scaled = static_cast<Wide>(component) << exponent;
  Wide quotient = scaled / 100;
  const Wide twiceRemainder = 2 * (scaled % 100);
  if (twiceRemainder > 100 || (twiceRemainder == 100 && (quotient & 1) != 0)) ++quotient;
  if (quotient == kTwo64) {  // rounded up to the next power of two
    quotient = kTwo63;
    --exponent;
  }
  return {static_cast<uint64_t>(quotient), exponent};
}

// c / 100 as extended reals hold it, for every component value 1..255.
constexpr auto kHundredths = [] {
  struct Table {
    Extended entries[256];
  } table{};
  for (int c = 1; c < 256; ++c) table.entries[c] = RoundedHundredth(c);
  return table;
}();

int BitLength(Wide value) {
  const auto high = static_cast<uint64_t>(value >> 64);
  if (high != 0) return 128 - __builtin_clzll(high);
  const auto low = static_cast<uint64_t>(value);
  return low == 0 ? 0 : 64 - __builtin_clzll(low);
}

// floor(RN64(hundredth * magnitude)): the product rounded to a 64-bit
// significand, nearest, ties to even, then its whole part.
int64_t FlooredProduct(const Extended& hundredth, uint32_t magnitude) {
  const Wide product = static_cast<Wide>(hundredth.significand) * magnitude;
  int dropped = BitLength(product) - 64;
  Wide rounded = product;
  if (dropped > 0) {
    Wide kept = product >> dropped;
    const Wide rest = product & ((static_cast<Wide>(1) << dropped) - 1);
    const Wide half = static_cast<Wide>(1) << (dropped - 1);
    if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    rounded = kept << dropped;  // at most 2^96: still fits
  }
  return static_cast<int64_t>(rounded >> hundredth.exponent);
}

uint32_t Magnitude(int brightness) {
  const int64_t wide = brightness;
  return static_cast<uint32_t>(wide < 0 ? -wide : wide);
}

// The shift of c (1..255) given the exact quotient and remainder of
// c * magnitude by 100. Unless the remainder is 0, c * magnitude / 100 lies at
// least 1/100 away from a whole number, and two roundings to 64 bits move it
// by far less than that, so its whole part is the exact quotient. Only whole
// quotients need the rounding worked out: they may come out one less.
int64_t Shift(int c, uint32_t magnitude, int64_t quotient, int64_t remainder) {
  return remainder != 0 ? quotient : FlooredProduct(kHundredths.entries[c], magnitude);
}

int16_t Shifted(int c, int brightness, int64_t shift) {
  const int64_t shifted = brightness > 0 ? c + shift : c - shift;
  return static_cast<int16_t>(shifted < 0 ? 0 : (shifted > 255 ? 255 : shifted));
}

}  // namespace

int ShiftedComponent(int component, int brightness) {
  // Components are palette bytes; anything else is taken at the nearer end.
  const int c = component < 0 ? 0 : (component > 255 ? 255 : component);
  if (brightness == 0 || c == 0) return c;
  const uint32_t magnitude = Magnitude(brightness);
  const int64_t product = static_cast<int64_t>(c) * magnitude;
  return Shifted(c, brightness, Shift(c, magnitude, product / 100, product % 100));
}

void ShiftEveryLevel(int brightness, std::array<int16_t, 256>& shifted) {
  shifted[0] = 0;
  if (brightness == 0) {
    for (int c = 1; c < 256; ++c) shifted[c] = static_cast<int16_t>(c);
    return;
  }
  // c * magnitude by 100 as quotient and remainder, stepped up with c.
  const uint32_t magnitude = Magnitude(brightness);
  const int64_t stepQuotient = magnitude / 100;
  const int64_t stepRemainder = magnitude % 100;
  int64_t quotient = stepQuotient;
  int64_t remainder = stepRemainder;
  for (int c = 1; c < 256; ++c) {
    shifted[c] = Shifted(c, brightness, Shift(c, magnitude, quotient, remainder));
    quotient += stepQuotient;
    remainder += stepRemainder;
    if (remainder >= 100) {
      remainder -= 100;
      ++quotient;
    }
  }
}
