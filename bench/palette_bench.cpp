// The palette engine on a random picture palette with all 256 game colours
// allowed and brightness +15, against a search written exactly as the
// algorithm reads. Both write the engine's console line and show the busy
// mark; the console keeps its output on the emulated text screen, so nothing
// reaches standard output while the benchmarks run.
#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>

#include "bmp/current_picture.h"
#include "palette/engine_paths.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "pc/console.h"
#include "pc/rom_font.h"
#include "pc/vga.h"

namespace {

void PrepareEngineInputs() {
  PrepareTextDrawing();
  LoadRomFont();
  LoadPresetMasks();
  LoadReferencePalette();
  for (int row = 0; row < 16; ++row) {
    RowMarkers[row] = 1;
    SetRowAllowed(row, 1);
  }
  CombinationMode = 0;
  Brightness = 15;
  std::mt19937 random(2024);
  for (auto& colour : CurrentPictureData.palette) {
    for (auto& component : colour) component = static_cast<int16_t>(random() % 256);
  }
  ColourMap.fill(0);
}

// Whether long double is the 80-bit extended real on this processor.
constexpr bool kProcessorHasExtendedReals =
#if (defined(__x86_64__) || defined(__i386__)) && LDBL_MANT_DIG == 64
    true;
#else
    false;
#endif

// c + sign(b) * floor((c / 100) * |b|) clamped, in extended reals: with the
// processor's own where it has them and they are asked for, else with the
// engine's integer form of them.
int LiteralShift(int c, int brightness, bool processorReals) {
  if (!processorReals || !kProcessorHasExtendedReals) return ShiftedComponent(c, brightness);
  const int sign = brightness > 0 ? 1 : -1;
  const long double shifted = c + sign * std::floor((static_cast<long double>(c) / 100.0L) * std::abs(brightness));
  if (shifted < 0) return 0;
  if (shifted > 255) return 255;
  return static_cast<int>(shifted);
}

// UpdateColourMap step by step as the algorithm states it.
void LiteralUpdateColourMap(bool processorReals) {
  PrintText("Engine: Updating Palette");
  EndLine();
  ShowBusyMark();
  int markedRows = 0;
  for (int row = 0; row < 16; ++row) markedRows += RowMarkers[row];
  if (markedRows == 0 && CombinationMode == 0) {
    for (int s = 0; s < 256; ++s) ColourMap[s] = 0;
    return;
  }
  for (int s = 0; s < 256; ++s) {
    float best = 255.0f;
    for (int g = 0; g < 256; ++g) {
      if (AllowedColours[g] == 0) continue;
      int sum = 0;
      for (int k = 0; k < 3; ++k) {
        int c = CurrentPictureData.palette[s][k];
        if (Brightness != 0) c = LiteralShift(c, Brightness, processorReals);
        sum += std::abs(ReferencePalette[g][k] - c);
      }
      const float distance = static_cast<float>(sum) / 3.0f;
      if (best > distance) {
        ColourMap[s] = static_cast<int16_t>(g);
        best = distance;
      }
    }
  }
}

// Runs the engine on the path, and the literal search, from the same start;
// false unless both give the same ColourMap.
bool EngineAgreesWithLiteral(EnginePath path) {
  ForcedEnginePath = path;
  ColourMap.fill(0);
  UpdateColourMap();
  const auto engine = ColourMap;
  bool agree = true;
  for (const bool processorReals : {true, false}) {
    ColourMap.fill(0);
    LiteralUpdateColourMap(processorReals);
    agree = agree && engine == ColourMap;
  }
  return agree;
}

void RunEngine(benchmark::State& state, EnginePath path) {
  PrepareEngineInputs();
  if (!EnginePathAvailable(path)) {
    state.SkipWithError("this processor cannot run the path");
    return;
  }
  if (!EngineAgreesWithLiteral(path)) {
    state.SkipWithError("the engine and the literal search disagree");
    return;
  }
  ForcedEnginePath = path;
  for (auto _ : state) {
    UpdateColourMap();
    benchmark::DoNotOptimize(ColourMap.data());
    benchmark::ClobberMemory();
  }
  ForcedEnginePath = EnginePath::Automatic;
}

void BM_UpdateColourMap(benchmark::State& state) { RunEngine(state, EnginePath::Automatic); }
void BM_UpdateColourMapPlain(benchmark::State& state) { RunEngine(state, EnginePath::Plain); }

void RunLiteral(benchmark::State& state, bool processorReals) {
  PrepareEngineInputs();
  if (!EngineAgreesWithLiteral(EnginePath::Automatic)) {
    state.SkipWithError("the engine and the literal search disagree");
    return;
  }
  for (auto _ : state) {
    LiteralUpdateColourMap(processorReals);
    benchmark::DoNotOptimize(ColourMap.data());
    benchmark::ClobberMemory();
  }
}

// The shift with the processor's extended reals, as the algorithm describes it.
void BM_UpdateColourMapLiteral(benchmark::State& state) { RunLiteral(state, true); }
// The same literal search with the engine's integer form of the shift.
void BM_UpdateColourMapLiteralIntegerShift(benchmark::State& state) { RunLiteral(state, false); }

}  // namespace

BENCHMARK(BM_UpdateColourMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateColourMapPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateColourMapLiteral)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateColourMapLiteralIntegerShift)->Unit(benchmark::kMicrosecond);
