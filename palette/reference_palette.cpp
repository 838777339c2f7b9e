// The editor's copies of the game palette, its colour-register form and the
// row presets, loaded at start-up.
#include "palette/reference_palette.h"

#include "pc/area.h"

EditorTables TheTables;

void LoadPresetMasks() { TheTables.PresetMasks = kPresetRows; }

void LoadReferencePalette() {
  AreaNumber = Area::ReferencePalette;
  TheTables.ReferencePalette = kGamePalette;
  for (std::size_t entry = 0; entry < TheTables.ReferencePalette.size(); ++entry) {
    for (std::size_t component = 0; component < 3; ++component) {
      TheTables.ReferenceDacPalette[entry][component] = DacLevel(TheTables.ReferencePalette[entry][component]);
    }
  }
}
