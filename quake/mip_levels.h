// The smaller mip levels of a picture, before they are matched: each level's
// pixel is the average in linear light of the block of the source picture it
// covers (2 x 2, 4 x 4, 8 x 8), see-through pixels left out. Pure.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "image/image.h"

constexpr int kSmallerMipLevels = 3;

struct MipSources {
  // Levels 1..3 (index 0..2): (width >> k) x (height >> k) pixels, alpha 255,
  // or 0 where every pixel of the block is see-through. hasAlpha as seeThrough.
  std::array<Image, kSmallerMipLevels> levels;
  // Each level's glow bytes (1 where at least half of the block's counted
  // pixels may glow); empty when no glow bytes were given.
  std::array<std::vector<uint8_t>, kSmallerMipLevels> glow;
};

// The levels of the picture. When seeThrough, pixels of alpha below 128 are
// left out of every average; otherwise every pixel counts. glow is empty or
// holds one byte a pixel (not 0: may glow). Sides that are no multiple of 8
// lose their last columns or rows at the smaller levels.
MipSources MakeMipLevels(const Image& picture, std::span<const uint8_t> glow, bool seeThrough);
