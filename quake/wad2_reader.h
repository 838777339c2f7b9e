// Reading the game's WAD2 file: its directory, checked against the file,
// and the pictures its lumps hold. Pure: the file's bytes in, records that
// view into them out.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quake/game_picture.h"
#include "quake/palette_lump.h"

struct WadEntry {
  std::string name;             // the directory's name field up to its first NUL
  uint8_t type = 0;             // kPaletteLump, kPictureLump, kMipTextureLump or another
  uint8_t compression = 0;
  uint32_t offset = 0;          // of the data from the start of the file
  std::span<const uint8_t> data;  // its size on disk: a view into the file
};

struct WadDirectory {
  bool read = false;            // true: entries hold the directory; false: problem says why
  std::vector<WadEntry> entries;  // in the directory's order
  std::string problem;          // one line, e.g. "WAD directory (40 entries at 1200) passes the end of the file"
};

// The directory of a WAD2 file. Refused when the magic is not "WAD2" (WAD3,
// Half-Life's, named as such), the header or the directory is cut short, a
// count or offset is negative, or a lump passes the end of the file. Nothing
// is allocated before the entries are known to fit the file.
WadDirectory ReadWad2(std::span<const uint8_t> file);

// The pictures of the lumps in directory order: each mip texture (type
// 0x44) with its four levels, each picture lump (0x42), and the 128 x 128
// font "conchars" (whatever its type). A lump that is compressed or damaged
// is listed with the reason it holds no pixels; palettes and lumps of other
// types are left out.
std::vector<GamePicture> ListWadPictures(const WadDirectory& directory);

// The colours of the WAD's first palette lump (type 0x40) that holds a
// whole palette, if it has one.
std::optional<RgbPalette> WadPalette(const WadDirectory& directory);
