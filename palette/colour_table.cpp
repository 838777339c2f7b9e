// The distinct colours of a picture, in a hash table with linear probing.
#include "palette/colour_table.h"

#include <cassert>

namespace {

// Fibonacci hashing: the top bits of the key times 2^32 / golden ratio.
std::size_t PlaceOf(uint32_t key, std::size_t placeCount) {
  const uint32_t mixed = key * 0x9E3779B1u;
  const auto bits = static_cast<uint64_t>(mixed) * placeCount;  // placeCount <= 2^32
  return static_cast<std::size_t>(bits >> 32);
}

void Grow(ColourTable& table) {
  const std::size_t places = table.placeKeys.size() * 2;
  table.placeKeys.assign(places, kNoColourKey);
  table.placeNumbers.assign(places, 0);
  for (uint32_t number = 0; number < table.colours.size(); ++number) {
    std::size_t place = PlaceOf(table.colours[number], places);
    while (table.placeKeys[place] != kNoColourKey) place = (place + 1) & (places - 1);
    table.placeKeys[place] = table.colours[number];
    table.placeNumbers[place] = number;
  }
}

}  // namespace

ColourTable MakeColourTable(std::size_t expectedKeys) {
  std::size_t places = 64;
  while (places < 2 * expectedKeys && places < (std::size_t{1} << 31)) places *= 2;
  ColourTable table;
  table.placeKeys.assign(places, kNoColourKey);
  table.placeNumbers.assign(places, 0);
  return table;
}

uint32_t CountColour(ColourTable& table, uint32_t key) {
  assert(key != kNoColourKey);
  const std::size_t places = table.placeKeys.size();
  std::size_t place = PlaceOf(key, places);
  while (true) {
    const uint32_t held = table.placeKeys[place];
    if (held == key) {
      const uint32_t number = table.placeNumbers[place];
      ++table.counts[number];
      return number;
    }
    if (held == kNoColourKey) break;
    place = (place + 1) & (places - 1);
  }
  const auto number = static_cast<uint32_t>(table.colours.size());
  table.colours.push_back(key);
  table.counts.push_back(1);
  table.placeKeys[place] = key;
  table.placeNumbers[place] = number;
  if (2 * table.colours.size() > places) Grow(table);
  return number;
}

uint32_t NumberOfColour(const ColourTable& table, uint32_t key) {
  const std::size_t places = table.placeKeys.size();
  std::size_t place = PlaceOf(key, places);
  while (true) {
    const uint32_t held = table.placeKeys[place];
    if (held == key) return table.placeNumbers[place];
    if (held == kNoColourKey) return kNoColourKey;
    place = (place + 1) & (places - 1);
  }
}
