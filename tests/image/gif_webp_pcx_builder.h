// GIF, WebP and PCX files built in memory from known pixels, for the
// decoders' tests and the fuzz seeds: GIF through giflib, WebP through
// libwebp, PCX byte by byte from the format's description.
#pragma once
#include <cstdint>
#include <vector>

#include "image/image.h"

struct GifOptions {
  bool interlaced = false;
  int transparentIndex = -1;    // written in a graphics control block when 0 or more
  uint16_t left = 0, top = 0;   // where the frame sits on the screen
  uint16_t screenWidth = 0;     // 0: the frame's own size
  uint16_t screenHeight = 0;
  bool secondFrame = false;     // a second frame follows, its indices shifted by one
};

// The indexed picture (palette of 2 to 256 colours, padded to a power of two)
// as a GIF89a file.
std::vector<uint8_t> MakeGifFile(const Image& image, const GifOptions& options);

// The picture as a WebP file: lossless, or lossy at that quality (alpha kept
// when the picture has it).
std::vector<uint8_t> MakeWebpFile(const Image& image, bool lossless, int quality = 90);

struct PcxOptions {
  uint8_t bitsPerPixel = 8;  // 1, 2, 4, 8
  uint8_t planes = 1;        // 1 to 4 for 1 bit, 1 for 2 and 4 bits; 1, 3 or 4 for 8 bits
  bool encoded = true;       // RLE; runs never cross a line
  bool runsCrossLines = false;  // with RLE, the picture coded as one stream
};

// The picture as a PCX file: with 8 bits and 1 plane its indices and the
// 256-colour palette after 0x0C; with fewer bits its indices, the palette's
// first 16 colours in the header; with 3 or 4 planes its red, green, blue
// (and alpha). Lines are padded to an even length.
std::vector<uint8_t> MakePcxFile(const Image& image, const PcxOptions& options);
