// The text-mode font: every character shows, the blank ones are blank, and the
// line-drawing and block characters fill the cell the way their names say, so
// that boxes drawn of them join up.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/text_font.h"

namespace {

bool HasInk(const TextGlyph& glyph) {
  for (const uint8_t bits : glyph) {
    if (bits != 0) {
      return true;
    }
  }
  return false;
}

int InkCount(const TextGlyph& glyph) {
  int count = 0;
  for (const uint8_t bits : glyph) {
    for (int column = 0; column < kTextGlyphWidth; ++column) {
      count += (bits >> column) & 1;
    }
  }
  return count;
}

enum class Edge { Top, Bottom, Left, Right };

// The pixels along one edge of the cell: the top or bottom row left to right,
// or the left or right column top to bottom.
std::vector<bool> EdgePixels(const TextGlyph& glyph, Edge edge) {
  std::vector<bool> pixels;
  switch (edge) {
    case Edge::Top:
    case Edge::Bottom: {
      const uint8_t bits = glyph[edge == Edge::Top ? 0 : kTextGlyphHeight - 1];
      for (int column = 0; column < kTextGlyphWidth; ++column) {
        pixels.push_back((bits & (0x80u >> column)) != 0);
      }
      break;
    }
    case Edge::Left:
    case Edge::Right: {
      const unsigned mask = edge == Edge::Left ? 0x80u : 0x01u;
      for (const uint8_t bits : glyph) {
        pixels.push_back((bits & mask) != 0);
      }
      break;
    }
  }
  return pixels;
}

// How many separate strokes cross the edge: 1 for a single line, 2 for a double.
int StrokeCount(const std::vector<bool>& pixels) {
  int strokes = 0;
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    if (pixels[i] && (i == 0 || !pixels[i - 1])) {
      ++strokes;
    }
  }
  return strokes;
}

TEST(TextFontTest, EveryCharacterShowsAndOnlyTheBlankOnesAreBlank) {
  for (int code = 0; code < 256; ++code) {
    const bool blank = code == 0x00 || code == 0x20 || code == 0xFF;
    EXPECT_EQ(HasInk(TextFont[static_cast<std::size_t>(code)]), !blank) << "code " << code;
  }
  // Letters and digits leave column 7 clear, so that neighbours never touch
  // even in an 8-pixel cell.
  for (int code = 0x21; code <= 0x7E; ++code) {
    if (std::isalnum(code) != 0) {
      for (const uint8_t bits : TextFont[static_cast<std::size_t>(code)]) {
        EXPECT_EQ(bits & 0x01, 0) << "code " << code;
      }
    }
  }
}

// Lines leaving each side of a line-drawing character: 0 none, 1 single,
// 2 double; from the characters' names ("vertical single and left double").
struct LineCase {
  uint8_t code;
  int up, down, left, right;
};
const LineCase kLines[] = {
    {0xB3, 1, 1, 0, 0},  // light vertical
    {0xB4, 1, 1, 1, 0},  // light vertical and left
    {0xB5, 1, 1, 2, 0},  // vertical single and left double
    {0xB6, 2, 2, 1, 0},  // vertical double and left single
    {0xB7, 0, 2, 1, 0},  // down double and left single
    {0xB8, 0, 1, 2, 0},  // down single and left double
    {0xB9, 2, 2, 2, 0},  // double vertical and left
    {0xBA, 2, 2, 0, 0},  // double vertical
    {0xBB, 0, 2, 2, 0},  // double down and left
    {0xBC, 2, 0, 2, 0},  // double up and left
    {0xBD, 2, 0, 1, 0},  // up double and left single
    {0xBE, 1, 0, 2, 0},  // up single and left double
    {0xBF, 0, 1, 1, 0},  // light down and left
    {0xC0, 1, 0, 0, 1},  // light up and right
    {0xC1, 1, 0, 1, 1},  // light up and horizontal
    {0xC2, 0, 1, 1, 1},  // light down and horizontal
    {0xC3, 1, 1, 0, 1},  // light vertical and right
    {0xC4, 0, 0, 1, 1},  // light horizontal
    {0xC5, 1, 1, 1, 1},  // light vertical and horizontal
    {0xC6, 1, 1, 0, 2},  // vertical single and right double
    {0xC7, 2, 2, 0, 1},  // vertical double and right single
    {0xC8, 2, 0, 0, 2},  // double up and right
    {0xC9, 0, 2, 0, 2},  // double down and right
    {0xCA, 2, 0, 2, 2},  // double up and horizontal
    {0xCB, 0, 2, 2, 2},  // double down and horizontal
    {0xCC, 2, 2, 0, 2},  // double vertical and right
    {0xCD, 0, 0, 2, 2},  // double horizontal
    {0xCE, 2, 2, 2, 2},  // double vertical and horizontal
    {0xCF, 1, 0, 2, 2},  // up single and horizontal double
    {0xD0, 2, 0, 1, 1},  // up double and horizontal single
    {0xD1, 0, 1, 2, 2},  // down single and horizontal double
    {0xD2, 0, 2, 1, 1},  // down double and horizontal single
    {0xD3, 2, 0, 0, 1},  // up double and right single
    {0xD4, 1, 0, 0, 2},  // up single and right double
    {0xD5, 0, 1, 0, 2},  // down single and right double
    {0xD6, 0, 2, 0, 1},  // down double and right single
    {0xD7, 2, 2, 1, 1},  // vertical double and horizontal single
    {0xD8, 1, 1, 2, 2},  // vertical single and horizontal double
    {0xD9, 1, 0, 1, 0},  // light up and left
    {0xDA, 0, 1, 0, 1},  // light down and right
};

