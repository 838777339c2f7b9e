// BMP decoder for the converter: the product's own format in all its common
// variants, strict about anything cut short, out of bounds or unknown.
#pragma once
#include <cstdint>
#include <span>

#include "image/image.h"
#include "image/picture_source.h"

// True when the bytes begin with the BMP signature "BM".
bool LooksLikeBmp(std::span<const uint8_t> bytes);

// Decodes a whole BMP file: core (12-byte), info (40), 52- and 56-byte, V4
// (108) and V5 (124) headers; 1, 4 and 8 bits with a palette, RLE4 and RLE8;
// 16 and 32 bits plain or with bit-field masks (alpha when the header gives
// an alpha mask); 24 bits; bottom-up or top-down. Pixels are taken from the
// offset the file header gives. Anything else, or any byte missing, is
// refused; rows and columns in reasons count from 0 at the top left. The
// file is read as far as its pixels reach, nothing after them.
DecodeResult DecodeBmp(PictureSource& source);
// Reads the headers only: the size, and what decoding the file holds.
PictureHeader ReadBmpHeader(PictureSource& source);
