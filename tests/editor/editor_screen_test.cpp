// The editor's drawing operations, checked on the emulated screen and colour registers.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bmp/current_picture.h"
#include "editor/editor_screen.h"
#include "editor/editor_state.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "pc/vga.h"
#include "tests/test_support.h"

namespace {

// A value no drawing operation uses, so that untouched pixels stand out.
constexpr uint8_t kUntouched = 77;

// The screen holds one byte per pixel, row after row with 320 to a row, so (6, 194) is byte 62086.
// Nothing checks the range here: callers keep x in 0..319 and y in 0..199.
uint8_t Pixel(int x, int y) { return TheVga.GraphicsScreen[static_cast<std::size_t>(320 * y + x)]; }

// Row r of the palette owns columns 20r+1 .. 20r+16 of the strip and the bar.
bool InBlock(int x) { return x >= 1 && (x - 1) % 20 < 16; }

// The drawing operations work on program-wide objects such as TheVga, TheEditor, TheSelection and
// TheJob, so each test starts from a reset state and sets only what it needs. Several tests rely
// on what the reset leaves, such as no row markers and the selector on row 0.
class EditorScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    // Filled after the reset, so that nothing the reset does to the screen can replace the marker
    // value.
    TheVga.GraphicsScreen.fill(kUntouched);
  }
  void TearDown() override { ResetProgramState(); }

  // Makes CurrentPictureData a picture whose pixel (x, y), counted from 1 at
  // the top left, has the index of the pattern.
  static void MakePicture(uint32_t width, uint32_t height) {
    Picture& picture = TheJob.CurrentPictureData;
    picture.width = width;
    picture.height = height;
    // Row 0 and column 0 exist but are not used, so a row takes width + 1 bytes and pixel (1, 1)
    // of a 320-wide picture is byte 322.
    picture.pixels.assign(static_cast<std::size_t>(width + 1) * (height + 1), 0);
    for (uint32_t y = 1; y <= height; ++y) {
      for (uint32_t x = 1; x <= width; ++x) {
        picture.pixels[static_cast<std::size_t>(y) * (width + 1) + x] = PatternIndex(x, y);
      }
    }
  }
  static uint8_t PatternIndex(uint32_t x, uint32_t y) {
    // Steps of 7 across and 13 down give neighbouring pixels different values, so a picture drawn
    // one pixel off or with x and y swapped shows up: (1, 1) is 20, (2, 1) is 27, (1, 2) is 33.
    return static_cast<uint8_t>((x * 7 + y * 13) % 256);
  }
};

TEST_F(EditorScreenTest, PaletteBarHasSixteenBlocksOfStripesWithGapsAndTheRowLetters) {
  // The letters as they stand over the bar, from pixel row 196 down.
  struct Letter {
    int left;
    std::array<const char*, 4> rows;
  };
  const Letter letters[] = {
      {22, {"XX", "X.", ".X", "XX"}},
      {122, {"XX.", "X.X", "XX.", "X.."}},
      {282, {"XXX", "X..", "XX.", "X.."}},
  };
  std::vector<uint8_t> expected(64000, kUntouched);
  for (int y = 196; y <= 199; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Each block runs through the 16 colours of its row: x 21 is colour 16, x 36 is colour 31,
      // and x 37 to 40 are the gap before row 2.
      if (InBlock(x)) expected[320 * y + x] = static_cast<uint8_t>(16 * ((x - 1) / 20) + (x - 1) % 20);
    }
  }
  // Copied before the letters go in, as the expectation for the untouched view.
  std::vector<uint8_t> bare = expected;
  for (const Letter& letter : letters) {
    for (int line = 0; line < 4; ++line) {
      for (int i = 0; letter.rows[line][i] != '\0'; ++i) {
        // Only an X paints; a dot leaves the stripe beneath it. The letters start at the second
        // column of blocks 1, 6 and 14.
        if (letter.rows[line][i] == 'X') expected[320 * (196 + line) + letter.left + i] = 13;
      }
    }
  }

  DrawPaletteBar();
  EXPECT_EQ(std::vector<uint8_t>(TheVga.GraphicsScreen.begin(), TheVga.GraphicsScreen.end()), expected);

  // Without a fresh fill, letters left by the first call would be mistaken for drawing by the
  // second.
  TheVga.GraphicsScreen.fill(kUntouched);
  TheEditor.ViewUntouched = true;
  DrawPaletteBar();
  EXPECT_EQ(std::vector<uint8_t>(TheVga.GraphicsScreen.begin(), TheVga.GraphicsScreen.end()), bare)
      << "the untouched view shows the bare bar";
}

// The selector strip of one palette row: what stands in its box and on its dash.
struct StripLook {
  uint8_t box;   // the 16 x 3 box, outside the dash
  uint8_t dash;  // columns 20r+6 .. 20r+11 of pixel row 194
};

