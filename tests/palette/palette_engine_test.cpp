// The brightness shift, the selection state and the palette engine, checked
// against an exact computation of the shift and a literal model of the search.
#include "palette/palette_engine.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bmp/current_picture.h"
#include "core/brightness.h"
#include "core/colour_match.h"
#include "palette/reference_palette.h"
#include "pc/area.h"
#include "pc/console.h"
#include "pc/vga.h"
#include "tests/core/engine_model.h"
#include "tests/test_support.h"

namespace {

// Checks the brightness arithmetic by itself, then UpdateColourMap and MatchColours against a
// model that computes the same result independently. The engine reads its settings from the global
// TheSelection and its colours from TheJob, so a test sets up rows, mode, brightness and the
// starting map before calling it. Comparisons with the model run on each engine path the machine
// offers, and entries without a match must keep their starting value. The fixture resets the
// global state around each engine test.
constexpr int kLargestTestedBrightness = 1000;

// Automatic is left out because it names no path of its own. Avx2 joins where EnginePathAvailable
// reports it, so a machine without it still tests the plain path.
std::vector<EnginePath> AvailablePaths() {
  std::vector<EnginePath> paths = {EnginePath::Plain};
  if (EnginePathAvailable(EnginePath::Avx2)) paths.push_back(EnginePath::Avx2);
  return paths;
}

std::string PathName(EnginePath path) {
  switch (path) {
    case EnginePath::Automatic: return "automatic";
    case EnginePath::Plain: return "plain";
    case EnginePath::Avx2: return "avx2";
  }
  return "?";
}

// Components stay within 0 to 255. The draws advance the caller's generator, so adding or moving a
// call changes the data of the cases after it.
void FillRandomPalette(std::mt19937& random) {
  for (auto& colour : TheJob.CurrentPictureData.palette) {
    for (auto& component : colour) component = static_cast<int16_t>(random() % 256);
  }
}

void FillGameColourPalette() { TheJob.CurrentPictureData.palette = TheTables.ReferencePalette; }

// Random starting entries make it visible whether the engine overwrote an entry or kept it.
std::array<int16_t, 256> RandomColourMap(std::mt19937& random) {
  std::array<int16_t, 256> map;
  for (auto& entry : map) entry = static_cast<int16_t>(random() % 256);
  return map;
}

// Markers and allowed flags are separate state, and SetRowAllowed leaves the markers alone, so
// both are set here. Unmarked rows are written as well, which clears whatever an earlier case had
// allowed.
void MarkRows(const std::array<uint8_t, 16>& rows) {
  for (int row = 0; row < 16; ++row) {
    TheSelection.RowMarkers[row] = rows[row];
    SetRowAllowed(row, rows[row]);
  }
}

// The model's colour map for the current picture and selection, starting from map.
PaletteMap ModelOfCurrent(const PaletteMap& map) {
  return ModelColourMap(TheJob.CurrentPictureData.palette, TheSelection.RowMarkers, TheSelection.AllowedColours,
                        TheSelection.Brightness, TheSelection.CombinationMode != 0, map, ModelReals::Exact);
}

// Runs the engine on each path from the same ColourMap and expects the model's result.
void ExpectEveryPathMatchesModel(const std::array<int16_t, 256>& before) {
  // Computed once, since the expected map does not depend on the path.
  const std::array<int16_t, 256> expected = ModelOfCurrent(before);
  for (const EnginePath path : AvailablePaths()) {
    TheSelection.ForcedEnginePath = path;
    // The map is input as well as output: entries without a match keep their value. Without this
    // line the second path would start from the first one's result.
    TheSelection.ColourMap = before;
    UpdateColourMap(TheJob.CurrentPictureData.palette);
    EXPECT_EQ(TheSelection.ColourMap, expected) << "path " << PathName(path);
  }
  // Goes back to the automatic choice so that a forced path does not leak into later engine calls
  // of the same test.
  TheSelection.ForcedEnginePath = EnginePath::Automatic;
}

// The engine works on globals that outlive a test, so they are reset before each one and again
// afterwards.
class PaletteEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProgramState(); }
  void TearDown() override { ResetProgramState(); }
};

