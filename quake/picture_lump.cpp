// The plain picture lump.
#include "quake/picture_lump.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "core/byte_order.h"

std::vector<uint8_t> PictureLump(uint32_t width, uint32_t height, std::span<const uint8_t> pixels) {
  // Pictures are at most 16384 x 16384, so the count fits and the sides fit
  // the lump's signed fields.
  const std::size_t count = static_cast<std::size_t>(width) * height;
  assert(pixels.size() >= count);
  std::vector<uint8_t> bytes(8 + count, 0);
  PutLittle32(bytes, 0, width);
  PutLittle32(bytes, 4, height);
  if (count > 0) std::memcpy(bytes.data() + 8, pixels.data(), std::min(pixels.size(), count));
  return bytes;
}
