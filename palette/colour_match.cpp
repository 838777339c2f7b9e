// The colour match.
//
// Every source colour goes to the allowed game colour with the smallest sum
// of component differences, the lowest index among equal sums, and only when
// that sum is below 765. The editor's distance is the sum divided by 3 as a
// single-precision real, compared strictly against a best distance that
// starts at 255; the quotients of the whole sums 0..765 by 3 keep their order
// as single-precision reals and 765 / 3 is exactly 255, so whole sums give
// the same choices without any real arithmetic.
#include "palette/colour_match.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "palette/brightness.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HUESMITH_HAS_AVX2_PATH 1
#else
#define HUESMITH_HAS_AVX2_PATH 0
#endif

namespace {

// A sum of differences that wins only when it is below this.
constexpr int16_t kNoMatch = 765;

// The searches take the candidates in blocks of sixteen, one per lane. Each
// lane keeps a key: 16 times the smallest sum it has seen plus the number
// (0..15) of the block that first gave it, so one 16-bit minimum keeps both
// the sum and the first candidate. Components are held times 16 for that.
constexpr int kKeyShift = 4;
// A key below this has a sum below kNoMatch.
constexpr int16_t kNoMatchKey = kNoMatch << kKeyShift;
// Component (times 16) of the padding after the last candidate: every
// difference against it is more than 4080, so its key is above any real one,
// and three of them still fit in 16 bits.
constexpr int16_t kPaddingComponent = 8191;

// The allowed game colours of one match in ascending order, their
// components times 16, one array per component, padded to whole blocks.
struct Candidates {
  alignas(32) std::array<int16_t, 256> blue;
  alignas(32) std::array<int16_t, 256> green;
  alignas(32) std::array<int16_t, 256> red;
  std::array<int16_t, 256> index;  // the game colour
  int count;                       // allowed game colours
  int blocks;                      // blocks of sixteen, the last one padded
};

void CollectCandidates(const ColourFlags& allowed, Candidates& candidates) {
  int count = 0;
  for (int g = 0; g < 256; ++g) {
    if (allowed[g] == 0) continue;
    candidates.blue[count] = static_cast<int16_t>(kGamePalette[g][kBlue] << kKeyShift);
    candidates.green[count] = static_cast<int16_t>(kGamePalette[g][kGreen] << kKeyShift);
    candidates.red[count] = static_cast<int16_t>(kGamePalette[g][kRed] << kKeyShift);
    candidates.index[count] = static_cast<int16_t>(g);
    ++count;
  }
  candidates.count = count;
  candidates.blocks = (count + 15) / 16;
  for (int i = count; i < 16 * candidates.blocks; ++i) {
    candidates.blue[i] = kPaddingComponent;
    candidates.green[i] = kPaddingComponent;
    candidates.red[i] = kPaddingComponent;
  }
}

// The source colours are matched in batches of this many.
constexpr std::size_t kBatch = 256;

// One batch of source colours after the brightness shift, times 16, one
// array per component.
struct ShiftedBatch {
  std::array<int16_t, kBatch> blue;
  std::array<int16_t, kBatch> green;
  std::array<int16_t, kBatch> red;
  std::size_t count;
};

// The shift of every component value 0..255, times 16, worked out once per match.
struct ShiftTable {
  std::array<int16_t, 256> byValue;
  int brightness;
};

ShiftTable MakeShiftTable(int brightness) {
  ShiftTable table{{}, brightness};
  ShiftEveryLevel(brightness, table.byValue);
  for (auto& value : table.byValue) value = static_cast<int16_t>(value << kKeyShift);
  return table;
}

int16_t ShiftedTimes16(const ShiftTable& table, int16_t c) {
  if (c >= 0 && c <= 255) return table.byValue[c];
  return static_cast<int16_t>(ShiftedComponent(c, table.brightness) << kKeyShift);
}

void ShiftBatch(const ShiftTable& table, std::span<const Colour> colours, ShiftedBatch& shifted) {
  assert(colours.size() <= kBatch);
  shifted.count = colours.size();
  for (std::size_t s = 0; s < colours.size(); ++s) {
    shifted.blue[s] = ShiftedTimes16(table, colours[s][kBlue]);
    shifted.green[s] = ShiftedTimes16(table, colours[s][kGreen]);
    shifted.red[s] = ShiftedTimes16(table, colours[s][kRed]);
  }
}

// |a - b| in 16 bits; the scaled components keep it below 8192.
int16_t Distance16(int16_t a, int16_t b) {
  const auto difference = static_cast<int16_t>(a - b);
  return difference < 0 ? static_cast<int16_t>(-difference) : difference;
}

// The search of the vector path written lane by lane in portable C++, for
// processors without it; compilers turn the lane loops into whatever vector
// instructions the target has.
void SearchPlain(const ShiftedBatch& shifted, const Candidates& candidates, std::span<int16_t> matches) {
  const int count = static_cast<int>(shifted.count);
  for (int s = 0; s < count; ++s) {
    const int16_t blue = shifted.blue[s];
    const int16_t green = shifted.green[s];
    const int16_t red = shifted.red[s];
    std::array<int16_t, 16> keys;
    keys.fill(kNoMatchKey);
    for (int block = 0; block < candidates.blocks; ++block) {
      for (int lane = 0; lane < 16; ++lane) {
        const int i = 16 * block + lane;
        const auto key = static_cast<int16_t>(Distance16(candidates.blue[i], blue) + Distance16(candidates.green[i], green) +
                                              Distance16(candidates.red[i], red) + block);
        keys[lane] = std::min(keys[lane], key);
      }
    }
    int smallest = kNoMatchKey;
    int firstLane = 0;
    for (int lane = 0; lane < 16; ++lane) {
      if (keys[lane] < smallest) {
        smallest = keys[lane];
        firstLane = lane;
      }
    }
    if (smallest < kNoMatchKey) matches[s] = candidates.index[16 * (smallest & ((1 << kKeyShift) - 1)) + firstLane];
  }
}

#if HUESMITH_HAS_AVX2_PATH

#define HUESMITH_AVX2 __attribute__((target("avx2"), always_inline)) inline

// Entries first..first + 15 of a column; first is a multiple of 16.
HUESMITH_AVX2 __m256i Sixteen(const std::array<int16_t, 256>& column, int first) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(column.data() + first));
}

