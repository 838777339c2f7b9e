// Picks the decoder by content and keeps every failure a refusal.
#include "image/decode_image.h"

#include <exception>
#include <new>
#include <span>
#include <string>

#include "image/bmp_decoder.h"
#include "image/gif_decoder.h"
#include "image/image.h"
#include "image/jpeg_decoder.h"
#include "image/pcx_decoder.h"
#include "image/png_decoder.h"
#include "image/tga_decoder.h"
#include "image/webp_decoder.h"

ImageFormat DetectImageFormat(std::span<const uint8_t> bytes) {
  if (LooksLikeBmp(bytes)) return ImageFormat::Bmp;
  if (LooksLikePng(bytes)) return ImageFormat::Png;
  if (LooksLikeJpeg(bytes)) return ImageFormat::Jpeg;
  if (LooksLikeGif(bytes)) return ImageFormat::Gif;
  if (LooksLikeWebp(bytes)) return ImageFormat::Webp;
  // PCX's first bytes are a weaker mark than a signature, and TGA has none:
  // each is tried after every format that has one.
  if (LooksLikePcx(bytes)) return ImageFormat::Pcx;
  if (LooksLikeTga(bytes)) return ImageFormat::Tga;
  return ImageFormat::Unknown;
}

DecodeResult DecodeImage(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return RefuseImage("file is empty");
  try {
    switch (DetectImageFormat(bytes)) {
      case ImageFormat::Bmp: return DecodeBmp(bytes);
      case ImageFormat::Png: return DecodePng(bytes);
      case ImageFormat::Jpeg: return DecodeJpeg(bytes);
      case ImageFormat::Gif: return DecodeGif(bytes);
      case ImageFormat::Webp: return DecodeWebp(bytes);
      case ImageFormat::Pcx: return DecodePcx(bytes);
      case ImageFormat::Tga: return DecodeTga(bytes);
      case ImageFormat::Unknown: break;
    }
    return RefuseImage("not a picture format huesmith-convert reads");
  } catch (const std::bad_alloc&) {
    return RefuseImage("not enough memory to decode the picture");
  } catch (const std::exception& error) {
    return RefuseImage(std::string("picture could not be decoded: ") + error.what());
  }
}
