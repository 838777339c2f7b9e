// The selection state of the editor and the engine run on it.
#include "palette/palette_engine.h"

#include <cassert>

#include "palette/reference_palette.h"
#include "pc/area.h"
#include "pc/console.h"
#include "pc/vga.h"

// Row choices are written into this one shared selection, and UpdateColourMap turns it into a new
// colour map. Changing rows leaves the map as it was, so a caller makes its changes first and then
// calls UpdateColourMap.
Selection TheSelection;

void SetRowAllowed(int row, uint8_t allowed) {
  assert(row >= 0 && row < 16);
  if (row < 0 || row >= 16) return;
  for (int i = 0; i < 16; ++i) TheSelection.AllowedColours[16 * row + i] = allowed;
}

void SelectStartupRows() {
  AreaNumber = Area::StartupSelection;
  for (int row = 0; row < 16; ++row) {
    // LoadPresetMasks must have run before this; with the tables still all 0, every row would be
    // forbidden.
    TheSelection.RowMarkers[row] = TheTables.PresetMasks[2][row];
    SetRowAllowed(row, TheSelection.RowMarkers[row]);
  }
}

void ShowBusyMark() { DrawText8(0, 0, "*", 15, 8, 8, 16); }

void UpdateColourMap(const Palette& picturePalette) {
  PrintText("Engine: Updating Palette");
  EndLine();
  ShowBusyMark();
  TheSelection.ColourMap =
      MapPalette(picturePalette, TheSelection.RowMarkers, TheSelection.AllowedColours, TheSelection.Brightness,
                 TheSelection.CombinationMode != 0, TheSelection.ColourMap, TheSelection.ForcedEnginePath);
}