// The smallest of the sixteen unsigned 16-bit lanes.
HUESMITH_AVX2 int SmallestLane(__m256i lanes) {
  const __m128i halves = _mm_min_epu16(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
  return _mm_cvtsi128_si32(_mm_minpos_epu16(halves)) & 0xFFFF;
}

// The search for one source colour.
struct LaneSearch {
  __m256i blue, green, red;  // the shifted source colour times 16 in every lane
  __m256i key;
};

HUESMITH_AVX2 LaneSearch StartLaneSearch(const ShiftedBatch& shifted, std::size_t s) {
  return {_mm256_set1_epi16(shifted.blue[s]), _mm256_set1_epi16(shifted.green[s]), _mm256_set1_epi16(shifted.red[s]),
          _mm256_set1_epi16(kNoMatchKey)};
}

HUESMITH_AVX2 void ConsiderBlock(LaneSearch& search, __m256i blue, __m256i green, __m256i red, __m256i block) {
  const __m256i sum = _mm256_add_epi16(_mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(blue, search.blue)),
                                                        _mm256_abs_epi16(_mm256_sub_epi16(green, search.green))),
                                       _mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(red, search.red)), block));
  search.key = _mm256_min_epi16(search.key, sum);
}

// The smallest key gives the smallest sum and the first block that holds it;
// the lowest lane with that key is the first candidate. The match stays as it
// was when no sum passed.
HUESMITH_AVX2 void FinishLaneSearch(const LaneSearch& search, const Candidates& candidates, int16_t& match) {
  const int smallest = SmallestLane(search.key);
  if (smallest >= kNoMatchKey) return;
  const __m256i holders = _mm256_cmpeq_epi16(search.key, _mm256_set1_epi16(static_cast<int16_t>(smallest)));
  const int lane = __builtin_ctz(static_cast<unsigned>(_mm256_movemask_epi8(holders))) / 2;
  const int block = smallest & ((1 << kKeyShift) - 1);
  match = candidates.index[16 * block + lane];
}

