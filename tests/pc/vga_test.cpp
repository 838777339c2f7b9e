// The graphics kit on the emulated adapter: pixels, boxes, 8x8 text, colour
// registers, the font, and how the screens turn into host pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>

#include "host/screen_render.h"
#include "host/text_font.h"
#include "pc/console.h"
#include "pc/frame.h"
#include "pc/vga.h"
#include "tests/test_support.h"

namespace {

class GraphicsKitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProgramState();
    SetGraphicsMode();
  }
  void TearDown() override { ResetProgramState(); }

  static uint8_t At(int x, int y) { return TheVga.GraphicsScreen[static_cast<std::size_t>(320 * y + x)]; }
  static long Painted(uint8_t colour) {
    return std::count(TheVga.GraphicsScreen.begin(), TheVga.GraphicsScreen.end(), colour);
  }
};

TEST_F(GraphicsKitTest, PutPixelLandsOnItsOffsetAndDropsWritesOutsideTheScreen) {
  struct Case {
    int16_t x, y;
    long offset;  // -1: nothing is written
  };
  const Case kCases[] = {
      {0, 0, 0},         {319, 199, 63999}, {321, 0, 321},  // no clipping: row 1, column 1
      {-1, 1, 319},      {-1, 0, -1},       {0, 200, -1},  {0, -1, -1},
      {32767, 32767, -1}, {-32768, -32768, -1},
  };
  for (const Case& c : kCases) {
    TheVga.GraphicsScreen.fill(0);
    PutPixel(c.x, c.y, 9);
    if (c.offset < 0) {
      EXPECT_EQ(Painted(9), 0) << c.x << "," << c.y;
    } else {
      EXPECT_EQ(Painted(9), 1) << c.x << "," << c.y;
      EXPECT_EQ(TheVga.GraphicsScreen[static_cast<std::size_t>(c.offset)], 9) << c.x << "," << c.y;
    }
  }
}

TEST_F(GraphicsKitTest, FillBoxTakesRowsInclusiveAndLeavesOutTheRightColumn) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case kCases[] = {{10, 5, 13, 6}, {0, 0, 320, 0}, {0, 199, 320, 199}, {7, 7, 7, 9}, {5, 9, 6, 8}};
  for (const Case& c : kCases) {
    TheVga.GraphicsScreen.fill(0);
    FillBox(c.x1, c.y1, c.x2, c.y2, 4);
    long expected = 0;
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        const bool inside = x >= c.x1 && x < c.x2 && y >= c.y1 && y <= c.y2;
        expected += inside ? 1 : 0;
        ASSERT_EQ(At(x, y), inside ? 4 : 0) << "box " << c.x1 << "," << c.y1 << "-" << c.x2 << ","
                                             << c.y2 << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(Painted(4), expected);
  }
}

// A test pattern in character 1: a diagonal and a full bottom row.
void LoadTestGlyph() {
  TheVga.RomFont[1] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0xFF};
}

bool TestGlyphBit(int column, int row) { return row == 7 || column == row; }

TEST_F(GraphicsKitTest, DrawText8PaintsSetBitsAndClearBitsOnlyWithABackground) {
  LoadTestGlyph();
  struct Case {
    int background;
    uint8_t expectedClear;  // the screen was filled with 77 before
  };
  const Case kCases[] = {{16, 16}, {0, 77}, {3, 3}};
  for (const Case& c : kCases) {
    TheVga.GraphicsScreen.fill(77);
    DrawText8(100, 50, "\x01", 15, 8, 8, c.background);
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(At(100 + column, 50 + row), TestGlyphBit(column, row) ? 15 : c.expectedClear)
            << "background " << c.background << " at " << column << "," << row;
      }
    }
    // Nothing around the cell changes.
    EXPECT_EQ(At(99, 50), 77);
    EXPECT_EQ(At(108, 50), 77);
    EXPECT_EQ(At(100, 58), 77);
  }
}

TEST_F(GraphicsKitTest, DrawText8StepsRightAndWrapsFromColumn320) {
  LoadTestGlyph();
  struct Case {
    int x, stepX, stepY;
    int characters;
    std::vector<std::pair<int, int>> corners;  // top left of each cell drawn
  };
  const Case kCases[] = {
      {304, 8, 8, 3, {{304, 0}, {312, 0}, {0, 8}}},
      {296, 16, 10, 3, {{296, 0}, {312, 0}, {0, 10}}},
      {0, 100, 20, 5, {{0, 0}, {100, 0}, {200, 0}, {300, 0}, {0, 20}}},
  };
  for (const Case& c : kCases) {
    TheVga.GraphicsScreen.fill(0);
    DrawText8(c.x, 0, std::string(static_cast<std::size_t>(c.characters), '\x01'), 15, c.stepX,
              c.stepY, 16);
    for (const auto& [x, y] : c.corners) {
      // The diagonal's top pixel and the bottom row's last pixel, at the cell's place.
      const long top = 320L * y + x;
      const long bottomRight = 320L * (y + 7) + x + 7;
      EXPECT_EQ(TheVga.GraphicsScreen[static_cast<std::size_t>(top)], 15) << x << "," << y;
      EXPECT_EQ(TheVga.GraphicsScreen[static_cast<std::size_t>(bottomRight)], 15) << x << "," << y;
    }
  }
}

