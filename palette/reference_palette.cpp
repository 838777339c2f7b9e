// The editor's copies of the game palette, its colour-register form and the
// row presets, loaded at start-up.
#include "palette/reference_palette.h"

#include "pc/area.h"

Palette ReferencePalette{};
Palette ReferenceDacPalette{};
std::array<RowFlags, 7> PresetMasks{};

void LoadPresetMasks() { PresetMasks = kPresetRows; }

void LoadReferencePalette() {
  AreaNumber = Area::ReferencePalette;
  ReferencePalette = kGamePalette;
  for (std::size_t entry = 0; entry < ReferencePalette.size(); ++entry) {
    for (std::size_t component = 0; component < 3; ++component) {
      ReferenceDacPalette[entry][component] = DacLevel(ReferencePalette[entry][component]);
    }
  }
}
