// The colour map file.
#include "quake/colour_map_file.h"

#include <algorithm>

// Turns the bytes of a colour map file into a light table and back; the optional last byte is not
// kept, so a file of 16,385 bytes comes back as 16,384.
DecodedColourMap DecodeColourMapFile(std::span<const uint8_t> bytes) {
  DecodedColourMap colourMap;
  if (bytes.size() != kLightTableSize && bytes.size() != kLightTableSize + 1) {
    colourMap.problem = "a colour map is 16384 bytes (16385 with the game's own file's last byte), not " +
                        std::to_string(bytes.size());
    return colourMap;
  }
  std::copy_n(bytes.begin(), kLightTableSize, colourMap.table.levels.begin());
  colourMap.decoded = true;
  return colourMap;
}

std::vector<uint8_t> ColourMapFileBytes(const LightTable& table) {
  return std::vector<uint8_t>(table.levels.begin(), table.levels.end());
}