// Checks one row's part of the strip, and that the columns around it are untouched.
void ExpectStrip(int row, StripLook look, const std::string& label) {
  // The columns checked on both sides, 20r and 20r + 17, are gap columns, so they must still hold
  // the fill value: the caller fills the screen before drawing.
  for (int y = 193; y <= 195; ++y) {
    EXPECT_EQ(Pixel(20 * row, y), kUntouched) << label << ": column left of row " << row;
    EXPECT_EQ(Pixel(20 * row + 17, y), kUntouched) << label << ": column right of row " << row;
    for (int x = 20 * row + 1; x <= 20 * row + 16; ++x) {
      // The dash takes the middle 6 of the box's 16 columns and the middle of its 3 pixel rows,
      // leaving 5 box pixels on either side.
      const bool onDash = y == 194 && x >= 20 * row + 6 && x <= 20 * row + 11;
      EXPECT_EQ(Pixel(x, y), onDash ? look.dash : look.box)
          << label << ": row " << row << " at (" << x << ", " << y << ")";
    }
  }
}

TEST_F(EditorScreenTest, MarkerDashIsSixPixelsWideAndLeavesTheRightColumnOfTheBox) {
  const int rows[] = {0, 7, 15};
  for (int row : rows) {
    TheVga.GraphicsScreen.fill(kUntouched);
    DrawMarker(row, 1);
    for (int x = 20 * row; x <= 20 * row + 17; ++x) {
      const bool onDash = x >= 20 * row + 6 && x <= 20 * row + 11;
      EXPECT_EQ(Pixel(x, 194), onDash ? 15 : kUntouched) << "row " << row << " x " << x;
      EXPECT_EQ(Pixel(x, 193), kUntouched);
      EXPECT_EQ(Pixel(x, 195), kUntouched);
    }
    // Erasing paints colour 0 and does not bring back what was there; column 20r + 12 shows that
    // it stops where the dash stops.
    DrawMarker(row, 0);
    EXPECT_EQ(Pixel(20 * row + 6, 194), 0);
    EXPECT_EQ(Pixel(20 * row + 11, 194), 0);
    EXPECT_EQ(Pixel(20 * row + 12, 194), kUntouched);
  }
}

TEST_F(EditorScreenTest, SelectorBoxCarriesTheDashOfAMarkedRowOrInCombinationMode) {
  struct Case {
    uint8_t combination;
    uint8_t marker;
    uint8_t selectorColour;
    StripLook drawn;
    StripLook erased;
  };
  // When drawn, the dash is 15 if the row is marked or combination mode is on. When erased, the
  // marker alone decides: the third case goes from 15 back to 0, the second stays 15.
  const Case cases[] = {
      {0, 0, 6, {6, 6}, {0, 0}},
      {0, 1, 6, {6, 15}, {0, 15}},
      {1, 0, 12, {12, 15}, {0, 0}},
      {1, 1, 12, {12, 15}, {0, 15}},
  };
  for (const Case& c : cases) {
    const std::string label = "combination " + std::to_string(c.combination) + ", marker " +
                              std::to_string(c.marker);
    for (int row : {0, 9, 15}) {
      TheVga.GraphicsScreen.fill(kUntouched);
      TheSelection.CombinationMode = c.combination;
      TheEditor.SelectorColour = c.selectorColour;
      TheSelection.RowMarkers = {};
      // Only the tested row is marked, so reading another row's marker would give the wrong dash.
      TheSelection.RowMarkers[row] = c.marker;
      DrawSelector(row);
      ExpectStrip(row, c.drawn, label + ", drawn");
      // Erased straight over the drawn box with no fill between, so each pixel of the box has to
      // be repainted.
      EraseSelector(row);
      ExpectStrip(row, c.erased, label + ", erased");
    }
  }
}

TEST_F(EditorScreenTest, MarkersAndSelectorOfTheStartupSelection) {
  for (int row = 0; row < 14; ++row) TheSelection.RowMarkers[row] = 1;
  DrawMarkersAndSelector();
  ExpectStrip(0, {6, 15}, "selector");
  // Row 0 is left out because the selector's box stands there. Rows 14 and 15 have no marker, yet
  // their dashes must be painted 0, not left alone.
  for (int row = 1; row < 16; ++row) {
    EXPECT_EQ(Pixel(20 * row + 6, 194), row < 14 ? 15 : 0) << "dash of row " << row;
    EXPECT_EQ(Pixel(20 * row + 11, 194), row < 14 ? 15 : 0) << "dash of row " << row;
    EXPECT_EQ(Pixel(20 * row + 5, 194), kUntouched) << "beside the dash of row " << row;
    EXPECT_EQ(Pixel(20 * row + 8, 193), kUntouched) << "above the dash of row " << row;
  }
}

TEST_F(EditorScreenTest, CombinationModeWithoutMarkersShowsOnlyTheSelectorsDash) {
  TheSelection.CombinationMode = 1;
  TheEditor.SelectorColour = 12;
  TheEditor.SelectorRow = 5;
  DrawMarkersAndSelector();
  ExpectStrip(5, {12, 15}, "selector");
  for (int row = 0; row < 16; ++row) {
    if (row == 5) continue;
    EXPECT_EQ(Pixel(20 * row + 8, 194), 0) << "dash of row " << row;
  }
}

