// Renders the emulated screen as host pixels, for the window and the screenshots.
#include "host/screen_render.h"

#include <cstddef>

const std::array<uint32_t, 16> kTextColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

namespace {

// Text cells are 8 pixels wide and 16 high: each pattern row is shown twice.
constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

}  // namespace

uint8_t HostLevel(uint8_t level) {
  // Registers hold six bits; anything above is shown at full intensity.
  return level >= 63 ? 255 : static_cast<uint8_t>((255 * level + 31) / 63);
}

std::vector<uint32_t> RenderTextScreen(const Frame& frame, bool showCursor) {
  std::vector<uint32_t> pixels(static_cast<std::size_t>(kTextPixelWidth) * kTextPixelHeight);
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < kTextColumns; ++column) {
      const TextCell cell = frame.text[static_cast<std::size_t>(row * kTextColumns + column)];
      const uint32_t foreground = kTextColours[cell.attribute & 15];
      const uint32_t background = kTextColours[cell.attribute >> 4];
      const CharacterPattern& pattern = frame.font[cell.character];
      const bool cursorHere =
          showCursor && frame.cursorVisible && row + 1 == frame.cursorRow && column + 1 == frame.cursorColumn;
      for (int y = 0; y < kCellHeight; ++y) {
        const uint8_t bits = pattern[static_cast<std::size_t>(y / 2)];
        // The cursor is an underline over the cell's two bottom pixel rows.
        const bool underline = cursorHere && y >= kCellHeight - 2;
        uint32_t* out = &pixels[static_cast<std::size_t>((row * kCellHeight + y) * kTextPixelWidth +
                                                         column * kCellWidth)];
        for (int x = 0; x < kCellWidth; ++x) {
          const bool set = underline || (bits & (0x80u >> x)) != 0;
          out[x] = set ? foreground : background;
        }
      }
    }
  }
  return pixels;
}

std::vector<uint32_t> RenderGraphicsScreen(const Frame& frame) {
  std::array<uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const DacColour c = frame.colours[i];
    colours[i] = static_cast<uint32_t>(HostLevel(c.red)) << 16 |
                 static_cast<uint32_t>(HostLevel(c.green)) << 8 | HostLevel(c.blue);
  }
  std::vector<uint32_t> pixels(frame.graphics.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = colours[frame.graphics[i]];
  }
  return pixels;
}