TEST_F(GraphicsKitTest, DrawText8ACellOverTheRightEdgeGoesOnInTheNextRowUnclipped) {
  LoadTestGlyph();
  TheVga.GraphicsScreen.fill(0);
  DrawText8(316, 0, "\x01", 15, 8, 8, 0);
  // Columns 4..7 of the cell fall on columns 0..3 of the next screen row.
  EXPECT_EQ(At(316, 0), 15);
  EXPECT_EQ(At(0, 5), 15);  // diagonal, column 4 of row 4 -> one row down
  EXPECT_EQ(At(3, 8), 15);  // bottom row's last pixel
}

TEST_F(GraphicsKitTest, DrawText8AtTheScreenBottomNeverWritesPastTheScreen) {
  LoadTestGlyph();
  TheVga.GraphicsScreen.fill(0);
  DrawText8(312, 196, "\x01\x01\x01", 15, 8, 8, 16);
  // Only the first cell's top four rows are on the screen; the others fall
  // below it after the wrap.
  EXPECT_EQ(Painted(15), 4);
  EXPECT_EQ(At(315, 199), 15);
  EXPECT_EQ(At(319, 199), 16);
  EXPECT_EQ(At(0, 0), 0);
}

TEST_F(GraphicsKitTest, FontCoversThePrintableCharactersWithDistinctGlyphs) {
  std::set<std::array<uint8_t, 8>> seen;
  const std::array<uint8_t, 8> blank{};
  for (int code = 0; code < 256; ++code) {
    const auto& glyph = TheVga.RomFont[static_cast<std::size_t>(code)];
    if (code <= 32 || code >= 127) {
      EXPECT_EQ(glyph, blank) << "code " << code;
    } else {
      EXPECT_NE(glyph, blank) << "code " << code;
      EXPECT_TRUE(seen.insert(glyph).second) << "code " << code << " looks like another glyph";
    }
  }
}

TEST_F(GraphicsKitTest, ModeSwitchesResetTheirScreens) {
  TheVga.GraphicsScreen.fill(5);
  SetDacColour(0, 1, 2, 3);
  SetGraphicsMode();
  EXPECT_EQ(TheVga.CurrentMode, VideoMode::Graphics);
  EXPECT_EQ(Painted(0), 64000);
  // The default registers start with the text colours, as the host shows them.
  for (std::size_t i = 0; i < 16; ++i) {
    const DacColour c = TheVga.DacRegisters[i];
    const uint32_t shown = static_cast<uint32_t>(HostLevel(c.red)) << 16 |
                           static_cast<uint32_t>(HostLevel(c.green)) << 8 | HostLevel(c.blue);
    EXPECT_EQ(shown, kTextColours[i]) << "register " << i;
  }

  SetTextColour(14, 4);
  TheConsole.TextScreen[100] = TextCell{'Q', 0x4E};
  SetCursor(9, 9);
  SetTextMode();
  EXPECT_EQ(TheVga.CurrentMode, VideoMode::Text);
  EXPECT_TRUE(std::all_of(TheConsole.TextScreen.begin(), TheConsole.TextScreen.end(),
                          [](TextCell cell) { return cell.character == ' ' && cell.attribute == 7; }));
  EXPECT_EQ(TheConsole.CursorRow, 1);
  EXPECT_EQ(TheConsole.CursorColumn, 1);
  EXPECT_EQ(TheConsole.TextForeground, 14);
  EXPECT_EQ(TheConsole.TextBackground, 4);
  SetTextColour(7, 0);
}

TEST_F(GraphicsKitTest, SetDacColourTakesRedGreenBlueInThatOrder) {
  SetDacColour(200, 10, 20, 30);
  EXPECT_EQ(TheVga.DacRegisters[200].red, 10);
  EXPECT_EQ(TheVga.DacRegisters[200].green, 20);
  EXPECT_EQ(TheVga.DacRegisters[200].blue, 30);
  EXPECT_EQ(TheVga.DacRegisters[199].red, TheVga.DacRegisters[199].green);  // neighbours untouched (grey)
}

