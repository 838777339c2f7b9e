// The skins of a game model (an MDL file, version 6): reading them, checked
// against the file, and putting skins back into a copy of it. Pure: bytes
// in, records or bytes out.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "quake/built_file.h"
#include "quake/game_picture.h"

struct MdlSkin {
  uint32_t skin = 0;            // its place among the model's skins
  uint32_t frame = 0;           // its place in a group; 0 for a single skin
  bool inGroup = false;
  uint64_t offset = 0;          // of its pixels from the start of the file
  std::span<const uint8_t> pixels;  // width x height indices: a view into the file
};

struct MdlSkins {
  bool read = false;            // true: the fields below hold the skins; false: problem says why
  uint32_t width = 0;           // every skin's size
  uint32_t height = 0;
  std::vector<MdlSkin> skins;   // in the file's order, a group's pictures one by one
  uint64_t end = 0;             // where the skins end and the rest of the model begins
  std::string problem;          // one line, e.g. "MDL skin 2 (a group of 4) passes the end of the file"
};

// The skins of a model. Refused when the magic is not "IDPO" or the version
// not 6, the header is cut short, the skin count or size is negative (or 0
// with skins), a skin's kind is neither 0 nor 1, or a skin or group passes
// the end of the file. Nothing is allocated before the skins are known to fit.
MdlSkins ReadMdlSkins(std::span<const uint8_t> file);

// model_skinN for a single skin, model_skinN_M for picture M of group N.
std::string MdlSkinName(std::string_view model, const MdlSkin& skin);

// The skins as the converter lists pictures, named after the model.
std::vector<GamePicture> ListMdlPictures(const MdlSkins& skins, std::string_view model);

// A skin put back: its name as ListMdlPictures gives it and its pixels.
struct SkinPixels {
  std::string name;
  std::vector<uint8_t> pixels;  // width x height indices of the model's skin size
};

// A copy of the model in which each skin given replaces the skin of its name
// (ASCII case ignored) where it lies: every other byte stays as it was.
// Refused, with the first skin's reason, when the file cannot be read, a
// name matches no skin or the pixels are not the skin's size.
BuiltFile ReplaceMdlSkins(std::span<const uint8_t> file, std::string_view model, std::span<const SkinPixels> skins);
