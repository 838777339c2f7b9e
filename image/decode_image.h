// The converter's picture reading: recognises the format by its content and
// decodes it, from bytes in memory or from a file read only as far as the
// picture's data reaches; the header alone first, when the cost of decoding
// is to be known before it starts.
#pragma once
#include <cstdint>
#include <span>

#include "image/image.h"
#include "image/picture_source.h"

enum class ImageFormat { Bmp, Png, Jpeg, Gif, Webp, Pcx, Tga, Unknown };

// The format the bytes are in: by signature (BMP "BM", PNG, JPEG FF D8 FF,
// GIF, WebP's RIFF form), else PCX, else TGA when its header is plausible,
// else Unknown. Names play no part.
ImageFormat DetectImageFormat(std::span<const uint8_t> bytes);
// The same from the source's first block (kFirstHeldBlock), which it holds.
ImageFormat DetectImageFormat(PictureSource& source);

// The header of any picture DetectImageFormat knows: its size, and what
// decoding it will take besides the decoded picture. Reads no pixel; never
// throws. A picture whose header is read decodes at that size or is refused.
PictureHeader ReadPictureHeader(PictureSource& source);

// Decodes any picture DetectImageFormat knows. Never throws: a picture too
// large for the memory at hand is refused like any other.
DecodeResult DecodePicture(PictureSource& source);
DecodeResult DecodeImage(std::span<const uint8_t> bytes);
