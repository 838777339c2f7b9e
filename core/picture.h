// A picture as the program holds it: header values, its own palette and its
// pixels. A plain record, the same for every user of it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/game_palette.h"

// Largest pixel store, column 0 and row 0 included.
constexpr uint32_t kMaxPictureCells = 65536;

struct Picture {
  uint32_t fileLength;        // length of the file, taken right after opening it
  uint32_t declaredFileSize;  // bfSize as stored
  uint32_t width;             // biWidth taken as unsigned
  uint32_t height;            // biHeight taken as unsigned (a negative height is huge)
  int16_t bitsPerPixel;       // biBitCount as stored
  // The picture's own colours as stored; components 0 blue, 1 green, 2 red.
  Palette palette;
  // DacLevel of each component of palette.
  Palette dacPalette;
  // Colour index of column x (0..width), row y (0..height; row 1 is the top
  // row) at y * (width + 1) + x. Column 0 and row 0 stay 0.
  std::vector<uint8_t> pixels;
};

// The colour index of column x (1..width) and row y (1..height, 1 at the top).
inline uint8_t PixelAt(const Picture& picture, uint32_t x, uint32_t y) {
  return picture.pixels[static_cast<std::size_t>(y) * (picture.width + 1) + x];
}

// Padding bytes after each stored row: 4 - width mod 4, or 0 for a multiple of 4.
inline uint32_t RowPadding(uint32_t width) {
  return width % 4 == 0 ? 0 : 4 - width % 4;
}
