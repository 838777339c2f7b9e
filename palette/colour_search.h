// The searches for the nearest of a list of game colours, shared by the
// editor's colour match and the converter: by the sum of component
// differences (the editor's distance) and by squared distance. Each gives
// the plain definition's choice: the smallest distance, the first candidate
// of the list among equal ones. Pure.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "palette/colour_metric.h"

// The ways a search can run. All give the same choices; the fastest one the
// processor supports is taken unless one is asked for.
enum class EnginePath {
  Automatic,  // the vector search when the processor has AVX2, else the plain one
  Plain,      // the same search in portable C++, left to the compiler to vectorise
  Avx2,       // sixteen (or eight) candidates at a time with AVX2 instructions
};

// True when this build and this processor can run the path.
bool EnginePathAvailable(EnginePath path);
// The path a search takes when this one is asked for: Plain or Avx2. A path
// this processor cannot run gives the automatic one.
EnginePath ResolvedPath(EnginePath path);

// Points are searched in batches of at most this many.
constexpr std::size_t kSearchBatch = 256;

// Sums of differences hold components times this.
constexpr int kSumScale = 16;

// A list of game colours (up to 256) for the sum search, in the order that
// wins among equal sums: components times kSumScale, one array per component
// (blue, green, red), padded to whole blocks of sixteen.
struct SumCandidates {
  alignas(32) std::array<int16_t, 256> blue;
  alignas(32) std::array<int16_t, 256> green;
  alignas(32) std::array<int16_t, 256> red;
  std::array<uint8_t, 256> index;  // the game colour of each candidate
  int count;                       // candidates
  int blocks;                      // blocks of sixteen, the last one padded
};

// The game colours whose flag is not 0, ascending.
void CollectSumCandidates(const ColourFlags& allowed, SumCandidates& candidates);
// The listed game colours, in the list's order.
void CollectSumCandidates(std::span<const uint8_t> gameColours, SumCandidates& candidates);

// Up to kSearchBatch points of components 0..255 (blue, green, red) times kSumScale.
struct SumPoints {
  std::array<int16_t, kSearchBatch> blue;
  std::array<int16_t, kSearchBatch> green;
  std::array<int16_t, kSearchBatch> red;
  std::size_t count;
};

// Sums of differences that win only when below this; a limit of
// kAlwaysMatch lets every sum (at most 765) win.
constexpr int kEditorSumLimit = 765;
constexpr int kAlwaysMatch = 766;

// For each point, the first candidate with the smallest sum of differences,
// when that sum is below limit (1..kAlwaysMatch): matches[i] becomes its game
// colour, and keeps its value when there is none. matches holds as many
// entries as points. path is Plain or Avx2 (see ResolvedPath).
void SearchSums(const SumCandidates& candidates, const SumPoints& points, int limit, std::span<int16_t> matches,
                EnginePath path);

// A list of game colours (up to 256) for the squared search, as points of a
// metric whose coordinates differ by less than 2^15 and whose squared
// distances stay below 2^26 (palette/colour_metric.h's bounds): eight
// candidates a block, the first two coordinates side by side and the third
// beside a 0, padded to whole blocks with the last candidate.
struct SquaredCandidates {
  alignas(32) std::array<int16_t, 512> pairs;
  alignas(32) std::array<int16_t, 512> thirds;
  std::array<uint8_t, 256> index;  // the game colour of each candidate
  int count;
};

// The candidates' points and game colours, in the list's order; count at most 256.
void CollectSquaredCandidates(std::span<const MetricPoint> points, std::span<const uint8_t> gameColours,
                              SquaredCandidates& candidates);

// For each point (within the bounds above), the game colour of the first
// candidate with the smallest squared distance; at least one candidate.
// nearest holds as many entries as points.
void SearchSquared(const SquaredCandidates& candidates, std::span<const MetricPoint> points,
                   std::span<uint8_t> nearest, EnginePath path);
