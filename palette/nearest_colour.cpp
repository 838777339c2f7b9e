// The nearest allowed game colour.
//
// Every search looks at all candidates, so its time does not depend on the
// colour, and its choice is that of the plain definition: the smallest
// distance, the lowest game colour among equal ones. The vector searches keep
// for each lane a key, the distance shifted left with the number of the block
// in the low bits, so one minimum keeps the smallest distance and the first
// block that gave it; the lowest lane holding the smallest key is then the
// first candidate. Padding repeats the last candidate in later lanes of its
// own block, so it never wins over it.
#include "palette/nearest_colour.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdlib>

#include "palette/brightness.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HUESMITH_HAS_AVX2_PATH 1
#else
#define HUESMITH_HAS_AVX2_PATH 0
#endif

namespace {

// Squared distances: 8 candidates a block, at most 32 blocks, so 5 bits of
// block number below distances of less than 2^26.
constexpr int kSquaredLanes = 8;
constexpr int kSquaredKeyShift = 5;
// Sums of differences: 16 candidates a block, at most 16 blocks, so 4 bits
// below sums of at most 765.
constexpr int kSumLanes = 16;
constexpr int kSumKeyShift = 4;

int BlocksOf(int count, int lanes) { return (count + lanes - 1) / lanes; }

uint16_t Low16(int16_t value) { return static_cast<uint16_t>(value); }

// The searches of the vector path written lane by lane in portable C++, with
// the same keys, for processors without it; compilers turn the lane loops
// into whatever vector instructions the target has.
uint8_t NearestPlain(const GameCandidates& candidates, const MetricPoint& point) {
  if (candidates.metric == ColourMetric::Sum) {
    std::array<int16_t, kSumLanes> keys;
    keys.fill(INT16_MAX);
    const int16_t red = static_cast<int16_t>(point[0] << kSumKeyShift);
    const int16_t green = static_cast<int16_t>(point[1] << kSumKeyShift);
    const int16_t blue = static_cast<int16_t>(point[2] << kSumKeyShift);
    for (int b = 0; b < BlocksOf(candidates.count, kSumLanes); ++b) {
      for (int lane = 0; lane < kSumLanes; ++lane) {
        const int i = kSumLanes * b + lane;
        const auto key = static_cast<int16_t>(std::abs(candidates.sixteenths[0][i] - red) +
                                              std::abs(candidates.sixteenths[1][i] - green) +
                                              std::abs(candidates.sixteenths[2][i] - blue) + b);
        keys[lane] = std::min(keys[lane], key);
      }
    }
    const auto smallest = std::min_element(keys.begin(), keys.end());  // the first of equal ones
    const int lane = static_cast<int>(smallest - keys.begin());
    return candidates.index[kSumLanes * (*smallest & ((1 << kSumKeyShift) - 1)) + lane];
  }
  std::array<int32_t, kSquaredLanes> keys;
  keys.fill(INT32_MAX);
  for (int b = 0; b < BlocksOf(candidates.count, kSquaredLanes); ++b) {
    for (int lane = 0; lane < kSquaredLanes; ++lane) {
      const int i = kSquaredLanes * b + lane;
      // Differences fit 16 bits within the bounds; their squares are widened.
      const auto first = static_cast<int16_t>(candidates.pairs[2 * i] - point[0]);
      const auto second = static_cast<int16_t>(candidates.pairs[2 * i + 1] - point[1]);
      const auto third = static_cast<int16_t>(candidates.thirds[2 * i] - point[2]);
      const int32_t distance = int32_t{first} * first + int32_t{second} * second + int32_t{third} * third;
      const int32_t key = (distance << kSquaredKeyShift) + b;
      keys[lane] = std::min(keys[lane], key);
    }
  }
  const auto smallest = std::min_element(keys.begin(), keys.end());
  const int lane = static_cast<int>(smallest - keys.begin());
  return candidates.index[kSquaredLanes * (*smallest & ((1 << kSquaredKeyShift) - 1)) + lane];
}

#if HUESMITH_HAS_AVX2_PATH

#define HUESMITH_AVX2 __attribute__((target("avx2"), always_inline)) inline

HUESMITH_AVX2 __m256i Load(const int16_t* at) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)); }