TEST(TextFontTest, LineDrawingCharactersMeetTheirNeighboursAtTheSamePixels) {
  // Where a line crosses an edge it must cross exactly where the straight line
  // of its kind does, or two neighbouring characters would not join.
  const std::vector<bool> kVertical[3] = {
      std::vector<bool>(kTextGlyphWidth, false), EdgePixels(TextFont[0xB3], Edge::Top),
      EdgePixels(TextFont[0xBA], Edge::Top)};
  const std::vector<bool> kHorizontal[3] = {
      std::vector<bool>(kTextGlyphHeight, false), EdgePixels(TextFont[0xC4], Edge::Left),
      EdgePixels(TextFont[0xCD], Edge::Left)};
  for (int weight = 1; weight <= 2; ++weight) {
    EXPECT_EQ(StrokeCount(kVertical[weight]), weight);
    EXPECT_EQ(StrokeCount(kHorizontal[weight]), weight);
  }
  for (const LineCase& c : kLines) {
    const TextGlyph& glyph = TextFont[c.code];
    EXPECT_EQ(EdgePixels(glyph, Edge::Top), kVertical[c.up]) << "code " << int{c.code} << " top";
    EXPECT_EQ(EdgePixels(glyph, Edge::Bottom), kVertical[c.down]) << "code " << int{c.code} << " bottom";
    EXPECT_EQ(EdgePixels(glyph, Edge::Left), kHorizontal[c.left]) << "code " << int{c.code} << " left";
    EXPECT_EQ(EdgePixels(glyph, Edge::Right), kHorizontal[c.right]) << "code " << int{c.code} << " right";
  }
}

TEST(TextFontTest, BlocksFillTheirPartOfTheCellAndShadesDarkenInOrder) {
  for (int row = 0; row < kTextGlyphHeight; ++row) {
    const bool upper = row < kTextGlyphHeight / 2;
    EXPECT_EQ(TextFont[0xDB][row], 0xFF) << "full block, row " << row;
    EXPECT_EQ(TextFont[0xDC][row], upper ? 0x00 : 0xFF) << "lower half block, row " << row;
    EXPECT_EQ(TextFont[0xDF][row], upper ? 0xFF : 0x00) << "upper half block, row " << row;
    EXPECT_EQ(TextFont[0xDD][row], 0xF0) << "left half block, row " << row;
    EXPECT_EQ(TextFont[0xDE][row], 0x0F) << "right half block, row " << row;
  }
  const int light = InkCount(TextFont[0xB0]);
  const int medium = InkCount(TextFont[0xB1]);
  const int dark = InkCount(TextFont[0xB2]);
  EXPECT_GT(light, 0);
  EXPECT_LT(light, medium);
  EXPECT_LT(medium, dark);
  EXPECT_LT(dark, kTextGlyphWidth * kTextGlyphHeight);
}

}  // namespace
