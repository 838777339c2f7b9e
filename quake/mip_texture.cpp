// The mip texture lump.
#include "quake/mip_texture.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

#include "core/byte_order.h"
#include "quake/texture_name.h"

namespace {

// Lays out a lump in two passes over the levels: the first adds up their sizes to allocate the
// buffer, the second copies each level behind the one before and writes its offset into the
// header. Both use the same size calculation, so the offsets and the total agree.
std::size_t LevelSize(const MipTexture& texture, int level) {
  return static_cast<std::size_t>(texture.width >> level) * (texture.height >> level);
}

}  // namespace

std::string CheckMipTextureSize(uint32_t width, uint32_t height) {
  // 0 is a multiple of 16 too, hence the separate tests. Multiples of 16 halve three times without
  // a remainder.
  if (width > 0 && height > 0 && width % 16 == 0 && height % 16 == 0) return "";
  return "a mip texture's width and height must be multiples of 16, not " + std::to_string(width) + " x " +
         std::to_string(height);
}

std::vector<uint8_t> MipTextureLump(const MipTexture& texture) {
  assert(CheckMipTextureSize(texture.width, texture.height).empty());
  assert(texture.name.size() <= kMaxTextureName);
  std::size_t size = kMipTextureHeaderSize;
  for (int level = 0; level < kMipLevels; ++level) size += LevelSize(texture, level);
  std::vector<uint8_t> bytes(size, 0);
  // The buffer starts zeroed, so a shorter name is padded with NULs.
  std::memcpy(bytes.data(), texture.name.data(), std::min(texture.name.size(), kMaxTextureName));
  PutLittle32(bytes, 16, texture.width);
  PutLittle32(bytes, 20, texture.height);
  std::size_t offset = kMipTextureHeaderSize;
  // For 16 x 16 the levels take 256, 64, 16 and 4 bytes, at offsets 40, 296, 360 and 376, in a
  // lump of 380.
  for (int level = 0; level < kMipLevels; ++level) {
    const std::size_t levelSize = LevelSize(texture, level);
    const std::vector<uint8_t>& pixels = texture.levels[level];
    assert(pixels.size() == levelSize);
    PutLittle32(bytes, 24 + 4 * static_cast<std::size_t>(level), static_cast<uint32_t>(offset));
    std::memcpy(bytes.data() + offset, pixels.data(), std::min(pixels.size(), levelSize));
    offset += levelSize;
  }
  return bytes;
}
