// Writes the bundled sample pictures into the current directory: a brick
// texture, a player skin and a small floor tile, all 8-bit BMPs. Every pixel
// comes from fixed formulas, so each run writes the same bytes.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/game_palette.h"

namespace {

// One palette entry as a BMP stores it: blue, green, red.
using BmpColour = std::array<uint8_t, 3>;
using BmpPalette = std::array<BmpColour, 256>;

struct Image {
  uint32_t width;
  uint32_t height;
  std::vector<uint8_t> pixels;  // row by row from the top, index y * width + x
};

// A well-mixed number from a position and a seed: the texture noise.
uint32_t Noise(uint32_t x, uint32_t y, uint32_t seed) {
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

uint8_t Clamp(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

BmpColour Bgr(int blue, int green, int red) { return {Clamp(blue), Clamp(green), Clamp(red)}; }

// The writer's layout: a 54-byte header, 256 palette entries of four bytes,
// then the rows from the bottom up, each padded to a multiple of 4 bytes.
bool WriteBmp(const std::string& name, const Image& image, const BmpPalette& palette) {
  const uint32_t padding = image.width % 4 == 0 ? 0 : 4 - image.width % 4;
  const uint32_t dataSize = (image.width + padding) * image.height;
  std::vector<uint8_t> bytes = {'B', 'M'};
  AppendLittle32(bytes, 1078 + dataSize);
  AppendLittle32(bytes, 0);
  AppendLittle32(bytes, 1078);
  AppendLittle32(bytes, 40);
  AppendLittle32(bytes, image.width);
  AppendLittle32(bytes, image.height);
  AppendLittle16(bytes, 1);
  AppendLittle16(bytes, 8);
  AppendLittle32(bytes, 0);         // no compression
  AppendLittle32(bytes, dataSize);  // size of the pixel rows
  AppendLittle32(bytes, 0);
  AppendLittle32(bytes, 0);
  AppendLittle32(bytes, 256);  // colours used
  AppendLittle32(bytes, 0);
  for (const BmpColour& colour : palette) {
    bytes.insert(bytes.end(), colour.begin(), colour.end());
    bytes.push_back(0);
  }
  for (uint32_t row = image.height; row-- > 0;) {
    const auto start = image.pixels.begin() + static_cast<std::ptrdiff_t>(row * image.width);
    bytes.insert(bytes.end(), start, start + image.width);
    bytes.insert(bytes.end(), padding, 0);
  }
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// A 320x200 wall of staggered bricks in browns, with grey mortar.
// Colours 0..159 are browns from dark to light, 160..255 greys.
Image MakeBricks(BmpPalette& palette) {
  for (int i = 0; i < 160; ++i) palette[i] = Bgr(10 + i * 50 / 159, 20 + i * 110 / 159, 40 + i * 180 / 159);
  for (int i = 160; i < 256; ++i) {
    const int level = 40 + (i - 160) * 170 / 95;
    palette[i] = Bgr(level, level, level + 6);
  }
  Image image{320, 200, std::vector<uint8_t>(320 * 200)};
  constexpr uint32_t kBrickWidth = 40, kBrickHeight = 20, kMortar = 3;
  for (uint32_t y = 0; y < image.height; ++y) {
    const uint32_t course = y / kBrickHeight;
    const uint32_t shift = course % 2 == 0 ? 0 : kBrickWidth / 2;
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint32_t brick = (x + shift) / kBrickWidth;
      const uint32_t inX = (x + shift) % kBrickWidth, inY = y % kBrickHeight;
      int index;
      if (inX < kMortar || inY < kMortar) {
        index = 190 + static_cast<int>(Noise(x, y, 1) % 30);
      } else {
        // Each brick has its own tone; the grain and a lit top edge vary it.
        const int tone = 30 + static_cast<int>(Noise(brick, course, 2) % 80);
        const int grain = static_cast<int>(Noise(x, y, 3) % 25) - 12;
        const int edge = inY < kMortar + 2 ? 20 : (inY > kBrickHeight - 3 ? -15 : 0);
        index = std::clamp(tone + grain + edge, 0, 159);
      }
      image.pixels[y * image.width + x] = static_cast<uint8_t>(index);
    }
  }
  return image;
}

// A colour a few steps away from a game colour, so that the nearest match is
// that game colour but the picture still has colours of its own.
BmpColour NearGameColour(int gameColour, int offset) {
  const auto& c = kGamePalette[static_cast<std::size_t>(gameColour)];
  return Bgr(c[kBlue] + offset, c[kGreen] - offset, c[kRed] + offset);
}

// A 296x194 player skin: a shirt in the shirt colours of row 1, trousers in
// the pants colours of row 6, a face and hands in skin tones, and glowing
// parts in the fullbright colours of rows 14 and 15.
// Colours 0..15 lie near row 1, 16..31 near row 6, 32..47 near row 14,
// 48..63 near row 15, 64..191 are skin tones and 192..255 dark leather.
Image MakeSkin(BmpPalette& palette) {
  for (int i = 0; i < 16; ++i) {
    palette[i] = NearGameColour(16 + i, 2);
    palette[16 + i] = NearGameColour(96 + i, -2);
    palette[32 + i] = NearGameColour(224 + i, 1);
    palette[48 + i] = NearGameColour(240 + i, -1);
  }
  for (int i = 64; i < 192; ++i) {
    const int t = i - 64;
    palette[i] = Bgr(40 + t * 100 / 127, 60 + t * 120 / 127, 90 + t * 150 / 127);
  }
  for (int i = 192; i < 256; ++i) {
    const int t = i - 192;
    palette[i] = Bgr(10 + t / 2, 18 + t, 28 + t * 3 / 2);
  }

  Image image{296, 194, std::vector<uint8_t>(296 * 194)};
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      const int grain = static_cast<int>(Noise(x, y, 4) % 5) - 2;
      // Light falls from the upper left: shade 0..15 across each region.
      const int shade = std::clamp(15 - static_cast<int>((x % 148) / 12 + (y % 97) / 16) + grain, 0, 15);
      int index;
      if (x >= 240 && y < 64) {
        index = 64 + shade * 8 + static_cast<int>(Noise(x, y, 5) % 8);  // face
      } else if (x >= 240 && y < 100) {
        index = 192 + shade * 4;  // belt and gloves
      } else if (y < 110) {
        index = shade;  // shirt
      } else if (y < 180) {
        index = 16 + shade;  // trousers
      } else {
        index = 192 + static_cast<int>(Noise(x, y, 6) % 64);  // boots
      }
      // Glowing runes on the shirt and sparks at the boots' tops.
      if (y >= 30 && y < 80 && x >= 40 && x < 200 && (x / 10 + y / 10) % 7 == 0 && (x + y) % 3 == 0) {
        index = 32 + shade;
      }
      if (y >= 176 && y < 180 && Noise(x, y, 7) % 9 == 0) index = 48 + shade;
      image.pixels[y * image.width + x] = static_cast<uint8_t>(index);
    }
  }
  return image;
}

// A 64x64 metal floor tile: a raised plate with bevelled edges and rivets.
// Colours are blue-greys from dark (0) to light (255).
Image MakeTile(BmpPalette& palette) {
  for (int i = 0; i < 256; ++i) palette[i] = Bgr(30 + i * 200 / 255, 25 + i * 185 / 255, 20 + i * 170 / 255);
  Image image{64, 64, std::vector<uint8_t>(64 * 64)};
  for (uint32_t y = 0; y < 64; ++y) {
    for (uint32_t x = 0; x < 64; ++x) {
      int level = 110 + static_cast<int>(Noise(x, y, 8) % 20);
      if (x < 3 || y < 3) level = 200;        // lit bevel
      if (x > 60 || y > 60) level = 40;       // shaded bevel
      const int rx = static_cast<int>(x % 32) - 16, ry = static_cast<int>(y % 32) - 16;
      if ((rx * rx + ry * ry) < 9 && x > 3 && y > 3 && x < 60 && y < 60) level = 230 - (rx + ry) * 10;
      if ((x + y) % 16 == 0 && x > 3 && y > 3 && x < 60 && y < 60) level -= 30;  // tread lines
      image.pixels[y * 64 + x] = Clamp(level);
    }
  }
  return image;
}

}  // namespace

int main() {
  BmpPalette bricks{}, skin{}, tile{};
  const bool written = WriteBmp("BRICKS.BMP", MakeBricks(bricks), bricks) &&
                       WriteBmp("SKIN.BMP", MakeSkin(skin), skin) &&
                       WriteBmp("TILE.BMP", MakeTile(tile), tile);
  if (!written) {
    std::fprintf(stderr, "huesmith-samples: cannot write the sample pictures here\n");
    return 1;
  }
  return 0;
}
