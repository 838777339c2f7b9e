// The plain picture lump.
#include "quake/picture_lump.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

std::vector<uint8_t> PictureLump(uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
  // Pictures are at most 16384 x 16384, so the count fits and the sides fit
  // the lump's signed fields.
  const std::size_t count = static_cast<std::size_t>(width) * height;
  assert(pixels.size() >= count);
  std::vector<uint8_t> bytes(8 + count, 0);
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<uint8_t>(width >> (8 * i));
    bytes[4 + i] = static_cast<uint8_t>(height >> (8 * i));
  }
  if (count > 0) std::memcpy(bytes.data() + 8, pixels.data(), std::min(pixels.size(), count));
  return bytes;
}
