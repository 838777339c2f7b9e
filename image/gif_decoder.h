// GIF decoder for the converter, through giflib.
#pragma once
#include <cstdint>
#include <span>

#include "image/image.h"
#include "image/picture_source.h"

// True when the bytes begin with "GIF87a" or "GIF89a".
bool LooksLikeGif(std::span<const uint8_t> bytes);

// Decodes the first picture of a GIF file (an animation's first frame),
// interlaced or not, with its transparent colour (from the graphics control
// block before it) as alpha 0. A frame that covers the logical screen keeps
// its palette and indices; one that does not is placed on the screen at its
// offset, with see-through pixels around it (red, green, blue, alpha only).
// Data cut short or corrupt, a picture without a colour table and indices
// past it are refused. Rows are decoded into memory taken as they arrive;
// the file is read as far as the first picture's data, nothing after it.
DecodeResult DecodeGif(PictureSource& source);
// Reads the records up to the first picture only: the canvas's size, and
// what decoding costs.
PictureHeader ReadGifHeader(PictureSource& source);
