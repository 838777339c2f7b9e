// The light table. The game darkens a colour by scaling its stored
// components toward black, in the palette's own (gamma-encoded) values, not
// in linear light: each component c becomes c * quarters / 4, rounded to the
// nearest whole value (halves up). The darkened colour is then drawn as the
// nearest game colour of rows 0 to 13 by squared RGB distance, the lowest
// colour among equally near ones: the game never darkens into the fullbright
// rows 14 and 15, and draws those at full brightness whatever the light, which
// is why a stray fullbright pixel glows in a dark corridor.
//
// At full light every colour of rows 0 to 13 is its own nearest colour, or an
// earlier entry of the very same colour where the palette repeats one. As the
// light falls, the colour drawn never gets lighter to the eye (OKLab
// lightness) in the game's palette, though it can per component: a darkened
// pure blue is drawn as a blue with a little red and green. That is a fact of
// this palette, not of the rule, and the tests hold it.
#include "core/light_table.h"

#include <cassert>
#include <cstddef>

#include "core/colour_metric.h"
#include "core/nearest_colour.h"

namespace {

constexpr int kFirstFullbright = 224;

uint8_t Scaled(uint8_t component, int quarters) { return static_cast<uint8_t>((component * quarters + 2) / 4); }

}  // namespace

LightMap LightMapAt(int quarters) {
  assert(quarters >= 1 && quarters <= 4);
  ColourFlags lit{};
  for (std::size_t g = 0; g < kFirstFullbright; ++g) lit[g] = 1;
  const GameCandidates candidates = PrepareCandidates(lit, ColourMetric::Rgb);
  LightMap map{};
  for (int g = 0; g < 256; ++g) {
    if (g >= kFirstFullbright) {
      map[static_cast<std::size_t>(g)] = static_cast<uint8_t>(g);
      continue;
    }
    const uint32_t rgb = GameRgb(g);
    const uint32_t darkened =
        PackRgb(Scaled(RedOf(rgb), quarters), Scaled(GreenOf(rgb), quarters), Scaled(BlueOf(rgb), quarters));
    map[static_cast<std::size_t>(g)] = NearestToPoint(candidates, PointOf(ColourMetric::Rgb, darkened));
  }
  return map;
}
