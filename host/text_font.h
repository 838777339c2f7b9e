// The text screen's character set: an 8x16 glyph of the program's own design
// for every code of the PC's code page.
#pragma once
#include <array>
#include <cstdint>

constexpr int kTextGlyphWidth = 8;
constexpr int kTextGlyphHeight = 16;

// One glyph: 16 rows, top row first, bit 7 the leftmost pixel.
using TextGlyph = std::array<uint8_t, kTextGlyphHeight>;

// The glyph of every character code. Codes 0, 32 and 255 are blank. The
// line-drawing and block characters reach the cell's edges where they join a
// neighbour; those of 0xC0..0xDF that join on the right set column 7, which a
// 9-pixel cell repeats in its ninth column.
extern const std::array<TextGlyph, 256> TextFont;
