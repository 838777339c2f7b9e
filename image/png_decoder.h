// PNG decoder for the converter, through libpng.
#pragma once
#include <cstdint>
#include <span>

#include "image/image.h"
#include "image/picture_source.h"

// True when the bytes begin with the 8-byte PNG signature.
bool LooksLikePng(std::span<const uint8_t> bytes);

// Decodes a whole PNG file of any colour type and depth, interlaced or not:
// 16-bit samples rounded to 8 bits, transparency (alpha or tRNS) into alpha,
// sample values as stored (no gamma correction). A palette picture keeps its
// palette and indices. A bad chunk, a bad checksum (any chunk read), an
// index past the palette or a file cut short before its last pixel row is
// refused, with libpng's message where libpng found the fault. The file is
// read as far as the chunk in which the rows end (that chunk to its end only
// when at most 64 KiB of it are left), nothing after it.
DecodeResult DecodePng(PictureSource& source);
// Reads the chunks before the pixels only: the size, and what decoding costs.
PictureHeader ReadPngHeader(PictureSource& source);
