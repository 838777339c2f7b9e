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

#include "core/colour_metric.h"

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

// Sixteen candidates of the sum search, one per lane: components times
// kSumScale and the game colour each stands for.
struct SumBlock {
  alignas(32) std::array<int16_t, 16> blue;
  alignas(32) std::array<int16_t, 16> green;
  alignas(32) std::array<int16_t, 16> red;
  std::array<uint8_t, 16> index;
};

// The listed colours of the palette (at most 256), in the list's order,
// which wins among equal sums, as (count + 15) / 16 blocks, the last one
// padded with candidates that never win. Returns the number of blocks.
int MakeSumBlocks(const TargetPalette& palette, std::span<const uint8_t> gameColours, std::span<SumBlock> blocks);

// A whole list of game colours for the sum search.
struct SumCandidates {
  std::array<SumBlock, 16> blocks;
  int count;       // candidates
  int blockCount;  // blocks in use
};

// The colours of the palette whose flag is not 0, ascending.
void CollectSumCandidates(const TargetPalette& palette, const ColourFlags& allowed, SumCandidates& candidates);
// The blocks in use.
inline std::span<const SumBlock> BlocksOf(const SumCandidates& candidates) {
  return {candidates.blocks.data(), static_cast<std::size_t>(candidates.blockCount)};
}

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

// For each point, the first candidate of the blocks (at most 16) with the
// smallest sum of differences, when that sum is below limit
// (1..kAlwaysMatch): matches[i] becomes its game colour, and keeps its value
// when there is none. matches holds as many entries as points. path is Plain
// or Avx2 (see ResolvedPath).
void SearchSums(std::span<const SumBlock> blocks, const SumPoints& points, int limit, std::span<int16_t> matches,
                EnginePath path);

// Eight candidates of the squared search, as points of a metric whose
// coordinates differ by less than 2^15 and whose squared distances stay below
// 2^26 (core/colour_metric.h's bounds): the first two coordinates side by
// side, the third beside a 0, and the game colour each stands for.
struct SquaredBlock {
  alignas(32) std::array<int16_t, 16> pairs;
  alignas(32) std::array<int16_t, 16> thirds;
  std::array<uint8_t, 8> index;
};

// The candidates' points and game colours (at most 256), in the list's
// order, as (count + 7) / 8 blocks, the last one padded with the last
// candidate (which never wins over itself). Returns the number of blocks.
int MakeSquaredBlocks(std::span<const MetricPoint> points, std::span<const uint8_t> gameColours,
                      std::span<SquaredBlock> blocks);

// For each point (within the bounds above), the game colour of the first
// candidate of the blocks (at least one, at most 32) with the smallest
// squared distance. nearest holds as many entries as points.
void SearchSquared(std::span<const SquaredBlock> blocks, std::span<const MetricPoint> points,
                   std::span<uint8_t> nearest, EnginePath path);
