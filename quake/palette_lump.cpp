// The game's palette as its files keep it.
#include "quake/palette_lump.h"

#include "core/colour_metric.h"

// Turns the game's built-in colours and a lump's bytes into the same table of red, green, blue
// triples, indexed by colour number.
RgbPalette GameRgbPalette() {
  RgbPalette colours{};
  for (int g = 0; g < 256; ++g) {
    const uint32_t rgb = GameRgb(g);
    colours[static_cast<std::size_t>(g)] = {RedOf(rgb), GreenOf(rgb), BlueOf(rgb)};
  }
  return colours;
}

PaletteRead ReadPaletteLump(std::span<const uint8_t> lump) {
  PaletteRead palette;
  if (lump.size() < kPaletteLumpSize) {
    palette.problem = "palette lump of " + std::to_string(lump.size()) + " bytes is shorter than its 768";
    return palette;
  }
  // Colour 255 takes bytes 765 to 767, so the length check above keeps every index inside the
  // lump.
  for (std::size_t i = 0; i < palette.colours.size(); ++i) palette.colours[i] = {lump[3 * i], lump[3 * i + 1], lump[3 * i + 2]};
  palette.read = true;
  return palette;
}