TEST(HostLevelTest, SixBitLevelsSpreadOverTheFullHostRange) {
  struct Case {
    uint8_t level, host;
  };
  const Case kCases[] = {{0, 0}, {1, 4}, {21, 85}, {31, 125}, {32, 130}, {42, 170}, {62, 251}, {63, 255}};
  for (const Case& c : kCases) {
    EXPECT_EQ(HostLevel(c.level), c.host) << int{c.level};
  }
  for (int level = 1; level < 64; ++level) {
    EXPECT_GT(HostLevel(static_cast<uint8_t>(level)), HostLevel(static_cast<uint8_t>(level - 1)));
  }
}

TEST_F(GraphicsKitTest, GraphicsRenderGoesThroughTheColourRegisters) {
  SetDacColour(7, 63, 0, 21);
  PutPixel(5, 2, 7);
  const std::vector<uint32_t> pixels = RenderGraphicsScreen(CurrentFrame());
  ASSERT_EQ(pixels.size(), 64000u);
  EXPECT_EQ(pixels[2 * 320 + 5], 0xFF0055u);
  EXPECT_EQ(pixels[0], 0x000000u);
}

// Cells on row 2 from column 3 on, each drawn in its own colours; the ninth
// column of a cell repeats its eighth only for the line-drawing range.
struct TextCellCase {
  uint8_t character;
  uint8_t attribute;
  bool ninthRepeats;
};
const TextCellCase kTextCells[] = {
    {'A', 4 * 16 + 14, false},  // yellow on red; letters never reach the ninth column
    {0xC4, 1 * 16 + 15, true},  // light horizontal: runs on into the next cell
    {0xDE, 0 * 16 + 7, true},   // right half block: fills the ninth column too
    {0xD9, 0 * 16 + 7, true},   // light up and left: column 7 is clear, so is the ninth
    {0xDF, 2 * 16 + 0, true},   // upper half block, last of the range
    {0xB1, 0 * 16 + 7, false},  // medium shade: sets column 7, below the range
    {0xE0, 0 * 16 + 7, false},  // first code above the range
};

TEST(TextRenderTest, CellsAreNinePixelsWideInTheTextFont) {
  ResetProgramState();
  SetTextMode();
  for (std::size_t i = 0; i < std::size(kTextCells); ++i) {
    TheConsole.TextScreen[kTextColumns + 2 + i] = TextCell{kTextCells[i].character, kTextCells[i].attribute};
  }
  SetCursor(2, 3);
  ShowCursor(true);
  for (const bool withCursor : {false, true}) {
    const std::vector<uint32_t> pixels = RenderTextScreen(CurrentFrame(), withCursor);
    ASSERT_EQ(pixels.size(), 720u * 400u);
    for (std::size_t i = 0; i < std::size(kTextCells); ++i) {
      const TextCellCase& c = kTextCells[i];
      const uint32_t foreground = kTextColours[c.attribute & 15], background = kTextColours[c.attribute >> 4];
      const int left = 9 * static_cast<int>(2 + i);
      for (int y = 0; y < 16; ++y) {
        const unsigned bits = TextFont[c.character][static_cast<std::size_t>(y)];
        const bool underline = withCursor && i == 0 && y >= 14;
        for (int x = 0; x < 9; ++x) {
          const bool set = x < 8 ? (bits & (0x80u >> x)) != 0 : c.ninthRepeats && (bits & 1u) != 0;
          const uint32_t expected = set || underline ? foreground : background;
          EXPECT_EQ(pixels[static_cast<std::size_t>((16 + y) * 720 + left + x)], expected)
              << "code " << int{c.character} << " cursor " << withCursor << " at " << x << "," << y;
        }
      }
    }
    // The blank cell to the left is light grey on black: all black.
    EXPECT_EQ(pixels[static_cast<std::size_t>(31 * 720 + 17)], 0x000000u);
  }
  // A horizontal line joins its neighbour without a gap: nine pixels in a row.
  const std::vector<uint32_t> pixels = RenderTextScreen(CurrentFrame(), false);
  const std::size_t lineRow = (16 + 7) * 720;
  EXPECT_TRUE(std::all_of(&pixels[lineRow + 27], &pixels[lineRow + 36], [](uint32_t p) { return p == 0xFFFFFFu; }));
  ShowCursor(false);
  EXPECT_EQ(RenderTextScreen(CurrentFrame(), true), RenderTextScreen(CurrentFrame(), false));
  ShowCursor(true);
  SetTextMode();
}

}  // namespace
