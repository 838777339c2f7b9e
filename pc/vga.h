// The emulated VGA adapter: the 320x200 graphics screen, its 256 colour
// registers, the current mode and the 8x8 character patterns, with the
// graphics kit operations that draw on them. Nothing reaches the host until a
// display module presents the state.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

#include "host/display.h"

// The 8x8 pattern of a character, top row first, bit 7 leftmost.
using CharacterPattern = std::array<uint8_t, 8>;

// The adapter's state, as at power-on until the program sets it up.
struct VgaAdapter {
  // Pixel (x, y) is byte 320*y + x.
  std::array<uint8_t, kScreenWidth * kScreenHeight> GraphicsScreen{};
  // The colour registers as last set.
  std::array<DacColour, 256> DacRegisters{};
  // The mode the adapter is in; text mode at start.
  VideoMode CurrentMode = VideoMode::Text;
  // Masks of the pattern bits for columns 0 to 7 (128 down to 1); 0 until PrepareTextDrawing.
  std::array<uint8_t, 8> BitMasks{};
  // The 8x8 patterns of every character code, the graphics screen's font; 0 until LoadRomFont.
  std::array<CharacterPattern, 256> RomFont{};
};
extern VgaAdapter TheVga;  // a test resets it with TheVga = {};

// Loads BitMasks; the first thing the program does.
void PrepareTextDrawing();
// Mode 13h: screen cleared to colour 0, colour registers at their defaults.
void SetGraphicsMode();
// 80x25 colour text mode: text screen cleared, cursor at row 1, column 1.
void SetTextMode();
// Pixel (x, y) takes the colour. Callers keep x in 0..319 and y in 0..199.
void PutPixel(int16_t x, int16_t y, uint8_t colour);
// Fills rows y1..y2 inclusive, each from column x1 to x2 - 1.
void FillBox(int x1, int y1, int x2, int y2, uint8_t colour);
// Draws each character as an 8x8 cell from (x, y): set bits in colour, clear
// bits in background when background > 0; after each character the position
// moves stepX right, and from column 320 on back to column 0 and stepY down.
void DrawText8(int x, int y, std::string_view text, int colour, int stepX, int stepY, int background);
// Sets colour register index to the levels red, green, blue (0..63 each).
void SetDacColour(int index, int red, int green, int blue);
