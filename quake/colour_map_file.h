// The game's colour map file, colormap.lmp: the light table's 64 levels of
// 256 colours (core/light_table.h) as the game reads it. Pure.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/light_table.h"

struct DecodedColourMap {
  bool decoded = false;  // true: table holds the colour map; false: problem says why
  LightTable table;
  std::string problem;   // one line
};

// The colour map of a file of 16,384 bytes, or of 16,385: the game's own
// file carries one byte more, the number of its fullbright colours, which
// the game never reads and which is passed over. Other sizes are refused.
DecodedColourMap DecodeColourMapFile(std::span<const uint8_t> bytes);

// The file of the table: its 16,384 bytes, level 0 first.
std::vector<uint8_t> ColourMapFileBytes(const LightTable& table);
