// The WAD file of a run with --format wad: the mip texture of every picture,
// in input order, under names made unique over all of them.
#pragma once
#include <cstddef>
#include <utility>
#include <vector>

#include "convert/report.h"
#include "quake/mip_texture.h"
#include "quake/wad2.h"

// A converted picture's texture, with the number of its report.
struct WadTexture {
  std::size_t report = 0;
  MipTexture texture;
};

// Names every texture after its report's input (UniqueTextureNames), notes
// the name in the report as its lump, and builds the WAD file of them (or
// says why not). Each texture's levels are let go once its lump is made.
WadFile AssembleWad(std::vector<WadTexture>& textures, std::vector<PictureReport>& reports);
