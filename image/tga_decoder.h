// TGA decoder for the converter, through stb_image.
#pragma once
#include <cstdint>
#include <span>

#include "image/image.h"
#include "image/picture_source.h"

// TGA has no signature: true when the 18-byte header is one a TGA writer
// makes (known picture type, matching colour map fields, known depth, a size).
bool LooksLikeTga(std::span<const uint8_t> bytes);

// Decodes a whole TGA file: colour-mapped (palette and indices kept),
// truecolour of 15, 16, 24 or 32 bits (alpha from 32-bit pixels only), and
// 8-bit grey; raw or RLE; any of the four origins. Data cut short, RLE
// packets past the picture and indices past the colour map are refused.
// The file is read as far as its pixel data reaches, nothing after it.
DecodeResult DecodeTga(PictureSource& source);
// Reads the header only: the size, and what decoding costs.
PictureHeader ReadTgaHeader(PictureSource& source);
