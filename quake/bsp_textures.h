// The textures of a compiled map (a BSP file: version 29, BSP2 and 2PSB):
// reading its textures lump, checked against the file, and putting
// textures back into a copy of it. Pure: bytes in, records or bytes out.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "quake/built_file.h"
#include "quake/game_picture.h"
#include "quake/mip_texture.h"

struct BspTexture {
  uint32_t slot = 0;            // its place in the textures lump
  uint64_t offset = 0;          // of its mip texture from the start of the file (0 when none)
  std::string name;
  uint32_t width = 0;
  uint32_t height = 0;
  // Each level's offset from the start of the file and its pixels (views into the file).
  std::array<uint64_t, kMipLevels> levelOffsets{};
  std::array<std::span<const uint8_t>, kMipLevels> levels;
  // Not "": the map holds no pixels for it, and why: no texture in the slot
  // (offset -1), pixels kept in a WAD (level offsets 0), or a damaged texture.
  std::string absent;
};

struct BspTextures {
  bool read = false;            // true: the fields below hold the textures; false: problem says why
  std::string version;          // "29", "BSP2" or "2PSB"
  uint64_t lumpOffset = 0;      // the textures lump, inside the file
  uint64_t lumpSize = 0;
  std::vector<BspTexture> textures;  // in the lump's order, one a slot
  std::string problem;          // one line, e.g. "BSP textures lump (2000 bytes at 900) passes the end of the file"
};

// The textures of a map. Refused when the version is none of the three
// (Half-Life's 30 named as such), the header is cut short, a lump's offset
// or size is negative or passes the end of the file, or the textures lump's
// count or offsets do not fit it. A slot whose mip texture is damaged is
// listed with the reason, not refused.
BspTextures ReadBspTextures(std::span<const uint8_t> file);

// The textures as the converter lists pictures: mip textures named as in the
// map, those without pixels with the reason.
std::vector<GamePicture> ListBspPictures(const BspTextures& textures);

// A copy of the map in which each texture given replaces the texture of its
// name (ASCII case ignored; every slot of that name) level by level where
// each level lies: every other byte stays as it was. Refused, with the first
// texture's reason, when the file cannot be read, a texture matches no name,
// its size differs, its levels do not hold their pixels, or the map keeps no
// pixels for it or its levels overlap.
BuiltFile ReplaceBspTextures(std::span<const uint8_t> file, std::span<const MipTexture> textures);