// The squared-distance search for one point.
struct SquaredSearch {
  __m256i pair;   // the point's first two coordinates in every 32-bit lane
  __m256i third;  // its third coordinate and 0 in every 32-bit lane
  __m256i key;
};

HUESMITH_AVX2 void Start(SquaredSearch& search, const MetricPoint& point) {
  const auto pair = static_cast<int32_t>(Low16(point[0]) | static_cast<uint32_t>(Low16(point[1])) << 16);
  search = {_mm256_set1_epi32(pair), _mm256_set1_epi32(Low16(point[2])), _mm256_set1_epi32(INT32_MAX)};
}

HUESMITH_AVX2 int BlockCount(const SquaredSearch&, const GameCandidates& candidates) {
  return BlocksOf(candidates.count, kSquaredLanes);
}

HUESMITH_AVX2 void Consider(SquaredSearch& search, const GameCandidates& candidates, int b) {
  const __m256i first = _mm256_sub_epi16(Load(candidates.pairs.data() + 2 * kSquaredLanes * b), search.pair);
  const __m256i second = _mm256_sub_epi16(Load(candidates.thirds.data() + 2 * kSquaredLanes * b), search.third);
  const __m256i distance = _mm256_add_epi32(_mm256_madd_epi16(first, first), _mm256_madd_epi16(second, second));
  const __m256i key = _mm256_add_epi32(_mm256_slli_epi32(distance, kSquaredKeyShift), _mm256_set1_epi32(b));
  search.key = _mm256_min_epi32(search.key, key);
}

HUESMITH_AVX2 uint8_t Finish(const SquaredSearch& search, const GameCandidates& candidates) {
  __m256i smallest = _mm256_min_epi32(search.key, _mm256_permute2x128_si256(search.key, search.key, 1));
  smallest = _mm256_min_epi32(smallest, _mm256_shuffle_epi32(smallest, 0x4E));
  smallest = _mm256_min_epi32(smallest, _mm256_shuffle_epi32(smallest, 0xB1));
  const int key = _mm256_cvtsi256_si32(smallest);
  const int holders = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(search.key, smallest)));
  const int lane = __builtin_ctz(static_cast<unsigned>(holders));
  return candidates.index[kSquaredLanes * (key & ((1 << kSquaredKeyShift) - 1)) + lane];
}

// The sum-of-differences search for one point.
struct SumSearch {
  __m256i red, green, blue;  // the point times 16 in every lane
  __m256i key;
};

HUESMITH_AVX2 void Start(SumSearch& search, const MetricPoint& point) {
  search = {_mm256_set1_epi16(static_cast<int16_t>(point[0] << kSumKeyShift)),
            _mm256_set1_epi16(static_cast<int16_t>(point[1] << kSumKeyShift)),
            _mm256_set1_epi16(static_cast<int16_t>(point[2] << kSumKeyShift)), _mm256_set1_epi16(INT16_MAX)};
}

HUESMITH_AVX2 int BlockCount(const SumSearch&, const GameCandidates& candidates) {
  return BlocksOf(candidates.count, kSumLanes);
}

HUESMITH_AVX2 __m256i Difference(const std::array<int16_t, 256>& column, int b, __m256i value) {
  return _mm256_abs_epi16(_mm256_sub_epi16(Load(column.data() + kSumLanes * b), value));
}

HUESMITH_AVX2 void Consider(SumSearch& search, const GameCandidates& candidates, int b) {
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(Difference(candidates.sixteenths[0], b, search.red),
                                                        Difference(candidates.sixteenths[1], b, search.green)),
                                       _mm256_add_epi16(Difference(candidates.sixteenths[2], b, search.blue),
                                                        _mm256_set1_epi16(static_cast<int16_t>(b))));
  search.key = _mm256_min_epi16(search.key, sum);
}

