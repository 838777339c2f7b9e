// The colour match.
//
// Every source colour goes to the allowed palette colour with the smallest sum
// of component differences, the lowest index among equal sums, and only when
// that sum is below 765 (core/colour_search.h says why whole sums give the
// editor's choices).
#include "core/colour_match.h"

#include <algorithm>
#include <cassert>
#include <cstddef>

#include "core/brightness.h"

namespace {

// The shift of every component value 0..255, times 16, worked out once per match.
struct ShiftTable {
  std::array<int16_t, 256> byValue;
  int brightness;
};

ShiftTable MakeShiftTable(int brightness) {
  ShiftTable table{{}, brightness};
  ShiftEveryLevel(brightness, table.byValue);
  for (auto& value : table.byValue) value = static_cast<int16_t>(value * kSumScale);
  return table;
}

int16_t ShiftedScaled(const ShiftTable& table, int16_t c) {
  if (c >= 0 && c <= 255) return table.byValue[c];
  return static_cast<int16_t>(ShiftedComponent(c, table.brightness) * kSumScale);
}

void ShiftBatch(const ShiftTable& table, std::span<const Colour> colours, SumPoints& shifted) {
  assert(colours.size() <= kSearchBatch);
  shifted.count = colours.size();
  for (std::size_t s = 0; s < colours.size(); ++s) {
    shifted.blue[s] = ShiftedScaled(table, colours[s][kBlue]);
    shifted.green[s] = ShiftedScaled(table, colours[s][kGreen]);
    shifted.red[s] = ShiftedScaled(table, colours[s][kRed]);
  }
}

}  // namespace

void MatchColours(const TargetPalette& palette, std::span<const Colour> colours, const ColourFlags& allowed,
                  int brightness, std::span<int16_t> matches, EnginePath path) {
  assert(colours.size() == matches.size());
  const std::size_t count = std::min(colours.size(), matches.size());
  SumCandidates candidates;
  CollectSumCandidates(palette, allowed, candidates);
  if (candidates.count == 0) return;
  path = ResolvedPath(path);
  const ShiftTable table = MakeShiftTable(brightness);
  SumPoints shifted;
  for (std::size_t first = 0; first < count; first += kSearchBatch) {
    const std::size_t size = std::min(kSearchBatch, count - first);
    ShiftBatch(table, colours.subspan(first, size), shifted);
    SearchSums(BlocksOf(candidates), shifted, kEditorSumLimit, matches.subspan(first, size), path);
  }
}

PaletteMap MapPalette(const Palette& palette, const RowFlags& rowMarkers, const ColourFlags& allowed, int brightness,
                      bool combinationMode, const PaletteMap& previous, EnginePath path) {
  int markedRows = 0;
  for (const uint8_t marker : rowMarkers) markedRows += marker;
  if (markedRows == 0 && !combinationMode) return PaletteMap{};
  PaletteMap map = previous;
  MatchColours(kGameTargetPalette, palette, allowed, brightness, map, path);
  return map;
}
