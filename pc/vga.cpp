// The emulated VGA adapter's state and the graphics kit operations on it.
#include "pc/vga.h"

#include <cstddef>

#include "pc/console.h"

VgaAdapter TheVga;

namespace {

// The registers' power-on contents: the 16 text colours, then a grey ramp
// from black to white over the other 240 registers.
void LoadDefaultRegisters() {
  // The 16 text colours in 6-bit levels (0, 21, 42, 63), in the usual PC order.
  constexpr std::array<DacColour, 16> kTextLevels = {{
      {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},   {42, 0, 0},   {42, 0, 42},
      {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63},  {21, 63, 21}, {21, 63, 63},
      {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
  }};
  for (std::size_t i = 0; i < kTextLevels.size(); ++i) {
    TheVga.DacRegisters[i] = kTextLevels[i];
  }
  for (std::size_t i = 16; i < TheVga.DacRegisters.size(); ++i) {
    const auto level = static_cast<uint8_t>((i - 16) * 63 / (TheVga.DacRegisters.size() - 17));
    TheVga.DacRegisters[i] = {level, level, level};
  }
}

}  // namespace

void PrepareTextDrawing() {
  for (std::size_t column = 0; column < TheVga.BitMasks.size(); ++column) {
    TheVga.BitMasks[column] = static_cast<uint8_t>(0x80u >> column);
  }
}

void SetGraphicsMode() {
  TheVga.GraphicsScreen.fill(0);
  LoadDefaultRegisters();
  TheVga.CurrentMode = VideoMode::Graphics;
}

void SetTextMode() {
  TheVga.CurrentMode = VideoMode::Text;
  // The mode switch blanks the screen in light grey on black, whatever
  // colours the program has chosen for its own text.
  TheConsole.TextScreen = BlankTextScreen();
  SetCursor(1, 1);
}

void PutPixel(int16_t x, int16_t y, uint8_t colour) {
  // Like a write past the end of video memory, an offset outside the screen
  // reaches nothing.
  const long offset = static_cast<long>(y) * kScreenWidth + x;
  if (offset < 0 || offset >= static_cast<long>(TheVga.GraphicsScreen.size())) {
    return;
  }
  TheVga.GraphicsScreen[static_cast<std::size_t>(offset)] = colour;
}

void FillBox(int x1, int y1, int x2, int y2, uint8_t colour) {
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x < x2; ++x) {
      PutPixel(static_cast<int16_t>(x), static_cast<int16_t>(y), colour);
    }
  }
}

void DrawText8(int x, int y, std::string_view text, int colour, int stepX, int stepY, int background) {
  for (const char character : text) {
    const auto& pattern = TheVga.RomFont[static_cast<uint8_t>(character)];
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        const auto px = static_cast<int16_t>(x + column);
        const auto py = static_cast<int16_t>(y + row);
        if ((pattern[static_cast<std::size_t>(row)] & TheVga.BitMasks[static_cast<std::size_t>(column)]) != 0) {
          PutPixel(px, py, static_cast<uint8_t>(colour));
        } else if (background > 0) {
          PutPixel(px, py, static_cast<uint8_t>(background));
        }
      }
    }
    x += stepX;
    if (x >= kScreenWidth) {
      x = 0;
      y += stepY;
    }
  }
}

void SetDacColour(int index, int red, int green, int blue) {
  // The adapter keeps the low six bits of each level and of nothing else.
  TheVga.DacRegisters[static_cast<uint8_t>(index)] = {static_cast<uint8_t>(red & 63),
                                                static_cast<uint8_t>(green & 63),
                                                static_cast<uint8_t>(blue & 63)};
}
