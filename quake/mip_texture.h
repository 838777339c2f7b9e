// The game's mip texture lump: a name, a size in multiples of 16, and the
// picture at full, half, quarter and eighth size. Pure.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

constexpr int kMipLevels = 4;
// The bytes before the first level: name, width, height, four offsets.
constexpr uint32_t kMipTextureHeaderSize = 40;

struct MipTexture {
  std::string name;  // at most 15 characters
  uint32_t width = 0;
  uint32_t height = 0;
  // Level k: (width >> k) x (height >> k) game colours, rows from the top.
  std::array<std::vector<uint8_t>, kMipLevels> levels;
};

// "" when a picture of that size can be a mip texture (both sides multiples
// of 16), else the reason to refuse it.
std::string CheckMipTextureSize(uint32_t width, uint32_t height);

// The lump's bytes: the 40-byte header, then the four levels. The size must
// have passed CheckMipTextureSize and each level must hold its pixels.
std::vector<uint8_t> MipTextureLump(const MipTexture& texture);
