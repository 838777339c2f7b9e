// The nearest-colour searches.
//
// Every search looks at all candidates, so its time does not depend on the
// colour. The searches take the candidates in blocks, one per lane, and each
// lane keeps a key: the smallest distance it has seen shifted left, with the
// number of the block that first gave it in the low bits, so one minimum
// keeps both the distance and the first candidate of the lane; the lowest
// lane holding the smallest key is then the first candidate of all.
//
// The editor's distance is the sum of differences divided by 3 as a
// single-precision real, compared strictly against a best distance that
// starts at 255; the quotients of the whole sums 0..765 by 3 keep their order
// as single-precision reals and 765 / 3 is exactly 255, so whole sums below
// 765 give the same choices without any real arithmetic.
#include "core/colour_search.h"

#include <algorithm>
#include <cassert>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HUESMITH_HAS_AVX2_PATH 1
#else
#define HUESMITH_HAS_AVX2_PATH 0
#endif

namespace {

// Sums: sixteen candidates a block, at most sixteen blocks, so the block
// number takes the 4 bits that the scale leaves free below the sum.
constexpr int kSumLanes = 16;
constexpr int kSumKeyShift = 4;
static_assert(kSumScale == 1 << kSumKeyShift);
// Component (times 16) of the padding after the last candidate: every
// difference against it is more than 4080, so its key is above any key below
// the limit, and three of them still fit in 16 bits.
constexpr int16_t kPaddingComponent = 8191;
static_assert(3 * kPaddingComponent + 15 <= INT16_MAX && 3 * (kPaddingComponent - 255 * kSumScale) > kAlwaysMatch * kSumScale);

// Squared distances: eight candidates a block, at most 32 blocks, so 5 bits
// of block number below distances of less than 2^26.
constexpr int kSquaredLanes = 8;
constexpr int kSquaredKeyShift = 5;

// |a - b| in 16 bits; the scaled components keep it below 8192.
int16_t Distance16(int16_t a, int16_t b) {
  const auto difference = static_cast<int16_t>(a - b);
  return difference < 0 ? static_cast<int16_t>(-difference) : difference;
}

// The sum search of the vector path written lane by lane in portable C++,
// for processors without it; compilers turn the lane loops into whatever
// vector instructions the target has.
void SumsPlain(std::span<const SumBlock> blocks, const SumPoints& points, int16_t limitKey, std::span<int16_t> matches) {
  const int count = static_cast<int>(points.count);
  const int blockCount = static_cast<int>(blocks.size());
  for (int s = 0; s < count; ++s) {
    const int16_t blue = points.blue[s];
    const int16_t green = points.green[s];
    const int16_t red = points.red[s];
    std::array<int16_t, kSumLanes> keys;
    keys.fill(limitKey);
    for (int b = 0; b < blockCount; ++b) {
      const SumBlock& block = blocks[static_cast<std::size_t>(b)];
      for (int lane = 0; lane < kSumLanes; ++lane) {
        const auto key = static_cast<int16_t>(Distance16(block.blue[lane], blue) + Distance16(block.green[lane], green) +
                                              Distance16(block.red[lane], red) + b);
        keys[lane] = std::min(keys[lane], key);
      }
    }
    int smallest = limitKey;
    int firstLane = 0;
    for (int lane = 0; lane < kSumLanes; ++lane) {
      if (keys[lane] < smallest) {
        smallest = keys[lane];
        firstLane = lane;
      }
    }
    if (smallest < limitKey) matches[s] = blocks[static_cast<std::size_t>(smallest & ((1 << kSumKeyShift) - 1))].index[firstLane];
  }
}

// The squared search written lane by lane, with the same keys.
uint8_t SquaredPlain(std::span<const SquaredBlock> blocks, const MetricPoint& point) {
  std::array<int32_t, kSquaredLanes> keys;
  keys.fill(INT32_MAX);
  for (int b = 0; b < static_cast<int>(blocks.size()); ++b) {
    const SquaredBlock& block = blocks[static_cast<std::size_t>(b)];
    for (int lane = 0; lane < kSquaredLanes; ++lane) {
      // Differences fit 16 bits within the bounds; their squares are widened.
      const auto first = static_cast<int16_t>(block.pairs[2 * lane] - point[0]);
      const auto second = static_cast<int16_t>(block.pairs[2 * lane + 1] - point[1]);
      const auto third = static_cast<int16_t>(block.thirds[2 * lane] - point[2]);
      const int32_t distance = int32_t{first} * first + int32_t{second} * second + int32_t{third} * third;
      const int32_t key = (distance << kSquaredKeyShift) + b;
      keys[lane] = std::min(keys[lane], key);
    }
  }
  const auto smallest = std::min_element(keys.begin(), keys.end());  // the first of equal ones
  const int lane = static_cast<int>(smallest - keys.begin());
  return blocks[static_cast<std::size_t>(*smallest & ((1 << kSquaredKeyShift) - 1))].index[lane];
}

#if HUESMITH_HAS_AVX2_PATH

#define HUESMITH_AVX2 __attribute__((target("avx2"), always_inline)) inline

HUESMITH_AVX2 __m256i Load(const int16_t* at) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(at)); }

