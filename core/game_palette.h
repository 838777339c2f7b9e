// The game's palette, its six row presets and the rule from 8-bit
// intensities to the 6-bit levels of the colour registers, and the record of
// a palette the converter matches against (the game's or a mod's): constants
// and pure rules, the same for the editor and any other user.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

// Component indices of a colour: the order of a BMP palette entry.
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;

// A colour as blue, green and red intensities, normally 0..255.
using Colour = std::array<int16_t, 3>;
// 256 colours in 16 rows of 16; colour g lies in row g / 16.
using Palette = std::array<Colour, 256>;
// For each colour of a picture's palette, the game colour it is shown and saved as.
using PaletteMap = std::array<int16_t, 256>;
// One flag 0 or 1 per game colour, or per palette row.
using ColourFlags = std::array<uint8_t, 256>;
using RowFlags = std::array<uint8_t, 16>;

// The game palette: 256 entries of blue, green, red intensities 0..255.
extern const Palette kGamePalette;

// The colours at the top of the game palette that the game draws at full
// brightness whatever the light: rows 14 and 15.
constexpr int kGameFullbrights = 32;

// A palette of the game's engine family that pictures are matched against:
// the game's own or a mod's, 256 colours in 16 rows of 16, of which the last
// `fullbrights` are drawn at full brightness whatever the light. Its colours
// are the game colours the converter's rules speak of. A plain value:
// whatever works on a palette takes it as a parameter.
struct TargetPalette {
  Palette colours{};                // blue, green, red of each colour, 0..255
  std::array<uint32_t, 256> rgb{};  // the same colours as 0xRRGGBB
  int fullbrights = kGameFullbrights;  // 0..256
};

// The record of those colours (components 0..255) with that many fullbright
// colours (0..256) at the top.
constexpr TargetPalette MakeTargetPalette(const Palette& colours, int fullbrights = kGameFullbrights) {
  TargetPalette palette;
  palette.colours = colours;
  for (std::size_t g = 0; g < colours.size(); ++g) {
    const Colour& colour = colours[g];
    palette.rgb[g] = static_cast<uint32_t>(colour[kRed]) << 16 | static_cast<uint32_t>(colour[kGreen]) << 8 |
                     static_cast<uint32_t>(colour[kBlue]);
  }
  palette.fullbrights = fullbrights;
  return palette;
}

// The game palette with its 32 fullbright colours: what the converter
// matches against unless told otherwise, and the editor's only palette.
extern const TargetPalette kGameTargetPalette;

// The first of the palette's fullbright colours (256 when it has none).
constexpr int FirstFullbright(const TargetPalette& palette) { return 256 - palette.fullbrights; }
constexpr bool IsFullbright(const TargetPalette& palette, int g) { return g >= FirstFullbright(palette); }

// Presets 1..6 (0 unused), one flag per palette row, in key order: DEL (no
// row), F5 (textures: no fullbright rows), F6 (skins: no shirt, pants or
// fullbright rows), F7 (the shirt row), F8 (the pants row), F9 (the fire row).
extern const std::array<RowFlags, 7> kPresetRows;

// The 6-bit level of an 8-bit intensity: 0 for 0, else (v + 1) / 4 - 1
// rounded to the nearest integer, ties to even.
int16_t DacLevel(int16_t value);
