// Reading the game's mip texture lump (in a WAD, in a map): its name, size
// and four levels, each checked to lie inside the lump. Pure.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "quake/mip_texture.h"

struct MipTextureView {
  bool read = false;   // true: the fields below hold the texture; false: problem says why
  std::string name;    // the header's name field up to its first NUL
  uint32_t width = 0;
  uint32_t height = 0;
  // All four level offsets are 0: the pixels are in a WAD elsewhere, and the
  // levels are empty.
  bool external = false;
  // Each level's offset from the start of the lump, and its pixels (views
  // into the lump): (width >> k) x (height >> k) indices.
  std::array<uint32_t, kMipLevels> offsets{};
  std::array<std::span<const uint8_t>, kMipLevels> levels;
  std::string problem;  // one line, e.g. "mip texture wall's level 2 passes the end of its lump"
};

// The mip texture at the start of lump (which may go on past it). Refused
// when the header is cut short, a side is 0, or a level starts inside the
// header or ends past the lump.
MipTextureView ReadMipTexture(std::span<const uint8_t> lump);