// The smallest of the sixteen unsigned 16-bit lanes.
HUESMITH_AVX2 int SmallestLane(__m256i lanes) {
  const __m128i halves = _mm_min_epu16(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
  return _mm_cvtsi128_si32(_mm_minpos_epu16(halves)) & 0xFFFF;
}

// The sum search for one point.
struct SumSearch {
  __m256i blue, green, red;  // the point times 16 in every lane
  __m256i key;
};

HUESMITH_AVX2 SumSearch StartSumSearch(const SumPoints& points, std::size_t s, int16_t limitKey) {
  return {_mm256_set1_epi16(points.blue[s]), _mm256_set1_epi16(points.green[s]), _mm256_set1_epi16(points.red[s]),
          _mm256_set1_epi16(limitKey)};
}

HUESMITH_AVX2 void ConsiderSums(SumSearch& search, __m256i blue, __m256i green, __m256i red, __m256i block) {
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(blue, search.blue)),
                                                        _mm256_abs_epi16(_mm256_sub_epi16(green, search.green))),
                                       _mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(red, search.red)), block));
  search.key = _mm256_min_epi16(search.key, sum);
}

// The smallest key gives the smallest sum and the first block that holds it;
// the lowest lane with that key is the first candidate. The match stays as it
// was when no sum passed. Keys are below 2^15, so the unsigned minimum is the
// signed one.
HUESMITH_AVX2 void FinishSumSearch(const SumSearch& search, std::span<const SumBlock> blocks, int16_t limitKey,
                                   int16_t& match) {
  const int smallest = SmallestLane(search.key);
  if (smallest >= limitKey) return;
  const __m256i holders = _mm256_cmpeq_epi16(search.key, _mm256_set1_epi16(static_cast<int16_t>(smallest)));
  const int lane = __builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(holders))) / 2;
  match = blocks[static_cast<std::size_t>(smallest & ((1 << kSumKeyShift) - 1))].index[lane];
}

// Two points per pass over the candidates, so that each load serves twice
// and the two searches run side by side; an odd last point goes alone.
__attribute__((target("avx2"))) void SumsAvx2(std::span<const SumBlock> blocks, const SumPoints& points,
                                              int16_t limitKey, std::span<int16_t> matches) {
  const int blockCount = static_cast<int>(blocks.size());
  std::size_t s = 0;
  for (; s + 1 < points.count; s += 2) {
    SumSearch first = StartSumSearch(points, s, limitKey);
    SumSearch second = StartSumSearch(points, s + 1, limitKey);
    __m256i number = _mm256_setzero_si256();
    for (int b = 0; b < blockCount; ++b) {
      const SumBlock& block = blocks[static_cast<std::size_t>(b)];
      const __m256i blue = Load(block.blue.data());
      const __m256i green = Load(block.green.data());
      const __m256i red = Load(block.red.data());
      ConsiderSums(first, blue, green, red, number);
      ConsiderSums(second, blue, green, red, number);
      number = _mm256_add_epi16(number, _mm256_set1_epi16(1));
    }
    FinishSumSearch(first, blocks, limitKey, matches[s]);
    FinishSumSearch(second, blocks, limitKey, matches[s + 1]);
  }
  if (s < points.count) {
    SumSearch last = StartSumSearch(points, s, limitKey);
    __m256i number = _mm256_setzero_si256();
    for (int b = 0; b < blockCount; ++b) {
      const SumBlock& block = blocks[static_cast<std::size_t>(b)];
      ConsiderSums(last, Load(block.blue.data()), Load(block.green.data()), Load(block.red.data()), number);
      number = _mm256_add_epi16(number, _mm256_set1_epi16(1));
    }
    FinishSumSearch(last, blocks, limitKey, matches[s]);
  }
}

