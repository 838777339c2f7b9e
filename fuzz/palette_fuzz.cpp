// Feeds arbitrary bytes to the palette file and colour map file readers: a
// palette read holds components 0..255 and comes back the same through
// every kind of file it can be written as; a refusal is one line.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_checks.h"
#include "quake/colour_map_file.h"
#include "quake/palette_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  const DecodedPalette palette = DecodePaletteFile(file);
  if (palette.decoded) {
    for (const Colour& colour : palette.colours) {
      for (const int16_t component : colour) {
        if (component < 0 || component > 255) Finding("a component outside 0..255");
      }
    }
    for (const PaletteFileKind kind : {PaletteFileKind::Lump, PaletteFileKind::Jasc, PaletteFileKind::Gimp}) {
      const DecodedPalette again = DecodePaletteFile(PaletteFileBytes(palette.colours, kind, "fuzz"));
      if (!again.decoded || again.colours != palette.colours) Finding("a palette written does not read back");
    }
  } else {
    CheckReason(palette.problem);
  }
  const DecodedColourMap colourMap = DecodeColourMapFile(file);
  if (!colourMap.decoded) CheckReason(colourMap.problem);
  return 0;
}
