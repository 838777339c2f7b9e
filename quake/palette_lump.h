// The game's palette as its files keep it (palette.lmp, a WAD's palette
// lump): 256 colours of red, green and blue bytes. Pure.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

constexpr std::size_t kPaletteLumpSize = 768;

using RgbPalette = std::array<std::array<uint8_t, 3>, 256>;

// The game palette the converter matches against, as red, green, blue.
RgbPalette GameRgbPalette();

struct PaletteRead {
  bool read = false;   // true: colours hold the palette; false: problem says why
  RgbPalette colours{};
  std::string problem;
};

// The palette of a palette lump: its first 768 bytes (a lump may carry more).
// Refused when it is shorter.
PaletteRead ReadPaletteLump(std::span<const uint8_t> lump);
