// The colour match: each source colour goes to the nearest allowed game
// colour after the brightness shift. Pure: it touches no console, screen or
// global, so the editor and a batch converter share it.
#pragma once
#include <span>

#include "core/colour_search.h"
#include "core/game_palette.h"

// For each source colour, shifted by brightness (a percentage), the allowed
// colour of the palette with the smallest sum of component differences, the
// lowest one among equal sums, when that sum is below 765: matches[i]
// becomes the match of colours[i], and keeps its value when there is none
// (no colour allowed, or none near enough). Any number of colours; matches
// holds as many. A path this processor cannot run falls back to the
// automatic one.
void MatchColours(const TargetPalette& palette, std::span<const Colour> colours, const ColourFlags& allowed,
                  int brightness, std::span<int16_t> matches, EnginePath path = EnginePath::Automatic);

// The editor's colour map of a picture's palette onto the game palette:
// every entry 0 when no row is marked in normal mode, else previous with
// every colour matched.
PaletteMap MapPalette(const Palette& palette, const RowFlags& rowMarkers, const ColourFlags& allowed, int brightness,
                      bool combinationMode, const PaletteMap& previous, EnginePath path = EnginePath::Automatic);
