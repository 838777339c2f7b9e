// The game's light: its colour map (the game's file colormap.lmp), which
// gives for each of 64 light levels and each colour of the palette the
// colour the game draws in its place, made by the rule the game's own file
// follows. Pure.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/game_palette.h"

constexpr int kLightLevels = 64;
// The level at which every colour is drawn as itself; lower levels are
// brighter (the game's overbright light), higher ones darker, 63 black.
constexpr int kFullLightLevel = 31;
// The table's size, and the colour map file's: 64 levels of 256 colours.
constexpr std::size_t kLightTableSize = std::size_t{kLightLevels} * 256;

// Level l's colour for game colour g at 256 * l + g, as the file holds them.
struct LightTable {
  std::array<uint8_t, kLightTableSize> levels{};
};

// The levels the preview shows, brightest first: full light, 3/4, 1/2 and
// 1/4 of it (level l gives (63 - l) / 32 of full light).
constexpr std::array<int, 4> kPreviewLightLevels = {31, 39, 47, 55};

// The colour map of the palette. At level l each colour g below the
// fullbright ones has every component v scaled to (v * (63 - l) + 16) >> 5,
// capped at 255, and becomes the colour of the whole palette (fullbright
// colours included) nearest to that by squared RGB distance, the lowest
// among equally near ones; each fullbright colour stays itself at every level.
LightTable MakeLightTable(const TargetPalette& palette);

// The 256 colours drawn at one level (0..63).
inline std::span<const uint8_t, 256> LightLevel(const LightTable& table, int level) {
  return std::span<const uint8_t, 256>(table.levels.data() + std::size_t{256} * static_cast<std::size_t>(level), 256);
}
