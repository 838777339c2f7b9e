// The smaller mip levels.
//
// Each level is made from the source picture itself, not from the level
// above it: the level above has been rounded to 8-bit sRGB already, and its
// averages would give a block with one see-through pixel the same weight as
// a whole one. Linear light is held as whole numbers (2^24 to the unit), so
// the sums are exact, and a level's sums are added up from the sums of the
// level above, which gives the sums over the source in one pass over it. The
// average of a block is rounded once, to the nearest 8-bit sRGB value in the
// encoded scale (core/srgb.h); a block of one colour keeps its colour.
#include "quake/mip_levels.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include "core/picture_match.h"
#include "core/srgb.h"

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

// The sums of one block: linear light of each channel, the pixels counted and
// those of them that may glow. A level 3 block sums 64 pixels of at most
// 2^24 each: below 2^32.
struct BlockSum {
  std::array<uint32_t, 3> linear;
  uint32_t counted;
  uint32_t glowing;
};

void Add(BlockSum& to, const BlockSum& from) {
  for (int k = 0; k < 3; ++k) to.linear[k] += from.linear[k];
  to.counted += from.counted;
  to.glowing += from.glowing;
}

// A level with its sizes set and its pixels all see-through.
void StartLevel(Image& level, std::vector<uint8_t>& glow, uint32_t width, uint32_t height, bool seeThrough,
                bool withGlow) {
  level.width = width;
  level.height = height;
  level.hasAlpha = seeThrough;
  level.rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
  if (withGlow) glow.assign(static_cast<std::size_t>(width) * height, 0);
}

// Pixel (x, y) of the level from its block's sums.
void PutBlock(const BlockSum& sum, Image& level, std::vector<uint8_t>& glow, uint32_t x, uint32_t y) {
  if (sum.counted == 0) return;  // see-through: stays 0, 0, 0, 0
  const std::size_t pixel = static_cast<std::size_t>(y) * level.width + x;
  uint8_t* colour = level.rgba.data() + 4 * pixel;
  for (int k = 0; k < 3; ++k) colour[k] = SrgbFromLinear(static_cast<double>(sum.linear[k]) / sum.counted / kLinearUnit);
  colour[3] = 255;
  if (!glow.empty()) glow[pixel] = 2 * sum.glowing >= sum.counted ? 1 : 0;
}

}  // namespace

MipSources MakeMipLevels(const Image& picture, std::span<const uint8_t> glow, bool seeThrough) {
  assert(picture.rgba.size() == static_cast<std::size_t>(picture.width) * picture.height * 4);
  assert(glow.empty() || glow.size() == static_cast<std::size_t>(picture.width) * picture.height);
  const auto& linear = Linear().values;
  MipSources sources;
  std::array<uint32_t, kSmallerMipLevels> widths{}, heights{};
  for (int k = 0; k < kSmallerMipLevels; ++k) {
    widths[k] = picture.width >> (k + 1);
    heights[k] = picture.height >> (k + 1);
    StartLevel(sources.levels[k], sources.glow[k], widths[k], heights[k], seeThrough, !glow.empty());
  }
  // Eight source rows at a time: four rows of level 1 summed from them, two
  // of level 2 from those, one of level 3 from those.
  std::vector<BlockSum> first(4 * static_cast<std::size_t>(widths[0]));
  std::vector<BlockSum> second(2 * static_cast<std::size_t>(widths[1]));
  std::vector<BlockSum> third(widths[2]);
  for (uint32_t strip = 0; 4 * strip < heights[0]; ++strip) {
    const uint32_t firstRows = std::min<uint32_t>(4, heights[0] - 4 * strip);
    std::fill(first.begin(), first.end(), BlockSum{});
    for (uint32_t row = 0; row < firstRows; ++row) {
      const uint32_t levelY = 4 * strip + row;
      BlockSum* sums = first.data() + static_cast<std::size_t>(row) * widths[0];
      for (uint32_t y = 2 * levelY; y < 2 * levelY + 2; ++y) {
        const std::size_t rowStart = static_cast<std::size_t>(y) * picture.width;
        for (uint32_t x = 0; x < 2 * widths[0]; ++x) {
          const uint8_t* colour = picture.rgba.data() + 4 * (rowStart + x);
          if (seeThrough && colour[3] < kOpaqueAlpha) continue;
          BlockSum& sum = sums[x >> 1];
          for (int k = 0; k < 3; ++k) sum.linear[k] += linear[colour[k]];
          ++sum.counted;
          if (!glow.empty() && glow[rowStart + x] != 0) ++sum.glowing;
        }
      }
      for (uint32_t x = 0; x < widths[0]; ++x) PutBlock(sums[x], sources.levels[0], sources.glow[0], x, levelY);
    }
    const uint32_t secondRows = heights[1] > 2 * strip ? std::min<uint32_t>(2, heights[1] - 2 * strip) : 0;
    for (uint32_t row = 0; row < secondRows; ++row) {
      for (uint32_t x = 0; x < widths[1]; ++x) {
        BlockSum& sum = second[static_cast<std::size_t>(row) * widths[1] + x];
        sum = BlockSum{};
        for (uint32_t dy = 0; dy < 2; ++dy) {
          for (uint32_t dx = 0; dx < 2; ++dx) Add(sum, first[static_cast<std::size_t>(2 * row + dy) * widths[0] + 2 * x + dx]);
        }
        PutBlock(sum, sources.levels[1], sources.glow[1], x, 2 * strip + row);
      }
    }
    if (strip >= heights[2]) continue;
    for (uint32_t x = 0; x < widths[2]; ++x) {
      BlockSum& sum = third[x];
      sum = BlockSum{};
      for (uint32_t dy = 0; dy < 2; ++dy) {
        for (uint32_t dx = 0; dx < 2; ++dx) Add(sum, second[static_cast<std::size_t>(dy) * widths[1] + 2 * x + dx]);
      }
      PutBlock(sum, sources.levels[2], sources.glow[2], x, strip);
    }
  }
  return sources;
}
