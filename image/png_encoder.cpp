// PNG encoder: libpng's writing API into memory. libpng reports errors by
// longjmp, so the function that calls it keeps only plain locals, and the
// bytes grow in a vector reached through a pointer.
#include "image/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <new>

namespace {

struct PngWriting {
  std::vector<uint8_t>* bytes = nullptr;
  bool outOfMemory = false;
  char message[256] = "";
};

void OnPngError(png_structp png, png_const_charp message) {
  PngWriting* writing = static_cast<PngWriting*>(png_get_error_ptr(png));
  std::snprintf(writing->message, sizeof writing->message, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnPngWrite(png_structp png, png_bytep data, std::size_t length) {
  PngWriting* writing = static_cast<PngWriting*>(png_get_io_ptr(png));
  try {
    writing->bytes->insert(writing->bytes->end(), data, data + length);
  } catch (const std::bad_alloc&) {
    writing->outOfMemory = true;
  }
  // The jump leaves from here, outside the handler, so no exception is left half-caught.
  if (writing->outOfMemory) png_error(png, "not enough memory for the PNG file");
}

void OnPngFlush(png_structp) {}

// What one file holds: its size, its pixels row by row, and for an indexed
// picture its palette (colours is null for RGB).
struct PngPicture {
  uint32_t width = 0;
  uint32_t height = 0;
  const uint8_t* pixels = nullptr;
  std::size_t rowBytes = 0;
  const png_color* colours = nullptr;
  int entries = 0;
  PngCompression compression = PngCompression::Default;
};

// Everything here runs with libpng's error jump set: no local needs a destructor.
bool WritePng(PngWriting& writing, const PngPicture& picture) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writing, OnPngError, OnPngWarning);
  if (png == nullptr) {
    std::snprintf(writing.message, sizeof writing.message, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &writing, OnPngWrite, OnPngFlush);
  if (picture.compression == PngCompression::Fast) {
    // zlib's quickest level, and one row filter instead of libpng's trial of
    // all five on every row, which costs as much as the compression: "up"
    // turns the rows an enlarged picture repeats into zeros.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  }
  const int colourType = picture.colours != nullptr ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(png, info, picture.width, picture.height, 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.colours != nullptr) png_set_PLTE(png, info, picture.colours, picture.entries);
  png_write_info(png, info);
  for (uint32_t y = 0; y < picture.height; ++y) png_write_row(png, picture.pixels + y * picture.rowBytes);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// libpng takes at most 2^31 - 1 pixels a side.
bool SizeFits(uint32_t width, uint32_t height) { return width > 0 && height > 0 && width < (1u << 31) && height < (1u << 31); }

std::string Encode(const PngPicture& picture, std::vector<uint8_t>& png) {
  PngWriting writing;
  writing.bytes = &png;
  if (!WritePng(writing, picture)) {
    png.clear();
    return writing.message;
  }
  return "";
}

}  // namespace

std::string EncodeIndexedPng(uint32_t width, uint32_t height, std::span<const uint8_t> indices,
                             std::span<const std::array<uint8_t, 3>> palette, std::vector<uint8_t>& png) {
  png.clear();
  if (!SizeFits(width, height) || indices.size() != std::size_t{width} * height) return "picture size and pixels differ";
  if (palette.empty() || palette.size() > 256) return "a PNG palette holds 1 to 256 colours";
  png_color colours[256];
  for (std::size_t i = 0; i < palette.size(); ++i) colours[i] = {palette[i][0], palette[i][1], palette[i][2]};
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels = indices.data();
  picture.rowBytes = width;
  picture.colours = colours;
  picture.entries = static_cast<int>(palette.size());
  return Encode(picture, png);
}

std::string EncodeRgbPng(uint32_t width, uint32_t height, std::span<const uint8_t> rgb, std::vector<uint8_t>& png,
                         PngCompression compression) {
  png.clear();
  if (!SizeFits(width, height) || rgb.size() != std::size_t{width} * height * 3) return "picture size and pixels differ";
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.pixels = rgb.data();
  picture.rowBytes = std::size_t{width} * 3;
  picture.compression = compression;
  return Encode(picture, png);
}
