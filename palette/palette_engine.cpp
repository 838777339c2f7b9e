// The selection state and the palette engine.
//
// Every picture colour goes to the allowed game colour with the smallest sum
// of component differences, the lowest index among equal sums, and only when
// that sum is below 765. The engine's distance is the sum divided by 3 as a
// single-precision real, compared strictly against a best distance that
// starts at 255; the quotients of the whole sums 0..765 by 3 keep their order
// as single-precision reals and 765 / 3 is exactly 255, so whole sums give
// the same choices without any real arithmetic.
#include "palette/palette_engine.h"

#include <cassert>

#include "app/error_trap.h"
#include "bmp/picture.h"
#include "palette/engine_paths.h"
#include "palette/reference_palette.h"
#include "platform/console.h"
#include "platform/vga.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define HUESMITH_HAS_AVX2_PATH 1
#else
#define HUESMITH_HAS_AVX2_PATH 0
#endif

std::array<uint8_t, 16> RowMarkers{};
std::array<uint8_t, 256> AllowedColours{};
int16_t Brightness = 0;
uint8_t CombinationMode = 0;
std::array<int16_t, 256> ColourMap{};
EnginePath ForcedEnginePath = EnginePath::Automatic;

namespace {

// A sum of differences that wins only when it is below this.
constexpr int16_t kNoMatch = 765;
// Component of the padding after the last candidate: every sum against it is
// at least 3 * 745, so it never wins, and 3 * 1000 still fits in 16 bits.
constexpr int16_t kPaddingComponent = 1000;

// The allowed game colours of one engine run in ascending order, one array
// per component, padded to a multiple of 16 entries.
struct Candidates {
  alignas(32) std::array<int16_t, 256> blue;
  alignas(32) std::array<int16_t, 256> green;
  alignas(32) std::array<int16_t, 256> red;
  alignas(32) std::array<int16_t, 256> index;
  int count;   // allowed game colours
  int padded;  // count rounded up to a multiple of 16
};

// The 256 picture colours after the brightness shift, one array per component.
struct ShiftedPalette {
  alignas(32) std::array<int16_t, 256> blue;
  alignas(32) std::array<int16_t, 256> green;
  alignas(32) std::array<int16_t, 256> red;
};

void CollectCandidates(Candidates& candidates) {
  int count = 0;
  for (int g = 0; g < 256; ++g) {
    if (AllowedColours[g] == 0) continue;
    candidates.blue[count] = ReferencePalette[g][kBlue];
    candidates.green[count] = ReferencePalette[g][kGreen];
    candidates.red[count] = ReferencePalette[g][kRed];
    candidates.index[count] = static_cast<int16_t>(g);
    ++count;
  }
  candidates.count = count;
  candidates.padded = (count + 15) / 16 * 16;
  for (int i = count; i < candidates.padded; ++i) {
    candidates.blue[i] = kPaddingComponent;
    candidates.green[i] = kPaddingComponent;
    candidates.red[i] = kPaddingComponent;
    candidates.index[i] = 0;
  }
}

// Shifts each distinct component value once, then looks every picture
// component up.
void ShiftPicturePalette(ShiftedPalette& shifted) {
  std::array<int16_t, 256> byValue;
  for (int c = 0; c < 256; ++c) byValue[c] = static_cast<int16_t>(ShiftedComponent(c, Brightness));
  const auto shift = [&byValue](int16_t c) -> int16_t {
    if (c >= 0 && c <= 255) return byValue[c];
    return static_cast<int16_t>(ShiftedComponent(c, Brightness));
  };
  for (int s = 0; s < 256; ++s) {
    shifted.blue[s] = shift(CurrentPictureData.palette[s][kBlue]);
    shifted.green[s] = shift(CurrentPictureData.palette[s][kGreen]);
    shifted.red[s] = shift(CurrentPictureData.palette[s][kRed]);
  }
}

int Difference(int a, int b) { return a > b ? a - b : b - a; }

void SearchPlain(const ShiftedPalette& shifted, const Candidates& candidates) {
  for (int s = 0; s < 256; ++s) {
    int best = kNoMatch;
    int bestIndex = ColourMap[s];
    for (int i = 0; i < candidates.count; ++i) {
      const int sum = Difference(candidates.blue[i], shifted.blue[s]) +
                      Difference(candidates.green[i], shifted.green[s]) +
                      Difference(candidates.red[i], shifted.red[s]);
      if (sum < best) {
        best = sum;
        bestIndex = candidates.index[i];
      }
    }
    ColourMap[s] = static_cast<int16_t>(bestIndex);
  }
}

#if HUESMITH_HAS_AVX2_PATH

// Entries first..first + 15 of a column; first is a multiple of 16.
__attribute__((target("avx2"))) __m256i Sixteen(const std::array<int16_t, 256>& column, int first) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(column.data() + first));
}

