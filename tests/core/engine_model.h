// The palette engine written out literally, the way its algorithm reads:
// single-precision distances, every game colour tested against its flag,
// the brightness shift worked out for every component in extended reals.
// The tests and the benchmarks hold the engine against it; the benchmarks
// also time it with the shift taken out of the search.
#pragma once
#include "core/game_palette.h"

// How the model works out the shift floor((c / 100) * |b|) in extended reals.
enum class ModelReals {
  Exact,      // exact rational arithmetic with the rounding of 80-bit extended reals, in integers
  Processor,  // the processor's own 80-bit reals where long double is one, else Exact
};

// True where long double is the 80-bit extended real.
bool ProcessorHasExtendedReals();

// c + sign(b) * floor((c / 100) * |b|), clamped to 0..255, for c in 0..255.
int ModelShiftedComponent(int c, int brightness, ModelReals reals);

// UpdateColourMap's rule as the algorithm states it, starting from map: all
// 0 without a marked row in normal mode, else each picture colour to the
// first allowed game colour whose distance is below the best so far.
PaletteMap ModelColourMap(const Palette& palette, const RowFlags& rowMarkers, const ColourFlags& allowed,
                          int brightness, bool combinationMode, PaletteMap map, ModelReals reals);
// The same rule and the same search, with each of the palette's components
// shifted once before the search instead of again for every game colour
// (the rule gives the same result either way): the fair literal baseline
// for the benchmarks.
PaletteMap ModelColourMapShiftedOnce(const Palette& palette, const RowFlags& rowMarkers, const ColourFlags& allowed,
                                     int brightness, bool combinationMode, PaletteMap map, ModelReals reals);
