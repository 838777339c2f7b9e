// The game's palette, its six row presets and the rule from 8-bit
// intensities to the 6-bit levels of the colour registers: constants and
// pure rules, the same for the editor and any other user.
#pragma once
#include <array>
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
// Presets 1..6 (0 unused), one flag per palette row, in key order: DEL (no
// row), F5 (textures: no fullbright rows), F6 (skins: no shirt, pants or
// fullbright rows), F7 (the shirt row), F8 (the pants row), F9 (the fire row).
extern const std::array<RowFlags, 7> kPresetRows;

// The 6-bit level of an 8-bit intensity: 0 for 0, else (v + 1) / 4 - 1
// rounded to the nearest integer, ties to even.
int16_t DacLevel(int16_t value);
