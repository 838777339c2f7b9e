// WebP decoder for the converter, through libwebp.
#pragma once
#include <cstdint>
#include <span>

#include "image/image.h"
#include "image/picture_source.h"

// True when the bytes begin with a RIFF header of form "WEBP".
bool LooksLikeWebp(std::span<const uint8_t> bytes);

// Decodes a WebP file, lossy or lossless, with or without alpha; of an
// animation its first frame as libwebp composes it on the canvas (see-through
// where the frame does not reach). A file shorter than its RIFF header says,
// corrupt data and sizes past the limit are refused before the picture is
// allocated. The file is read to the end its RIFF header declares, nothing
// after it.
DecodeResult DecodeWebp(PictureSource& source);
// Reads the RIFF header and the bitstream's features only: the size, and
// what decoding costs.
PictureHeader ReadWebpHeader(PictureSource& source);
