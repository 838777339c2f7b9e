// Renders the emulated screen as host pixels, for the window and the screenshots.
#include "host/screen_render.h"

#include <cstddef>

#include "host/text_font.h"

const std::array<uint32_t, 16> kTextColours = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

static_assert(kTextCellHeight == kTextGlyphHeight, "a glyph fills its cell from top to bottom");
static_assert(kTextCellWidth == kTextGlyphWidth + 1, "the ninth column follows the glyph's eight");

namespace {

// The line-drawing characters whose ninth column repeats their eighth, so that
// horizontal lines and blocks run on into the next cell as the PC drew them.
constexpr bool RepeatsEighthColumn(uint8_t character) { return character >= 0xC0 && character <= 0xDF; }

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
      const TextGlyph& glyph = TextFont[cell.character];
      const bool ninthRepeats = RepeatsEighthColumn(cell.character);
      const bool cursorHere =
          showCursor && frame.cursorVisible && row + 1 == frame.cursorRow && column + 1 == frame.cursorColumn;
      for (int y = 0; y < kTextCellHeight; ++y) {
        const unsigned bits = glyph[static_cast<std::size_t>(y)];
        // The cursor is an underline over the cell's two bottom pixel rows.
        const bool underline = cursorHere && y >= kTextCellHeight - 2;
        uint32_t* out = &pixels[static_cast<std::size_t>((row * kTextCellHeight + y) * kTextPixelWidth +
                                                         column * kTextCellWidth)];
        for (int x = 0; x < kTextGlyphWidth; ++x) {
          out[x] = underline || (bits & (0x80u >> x)) != 0 ? foreground : background;
        }
        const bool ninthSet = ninthRepeats && (bits & 0x01u) != 0;
        out[kTextGlyphWidth] = underline || ninthSet ? foreground : background;
      }
    }
  }
  return pixels;
}

std::array<uint32_t, 256> HostColours(std::span<const DacColour, 256> registers) {
  std::array<uint32_t, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const DacColour c = registers[i];
    colours[i] = static_cast<uint32_t>(HostLevel(c.red)) << 16 |
                 static_cast<uint32_t>(HostLevel(c.green)) << 8 | HostLevel(c.blue);
  }
  return colours;
}

std::vector<uint32_t> RenderGraphicsScreen(const Frame& frame) {
  const std::array<uint32_t, 256> colours = HostColours(frame.colours);
  std::vector<uint32_t> pixels(frame.graphics.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = colours[frame.graphics[i]];
  }
  return pixels;
}
