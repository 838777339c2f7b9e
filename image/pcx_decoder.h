// PCX decoder for the converter: the game's QuakeWorld skins and the
// PC Paintbrush pictures of other tools.
#pragma once
#include <cstdint>
#include <span>

#include "image/image.h"
#include "image/picture_source.h"

// True when the header begins as a PCX writer begins it: the maker byte
// 0x0A, a known version (0, 2 to 5), encoding 0 or 1, 1, 2, 4 or 8 bits per pixel.
bool LooksLikePcx(std::span<const uint8_t> bytes);

// Decodes a whole PCX file, RLE-coded (or raw, encoding 0):
//   8 bits, 1 plane: indices with the 256-colour palette after the 0x0C
//     marker at the end of the file (palette and indices kept);
//   8 bits, 3 or 4 planes: red, green, blue (and alpha) lines;
//   1 bit in 1 to 4 planes, 2 or 4 bits in 1 plane: indices with the
//     header's 16-colour palette (kept); 1 bit in 1 plane is black (0) and
//     white (1), as the format has it, whatever the header holds.
// A run may go on into the next line. The file must hold at least the bytes
// its lines need before anything is allocated; data cut short, a missing
// 256-colour palette and other layouts are refused.
DecodeResult DecodePcx(std::span<const uint8_t> bytes);
// The same from a source: a file is held whole, its palette being at its end.
DecodeResult DecodePcx(PictureSource& source);
// Reads the 128-byte header only: the size, and what decoding costs.
PictureHeader ReadPcxHeader(PictureSource& source);
