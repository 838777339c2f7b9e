// The editor's drawing on the graphics screen.
#include "editor/editor_screen.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <string>
#include <string_view>

#include "bmp/current_picture.h"
#include "editor/editor_state.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "pc/vga.h"

namespace {

// The picture area: everything above the selector strip.
constexpr uint32_t kPictureRows = 193;
constexpr uint32_t kPictureColumns = 320;

// Each palette row owns 16 columns from 20 * row + 1 in the strip and the bar.
constexpr int kBlockPitch = 20;
constexpr int kBarTop = 196;
constexpr int kBarBottom = 199;
constexpr int kStripTop = 193;
constexpr int kStripBottom = 195;
constexpr int kDashRow = 194;

constexpr uint8_t kLetterColour = 13;
constexpr uint8_t kDashColour = 15;
constexpr uint8_t kBlack = 0;

// A small letter drawn over the palette bar from pixel row 196 down; X is a
// pixel in the letter colour, any other character leaves the bar as it is.
struct BarLetter {
  int left;
  std::array<std::string_view, 4> rows;
};

// S over the shirt row 1, P over the pants row 6, F over the fire row 14.
constexpr std::array<BarLetter, 3> kBarLetters = {{
    {22, {"XX", "X.", ".X", "XX"}},
    {122, {"XX.", "X.X", "XX.", "X.."}},
    {282, {"XXX", "X..", "XX.", "X.."}},
}};

void DrawBarLetter(const BarLetter& letter) {
  for (int line = 0; line < 4; ++line) {
    const std::string_view pattern = letter.rows[line];
    for (std::size_t column = 0; column < pattern.size(); ++column) {
      if (pattern[column] == 'X') {
        PutPixel(static_cast<int16_t>(letter.left + static_cast<int>(column)),
                 static_cast<int16_t>(kBarTop + line), kLetterColour);
      }
    }
  }
}

// Columns 20 * row + 1 up to, not including, 20 * row + 17: the row's block.
void FillSelectorBox(int row, uint8_t colour) {
  FillBox(kBlockPitch * row + 1, kStripTop, kBlockPitch * row + 17, kStripBottom, colour);
}

}  // namespace

void LoadDacPalette() {
  const auto& levels = TheEditor.ViewUntouched ? TheJob.CurrentPictureData.dacPalette : TheTables.ReferenceDacPalette;
  for (int i = 0; i < 256; ++i) {
    SetDacColour(i, levels[i][kRed], levels[i][kGreen], levels[i][kBlue]);
  }
}

void DrawPicture() {
  const Picture& picture = TheJob.CurrentPictureData;
  const uint32_t rows = std::min(picture.height, kPictureRows);
  const uint32_t columns = std::min(picture.width, kPictureColumns);
  assert(rows == 0 || columns == 0 ||
         picture.pixels.size() >= static_cast<std::size_t>(rows + 1) * (picture.width + 1));
  // The colour each picture index is shown in, taken once per draw. The
  // picture area lies inside the screen, so each row goes straight to its
  // screen row, pixel for pixel, as PutPixel would put it.
  std::array<uint8_t, 256> shown;
  for (int index = 0; index < 256; ++index) {
    shown[index] =
        TheEditor.ViewUntouched ? static_cast<uint8_t>(index) : static_cast<uint8_t>(TheSelection.ColourMap[index]);
  }
  for (uint32_t y = 0; y < rows; ++y) {
    const uint8_t* source = &picture.pixels[static_cast<std::size_t>(y + 1) * (picture.width + 1) + 1];
    uint8_t* target = &TheVga.GraphicsScreen[static_cast<std::size_t>(y) * kScreenWidth];
    for (uint32_t x = 0; x < columns; ++x) target[x] = shown[source[x]];
  }
}

void DrawPaletteBar() {
  for (int y = kBarTop; y <= kBarBottom; ++y) {
    for (int row = 0; row < 16; ++row) {
      for (int i = 0; i < 16; ++i) {
        PutPixel(static_cast<int16_t>(kBlockPitch * row + 1 + i), static_cast<int16_t>(y),
                 static_cast<uint8_t>(16 * row + i));
      }
    }
  }
  if (TheEditor.ViewUntouched) return;
  for (const BarLetter& letter : kBarLetters) DrawBarLetter(letter);
}

void DrawMarker(int row, int value) {
  assert(row >= 0 && row < 16);
  FillBox(kBlockPitch * row + 6, kDashRow, kBlockPitch * row + 12, kDashRow,
          static_cast<uint8_t>(kDashColour * value));
}

void DrawSelector(int row) {
  assert(row >= 0 && row < 16);
  FillSelectorBox(row, TheEditor.SelectorColour);
  if (TheSelection.RowMarkers[row] == 1 || TheSelection.CombinationMode) DrawMarker(row, 1);
}

void EraseSelector(int row) {
  assert(row >= 0 && row < 16);
  FillSelectorBox(row, kBlack);
  if (TheSelection.RowMarkers[row] == 1) DrawMarker(row, 1);
}

void DrawMarkersAndSelector() {
  for (int row = 0; row < 16; ++row) DrawMarker(row, TheSelection.RowMarkers[row]);
  DrawSelector(TheEditor.SelectorRow);
}

void ShowBrightness(int value) {
  // The sign cell is a blank for 0 and above; trailing blanks wipe the
  // remains of a longer value that stood in the field before.
  std::string text = value < 0 ? "-" : " ";
  text += std::to_string(value < 0 ? -static_cast<long long>(value) : value);
  if (text.size() < 4) text.append(4 - text.size(), ' ');
  DrawText8(280, 5, text, 15, 8, 8, 16);
}
