// The colour map.
//
// The rule is the one modders document for the game's own colormap.lmp, and
// the one their published generator follows. Level 31 scales by 32/32, so
// every colour is drawn as itself there, or as an earlier entry of the very
// same colour where the palette repeats one. The rule's words, "matched to
// the nearest palette colour", search every colour of the palette, the
// fullbright ones included: an overbright colour near white may thus become
// a fullbright white. Searching only the colours below the fullbright rows
// gives another table (on the game palette 943 of its 14,336 matched cells
// differ), which is not the one the rule describes.
#include "core/light_table.h"

#include "core/colour_metric.h"
#include "core/nearest_colour.h"

namespace {

// A component at light level l: (v * (63 - l) + 16) >> 5, at most 255.
uint8_t Lit(uint8_t component, int level) {
  const int lit = (component * (kLightLevels - 1 - level) + 16) >> 5;
  return static_cast<uint8_t>(lit < 255 ? lit : 255);
}

}  // namespace

LightTable MakeLightTable(const TargetPalette& palette) {
  ColourFlags everyColour;
  everyColour.fill(1);
  const GameCandidates candidates = PrepareCandidates(palette, everyColour, ColourMetric::Rgb);
  const int firstFullbright = FirstFullbright(palette);
  LightTable table;
  std::array<MetricPoint, 256> points;
  std::array<uint8_t, 256> nearest;
  for (int level = 0; level < kLightLevels; ++level) {
    for (int g = 0; g < firstFullbright; ++g) {
      const uint32_t rgb = palette.rgb[static_cast<std::size_t>(g)];
      points[static_cast<std::size_t>(g)] = {Lit(RedOf(rgb), level), Lit(GreenOf(rgb), level), Lit(BlueOf(rgb), level)};
    }
    const auto matched = static_cast<std::size_t>(firstFullbright);
    NearestToPoints(candidates, std::span<const MetricPoint>(points.data(), matched), nearest);
    uint8_t* row = table.levels.data() + std::size_t{256} * static_cast<std::size_t>(level);
    for (std::size_t g = 0; g < 256; ++g) row[g] = g < matched ? nearest[g] : static_cast<uint8_t>(g);
  }
  return table;
}
