// The game's colour map: cells of the game palette's table worked by hand
// from the rule, the fullbright columns, the tie rule, the whole table
// pinned by a checksum worked out apart from this code, and palettes of our
// own whose tables follow from the rule in closed form.
#include "core/light_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/game_palette.h"
#include "tests/core/colour_test_support.h"

namespace {

uint8_t Drawn(const LightTable& table, int level, int g) { return LightLevel(table, level)[static_cast<std::size_t>(g)]; }

// Each row: level l, game colour c, the colour drawn, and the rule's work:
// a component v becomes (v * (63 - l) + 16) >> 5, at most 255, and the
// nearest colour of all 256 by squared distance is drawn, the lowest on ties.
struct Cell {
  int level;
  int colour;
  int drawn;
};
const Cell kGameCells[] = {
    {31, 15, 15},    // full light: (235 * 32 + 16) >> 5 = 235, the colour itself
    {31, 48, 0},     // 48 is black, as 0 is: equally near, the lower is drawn
    {31, 223, 32},   // 223 repeats 32's (11, 11, 15)
    {31, 157, 141},  // 157 repeats 141's (35, 19, 19)
    {39, 15, 11},    // 3/4: (235 * 24 + 16) >> 5 = 176; grey 171 (11) at 3 x 5^2 = 75
    {47, 15, 8},     // 1/2: (235 * 16 + 16) >> 5 = 118; grey 123 (8) at 75
    {55, 15, 4},     // 1/4: (235 * 8 + 16) >> 5 = 59; grey 63 (4) at 3 x 4^2 = 48
    {47, 100, 97},   // (87, 43, 23) to (44, 22, 12); 97 (47, 23, 11) at 9 + 1 + 1 = 11
    {63, 100, 0},    // every component (v * 0 + 16) >> 5 = 0: black, 0 before 48
    {0, 15, 254},    // (235 * 63 + 16) >> 5 = 463, capped: white, which only the fullbright 254 holds
    {0, 111, 111},   // (255, 243, 27) to (255, 255, 53): 111 and 192 both at 820, the lower drawn
    {0, 0, 0},       // black stays black, however bright the light
};

TEST(ColourMap, HandWorkedCellsOfTheGamePalette) {
  const LightTable table = MakeLightTable(kGameTargetPalette);
  for (const Cell& cell : kGameCells) {
    EXPECT_EQ(Drawn(table, cell.level, cell.colour), cell.drawn) << "level " << cell.level << ", colour " << cell.colour;
  }
}

TEST(ColourMap, TheFullbrightColoursStayThemselvesAtEveryLevel) {
  for (const int fullbrights : {32, 16, 1, 0, 256}) {
    const LightTable table = MakeLightTable(MakeTargetPalette(kGamePalette, fullbrights));
    int moved = 0;
    for (int level = 0; level < kLightLevels; ++level) {
      for (int g = 256 - fullbrights; g < 256; ++g) moved += Drawn(table, level, g) != g ? 1 : 0;
    }
    EXPECT_EQ(moved, 0) << fullbrights << " fullbrights";
    if (fullbrights < 256) {
      // Below them, the colours are matched: black at level 63.
      EXPECT_EQ(Drawn(table, 63, 255 - fullbrights), 0) << fullbrights << " fullbrights";
    }
  }
  // With 16, the fire row 14 is matched like any colour: at full light
  // itself, brighter as some other colour (224 to 74, worked out apart).
  const LightTable sixteen = MakeLightTable(MakeTargetPalette(kGamePalette, 16));
  EXPECT_EQ(Drawn(sixteen, 31, 224), 224);
  EXPECT_EQ(Drawn(sixteen, 0, 224), 74);
}

// 64-bit FNV-1a of the bytes.
uint64_t Fnv1a(std::span<const uint8_t> bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3u;
  return hash;
}

TEST(ColourMap, TheWholeTableOfTheGamePaletteIsTheRulesOwn) {
  // Worked out by a small script of its own from the rule as the issue words
  // it and the game's palette.lmp (every colour a candidate), not by this
  // code. The tests of the converter pin the written file's md5 too.
  EXPECT_EQ(Fnv1a(MakeLightTable(kGameTargetPalette).levels), 0xf1173a7e3beac8ccu);
}

TEST(ColourMap, PalettesOfOurOwnFollowTheRule) {
  // Palettes of greys, whose tables follow from the rule in closed form.
  // A grey ramp holds every grey: colour c at level l is the grey
  // min(255, (c * (63 - l) + 16) >> 5) exactly, which is its own index.
  const LightTable ramp = MakeLightTable(GreyPalette(0xFF));
  // Every grey twice (2k and 2k + 1 are both grey 2k): an even grey is
  // drawn as the lower of its two entries, an odd one lies as near the
  // grey below as the grey above, and the lower wins.
  const LightTable twice = MakeLightTable(GreyPalette(0xFE));
  int wrong = 0;
  for (int level = 0; level < kLightLevels; ++level) {
    for (int c = 0; c < 256; ++c) {
      const int scaledRamp = std::min(255, (c * (63 - level) + 16) >> 5);
      const int scaledTwice = std::min(255, ((c & 0xFE) * (63 - level) + 16) >> 5);
      const bool fullbright = c >= 224;
      wrong += Drawn(ramp, level, c) != (fullbright ? c : scaledRamp) ? 1 : 0;
      wrong += Drawn(twice, level, c) != (fullbright ? c : scaledTwice & 0xFE) ? 1 : 0;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Drawn(twice, 31, 101), 100);  // full light: 101 is drawn as its twin 100
}

}  // namespace
