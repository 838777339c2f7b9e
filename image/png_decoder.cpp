// PNG decoder: libpng's reading API, because its simplified API corrects the
// samples for gamma and invents its own colour maps, and the converter wants
// the values and indices as stored. libpng reports errors by longjmp, so every
// libpng call sits in a function whose locals have no destructors, and the
// C++ work (sizes, allocation) happens between those calls.
#include "image/png_decoder.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Largest memory libpng may take for one ancillary chunk (a compressed text
// or colour profile that inflates without end is refused, not followed).
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;
// Deflate makes at most 1032 bytes from one: a file shorter than that share
// of its pixel rows cannot hold them, and is refused before they are allocated.
constexpr uint64_t kMostInflation = 1032;

// One reading: libpng's state, the bytes and how far they are read, and the
// message of the error that ended it.
struct PngReading {
  png_structp png = nullptr;
  png_infop info = nullptr;
  const uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t position = 0;
  char message[256] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  PngReading* reading = static_cast<PngReading*>(png_get_error_ptr(png));
  std::snprintf(reading->message, sizeof reading->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings name faults libpng mends itself; the refusals come from errors.
void OnPngWarning(png_structp, png_const_charp) {}

void OnPngRead(png_structp png, png_bytep out, std::size_t length) {
  PngReading* reading = static_cast<PngReading*>(png_get_io_ptr(png));
  if (reading->size - reading->position < length) png_error(png, "file ends inside the PNG data");
  std::memcpy(out, reading->data + reading->position, length);
  reading->position += length;
}

// Everything from here to EndPng runs with libpng's error jump set: no local
// may need a destructor.
bool StartPng(PngReading& reading) {
  reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnPngError, OnPngWarning);
  if (reading.png == nullptr) return false;
  reading.info = png_create_info_struct(reading.png);
  if (reading.info == nullptr) return false;
  if (setjmp(png_jmpbuf(reading.png))) return false;
  png_set_read_fn(reading.png, &reading, OnPngRead);
  png_set_crc_action(reading.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_chunk_malloc_max(reading.png, kMaxChunkBytes);
  png_read_info(reading.png, reading.info);
  return true;
}

// Palette pictures come out as one index per byte; every other kind as 8-bit
// red, green, blue, alpha.
bool SetPngOutput(PngReading& reading, bool indexed) {
  if (setjmp(png_jmpbuf(reading.png))) return false;
  png_structp png = reading.png;
  if (indexed) {
    png_set_packing(png);
  } else {
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, reading.info);
  return true;
}

bool ReadPngRows(PngReading& reading, png_bytepp rows) {
  if (setjmp(png_jmpbuf(reading.png))) return false;
  png_read_image(reading.png, rows);
  png_read_end(reading.png, nullptr);
  return true;
}

void EndPng(PngReading& reading) {
  if (reading.png != nullptr) png_destroy_read_struct(&reading.png, &reading.info, nullptr);
}

DecodeResult Refusal(const PngReading& reading) {
  if (reading.message[0] == '\0') return RefuseImage("not enough memory to read the PNG");
  return RefuseImage(std::string("PNG refused by libpng: ") + reading.message);
}

DecodeResult Decode(PngReading& reading) {
  if (!StartPng(reading)) return Refusal(reading);
  png_structp png = reading.png;
  png_infop info = reading.info;
  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  const std::string sizeProblem = CheckImageSize(width, height);
  if (!sizeProblem.empty()) return RefuseImage(sizeProblem);

  const int colourType = png_get_color_type(png, info);
  const bool indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  const bool transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  // The samples alone, without row filters or the padding of passes: less than any stream holds.
  const uint64_t stored = uint64_t{width} * height * png_get_channels(png, info) * png_get_bit_depth(png, info) / 8;
  if ((reading.size - reading.position) * kMostInflation < stored) {
    return RefuseImage("PNG data too short for a " + std::to_string(width) + " x " + std::to_string(height) +
                       " picture");
  }

  DecodeResult result;
  Image& image = result.image;
  if (indexed) {
    png_colorp colours = nullptr;
    int colourCount = 0;
    if (png_get_PLTE(png, info, &colours, &colourCount) == 0 || colourCount <= 0) {
      return RefuseImage("PNG palette picture has no palette");
    }
    png_bytep alphas = nullptr;
    int alphaCount = 0;
    if (transparent) png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
    image.palette.resize(static_cast<std::size_t>(colourCount));
    for (int i = 0; i < colourCount; ++i) {
      const uint8_t alpha = i < alphaCount ? alphas[i] : 255;
      image.palette[i] = {colours[i].red, colours[i].green, colours[i].blue, alpha};
    }
  }
  image.hasAlpha = transparent || (colourType & PNG_COLOR_MASK_ALPHA) != 0;

  if (!SetPngOutput(reading, indexed)) return Refusal(reading);
  const std::size_t expectedRowBytes = std::size_t{width} * (indexed ? 1 : 4);
  if (png_get_rowbytes(png, info) != expectedRowBytes) return RefuseImage("PNG rows of an unexpected size");

  AllocateImage(image, width, height, indexed);
  uint8_t* pixels = indexed ? image.indices.data() : image.rgba.data();
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = pixels + std::size_t{y} * expectedRowBytes;
  if (!ReadPngRows(reading, rows.data())) return Refusal(reading);

  if (indexed) {
    const std::string problem = PaintIndexedImage(image);
    if (!problem.empty()) return RefuseImage(problem);
  }
  result.decoded = true;
  return result;
}

}  // namespace

bool LooksLikePng(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

DecodeResult DecodePng(std::span<const uint8_t> bytes) {
  PngReading reading;
  reading.data = bytes.data();
  reading.size = bytes.size();
  DecodeResult result;
  try {
    result = Decode(reading);
  } catch (...) {
    EndPng(reading);
    throw;
  }
  EndPng(reading);
  return result;
}