// The squared-distance search for one point.
struct SquaredSearch {
  __m256i pair;   // the point's first two coordinates in every 32-bit lane
  __m256i third;  // its third coordinate and 0 in every 32-bit lane
  __m256i key;
};

HUESMITH_AVX2 SquaredSearch StartSquaredSearch(const MetricPoint& point) {
  const auto pair = static_cast<int32_t>(static_cast<uint16_t>(point[0]) |
                                         static_cast<uint32_t>(static_cast<uint16_t>(point[1])) << 16);
  return {_mm256_set1_epi32(pair), _mm256_set1_epi32(static_cast<uint16_t>(point[2])), _mm256_set1_epi32(INT32_MAX)};
}

HUESMITH_AVX2 void ConsiderSquares(SquaredSearch& search, __m256i pairs, __m256i thirds, __m256i number) {
  const __m256i first = _mm256_sub_epi16(pairs, search.pair);
  const __m256i second = _mm256_sub_epi16(thirds, search.third);
  const __m256i distance = _mm256_add_epi32(_mm256_madd_epi16(first, first), _mm256_madd_epi16(second, second));
  const __m256i key = _mm256_add_epi32(_mm256_slli_epi32(distance, kSquaredKeyShift), number);
  search.key = _mm256_min_epi32(search.key, key);
}

HUESMITH_AVX2 uint8_t FinishSquaredSearch(const SquaredSearch& search, std::span<const SquaredBlock> blocks) {
  __m256i smallest = _mm256_min_epi32(search.key, _mm256_permute2x128_si256(search.key, search.key, 1));
  smallest = _mm256_min_epi32(smallest, _mm256_shuffle_epi32(smallest, 0x4E));
  smallest = _mm256_min_epi32(smallest, _mm256_shuffle_epi32(smallest, 0xB1));
  const int key = _mm256_cvtsi256_si32(smallest);
  const int holders = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(search.key, smallest)));
  const int lane = __builtin_ctz(static_cast<unsigned>(holders));
  return blocks[static_cast<std::size_t>(key & ((1 << kSquaredKeyShift) - 1))].index[lane];
}

// Two points per pass, as for sums; an odd last point runs beside itself.
__attribute__((target("avx2"))) void SquaresAvx2(std::span<const SquaredBlock> blocks,
                                                 std::span<const MetricPoint> points, std::span<uint8_t> nearest) {
  const int blockCount = static_cast<int>(blocks.size());
  for (std::size_t p = 0; p < points.size(); p += 2) {
    const bool pairOfPoints = p + 1 < points.size();
    SquaredSearch first = StartSquaredSearch(points[p]);
    SquaredSearch second = StartSquaredSearch(points[pairOfPoints ? p + 1 : p]);
    __m256i number = _mm256_setzero_si256();
    for (int b = 0; b < blockCount; ++b) {
      const SquaredBlock& block = blocks[static_cast<std::size_t>(b)];
      const __m256i pairs = Load(block.pairs.data());
      const __m256i thirds = Load(block.thirds.data());
      ConsiderSquares(first, pairs, thirds, number);
      ConsiderSquares(second, pairs, thirds, number);
      number = _mm256_add_epi32(number, _mm256_set1_epi32(1));
    }
    nearest[p] = FinishSquaredSearch(first, blocks);
    if (pairOfPoints) nearest[p + 1] = FinishSquaredSearch(second, blocks);
  }
}

bool ProcessorHasAvx2() { return __builtin_cpu_supports("avx2"); }

#endif

}  // namespace

bool EnginePathAvailable(EnginePath path) {
  switch (path) {
    case EnginePath::Automatic:
    case EnginePath::Plain:
      return true;
    case EnginePath::Avx2:
#if HUESMITH_HAS_AVX2_PATH
      return ProcessorHasAvx2();
#else
      return false;
#endif
  }
  return false;
}

EnginePath ResolvedPath(EnginePath path) {
  if (path == EnginePath::Automatic || !EnginePathAvailable(path)) {
    return EnginePathAvailable(EnginePath::Avx2) ? EnginePath::Avx2 : EnginePath::Plain;
  }
  return path;
}

