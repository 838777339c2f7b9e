// The palette engine on a random picture palette with all 256 game colours
// allowed and brightness +15, against the tests' literal model of the
// search: the fair baseline shifts each of the palette's components once
// and then searches literally, as the rule allows. All write the engine's
// console line and show the busy mark; the console keeps its output on the
// emulated text screen, so nothing reaches standard output while the
// benchmarks run.
#include <benchmark/benchmark.h>

#include <random>

#include "bmp/current_picture.h"
#include "core/colour_match.h"
#include "palette/palette_engine.h"
#include "pc/console.h"
#include "tests/core/engine_model.h"
#include "tests/test_support.h"

namespace {

void PrepareEngineInputs() {
  ResetProgramState();
  for (int row = 0; row < 16; ++row) {
    TheSelection.RowMarkers[row] = 1;
    SetRowAllowed(row, 1);
  }
  TheSelection.Brightness = 15;
  std::mt19937 random(2024);
  for (auto& colour : TheJob.CurrentPictureData.palette) {
    for (auto& component : colour) component = static_cast<int16_t>(random() % 256);
  }
}

// How the literal model works out the shift.
enum class LiteralShift {
  OncePerComponent,  // each of the palette's 768 components shifted once, before the search
  EveryPair,         // again for every pair of picture and game colour, as the algorithm reads
};

// UpdateColourMap step by step as the algorithm states it.
void LiteralUpdateColourMap(LiteralShift shift, ModelReals reals) {
  PrintText("Engine: Updating Palette");
  EndLine();
  ShowBusyMark();
  const auto model = shift == LiteralShift::OncePerComponent ? ModelColourMapShiftedOnce : ModelColourMap;
  TheSelection.ColourMap =
      model(TheJob.CurrentPictureData.palette, TheSelection.RowMarkers, TheSelection.AllowedColours,
            TheSelection.Brightness, TheSelection.CombinationMode != 0, TheSelection.ColourMap, reals);
}

// Runs the engine on the path, and every form of the literal search, from
// the same start; false unless all give the same ColourMap.
bool EngineAgreesWithLiteral(EnginePath path) {
  TheSelection.ForcedEnginePath = path;
  TheSelection.ColourMap.fill(0);
  UpdateColourMap(TheJob.CurrentPictureData.palette);
  const auto engine = TheSelection.ColourMap;
  bool agree = true;
  for (const LiteralShift shift : {LiteralShift::OncePerComponent, LiteralShift::EveryPair}) {
    for (const ModelReals reals : {ModelReals::Processor, ModelReals::Exact}) {
      TheSelection.ColourMap.fill(0);
      LiteralUpdateColourMap(shift, reals);
      agree = agree && engine == TheSelection.ColourMap;
    }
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
  TheSelection.ForcedEnginePath = path;
  for (auto _ : state) {
    UpdateColourMap(TheJob.CurrentPictureData.palette);
    benchmark::DoNotOptimize(TheSelection.ColourMap.data());
    benchmark::ClobberMemory();
  }
  TheSelection.ForcedEnginePath = EnginePath::Automatic;
}

void BM_UpdateColourMap(benchmark::State& state) { RunEngine(state, EnginePath::Automatic); }
void BM_UpdateColourMapPlain(benchmark::State& state) { RunEngine(state, EnginePath::Plain); }

void RunLiteral(benchmark::State& state, LiteralShift shift) {
  PrepareEngineInputs();
  if (!EngineAgreesWithLiteral(EnginePath::Automatic)) {
    state.SkipWithError("the engine and the literal search disagree");
    return;
  }
  for (auto _ : state) {
    LiteralUpdateColourMap(shift, ModelReals::Processor);
    benchmark::DoNotOptimize(TheSelection.ColourMap.data());
    benchmark::ClobberMemory();
  }
}

// The fair baseline: the literal search after the palette was shifted once
// (768 shifts with the processor's extended reals).
void BM_UpdateColourMapLiteral(benchmark::State& state) { RunLiteral(state, LiteralShift::OncePerComponent); }
// The literal search with the shift worked out again for every pair (65,536 x 3
// shifts), as the algorithm reads: what the shift costs when it is not hoisted.
void BM_UpdateColourMapLiteralShiftEveryPair(benchmark::State& state) {
  RunLiteral(state, LiteralShift::EveryPair);
}

}  // namespace

BENCHMARK(BM_UpdateColourMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateColourMapPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateColourMapLiteral)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateColourMapLiteralShiftEveryPair)->Unit(benchmark::kMicrosecond);
