// The files the program saves: the layout of an 8-bit BMP of a picture in
// the game palette, and the names of its numbered versions. Pure: choosing
// a free name and writing the file belong to the writer.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_palette.h"
#include "core/picture.h"

// The characters that number the versions, in the order they are taken: 0..9, then A..Z.
constexpr std::string_view kVersionCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The most bytes the base of a version name keeps.
constexpr std::size_t kVersionBaseBytes = 6;
// The base of the version names: the file name after its last separator,
// before the next dot, cut to 6 bytes; a UTF-8 character that the cut would
// split is left out whole, so a UTF-8 name gives a UTF-8 base.
std::string VersionBase(std::string_view pictureName);
// The name of one version: base, "_", the version character, ".BMP".
std::string VersionName(std::string_view base, char version);

// The length in bytes of the saved file of a picture of that size.
uint64_t SavedFileLength(uint32_t width, uint32_t height);
// An 8-bit BMP of the picture: the 54-byte header, the palette (blue, green,
// red and 0 per entry), then the rows bottom row first, every pixel through
// map, each row padded with zeros to a multiple of 4 bytes.
std::vector<uint8_t> BmpFileBytes(const Picture& picture, const Palette& palette, const PaletteMap& map);
// The file the editor saves: BmpFileBytes with the game palette and the colour map.
std::vector<uint8_t> SavedFileBytes(const Picture& picture, const PaletteMap& colourMap);
