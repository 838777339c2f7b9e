// The game's WAD2 file: a header, the lumps, and a directory of them at the
// end. Pure: lumps in, the file's bytes out.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/colour_metric.h"
#include "quake/built_file.h"

// Lump types.
constexpr uint8_t kPaletteLump = 0x40;
constexpr uint8_t kPictureLump = 0x42;
constexpr uint8_t kMipTextureLump = 0x44;

struct WadLump {
  std::string name;  // 1..15 characters, no NUL; written as given (texture names are lower case)
  uint8_t type = kMipTextureLump;
  std::vector<uint8_t> data;
};

using WadFile = BuiltFile;

// "" when a lump may have the name (1 to 15 characters, no NUL), else the reason.
std::string CheckLumpName(const std::string& name);

// The WAD2 file of the lumps, in their order: the 12-byte header, each
// lump's data from a 4-byte boundary (zero bytes between), then the 32-byte
// directory entries. Refused when a name is empty or too long, two names are
// equal ignoring case, or the file would not fit the format's 32-bit offsets.
WadFile BuildWad2(std::span<const WadLump> lumps);

// The 768-byte palette lump (palette.lmp): red, green, blue of each colour.
std::vector<uint8_t> PaletteLump(const Palette& colours);