// Two source colours per pass over the candidates, so that each load serves
// twice and the two searches run side by side; an odd last colour goes alone.
__attribute__((target("avx2"))) void SearchAvx2(const ShiftedBatch& shifted, const Candidates& candidates,
                                                std::span<int16_t> matches) {
  std::size_t s = 0;
  for (; s + 1 < shifted.count; s += 2) {
    LaneSearch first = StartLaneSearch(shifted, s);
    LaneSearch second = StartLaneSearch(shifted, s + 1);
    __m256i block = _mm256_setzero_si256();
    for (int b = 0; b < candidates.blocks; ++b) {
      const __m256i blue = Sixteen(candidates.blue, 16 * b);
      const __m256i green = Sixteen(candidates.green, 16 * b);
      const __m256i red = Sixteen(candidates.red, 16 * b);
      ConsiderBlock(first, blue, green, red, block);
      ConsiderBlock(second, blue, green, red, block);
      block = _mm256_add_epi16(block, _mm256_set1_epi16(1));
    }
    FinishLaneSearch(first, candidates, matches[s]);
    FinishLaneSearch(second, candidates, matches[s + 1]);
  }
  if (s < shifted.count) {
    LaneSearch last = StartLaneSearch(shifted, s);
    __m256i block = _mm256_setzero_si256();
    for (int b = 0; b < candidates.blocks; ++b) {
      ConsiderBlock(last, Sixteen(candidates.blue, 16 * b), Sixteen(candidates.green, 16 * b),
                    Sixteen(candidates.red, 16 * b), block);
      block = _mm256_add_epi16(block, _mm256_set1_epi16(1));
    }
    FinishLaneSearch(last, candidates, matches[s]);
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

void MatchColours(std::span<const Colour> colours, const ColourFlags& allowed, int brightness,
                  std::span<int16_t> matches, EnginePath path) {
  assert(colours.size() == matches.size());
  const std::size_t count = std::min(colours.size(), matches.size());
  Candidates candidates;
  CollectCandidates(allowed, candidates);
  if (candidates.count == 0) return;
  if (path == EnginePath::Automatic || !EnginePathAvailable(path)) {
    path = EnginePathAvailable(EnginePath::Avx2) ? EnginePath::Avx2 : EnginePath::Plain;
  }
  const ShiftTable table = MakeShiftTable(brightness);
  ShiftedBatch shifted;
  for (std::size_t first = 0; first < count; first += kBatch) {
    const std::size_t size = std::min(kBatch, count - first);
    ShiftBatch(table, colours.subspan(first, size), shifted);
    const std::span<int16_t> batchMatches = matches.subspan(first, size);
#if HUESMITH_HAS_AVX2_PATH
    if (path == EnginePath::Avx2) {
      SearchAvx2(shifted, candidates, batchMatches);
      continue;
    }
#endif
    SearchPlain(shifted, candidates, batchMatches);
  }
}

PaletteMap MapPalette(const Palette& palette, const RowFlags& rowMarkers, const ColourFlags& allowed, int brightness,
                      bool combinationMode, const PaletteMap& previous, EnginePath path) {
  int markedRows = 0;
  for (const uint8_t marker : rowMarkers) markedRows += marker;
  if (markedRows == 0 && !combinationMode) return PaletteMap{};
  PaletteMap map = previous;
  MatchColours(palette, allowed, brightness, map, path);
  return map;
}
