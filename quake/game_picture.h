// A picture that one of the game's files holds, as its reader lists it
// (a WAD's textures, a map's textures, a model's skins, a picture lump), and
// what a picture put back in its place must match. Pure.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "image/image.h"
#include "quake/mip_texture.h"
#include "quake/palette_lump.h"

enum class GamePictureKind { MipTexture, Picture, Font, Skin };

// The kind as a listing names it: "miptex", "qpic", "font", "skin".
std::string_view GamePictureKindName(GamePictureKind kind);

struct GamePicture {
  // The name in the file (a lump's, a mip texture's), or model_skinN and
  // model_skinN_M for a model's skins.
  std::string name;
  GamePictureKind kind = GamePictureKind::MipTexture;
  uint32_t width = 0;
  uint32_t height = 0;
  // Palette indices, rows from the top: levels[0] is the picture, levels 1
  // to 3 a mip texture's smaller ones (empty for the other kinds). Views into
  // the file's bytes, valid as long as they are.
  std::array<std::span<const uint8_t>, kMipLevels> levels;
  // Not "": the file holds no pixels for it, and why (its levels are empty).
  std::string absent;
};

// The first picture of that name (ASCII case ignored); nullptr when none.
const GamePicture* FindGamePicture(std::span<const GamePicture> pictures, std::string_view name);

// "" when a picture of that name and size can take the place of one of the
// pictures (one of that name, of that size, whose pixels the file holds),
// else the reason, naming the picture.
std::string CheckPutBack(std::span<const GamePicture> pictures, std::string_view name, uint32_t width, uint32_t height);

// The picture's full size as a decoded picture in the palette: its 256
// colours, its indices, every pixel opaque. Refused when the file holds no
// pixels for it or it is larger than any picture the converter takes.
DecodeResult DecodeGamePicture(const GamePicture& picture, const RgbPalette& palette);
