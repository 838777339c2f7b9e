// The game palette, its colour-register form, the level rule and the presets.
#include "palette/reference_palette.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/area.h"

namespace {

TEST(DacLevelTest, WorkedValuesRoundHalvesToEven) {
  struct Case {
    int16_t value;
    int16_t level;
  };
  const Case kCases[] = {{0, 0},   {1, 0},   {2, 0},   {3, 0},   {4, 0},    {5, 0},    {6, 1},
                         {8, 1},   {9, 2},   {13, 2},  {15, 3},  {17, 4},   {21, 4},   {235, 58},
                         {252, 62}, {253, 62}, {254, 63}, {255, 63}};
  for (const Case& c : kCases) EXPECT_EQ(DacLevel(c.value), c.level) << "value " << c.value;
}

TEST(DacLevelTest, IsQuarterRoundedDownExceptOnMultiplesOfFourAndFiveModEight) {
  // The rule as a user of the level table sees it: v / 4 rounded down, one less
  // whenever v is a multiple of 4 from 4 upwards or leaves 5 when divided by 8.
  for (int v = 1; v <= 255; ++v) {
    const bool oneLess = v % 4 == 0 || v % 8 == 5;
    EXPECT_EQ(DacLevel(static_cast<int16_t>(v)), v / 4 - (oneLess ? 1 : 0)) << "value " << v;
  }
}

TEST(ReferencePaletteTest, LoadingSetsTheAreaAndFillsBothTables) {
  AreaNumber = Area::Start;
  LoadReferencePalette();
  EXPECT_EQ(AreaNumber, Area::ReferencePalette);

  EXPECT_EQ(TheTables.ReferencePalette[0], (Colour{0, 0, 0}));
  EXPECT_EQ(TheTables.ReferencePalette[5], (Colour{75, 75, 75}));  // split over the first two stored lines
  EXPECT_EQ(TheTables.ReferencePalette[16], (Colour{7, 11, 15}));
  EXPECT_EQ(TheTables.ReferencePalette[111], (Colour{27, 243, 255}));
  EXPECT_EQ(TheTables.ReferencePalette[254], (Colour{255, 255, 255}));
  EXPECT_EQ(TheTables.ReferencePalette[255], (Colour{83, 91, 159}));
  // The game palette repeats some colours; the engine's ties depend on them.
  EXPECT_EQ(TheTables.ReferencePalette[48], TheTables.ReferencePalette[0]);
  EXPECT_EQ(TheTables.ReferencePalette[175], TheTables.ReferencePalette[16]);
  EXPECT_EQ(TheTables.ReferencePalette[192], TheTables.ReferencePalette[111]);

  EXPECT_EQ(TheTables.ReferenceDacPalette[254], (Colour{63, 63, 63}));
  EXPECT_EQ(TheTables.ReferenceDacPalette[255], (Colour{20, 22, 39}));
  for (int i = 0; i < 256; ++i) {
    for (int k = 0; k < 3; ++k) {
      const int16_t v = TheTables.ReferencePalette[i][k];
      // Every stored intensity is 0 or of the form 4n + 3, whose level is v / 4.
      EXPECT_TRUE(v == 0 || v % 4 == 3) << "entry " << i << " component " << k;
      EXPECT_EQ(TheTables.ReferenceDacPalette[i][k], v / 4) << "entry " << i << " component " << k;
    }
  }
}

TEST(PresetMasksTest, EachPresetMarksItsRows) {
  struct Case {
    int preset;
    std::vector<int> rows;
  };
  const Case kCases[] = {
      {1, {}},
      {2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
      {3, {0, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13}},
      {4, {1}},
      {5, {6}},
      {6, {14}},
  };
  LoadPresetMasks();
  for (const Case& c : kCases) {
    std::array<uint8_t, 16> expected{};
    for (const int row : c.rows) expected[row] = 1;
    EXPECT_EQ(TheTables.PresetMasks[c.preset], expected) << "preset " << c.preset;
  }
}

}  // namespace
