// The distinct colours of a picture: each key (a colour, with the group of
// pixels it belongs to in the bits above) once, numbered in the order it was
// first seen, with the number of pixels that hold it. Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Keys are below this; it marks an empty place.
constexpr uint32_t kNoColourKey = 0xFFFFFFFF;

struct ColourTable {
  std::vector<uint32_t> colours;  // the distinct keys, in order of first sight
  std::vector<uint32_t> counts;   // pixels of each
  // Open addressing: places hold a key and its number; the place count is a
  // power of two kept at least twice the number of keys.
  std::vector<uint32_t> placeKeys;
  std::vector<uint32_t> placeNumbers;
};

// An empty table made ready for about that many keys.
ColourTable MakeColourTable(std::size_t expectedKeys);
// The number of the key, which is added (with count 1) when new, or has its
// count raised by one. The key must not be kNoColourKey.
uint32_t CountColour(ColourTable& table, uint32_t key);
// The number of the key; kNoColourKey when it is not in the table.
uint32_t NumberOfColour(const ColourTable& table, uint32_t key);