// The brightness field, 32 x 8 pixels from (280, 5): every pixel of each
// character's cell in 15 where the glyph is set and 16 where it is clear.
void ExpectBrightnessField(const std::string& text) {
  // The size is checked first because the loop reads four characters. A failure here leaves only
  // this helper, and the calling test goes on.
  ASSERT_EQ(text.size(), 4u);
  int wrong = 0;
  for (int cell = 0; cell < 4; ++cell) {
    const auto& glyph = TheVga.RomFont[static_cast<uint8_t>(text[cell])];
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        // The top bit of a glyph byte is its leftmost pixel: column 0 tests 0x80, column 7 tests
        // 0x01.
        const uint8_t want = (glyph[row] & (0x80 >> column)) ? 15 : 16;
        if (Pixel(280 + 8 * cell + column, 5 + row) != want) ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "pixels differing from \"" << text << "\"";
}

TEST_F(EditorScreenTest, BrightnessFieldShowsSignAndDigitsPaddedToFourCells) {
  ASSERT_NE(TheVga.RomFont[' '], TheVga.RomFont['-']) << "the font must tell blank from minus";
  struct Case {
    int value;
    const char* text;
  };
  // In this order each value is written over a longer or shorter one.
  const Case cases[] = {{0, " 0  "},    {15, " 15 "},  {-10, "-10 "},  {100, " 100"},
                        {-100, "-100"}, {5, " 5  "},   {995, " 995"},  {-995, "-995"},
                        {-5, "-5  "}};
  for (const Case& c : cases) {
    ShowBrightness(c.value);
    ExpectBrightnessField(c.text);
  }
  // Checked once after all the values, so a stray pixel from any of them is caught.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const bool inField = x >= 280 && x < 312 && y >= 5 && y < 13;
      if (inField) continue;
      ASSERT_EQ(Pixel(x, y), kUntouched) << "outside the field at " << x << ", " << y;
    }
  }
}

TEST_F(EditorScreenTest, PictureIsDrawnThroughTheColourMapAndClippedToTheArea) {
  struct Case {
    uint32_t width, height;
  };
  // The full-screen picture must lose its rows from 193 down, where the strip and bar stand; the
  // one 193 high just fits.
  const Case cases[] = {{320, 200}, {100, 50}, {1, 1}, {7, 193}};
  // No index equals 255 minus itself, so a mapped pixel always differs from an unmapped one.
  for (int i = 0; i < 256; ++i) TheSelection.ColourMap[i] = static_cast<int16_t>(255 - i);
  for (const Case& c : cases) {
    for (bool untouched : {false, true}) {
      MakePicture(c.width, c.height);
      TheVga.GraphicsScreen.fill(kUntouched);
      TheEditor.ViewUntouched = untouched;
      DrawPicture();
      int wrong = 0;
      for (uint32_t y = 0; y < 200; ++y) {
        for (uint32_t x = 0; x < 320; ++x) {
          uint8_t want = kUntouched;
          if (x < c.width && y < c.height && y < 193) {
            // The screen counts from 0 and the picture from 1: screen pixel (0, 0) shows picture
            // pixel (1, 1), which is 20, or 235 through the map.
            const uint8_t index = PatternIndex(x + 1, y + 1);
            want = untouched ? index : static_cast<uint8_t>(255 - index);
          }
          if (Pixel(static_cast<int>(x), static_cast<int>(y)) != want) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << c.width << "x" << c.height << (untouched ? " untouched" : " mapped");
    }
  }
}

TEST_F(EditorScreenTest, ColourRegistersTakeRedGreenBlueOfTheGameOrThePicturesPalette) {
  for (int i = 0; i < 256; ++i) {
    // Stored in the order blue, green, red, with levels within 0..63. Blue and red always add up
    // to 63 and so are never equal, which makes a swap visible: entry 200 is {8, 50, 55} and must
    // load as red 55, green 50, blue 8.
    TheJob.CurrentPictureData.dacPalette[i] = {static_cast<int16_t>(i % 64), static_cast<int16_t>(i / 4),
                                        static_cast<int16_t>(63 - i % 64)};
  }
  // The picture's palette is already filled in here, but with the untouched view off the game's
  // must be loaded.
  LoadDacPalette();
  for (int i = 0; i < 256; ++i) {
    const auto& level = TheTables.ReferenceDacPalette[i];
    EXPECT_EQ(TheVga.DacRegisters[i].red, level[kRed]) << i;
    EXPECT_EQ(TheVga.DacRegisters[i].green, level[kGreen]) << i;
    EXPECT_EQ(TheVga.DacRegisters[i].blue, level[kBlue]) << i;
  }
  // Entry 255 of the game palette is blue 20, green 22, red 39.
  EXPECT_EQ(TheVga.DacRegisters[255].red, 39);
  EXPECT_EQ(TheVga.DacRegisters[255].blue, 20);

  TheEditor.ViewUntouched = true;
  LoadDacPalette();
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(TheVga.DacRegisters[i].red, 63 - i % 64) << i;
    EXPECT_EQ(TheVga.DacRegisters[i].green, i / 4) << i;
    EXPECT_EQ(TheVga.DacRegisters[i].blue, i % 64) << i;
  }
}

}  // namespace
