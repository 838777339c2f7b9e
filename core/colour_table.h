// The distinct colours of a picture: each key (a colour, with the group of
// pixels it belongs to in the bits above) once. Two ways: a table that numbers
// keys in the order they are first seen and counts their pixels, fed a few
// keys at a time; and the numbering of a whole list of keys at once, which
// is several times faster. Pure.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Keys are below this; it marks an empty place.
constexpr uint32_t kNoColourKey = 0xFFFFFFFF;
// Keys of a whole list numbered at once are below this: a colour 0xRRGGBB
// and one bit above it.
constexpr uint32_t kListKeyLimit = 1u << 25;

struct ColourTable {
  std::vector<uint32_t> colours;  // the distinct keys, in order of first sight
  std::vector<uint32_t> counts;   // pixels of each
  // Open addressing: each place holds a key in its high half and the key's
  // number in its low half, so a look-up reads one place. The place count is
  // a power of two kept at least twice the number of keys.
  std::vector<uint64_t> places;
};

// Tables for a picture start ready for this many colours and grow as they
// fill: a small table stays in the processor's cache, and most art has far
// fewer colours than pixels.
constexpr std::size_t kFirstColourGuess = 2048;

// An empty table made ready for about that many keys.
ColourTable MakeColourTable(std::size_t expectedKeys);
// The number of the key, which is added (with count 1) when new, or has its
// count raised by one. The key must not be kNoColourKey.
uint32_t CountColour(ColourTable& table, uint32_t key);
// The number of the key; kNoColourKey when it is not in the table.
uint32_t NumberOfColour(const ColourTable& table, uint32_t key);

// CountColour and NumberOfColour of many keys in turn, into numbers (as many
// entries as keys). They read the table ahead of the keys, so that its places
// are at hand when they are needed: several times faster on large tables.
void CountColours(ColourTable& table, std::span<const uint32_t> keys, std::span<uint32_t> numbers);
void NumbersOfColours(const ColourTable& table, std::span<const uint32_t> keys, std::span<uint32_t> numbers);

// What NumberDistinctKeys works in, kept by the caller so that its memory
// serves call after call.
struct KeyNumbering {
  std::vector<uint32_t> bucketEnds;
  std::vector<uint32_t> moved;
};

// The most keys NumberDistinctKeys numbers in one call.
constexpr std::size_t kMaxListKeys = std::size_t{1} << 19;

// Each distinct key of the list once into distinct (in an order of its
// own), and each key of the list replaced by its place in distinct. Keys are
// below kListKeyLimit, or kNoColourKey, which is left out and stays as it
// is. At most kMaxListKeys keys.
void NumberDistinctKeys(std::span<uint32_t> keys, std::vector<uint32_t>& distinct, KeyNumbering& scratch);