HUESMITH_AVX2 uint8_t Finish(const SumSearch& search, const GameCandidates& candidates) {
  // Keys are below 2^15, so the unsigned minimum is the signed one.
  const __m128i halves = _mm_min_epu16(_mm256_castsi256_si128(search.key), _mm256_extracti128_si256(search.key, 1));
  const int key = _mm_cvtsi128_si32(_mm_minpos_epu16(halves)) & 0xFFFF;
  const __m256i holders = _mm256_cmpeq_epi16(search.key, _mm256_set1_epi16(static_cast<int16_t>(key)));
  const int lane = __builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(holders))) / 2;
  return candidates.index[kSumLanes * (key & ((1 << kSumKeyShift) - 1)) + lane];
}

// Two points per pass over the candidates, so that each block's loads serve
// both and the two searches run side by side; an odd last point runs alone.
template <typename Search>
__attribute__((target("avx2"))) void SearchInPairs(const GameCandidates& candidates, std::span<const MetricPoint> points,
                                                   std::span<uint8_t> nearest) {
  for (std::size_t p = 0; p < points.size(); p += 2) {
    const bool pairOfPoints = p + 1 < points.size();
    Search first, second;
    Start(first, points[p]);
    Start(second, points[pairOfPoints ? p + 1 : p]);
    for (int b = 0; b < BlockCount(first, candidates); ++b) {
      Consider(first, candidates, b);
      Consider(second, candidates, b);
    }
    nearest[p] = Finish(first, candidates);
    if (pairOfPoints) nearest[p + 1] = Finish(second, candidates);
  }
}

// One point alone, for searches that depend on the one before (diffusion).
template <typename Search>
__attribute__((target("avx2"))) uint8_t SearchOne(const GameCandidates& candidates, const MetricPoint& point) {
  Search search;
  Start(search, point);
  for (int b = 0; b < BlockCount(search, candidates); ++b) Consider(search, candidates, b);
  return Finish(search, candidates);
}

void NearestAvx2(const GameCandidates& candidates, std::span<const MetricPoint> points, std::span<uint8_t> nearest) {
  if (candidates.metric == ColourMetric::Sum) {
    SearchInPairs<SumSearch>(candidates, points, nearest);
  } else {
    SearchInPairs<SquaredSearch>(candidates, points, nearest);
  }
}

uint8_t NearestOneAvx2(const GameCandidates& candidates, const MetricPoint& point) {
  return candidates.metric == ColourMetric::Sum ? SearchOne<SumSearch>(candidates, point)
                                                : SearchOne<SquaredSearch>(candidates, point);
}

#endif

EnginePath ResolvedPath(EnginePath path) {
  if (path == EnginePath::Automatic || !EnginePathAvailable(path)) {
    return EnginePathAvailable(EnginePath::Avx2) ? EnginePath::Avx2 : EnginePath::Plain;
  }
  return path;
}

// Each colour with its components looked up in the shift table, as a point.
void ShiftedPointsBy(ColourMetric metric, const std::array<int16_t, 256>& shifted, std::span<const uint32_t> colours,
                     std::span<MetricPoint> points) {
  assert(points.size() >= colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const uint32_t rgb = colours[i];
    const MetricPoint moved = {shifted[RedOf(rgb)], shifted[GreenOf(rgb)], shifted[BlueOf(rgb)]};
    if (metric == ColourMetric::Perceptual) {
      points[i] = PointOf(metric, PackRgb(static_cast<uint8_t>(moved[0]), static_cast<uint8_t>(moved[1]),
                                          static_cast<uint8_t>(moved[2])));
    } else {
      points[i] = moved;  // red, green, blue as they are
    }
  }
}