// The smallest of the sixteen unsigned 16-bit lanes.
__attribute__((target("avx2"))) int SmallestLane(__m256i lanes) {
  const __m128i halves = _mm_min_epu16(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
  return _mm_cvtsi128_si32(_mm_minpos_epu16(halves)) & 0xFFFF;
}

// Each lane keeps the lowest-index candidate of the smallest sum it has seen;
// the lanes are then reduced to the smallest sum and, among the lanes that
// hold it, the lowest game colour.
__attribute__((target("avx2"))) void SearchAvx2(const ShiftedPalette& shifted, const Candidates& candidates) {
  const __m256i noMatch = _mm256_set1_epi16(kNoMatch);
  for (int s = 0; s < 256; ++s) {
    const __m256i blue = _mm256_set1_epi16(shifted.blue[s]);
    const __m256i green = _mm256_set1_epi16(shifted.green[s]);
    const __m256i red = _mm256_set1_epi16(shifted.red[s]);
    __m256i best = noMatch;
    __m256i bestIndex = _mm256_setzero_si256();
    for (int i = 0; i < candidates.padded; i += 16) {
      const __m256i sum = _mm256_add_epi16(
          _mm256_add_epi16(_mm256_abs_epi16(_mm256_sub_epi16(Sixteen(candidates.blue, i), blue)),
                           _mm256_abs_epi16(_mm256_sub_epi16(Sixteen(candidates.green, i), green))),
          _mm256_abs_epi16(_mm256_sub_epi16(Sixteen(candidates.red, i), red)));
      const __m256i better = _mm256_cmpgt_epi16(best, sum);
      best = _mm256_min_epi16(best, sum);
      bestIndex = _mm256_blendv_epi8(bestIndex, Sixteen(candidates.index, i), better);
    }
    const int smallest = SmallestLane(best);
    if (smallest >= kNoMatch) continue;  // nothing passed: the entry stays as it was
    const __m256i holders = _mm256_cmpeq_epi16(best, _mm256_set1_epi16(static_cast<int16_t>(smallest)));
    ColourMap[s] = static_cast<int16_t>(SmallestLane(_mm256_or_si256(bestIndex, _mm256_andnot_si256(holders, _mm256_set1_epi16(-1)))));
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

void SetRowAllowed(int row, uint8_t allowed) {
  assert(row >= 0 && row < 16);
  if (row < 0 || row >= 16) return;
  for (int i = 0; i < 16; ++i) AllowedColours[16 * row + i] = allowed;
}

void SelectStartupRows() {
  AreaNumber = 15;
  for (int row = 0; row < 16; ++row) {
    RowMarkers[row] = PresetMasks[2][row];
    SetRowAllowed(row, RowMarkers[row]);
  }
}

void ShowBusyMark() { DrawText8(0, 0, "*", 15, 8, 8, 16); }

void UpdateColourMap() {
  PrintText("Engine: Updating Palette");
  EndLine();
  ShowBusyMark();

  int markedRows = 0;
  for (const uint8_t marker : RowMarkers) markedRows += marker;
  if (markedRows == 0 && CombinationMode == 0) {
    ColourMap.fill(0);
    return;
  }

  Candidates candidates;
  CollectCandidates(candidates);
  if (candidates.count == 0) return;
  ShiftedPalette shifted;
  ShiftPicturePalette(shifted);

  EnginePath path = ForcedEnginePath;
  if (path == EnginePath::Automatic || !EnginePathAvailable(path)) {
    path = EnginePathAvailable(EnginePath::Avx2) ? EnginePath::Avx2 : EnginePath::Plain;
  }
#if HUESMITH_HAS_AVX2_PATH
  if (path == EnginePath::Avx2) {
    SearchAvx2(shifted, candidates);
    return;
  }
#endif
  SearchPlain(shifted, candidates);
}
