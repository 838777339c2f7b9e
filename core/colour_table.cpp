// The distinct colours of a picture: a hash table with linear probing, and
// a list numbered by sorting its keys into buckets.
#include "core/colour_table.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace {

constexpr uint64_t kEmptyPlace = static_cast<uint64_t>(kNoColourKey) << 32;

uint32_t KeyOf(uint64_t place) { return static_cast<uint32_t>(place >> 32); }
uint32_t NumberOf(uint64_t place) { return static_cast<uint32_t>(place); }

// Fibonacci hashing: the top bits of the key times 2^32 / golden ratio.
std::size_t PlaceOf(uint32_t key, std::size_t placeCount) {
  const uint32_t mixed = key * 0x9E3779B1u;
  return static_cast<std::size_t>((static_cast<uint64_t>(mixed) * placeCount) >> 32);  // placeCount <= 2^32
}

// How many keys ahead the batch operations read the table.
constexpr std::size_t kLookAhead = 16;

void ReadAhead(const ColourTable& table, std::span<const uint32_t> keys, std::size_t i) {
  if (i + kLookAhead < keys.size()) __builtin_prefetch(&table.places[PlaceOf(keys[i + kLookAhead], table.places.size())]);
}

void Put(std::vector<uint64_t>& places, uint32_t key, uint32_t number) {
  const std::size_t mask = places.size() - 1;
  std::size_t place = PlaceOf(key, places.size());
  while (places[place] != kEmptyPlace) place = (place + 1) & mask;
  places[place] = static_cast<uint64_t>(key) << 32 | number;
}

void Grow(ColourTable& table) {
  table.places.assign(table.places.size() * 2, kEmptyPlace);
  for (uint32_t number = 0; number < table.colours.size(); ++number) Put(table.places, table.colours[number], number);
}

}  // namespace

ColourTable MakeColourTable(std::size_t expectedKeys) {
  std::size_t placeCount = 64;
  while (placeCount < 2 * expectedKeys && placeCount < (std::size_t{1} << 31)) placeCount *= 2;
  ColourTable table;
  table.places.assign(placeCount, kEmptyPlace);
  table.colours.reserve(expectedKeys);
  table.counts.reserve(expectedKeys);
  return table;
}

uint32_t CountColour(ColourTable& table, uint32_t key) {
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
    if (i > 0 && keys[i] == keys[i - 1]) {
      numbers[i] = numbers[i - 1];
      continue;
    }
    ReadAhead(table, keys, i);
    numbers[i] = NumberOfColour(table, keys[i]);
  }
}

namespace {

// A key's bucket is its high bits; within a bucket its low bits tell it
// apart, so a table of 2^13 places, small enough for the processor's nearest
// cache, holds each key of a bucket in a place of its own.
constexpr int kLowKeyBits = 13;
constexpr uint32_t kLowKeyPlaces = 1u << kLowKeyBits;
constexpr uint32_t kKeyBuckets = kListKeyLimit >> kLowKeyBits;
// A key moved into its bucket is its low bits above its place in the list;
// a place of the table the bucket that last filled it above the number.
constexpr int kListPlaceBits = 32 - kLowKeyBits;
constexpr uint32_t kListPlaceMask = (1u << kListPlaceBits) - 1;
static_assert(kMaxListKeys == std::size_t{1} << kListPlaceBits);
static_assert(kKeyBuckets < (1u << (32 - kListPlaceBits)));
// Left-out keys go into one more bucket after the others.
uint32_t BucketOf(uint32_t key) { return std::min(key >> kLowKeyBits, kKeyBuckets); }

}  // namespace

// Three passes: the keys counted by bucket; each key's low bits and its
// place in the list moved into its bucket; the buckets taken in turn, each
// key numbered by the table of low bits, whose places remember the bucket
// that last filled them, and the number written back where the key stood.
// Nothing branches on the keys, so noisy pictures cost no more than flat ones.
void NumberDistinctKeys(std::span<uint32_t> keys, std::vector<uint32_t>& distinct, KeyNumbering& scratch) {
  assert(keys.size() <= kMaxListKeys);
  std::vector<uint32_t>& ends = scratch.bucketEnds;
  ends.assign(kKeyBuckets + 1, 0);
  for (const uint32_t key : keys) {
    assert(key < kListKeyLimit || key == kNoColourKey);
    ++ends[BucketOf(key)];
  }
  // Each bucket's start, raised to its end as its keys move in.
  uint32_t start = 0;
  for (uint32_t& end : ends) {
    const uint32_t size = end;
    end = start;
    start += size;
  }
  scratch.moved.resize(keys.size());
  uint32_t* const moved = scratch.moved.data();
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const uint32_t key = keys[i];
    moved[ends[BucketOf(key)]++] = (key & (kLowKeyPlaces - 1)) << kListPlaceBits | static_cast<uint32_t>(i);
  }

  std::array<uint32_t, kLowKeyPlaces> places;
  places.fill(kKeyBuckets << kListPlaceBits);  // no bucket
  distinct.resize(ends[kKeyBuckets - 1]);
  uint32_t next = 0;
  uint32_t s = 0;
  for (uint32_t bucket = 0; bucket < kKeyBuckets; ++bucket) {
    const uint32_t stamp = bucket << kListPlaceBits;
    for (const uint32_t end = ends[bucket]; s < end; ++s) {
      const uint32_t entry = moved[s];
      const uint32_t low = entry >> kListPlaceBits;
      const uint32_t held = places[low];
      const bool fresh = (held & ~kListPlaceMask) != stamp;
      const uint32_t number = fresh ? next : held & kListPlaceMask;
      places[low] = stamp | number;
      distinct[next] = bucket << kLowKeyBits | low;  // kept only when fresh: the next one writes over it
      next += fresh ? 1 : 0;
      keys[entry & kListPlaceMask] = number;
    }
  }
  distinct.resize(next);
}