TEST(BrightnessShiftTest, EqualsExactExtendedArithmeticEverywhere) {
  // The first and last values are the limits of a 16-bit signed brightness; the loop below adds
  // the full range from -1000 to 1000.
  std::vector<int> brightnesses = {-32768, -20001, 12345, 32767};
  for (int b = -kLargestTestedBrightness; b <= kLargestTestedBrightness; ++b) brightnesses.push_back(b);
  int mismatches = 0;
  for (const int b : brightnesses) {
    std::array<int16_t, 256> everyLevel;
    // The table form must agree with ShiftedComponent level by level, so both are held against the
    // same expected value.
    ShiftEveryLevel(b, everyLevel);
    for (int c = 0; c < 256; ++c) {
      const int expected = ModelShiftedComponent(c, b, ModelReals::Exact);
      const int single = ShiftedComponent(c, b);
      // The counter rises only on a mismatch, because && skips its right side otherwise. The first
      // ten are reported in detail and the rest only counted, which keeps a broad failure
      // readable.
      if ((single != expected || everyLevel[c] != expected) && ++mismatches <= 10) {
        ADD_FAILURE() << "c " << c << " brightness " << b << ": " << single << " and " << everyLevel[c] << " not "
                      << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Where long double is the 80-bit extended real, the processor itself is a third witness.
TEST(BrightnessShiftTest, EqualsTheProcessorsExtendedReals) {
  // The comparison means something only where long double has the 80-bit format, so other
  // platforms skip it rather than fail.
  if (!ProcessorHasExtendedReals()) GTEST_SKIP() << "long double is not the 80-bit extended real here";
  int mismatches = 0;
  for (int b = -kLargestTestedBrightness; b <= kLargestTestedBrightness; ++b) {
    for (int c = 0; c < 256; ++c) {
      const int expected = ModelShiftedComponent(c, b, ModelReals::Processor);
      if (ShiftedComponent(c, b) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << "c " << c << " brightness " << b << ": " << ShiftedComponent(c, b) << " not " << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(BrightnessShiftTest, WorkedValues) {
  struct Case {
    int c;
    int brightness;
    int shifted;
  };
  // The shift drops its fraction: 5 percent of 128 is 6.4, giving 134, while 5 percent of 19 is
  // 0.95, giving 19 unchanged. Results are held within 0 to 255. For 53 at 100 the shift is 52 and
  // not 53, hence 105.
  const Case kCases[] = {{100, 50, 150}, {200, 50, 255}, {128, 5, 134},  {20, 5, 21},
                         {19, 5, 19},    {100, -50, 50}, {100, -150, 0}, {53, 100, 105},
                         {84, 75, 146},  {106, -50, 54}, {53, -100, 1},  {0, 1000, 0},
                         {255, 0, 255},  {7, 0, 7},      {255, -32768, 0}, {1, 32767, 255}};
  for (const Case& c : kCases) {
    EXPECT_EQ(ShiftedComponent(c.c, c.brightness), c.shifted) << "c " << c.c << " brightness " << c.brightness;
  }
}

TEST(BrightnessShiftTest, ValuesWhoseShiftIsOneLessThanTheExactQuotient) {
  struct Case {
    int brightness;
    std::set<int> affected;
  };
  // In the listed pairs the percentage comes out whole, yet the shift is one lower: 212 times 25
  // over 100 is 53, but 212 moves by 52.
  const std::vector<Case> kListed = {
      {25, {212, 236}},
      {30, {210}},
      {50, {106, 118, 210, 212, 234, 236}},
      {60, {105, 210}},
      {75, {84, 156, 168, 212, 236}},
      {90, {130, 210}},
      {100, {53, 59, 105, 106, 117, 118, 209, 210, 211, 212, 234, 235, 236, 237}},
  };
  std::vector<Case> cases;
  for (int b = 1; b <= 20; ++b) cases.push_back({b, {}});
  for (int b = 25; b <= 100; b += 5) {
    // A brightness that is not listed keeps the empty set, so the test also proves that no value
    // is affected there.
    Case listed{b, {}};
    for (const Case& c : kListed) {
      if (c.brightness == b) listed = c;
    }
    cases.push_back(listed);
  }
  for (const Case& c : cases) {
    std::set<int> affected;
    for (int v = 0; v < 256; ++v) {
      // Up to 100 percent a darkening never goes below 0, so it shows the whole shift.
      const int shift = v - ShiftedComponent(v, -c.brightness);
      // The integer division gives the exact quotient rounded down, which is the shift one would
      // expect without the listed exceptions.
      if (shift != v * c.brightness / 100) affected.insert(v);
      // Brightening must move by the same amount as darkening, cut off at 255, so the shift
      // measured above serves for both directions.
      EXPECT_EQ(ShiftedComponent(v, c.brightness), std::min(255, v + shift)) << "c " << v << " brightness " << c.brightness;
    }
    EXPECT_EQ(affected, c.affected) << "brightness " << c.brightness;
  }
}

TEST(BrightnessShiftTest, FullStrength) {
  // At -100 a component would normally reach 0; these lose one less than their own value and stop
  // at 1.
  const std::set<int> keepOne = {53, 59, 105, 106, 117, 118, 209, 210, 211, 212, 234, 235, 236, 237};
  // The values of keepOne up to 127, each giving twice itself less one. From 128 upward the limit
  // of 255 hides the missing step.
  const std::array<std::pair<int, int>, 6> doubledLess = {
      {{53, 105}, {59, 117}, {105, 209}, {106, 211}, {117, 233}, {118, 235}}};
  for (int c = 0; c < 256; ++c) {
    EXPECT_EQ(ShiftedComponent(c, -100), keepOne.count(c) ? 1 : 0) << "c " << c;
    // 127 doubles to 254 and still fits; 128 would give 256 and is held at 255.
    int brighter = c <= 127 ? 2 * c : 255;
    for (const auto& [value, result] : doubledLess) {
      if (value == c) brighter = result;
    }
    EXPECT_EQ(ShiftedComponent(c, 100), brighter) << "c " << c;
  }
}

TEST_F(PaletteEngineTest, StartupSelectionMarksAndAllowsRowsZeroToThirteen) {
  AreaNumber = Area::Start;
  // Allowing everything first shows that the selection also clears rows 14 and 15, the game
  // colours from 224 on.
  TheSelection.AllowedColours.fill(1);
  SelectStartupRows();
  EXPECT_EQ(AreaNumber, Area::StartupSelection);
  EXPECT_EQ(TheSelection.RowMarkers, TheTables.PresetMasks[2]);
  for (int g = 0; g < 256; ++g) EXPECT_EQ(TheSelection.AllowedColours[g], g < 224 ? 1 : 0) << "game colour " << g;
}

// Row 15 is switched on and off again, so only row 3, game colours 48 to 63, may remain. The
// markers must stay empty, since a row can be allowed without being marked.
TEST_F(PaletteEngineTest, SetRowAllowedChangesOnlyThatRow) {
  SetRowAllowed(3, 1);
  SetRowAllowed(15, 1);
  SetRowAllowed(15, 0);
  for (int g = 0; g < 256; ++g) {
    EXPECT_EQ(TheSelection.AllowedColours[g], g >= 48 && g < 64 ? 1 : 0) << "game colour " << g;
  }
  EXPECT_EQ(TheSelection.RowMarkers, (std::array<uint8_t, 16>{}));
}

TEST_F(PaletteEngineTest, WritesItsLineAndShowsTheBusyMark) {
  ClearScreen();
  // Zero differs from both colours of the star's cell, 15 and 16, so untouched pixels can be told
  // from drawn background.
  TheVga.GraphicsScreen.fill(0);
  MarkRows(TheTables.PresetMasks[2]);
  UpdateColourMap(TheJob.CurrentPictureData.palette);

  std::string firstRow;
  // The expected text is 24 characters long and must begin in the first column of the screen.
  for (int column = 0; column < 24; ++column) firstRow += static_cast<char>(TheConsole.TextScreen[column].character);
  EXPECT_EQ(firstRow, "Engine: Updating Palette");
  EXPECT_EQ(TheConsole.CursorRow, 2);
  EXPECT_EQ(TheConsole.CursorColumn, 1);

  const auto& star = TheVga.RomFont[static_cast<uint8_t>('*')];
  // With an empty glyph the pixel loop would pass on background alone and prove nothing about the
  // drawing.
  ASSERT_NE(star, (std::array<uint8_t, 8>{})) << "the font has no star to draw";
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // The highest bit of a font byte is the leftmost pixel: for x = 0 the mask is 128, for x = 7
      // it is 1.
      const int expected = (star[y] & (128 >> x)) != 0 ? 15 : 16;
      EXPECT_EQ(TheVga.GraphicsScreen[320 * y + x], expected) << "pixel " << x << "," << y;
    }
  }
  // These two pixels lie just right of and just below the 8 by 8 cell, and must be untouched.
  EXPECT_EQ(TheVga.GraphicsScreen[8], 0);
  EXPECT_EQ(TheVga.GraphicsScreen[320 * 8], 0);
}

TEST_F(PaletteEngineTest, EqualsTheModelForEveryPresetBrightnessAndMode) {
  // Values beyond 100 percent join the steps of five, so that results held at 0 or 255 are covered
  // too.
  std::vector<int> brightnesses = {-150, 150};
  for (int b = -100; b <= 100; b += 5) brightnesses.push_back(b);
  std::mt19937 random(1996);
  for (const bool gameColours : {false, true}) {
    if (gameColours) {
      FillGameColourPalette();
    } else {
      FillRandomPalette(random);
    }
    for (int preset = 1; preset <= 6; ++preset) {
      for (const uint8_t mode : {0, 1}) {
        for (std::size_t i = 0; i < brightnesses.size(); ++i) {
          SCOPED_TRACE(testing::Message() << (gameColours ? "game colours" : "random colours") << ", preset "
                                          << preset << ", mode " << int{mode} << ", brightness " << brightnesses[i]);
          TheSelection.CombinationMode = mode;
          // Rewrites the flags of all sixteen rows, which also removes the extra row allowed by
          // the previous combination case.
          MarkRows(TheTables.PresetMasks[preset]);
          // In combination mode the row under the selector is allowed as well.
          if (mode == 1) SetRowAllowed(static_cast<int>((preset * 7 + i) % 16), 1);
          TheSelection.Brightness = static_cast<int16_t>(brightnesses[i]);
          ExpectEveryPathMatchesModel(RandomColourMap(random));
        }
      }
    }
  }
}

TEST_F(PaletteEngineTest, EqualsTheModelForAnyAllowedColours) {
  // Flags set colour by colour give candidate counts that are not whole rows.
  std::mt19937 random(320200);
  for (int trial = 0; trial < 40; ++trial) {
    FillRandomPalette(random);
    const unsigned density = random() % 100 + 1;
    // Density is the percentage of colours allowed, from 1 to 100, so the number of candidates
    // varies widely between trials.
    for (auto& allowed : TheSelection.AllowedColours) allowed = random() % 100 < density ? 1 : 0;
    for (auto& marker : TheSelection.RowMarkers) marker = random() % 2;
    // At least one row must be marked: with none, normal mode maps everything to 0 and the search
    // would not be exercised.
    TheSelection.RowMarkers[random() % 16] = 1;
    TheSelection.CombinationMode = static_cast<uint8_t>(random() % 2);
    // The remainder runs from 0 to 2000, giving a brightness from -1000 to 1000. The cast to int
    // comes first because the subtraction would wrap in unsigned arithmetic.
    TheSelection.Brightness = static_cast<int16_t>(static_cast<int>(random() % 2001) - 1000);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", density " << density << ", brightness "
                                    << TheSelection.Brightness);
    ExpectEveryPathMatchesModel(RandomColourMap(random));
  }
}

TEST_F(PaletteEngineTest, ChoosesTheLowestOfEqualGameColours) {
  struct Case {
    std::array<int16_t, 3> colour;  // blue, green, red
    std::vector<int> rows;
    uint8_t mode;
    int16_t expected;
  };
  // The second and third cases use one colour: with rows 1 and 10 allowed it goes to 16, with row
  // 10 alone to 175, so the lower number wins when both are open.
  const Case kCases[] = {
      {{0, 0, 0}, {0, 3}, 0, 0},
      {{7, 11, 15}, {1, 10}, 0, 16},
      {{7, 11, 15}, {10}, 0, 175},
      {{27, 243, 255}, {6, 12}, 0, 111},
      {{255, 255, 255}, {15}, 0, 254},
  };
  for (const EnginePath path : AvailablePaths()) {
    TheSelection.ForcedEnginePath = path;
    for (const Case& c : kCases) {
      SCOPED_TRACE(testing::Message() << "path " << PathName(path) << ", colour " << c.colour[0] << ","
                                      << c.colour[1] << "," << c.colour[2]);
      std::array<uint8_t, 16> rows{};
      for (const int row : c.rows) rows[row] = 1;
      MarkRows(rows);
      TheSelection.CombinationMode = c.mode;
      // The whole picture palette gets the same colour, so the first and last map entries checked
      // below must agree.
      TheJob.CurrentPictureData.palette.fill(c.colour);
      UpdateColourMap(TheJob.CurrentPictureData.palette);
      EXPECT_EQ(TheSelection.ColourMap[0], c.expected);
      EXPECT_EQ(TheSelection.ColourMap[255], c.expected);
    }
  }
}

TEST_F(PaletteEngineTest, CombinationModeWithOnlyTheSelectorsRow) {
  std::mt19937 random(3);
  FillRandomPalette(random);
  TheJob.CurrentPictureData.palette[0] = {0, 0, 0};
  for (const EnginePath path : AvailablePaths()) {
    TheSelection.ForcedEnginePath = path;
    // In normal mode the absence of marked rows would map everything to 0. Combination mode lets
    // the search run on the allowed flags alone.
    TheSelection.CombinationMode = 1;
    SetRowAllowed(3, 1);  // no row marked, the selector on row 3
    UpdateColourMap(TheJob.CurrentPictureData.palette);
    for (int s = 0; s < 256; ++s) {
      // Row 3 covers game colours 48 to 63, so any other result means a colour that was not
      // allowed got chosen.
      ASSERT_GE(TheSelection.ColourMap[s], 48) << "path " << PathName(path) << ", picture colour " << s;
      ASSERT_LE(TheSelection.ColourMap[s], 63) << "path " << PathName(path) << ", picture colour " << s;
    }
    EXPECT_EQ(TheSelection.ColourMap[0], 48);  // black, like game colour 48
  }
}

TEST_F(PaletteEngineTest, GameColoursMapOntoThemselvesOrTheirFirstTwin) {
  FillGameColourPalette();
  for (const EnginePath path : AvailablePaths()) {
    TheSelection.ForcedEnginePath = path;
    MarkRows(std::array<uint8_t, 16>{1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    UpdateColourMap(TheJob.CurrentPictureData.palette);
    for (int s = 0; s < 256; ++s) {
      // Searching from 0 finds the lowest game colour with the same components. The loop ends at s
      // at the latest, where an entry is compared with itself.
      int first = 0;
      while (TheTables.ReferencePalette[first] != TheTables.ReferencePalette[s]) ++first;
      EXPECT_EQ(TheSelection.ColourMap[s], first) << "path " << PathName(path) << ", picture colour " << s;
    }
  }
}

TEST_F(PaletteEngineTest, NoMarkedRowInNormalModeMapsEverythingToBlack) {
  std::mt19937 random(7);
  FillRandomPalette(random);
  TheSelection.AllowedColours.fill(1);  // only the markers count for the empty case
  // Starts from random entries, so the zeros expected below must have been written by the engine.
  TheSelection.ColourMap = RandomColourMap(random);
  UpdateColourMap(TheJob.CurrentPictureData.palette);
  EXPECT_EQ(TheSelection.ColourMap, (std::array<int16_t, 256>{}));
}

TEST_F(PaletteEngineTest, EntriesStayWhenNoGameColourPasses) {
  std::mt19937 random(8);
  FillRandomPalette(random);
  const std::array<int16_t, 256> before = RandomColourMap(random);
  for (const EnginePath path : AvailablePaths()) {
    SCOPED_TRACE("path " + PathName(path));
    TheSelection.ForcedEnginePath = path;

    // Combination mode with the selector's row unmarked again: nothing allowed.
    TheSelection.CombinationMode = 1;
    // No row is marked here either, but in combination mode that leaves the map as it was instead
    // of setting it to 0.
    TheSelection.AllowedColours.fill(0);
    TheSelection.ColourMap = before;
    UpdateColourMap(TheJob.CurrentPictureData.palette);
    EXPECT_EQ(TheSelection.ColourMap, before);

    // Only white allowed: a black picture colour lies at the largest distance.
    TheSelection.CombinationMode = 0;
    TheSelection.RowMarkers[15] = 1;
    TheSelection.AllowedColours[254] = 1;
    // Against white, black lies at the largest possible distance and is not accepted, so entry 0
    // stays. Palette entry 1 is one step of red nearer and does get 254.
    TheJob.CurrentPictureData.palette[0] = {0, 0, 0};
    TheJob.CurrentPictureData.palette[1] = {0, 0, 1};
    TheSelection.ColourMap = before;
    UpdateColourMap(TheJob.CurrentPictureData.palette);
    EXPECT_EQ(TheSelection.ColourMap[0], before[0]);
    EXPECT_EQ(TheSelection.ColourMap[1], 254);
    // Unmarks the row again so that the next path begins its combination check without markers;
    // the allowed flag is cleared there by the fill.
    TheSelection.RowMarkers[15] = 0;
  }
}

// The match takes any number of colours, as a converter hands it thousands:
// every batch of 256 and the odd colour at the end of the vector path's
// pairs go where the model sends them, with the brightness applied, and a
// colour without a match keeps the value it had.
TEST_F(PaletteEngineTest, MatchesAnyNumberOfColoursLikeTheModel) {
  std::mt19937 random(4096);
  // The model needs marked rows in normal mode, while MatchColours takes no markers. Marking all
  // rows leaves the allowed flags as the sole filter on both sides.
  const RowFlags allRows = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  // The sizes cover an empty list, odd counts, both sides of a full batch of 256, and 1000, which
  // ends in a partial batch of 232.
  for (const std::size_t count : {0, 1, 3, 255, 256, 257, 1000}) {
    std::vector<Colour> colours(count);
    for (Colour& colour : colours) {
      for (auto& component : colour) component = static_cast<int16_t>(random() % 256);
    }
    ColourFlags allowed{};
    for (auto& flag : allowed) flag = random() % 3 == 0 ? 1 : 0;
    const int brightness = static_cast<int>(random() % 201) - 100;
    // The model, 256 colours at a time, the last palette filled up with black.
    std::vector<int16_t> expected(count, -1);
    for (std::size_t first = 0; first < count; first += 256) {
      Palette palette{};
      PaletteMap map;
      map.fill(-1);
      for (std::size_t i = first; i < std::min(count, first + 256); ++i) palette[i - first] = colours[i];
      map = ModelColourMap(palette, allRows, allowed, brightness, false, map, ModelReals::Exact);
      // Copies back only the entries that stand for real colours; the black ones that fill up the
      // last palette are dropped.
      for (std::size_t i = first; i < std::min(count, first + 256); ++i) expected[i] = map[i - first];
    }
    for (const EnginePath path : AvailablePaths()) {
      SCOPED_TRACE(testing::Message() << count << " colours, path " << PathName(path));
      std::vector<int16_t> matches(count, -1);
      MatchColours(kGameTargetPalette, colours, allowed, brightness, matches, path);
      EXPECT_EQ(matches, expected);
    }
  }
  // Only white allowed: black has no match and keeps its value, its neighbours get white.
  ColourFlags onlyWhite{};
  onlyWhite[254] = 1;
  const std::vector<Colour> colours = {{0, 0, 1}, {0, 0, 0}, {0, 0, 1}};
  for (const EnginePath path : AvailablePaths()) {
    // Three different starting values show that the middle entry keeps its own 8 and does not take
    // over a neighbour's value.
    std::vector<int16_t> matches = {7, 8, 9};
    MatchColours(kGameTargetPalette, colours, onlyWhite, 0, matches, path);
    EXPECT_EQ(matches, (std::vector<int16_t>{254, 8, 254})) << PathName(path);
  }
}

}  // namespace