namespace {

// Candidate i (from 0) of the blocks is colour g of the palette.
void PutSumCandidate(const TargetPalette& palette, std::span<SumBlock> blocks, unsigned i, uint8_t g) {
  SumBlock& block = blocks[i / kSumLanes];
  const unsigned lane = i % kSumLanes;
  const Colour& colour = palette.colours[g];
  block.blue[lane] = static_cast<int16_t>(colour[kBlue] * kSumScale);
  block.green[lane] = static_cast<int16_t>(colour[kGreen] * kSumScale);
  block.red[lane] = static_cast<int16_t>(colour[kRed] * kSumScale);
  block.index[lane] = g;
}

// Pads the last block after count candidates; returns the blocks in use.
int PadSumBlocks(std::span<SumBlock> blocks, unsigned count) {
  const unsigned blockCount = (count + kSumLanes - 1) / kSumLanes;
  for (unsigned i = count; i < kSumLanes * blockCount; ++i) {
    SumBlock& block = blocks[i / kSumLanes];
    const unsigned lane = i % kSumLanes;
    block.blue[lane] = kPaddingComponent;
    block.green[lane] = kPaddingComponent;
    block.red[lane] = kPaddingComponent;
    block.index[lane] = 0;
  }
  return static_cast<int>(blockCount);
}

}  // namespace

int MakeSumBlocks(const TargetPalette& palette, std::span<const uint8_t> gameColours, std::span<SumBlock> blocks) {
  assert(gameColours.size() <= 256 && blocks.size() >= (gameColours.size() + kSumLanes - 1) / kSumLanes);
  const auto count = static_cast<unsigned>(std::min<std::size_t>(gameColours.size(), 256));
  for (unsigned i = 0; i < count; ++i) PutSumCandidate(palette, blocks, i, gameColours[i]);
  return PadSumBlocks(blocks, count);
}

void CollectSumCandidates(const TargetPalette& palette, const ColourFlags& allowed, SumCandidates& candidates) {
  unsigned count = 0;
  for (int g = 0; g < 256; ++g) {
    if (allowed[g] != 0) PutSumCandidate(palette, candidates.blocks, count++, static_cast<uint8_t>(g));
  }
  candidates.count = static_cast<int>(count);
  candidates.blockCount = PadSumBlocks(candidates.blocks, count);
}

void SearchSums(std::span<const SumBlock> blocks, const SumPoints& points, int limit, std::span<int16_t> matches,
                EnginePath path) {
  assert(points.count <= kSearchBatch && matches.size() >= points.count);
  assert(limit >= 1 && limit <= kAlwaysMatch && blocks.size() <= 16);
  if (blocks.empty()) return;
  const auto limitKey = static_cast<int16_t>(limit << kSumKeyShift);
#if HUESMITH_HAS_AVX2_PATH
  if (path == EnginePath::Avx2) {
    SumsAvx2(blocks, points, limitKey, matches);
    return;
  }
#endif
  (void)path;
  SumsPlain(blocks, points, limitKey, matches);
}

int MakeSquaredBlocks(std::span<const MetricPoint> points, std::span<const uint8_t> gameColours,
                      std::span<SquaredBlock> blocks) {
  assert(points.size() == gameColours.size() && points.size() <= 256);
  const int count = static_cast<int>(std::min<std::size_t>(points.size(), 256));
  const int blockCount = (count + kSquaredLanes - 1) / kSquaredLanes;
  assert(blocks.size() >= static_cast<std::size_t>(blockCount));
  for (int i = 0; i < kSquaredLanes * blockCount; ++i) {
    // The last candidate repeated in the later lanes of its block.
    const auto from = static_cast<std::size_t>(std::min(i, count - 1));
    SquaredBlock& block = blocks[static_cast<std::size_t>(i / kSquaredLanes)];
    const int lane = i % kSquaredLanes;
    block.pairs[2 * lane] = points[from][0];
    block.pairs[2 * lane + 1] = points[from][1];
    block.thirds[2 * lane] = points[from][2];
    block.thirds[2 * lane + 1] = 0;
    block.index[lane] = gameColours[from];
  }
  return blockCount;
}

void SearchSquared(std::span<const SquaredBlock> blocks, std::span<const MetricPoint> points,
                   std::span<uint8_t> nearest, EnginePath path) {
  assert(!blocks.empty() && blocks.size() <= 32 && nearest.size() >= points.size());
#if HUESMITH_HAS_AVX2_PATH
  if (path == EnginePath::Avx2) {
    SquaresAvx2(blocks, points, nearest);
    return;
  }
#endif
  (void)path;
  for (std::size_t i = 0; i < points.size(); ++i) nearest[i] = SquaredPlain(blocks, points[i]);
}
