// The game palette, its form for the colour registers, the 8-bit to 6-bit
// level rule and the six row presets. Filled once at start-up, constant after.
#pragma once
#include <array>
#include <cstdint>

// Component indices of a palette entry: the order of a BMP palette entry.
constexpr int kBlue = 0;
constexpr int kGreen = 1;
constexpr int kRed = 2;

// The game palette: 256 entries of blue, green, red intensities 0..255.
extern std::array<std::array<int16_t, 3>, 256> ReferencePalette;
// DacLevel of every component of ReferencePalette.
extern std::array<std::array<int16_t, 3>, 256> ReferenceDacPalette;
// Presets 1..6 (0 unused): one flag 0 or 1 per palette row 0..15.
extern std::array<std::array<uint8_t, 16>, 7> PresetMasks;

// The 6-bit level of an 8-bit intensity: 0 for 0, else (v + 1) / 4 - 1
// rounded to the nearest integer, ties to even.
int16_t DacLevel(int16_t value);
// Fills PresetMasks.
void LoadPresetMasks();
// Sets AreaNumber to 18, then fills ReferencePalette and ReferenceDacPalette.
void LoadReferencePalette();
