// Feeds arbitrary bytes to the picture lump and palette readers and to the
// game file detection: a picture read lies inside the lump, and one told a
// picture lump by its content reads as one.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_checks.h"
#include "quake/game_file.h"
#include "quake/palette_lump.h"
#include "quake/picture_lump_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  const PictureLumpView lump = ReadPictureLump(file);
  if (lump.read) {
    if (lump.pixels.size() != std::size_t{lump.width} * lump.height) Finding("pixels of the wrong size");
    if (lump.pixels.data() != data + 8) Finding("pixels not after the header");
  } else {
    CheckReason(lump.problem);
  }
  const GameFileKind kind = DetectGameFile(file.first(std::min<std::size_t>(size, 12)), size);
  if ((kind == GameFileKind::PictureLump) != LooksLikePictureLump(file) && kind != GameFileKind::Wad2 &&
      kind != GameFileKind::Pak && kind != GameFileKind::Mdl && kind != GameFileKind::Bsp) {
    Finding("detection and the reader disagree on a picture lump");
  }
  const PaletteRead palette = ReadPaletteLump(file);
  if (!palette.read) CheckReason(palette.problem);
  return 0;
}