// The search over points already inside the metric's bounds.
void SearchPoints(const GameCandidates& candidates, std::span<const MetricPoint> points, std::span<uint8_t> nearest) {
  if (candidates.count == 0) {
    std::fill(nearest.begin(), nearest.begin() + static_cast<std::ptrdiff_t>(points.size()), 0);
    return;
  }
#if HUESMITH_HAS_AVX2_PATH
  if (candidates.path == EnginePath::Avx2) {
    NearestAvx2(candidates, points, nearest);
    return;
  }
#endif
  for (std::size_t i = 0; i < points.size(); ++i) nearest[i] = NearestPlain(candidates, points[i]);
}

// Points are worked on in batches of this many, on the stack.
constexpr std::size_t kBatch = 256;

}  // namespace

GameCandidates PrepareCandidates(const GamePalette& palette, const ColourFlags& allowed, ColourMetric metric,
                                 EnginePath path) {
  GameCandidates candidates;
  candidates.metric = metric;
  candidates.path = ResolvedPath(path);
  int count = 0;
  for (int g = 0; g < 256; ++g) {
    if (allowed[g] == 0) continue;
    candidates.index[count] = static_cast<uint8_t>(g);
    candidates.points[count] = PointOf(metric, GameRgb(palette, g));
    ++count;
  }
  candidates.count = count;
  if (count == 0) return candidates;
  // The vector layouts, the last candidate repeated to the end of the tables
  // (whole blocks of either kind).
  for (int i = 0; i < 256; ++i) {
    const MetricPoint& point = candidates.points[std::min(i, count - 1)];
    candidates.pairs[2 * i] = point[0];
    candidates.pairs[2 * i + 1] = point[1];
    candidates.thirds[2 * i] = point[2];
    candidates.thirds[2 * i + 1] = 0;
    for (int k = 0; k < 3; ++k) candidates.sixteenths[k][i] = static_cast<int16_t>(point[k] << kSumKeyShift);
  }
  return candidates;
}

uint8_t NearestToPoint(const GameCandidates& candidates, const MetricPoint& point) {
  if (candidates.count == 0) return 0;
  const MetricPoint bounded = ClampedPoint(BoundsOf(candidates.metric), {point[0], point[1], point[2]});
#if HUESMITH_HAS_AVX2_PATH
  if (candidates.path == EnginePath::Avx2) return NearestOneAvx2(candidates, bounded);
#endif
  return NearestPlain(candidates, bounded);
}

void NearestToPoints(const GameCandidates& candidates, std::span<const MetricPoint> points, std::span<uint8_t> nearest) {
  assert(nearest.size() >= points.size());
  const PointBounds bounds = BoundsOf(candidates.metric);
  std::array<MetricPoint, kBatch> bounded;
  for (std::size_t start = 0; start < points.size(); start += kBatch) {
    const std::size_t count = std::min(kBatch, points.size() - start);
    for (std::size_t i = 0; i < count; ++i) {
      for (int k = 0; k < 3; ++k) bounded[i][k] = std::clamp(points[start + i][k], bounds.lowest[k], bounds.highest[k]);
    }
    SearchPoints(candidates, std::span<const MetricPoint>(bounded.data(), count), nearest.subspan(start, count));
  }
}

void ShiftedPoints(ColourMetric metric, int brightness, std::span<const uint32_t> colours,
                   std::span<MetricPoint> points) {
  std::array<int16_t, 256> shifted;
  ShiftEveryLevel(brightness, shifted);
  ShiftedPointsBy(metric, shifted, colours, points);
}

void NearestColours(const GameCandidates& candidates, int brightness, std::span<const uint32_t> colours,
                    std::span<uint8_t> nearest) {
  assert(nearest.size() >= colours.size());
  std::array<int16_t, 256> shifted;
  ShiftEveryLevel(brightness, shifted);
  // Shifted colours lie inside the bounds of every metric.
  std::array<MetricPoint, kBatch> points;
  for (std::size_t start = 0; start < colours.size(); start += kBatch) {
    const std::size_t count = std::min(kBatch, colours.size() - start);
    ShiftedPointsBy(candidates.metric, shifted, colours.subspan(start, count), points);
    SearchPoints(candidates, std::span<const MetricPoint>(points.data(), count), nearest.subspan(start, count));
  }
}
