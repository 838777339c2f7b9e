// The tables the editor works with: the game palette, its form for the
// colour registers and the row presets. Filled once at start-up from the
// constants of core/game_palette.h, constant after.
#pragma once
#include <array>
#include <cstdint>

#include "core/game_palette.h"

// All 0 until loaded.
struct EditorTables {
  // The game palette: 256 entries of blue, green, red intensities 0..255.
  Palette ReferencePalette{};
  // DacLevel of every component of ReferencePalette.
  Palette ReferenceDacPalette{};
  // Presets 1..6 (0 unused): one flag 0 or 1 per palette row 0..15.
  std::array<RowFlags, 7> PresetMasks{};
};
extern EditorTables TheTables;  // a test resets it with TheTables = {};

// Fills PresetMasks.
void LoadPresetMasks();
// Sets AreaNumber to 18, then fills ReferencePalette and ReferenceDacPalette.
void LoadReferencePalette();
