// The program's own 8x8 character set: the patterns the editor's graphics
// screen draws its text with, and the captions of the converter's preview
// sheets. Pure data, so that both may use it.
#pragma once
#include <array>
#include <cstdint>

// The 8x8 pattern of a character, top row first, bit 7 the leftmost pixel.
using Glyph8x8 = std::array<uint8_t, 8>;

// Printable ASCII, from the blank to the tilde, has a glyph; every other code
// is blank.
constexpr int kFirstFontGlyph = 32;
constexpr int kLastFontGlyph = 126;

// The pattern of every character code.
extern const std::array<Glyph8x8, 256> Font8x8;
