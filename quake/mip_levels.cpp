// The smaller mip levels.
//
// Each level is made from the source picture itself, not from the level
// above it: the level above has been rounded to 8-bit sRGB already, and its
// averages would give a block with one see-through pixel the same weight as
// a whole one. Linear light is held as whole numbers (2^24 to the unit), so
// the sums are exact; the average of a block is rounded once, to the nearest
// 8-bit sRGB value in the encoded scale (palette/srgb.h). A block of one
// colour so keeps that colour exactly.
#include "quake/mip_levels.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "palette/picture_match.h"
#include "palette/srgb.h"

namespace {

constexpr double kLinearUnit = 1 << 24;

struct LinearTable {
  std::array<uint32_t, 256> values;
};

const LinearTable& Linear() {
  static const LinearTable table = [] {
    LinearTable made{};
    for (int v = 0; v < 256; ++v) {
      made.values[v] = static_cast<uint32_t>(std::lround(LinearFromSrgb(static_cast<uint8_t>(v)) * kLinearUnit));
    }
    return made;
  }();
  return table;
}

// The sums of one block.
struct BlockSum {
  std::array<uint64_t, 3> linear;
  uint32_t counted;
  uint32_t glowing;
};

uint8_t Encoded(uint64_t sum, uint32_t counted) {
  return SrgbFromLinear(static_cast<double>(sum) / counted / kLinearUnit);
}

void MakeLevel(const Image& picture, std::span<const uint8_t> glow, bool seeThrough, int level, Image& out,
               std::vector<uint8_t>& outGlow) {
  const auto& linear = Linear().values;
  const uint32_t width = picture.width >> level;
  const uint32_t height = picture.height >> level;
  const uint32_t side = 1u << level;
  out.width = width;
  out.height = height;
  out.hasAlpha = seeThrough;
  out.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  if (!glow.empty()) outGlow.assign(static_cast<std::size_t>(width) * height, 0);
  std::vector<BlockSum> row(width);
  for (uint32_t blockY = 0; blockY < height; ++blockY) {
    std::fill(row.begin(), row.end(), BlockSum{});
    for (uint32_t y = blockY * side; y < (blockY + 1) * side; ++y) {
      for (uint32_t x = 0; x < width * side; ++x) {
        const std::size_t pixel = static_cast<std::size_t>(y) * picture.width + x;
        const uint8_t* colour = picture.rgba.data() + 4 * pixel;
        if (seeThrough && colour[3] < kOpaqueAlpha) continue;
        BlockSum& sum = row[x >> level];
        for (int k = 0; k < 3; ++k) sum.linear[k] += linear[colour[k]];
        ++sum.counted;
        if (!glow.empty() && glow[pixel] != 0) ++sum.glowing;
      }
    }
    for (uint32_t blockX = 0; blockX < width; ++blockX) {
      const BlockSum& sum = row[blockX];
      if (sum.counted == 0) continue;  // see-through: stays 0, 0, 0, 0
      uint8_t* colour = out.rgba.data() + 4 * (static_cast<std::size_t>(blockY) * width + blockX);
      for (int k = 0; k < 3; ++k) colour[k] = Encoded(sum.linear[k], sum.counted);
      colour[3] = 255;
      if (!glow.empty()) outGlow[static_cast<std::size_t>(blockY) * width + blockX] = 2 * sum.glowing >= sum.counted;
    }
  }
}

}  // namespace

MipSources MakeMipLevels(const Image& picture, std::span<const uint8_t> glow, bool seeThrough) {
  assert(picture.rgba.size() == static_cast<std::size_t>(picture.width) * picture.height * 4);
  assert(glow.empty() || glow.size() == static_cast<std::size_t>(picture.width) * picture.height);
  MipSources sources;
  for (int level = 1; level <= kSmallerMipLevels; ++level) {
    MakeLevel(picture, glow, seeThrough, level, sources.levels[level - 1], sources.glow[level - 1]);
  }
  return sources;
}
