// The distinct colours of a picture, in a hash table with linear probing.
#include "palette/colour_table.h"

#include <cassert>

namespace {

// Each place packs a key in its upper 32 bits and its number in the lower, so one read yields
// both. A number indexes colours and counts, which grow together, so the places can be rebuilt
// from colours alone. MakeColourTable comes first; the counting functions then add keys, and the
// NumberOf and NumbersOf look-ups change nothing. Keys are not removed here, so a probe can stop
// at the first empty place.
constexpr uint64_t kEmptyPlace = static_cast<uint64_t>(kNoColourKey) << 32;

uint32_t KeyOf(uint64_t place) { return static_cast<uint32_t>(place >> 32); }
uint32_t NumberOf(uint64_t place) { return static_cast<uint32_t>(place); }

// Fibonacci hashing: the top bits of the key times 2^32 / golden ratio.
std::size_t PlaceOf(uint32_t key, std::size_t placeCount) {
  const uint32_t mixed = key * 0x9E3779B1u;
  // Scales mixed to 0..placeCount - 1: with 64 places, key 1 mixes to 0x9E3779B1, whose top six
  // bits give place 39.
  return static_cast<std::size_t>((static_cast<uint64_t>(mixed) * placeCount) >> 32);  // placeCount <= 2^32
}

// How many keys ahead the batch operations read the table.
constexpr std::size_t kLookAhead = 16;

void ReadAhead(const ColourTable& table, std::span<const uint32_t> keys, std::size_t i) {
  if (i + kLookAhead < keys.size()) __builtin_prefetch(&table.places[PlaceOf(keys[i + kLookAhead], table.places.size())]);
}

// Doesn't look for the key, so it must not be present already; wrapping by mask needs a
// power-of-two size.
void Put(std::vector<uint64_t>& places, uint32_t key, uint32_t number) {
  const std::size_t mask = places.size() - 1;
  std::size_t place = PlaceOf(key, places.size());
  while (places[place] != kEmptyPlace) place = (place + 1) & mask;
  places[place] = static_cast<uint64_t>(key) << 32 | number;
}

// Doubling changes where keys belong, so all are placed afresh; numbers already handed out stay
// valid.
void Grow(ColourTable& table) {
  table.places.assign(table.places.size() * 2, kEmptyPlace);
  for (uint32_t number = 0; number < table.colours.size(); ++number) Put(table.places, table.colours[number], number);
}

}  // namespace

ColourTable MakeColourTable(std::size_t expectedKeys) {
  // Expecting 100 keys gives 256 places, the first doubling of 64 that reaches 200.
  std::size_t placeCount = 64;
  while (placeCount < 2 * expectedKeys && placeCount < (std::size_t{1} << 31)) placeCount *= 2;
  ColourTable table;
  table.places.assign(placeCount, kEmptyPlace);
  table.colours.reserve(expectedKeys);
  table.counts.reserve(expectedKeys);
  return table;
}

uint32_t CountColour(ColourTable& table, uint32_t key) {
  // This key would match an empty place and be taken for number 0.
  assert(key != kNoColourKey);
  const std::size_t mask = table.places.size() - 1;
  std::size_t place = PlaceOf(key, table.places.size());
  while (true) {
    const uint64_t held = table.places[place];
    if (KeyOf(held) == key) {
      const uint32_t number = NumberOf(held);
      ++table.counts[number];
      return number;
    }
    if (held == kEmptyPlace) break;
    place = (place + 1) & mask;
  }
  const auto number = static_cast<uint32_t>(table.colours.size());
  table.colours.push_back(key);
  table.counts.push_back(1);
  table.places[place] = static_cast<uint64_t>(key) << 32 | number;
  // With 64 places the 33rd key triggers growth; the empty half ensures that every probe ends.
  if (2 * table.colours.size() > table.places.size()) Grow(table);
  return number;
}

uint32_t NumberOfColour(const ColourTable& table, uint32_t key) {
  const std::size_t mask = table.places.size() - 1;
  std::size_t place = PlaceOf(key, table.places.size());
  while (true) {
    const uint64_t held = table.places[place];
    if (KeyOf(held) == key) return NumberOf(held);
    if (held == kEmptyPlace) return kNoColourKey;
    place = (place + 1) & mask;
  }
}

// A key equal to the one before it (runs of one colour are common in drawn
// art) takes its number without a look-up.
void CountColours(ColourTable& table, std::span<const uint32_t> keys, std::span<uint32_t> numbers) {
  assert(numbers.size() >= keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && keys[i] == keys[i - 1]) {
      numbers[i] = numbers[i - 1];
      ++table.counts[numbers[i]];
      continue;
    }
    ReadAhead(table, keys, i);
    numbers[i] = CountColour(table, keys[i]);
  }
}

void NumbersOfColours(const ColourTable& table, std::span<const uint32_t> keys, std::span<uint32_t> numbers) {
  assert(numbers.size() >= keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    // A repeated key that is absent copies kNoColourKey the same way.
    if (i > 0 && keys[i] == keys[i - 1]) {
      numbers[i] = numbers[i - 1];
      continue;
    }
    ReadAhead(table, keys, i);
    numbers[i] = NumberOfColour(table, keys[i]);
  }
}
