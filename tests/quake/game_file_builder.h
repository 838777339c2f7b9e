// The game's files built byte by byte from the formats' descriptions, for
// the readers' and writers' tests and the fuzz seeds: WAD2, BSP (version 29,
// BSP2, 2PSB), PAK and MDL, written here without the project's own writers,
// with the oddities real files have (bytes left between lumps, names with
// bytes after their NUL, a directory before the data).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Palette indices that change from pixel to pixel, different for each seed.
std::vector<uint8_t> PatternPixels(uint32_t width, uint32_t height, uint32_t seed);

// A mip texture lump: name, size, the four level offsets (40 and on, or all
// 0 when external) and the levels of PatternPixels(seed + k) each.
std::vector<uint8_t> BuildMipTexture(const std::string& name, uint32_t width, uint32_t height, uint32_t seed,
                                     bool external = false);
// The four levels BuildMipTexture writes.
std::array<std::vector<uint8_t>, 4> MipLevelsOf(uint32_t width, uint32_t height, uint32_t seed);

// A picture lump: width, height, pixels.
std::vector<uint8_t> BuildPictureLump(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels);

struct BuiltLump {
  std::string name;
  uint8_t type;
  std::vector<uint8_t> data;
};

struct WadLayout {
  bool bytesAfterNames = false;  // each name field carries bytes after its NUL, as old tools leave them
  uint32_t gap = 0;              // bytes of 0xEE between lumps
  bool directoryFirst = false;   // the directory right after the header, the lumps after it
};

std::vector<uint8_t> BuildWad(const std::vector<BuiltLump>& lumps, const WadLayout& layout = {});

// One slot of a map's textures lump.
struct BuiltBspTexture {
  enum Kind { Embedded, External, Missing } kind = Embedded;
  std::string name;
  uint32_t width = 16;
  uint32_t height = 16;
  uint32_t seed = 0;
};

// A map: the version (29, "BSP2" or "2PSB"), the 15 lumps in order, each but
// the textures lump filled with bytes of its own, the textures lump with a
// count, the offsets (-1 for Missing) and the mip textures.
std::vector<uint8_t> BuildBsp(const std::string& version, const std::vector<BuiltBspTexture>& textures);

struct BuiltMember {
  std::string path;
  std::vector<uint8_t> data;
};

// An archive: header, the members' data, the directory at the end.
std::vector<uint8_t> BuildPak(const std::vector<BuiltMember>& members);

struct BuiltSkin {
  std::vector<std::vector<uint8_t>> pictures;  // one for a single skin, several for a group
  bool group = false;
};

// A model of version 6: the 84-byte header, the skins, then bytes that stand
// for its vertices, triangles and frames.
std::vector<uint8_t> BuildMdl(uint32_t width, uint32_t height, const std::vector<BuiltSkin>& skins);
