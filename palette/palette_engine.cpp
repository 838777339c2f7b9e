// The selection state of the editor and the engine run on it.
#include "palette/palette_engine.h"

#include <cassert>

#include "palette/reference_palette.h"
#include "pc/area.h"
#include "pc/console.h"
#include "pc/vga.h"

RowFlags RowMarkers{};
ColourFlags AllowedColours{};
int16_t Brightness = 0;
uint8_t CombinationMode = 0;
PaletteMap ColourMap{};
EnginePath ForcedEnginePath = EnginePath::Automatic;

void SetRowAllowed(int row, uint8_t allowed) {
  assert(row >= 0 && row < 16);
  if (row < 0 || row >= 16) return;
  for (int i = 0; i < 16; ++i) AllowedColours[16 * row + i] = allowed;
}

void SelectStartupRows() {
  AreaNumber = Area::StartupSelection;
  for (int row = 0; row < 16; ++row) {
    RowMarkers[row] = PresetMasks[2][row];
    SetRowAllowed(row, RowMarkers[row]);
  }
}

void ShowBusyMark() { DrawText8(0, 0, "*", 15, 8, 8, 16); }

void UpdateColourMap(const Palette& picturePalette) {
  PrintText("Engine: Updating Palette");
  EndLine();
  ShowBusyMark();
  ColourMap = MapPalette(picturePalette, RowMarkers, AllowedColours, Brightness, CombinationMode != 0, ColourMap,
                         ForcedEnginePath);
}
