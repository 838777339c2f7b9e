// Picks the decoder by content and keeps every failure a refusal.
#include "image/decode_image.h"

#include <algorithm>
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

namespace {

// Shared by the header and the decode path, so a file of no known format is refused in the same
// words by both.
constexpr const char* kUnknownFormat = "not a picture format huesmith-convert reads";

}  // namespace

// The first test that matches decides, so the order matters: bytes starting with "BM" are taken as
// BMP and no later test sees them. Bytes that match nothing give Unknown, which the callers turn
// into a refusal.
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

// Holding the block does not use it up: the decoder chosen next is given the same source and asks
// for its bytes from the file's start again.
ImageFormat DetectImageFormat(PictureSource& source) {
  // The first block holds every format's signature and, mostly, its headers.
  return DetectImageFormat(HoldBytes(source, kFirstHeldBlock));
}

PictureHeader ReadPictureHeader(PictureSource& source) {
  // Tested before detection, so that an empty file gets its own reason instead of the one for an
  // unknown format.
  if (source.size == 0) return RefuseHeader("file is empty");
  try {
    // Filled in by the switch rather than returned from it, so that the minimum for heldBytes
    // below applies whichever reader ran. Only an unknown format leaves early.
    PictureHeader header;
    switch (DetectImageFormat(source)) {
      case ImageFormat::Bmp: header = ReadBmpHeader(source); break;
      case ImageFormat::Png: header = ReadPngHeader(source); break;
      case ImageFormat::Jpeg: header = ReadJpegHeader(source); break;
      case ImageFormat::Gif: header = ReadGifHeader(source); break;
      case ImageFormat::Webp: header = ReadWebpHeader(source); break;
      case ImageFormat::Pcx: header = ReadPcxHeader(source); break;
      case ImageFormat::Tga: header = ReadTgaHeader(source); break;
      case ImageFormat::Unknown: return RefuseHeader(kUnknownFormat);
    }
    // A file's format is told from the first block held, whatever it is.
    header.heldBytes = std::max(header.heldBytes, std::min(source.size, kFirstHeldBlock));
    return header;
  } catch (const std::bad_alloc&) {
    // bad_alloc is itself a std::exception, so this handler must stay ahead of the general one or
    // its message would never be used.
    return RefuseHeader("not enough memory to read the picture's header");
  } catch (const std::exception& error) {
    return RefuseHeader(std::string("picture's header could not be read: ") + error.what());
  }
}

// Detects the format afresh, so it does not depend on ReadPictureHeader having run. An exception
// thrown inside a decoder drops its half-filled result, and the caller gets a refusal instead.
DecodeResult DecodePicture(PictureSource& source) {
  if (source.size == 0) return RefuseImage("file is empty");
  try {
    switch (DetectImageFormat(source)) {
      case ImageFormat::Bmp: return DecodeBmp(source);
      case ImageFormat::Png: return DecodePng(source);
      case ImageFormat::Jpeg: return DecodeJpeg(source);
      case ImageFormat::Gif: return DecodeGif(source);
      case ImageFormat::Webp: return DecodeWebp(source);
      case ImageFormat::Pcx: return DecodePcx(source);
      case ImageFormat::Tga: return DecodeTga(source);
      // Leaves the switch for the refusal just after it; every other case has returned by then.
      case ImageFormat::Unknown: break;
    }
    return RefuseImage(kUnknownFormat);
  } catch (const std::bad_alloc&) {
    return RefuseImage("not enough memory to decode the picture");
  } catch (const std::exception& error) {
    return RefuseImage(std::string("picture could not be decoded: ") + error.what());
  }
}

// Wraps the bytes in a source that lives for this call, so pictures in memory go through the same
// empty check, detection and exception handling as any other source.
DecodeResult DecodeImage(std::span<const uint8_t> bytes) {
  PictureSource source = MemorySource(bytes);
  return DecodePicture(source);
}
