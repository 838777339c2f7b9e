// Picture files built in memory from known pixels, for the decoders' tests,
// the fuzz seeds and the benchmarks.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "image/image.h"

// A truecolour picture whose colours change from pixel to pixel; alpha varies
// too when withAlpha (hasAlpha set), else it is 255.
Image MakePattern(uint32_t width, uint32_t height, bool withAlpha);

// A picture of colours indices of an opaque palette of that many colours
// (at most 256), every colour used where the picture is large enough.
Image MakeIndexedPattern(uint32_t width, uint32_t height, uint32_t colours);

struct BmpOptions {
  uint32_t infoSize = 40;       // 12, 40, 52, 56, 108 or 124
  uint32_t bits = 24;           // 1, 4, 8 (palette and indices), 16, 24 or 32
  uint32_t compression = 0;     // 0 none, 1 RLE8, 2 RLE4, 3 bit fields, 6 alpha bit fields
  // Red, green, blue, alpha masks of 16- and 32-bit pixels; written to the
  // file for bit fields.
  std::array<uint32_t, 4> masks = {0x7C00, 0x03E0, 0x001F, 0};
  bool topDown = false;
  uint32_t paletteEntries = 0;  // entries written; 0: the whole palette
  bool declareColourCount = true;  // biClrUsed holds paletteEntries (else 0)
};

// The picture as a BMP file. 16- and 32-bit pixels keep the top bits of each
// channel that its mask has room for; RLE uses runs, literal runs and an
// end-of-line escape after every row.
std::vector<uint8_t> MakeBmpFile(const Image& image, const BmpOptions& options);

struct TgaOptions {
  uint8_t imageType = 2;        // 1 colour-mapped, 2 truecolour, 3 grey (red taken); +8 for RLE
  uint8_t pixelBits = 24;       // 15, 16, 24, 32 for truecolour; 8 otherwise
  uint8_t mapEntryBits = 24;    // 15, 16, 24 or 32
  uint16_t mapFirst = 0;        // first colour map entry index; pixel values are shifted by it
  bool topDown = false;
  bool rightToLeft = false;
};

// The picture as a TGA file; RLE packets never cross a row.
std::vector<uint8_t> MakeTgaFile(const Image& image, const TgaOptions& options);

// The picture as an 8-bit PNG through libpng: a palette picture (with tRNS
// when any palette alpha is below 255) when it has indices, else RGBA.
std::vector<uint8_t> MakePngFile(const Image& image, bool interlaced = false);

// The picture's colours as a baseline JPEG through libjpeg.
std::vector<uint8_t> MakeJpegFile(const Image& image, int quality);

struct CmykJpegOptions {
  bool adobeMarker = true;  // libjpeg's default for CMYK
  bool ycck = false;        // stored as YCCK rather than plain CMYK
};

// Four bytes a pixel (cyan, magenta, yellow, black, as stored) as a JPEG of quality 95.
std::vector<uint8_t> MakeCmykJpegFile(const std::vector<uint8_t>& inks, uint32_t width, uint32_t height,
                                      const CmykJpegOptions& options);


// The picture as a PAM file, RGB_ALPHA when it has alpha else RGB: the
// lossless input for ImageMagick.
std::vector<uint8_t> MakePamFile(const Image& image);

// The checksum (CRC-32) a PNG chunk keeps of its type and data.
uint32_t PngChecksum(const uint8_t* data, std::size_t size);
// A PNG of 8 x 8 whose header declares width x height, its checksum made good.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height);
// The PNG (its first IDAT chunk right after IHDR) with, after the image data
// stream in that chunk, stored deflate blocks of extra zero bytes and the
// chunk's checksum made good: data past the last row, which libpng's own
// reading reads to the chunk's end.
std::vector<uint8_t> PngWithExtraData(const std::vector<uint8_t>& png, std::size_t extra);

// Sets the byte, or the little-endian field of 2 or 4 bytes, at offset.
void PatchBytes(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value, int size);
