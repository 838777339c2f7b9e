// The converter's picture reading: recognises the format by its content and
// decodes it. Pure: bytes in, a picture or a refusal out.
#pragma once
#include <cstdint>
#include <span>

#include "image/image.h"

enum class ImageFormat { Bmp, Png, Jpeg, Gif, Webp, Pcx, Tga, Unknown };

// The format the bytes are in: by signature (BMP "BM", PNG, JPEG FF D8 FF,
// GIF, WebP's RIFF form), else PCX, else TGA when its header is plausible,
// else Unknown. Names play no part.
ImageFormat DetectImageFormat(std::span<const uint8_t> bytes);

// Decodes any picture DetectImageFormat knows. Never throws: a picture too
// large for the memory at hand is refused like any other.
DecodeResult DecodeImage(std::span<const uint8_t> bytes);
