// PNG decoder: libpng's progressive reading, because its simplified API
// corrects the samples for gamma and invents its own colour maps, and the
// converter wants the values and indices as stored; progressive, so that the
// decoder hands libpng the file a piece at a time and stops once the last
// row has come. (libpng's own reading goes on through every byte of the
// image data stream after the last row, which a hostile file makes long.)
// libpng reports errors by longjmp, so every libpng call sits in a function
// whose locals have no destructors, and the C++ work (sizes, allocation)
// happens between those calls; its callbacks make no allocation.
#include "image/png_decoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/picture_source.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Largest memory libpng may take for one ancillary chunk (a compressed text
// or colour profile that inflates without end is refused, not followed).
constexpr png_alloc_size_t kMaxChunkBytes = 16u << 20;
// Deflate makes at most 1032 bytes from one: a file shorter than that share
// of its pixel rows cannot hold them, and is refused before they are allocated.
constexpr uint64_t kMostInflation = 1032;
// The file goes to libpng in pieces of at most this size.
constexpr std::size_t kPieceBytes = 64 * 1024;
// What may be left of the chunk in which the rows end and is still handed
// over, so that libpng checks that chunk's checksum (the stream's own
// checksum and a little more); a longer rest is data past the picture.
constexpr uint64_t kMostCheckedRest = 64 * 1024;

// One reading: libpng's state, the source and how far it is handed over,
// where the chunks are, the rows being filled, and the message of the error
// that ended it.
struct PngReading {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PictureSource* source = nullptr;
  uint64_t fed = 0;        // bytes handed to libpng
  uint64_t nextChunk = 8;  // where the next chunk's length and type begin, after the signature
  bool infoRead = false;   // libpng has read the chunks before the pixels
  // What those chunks say of the samples as stored.
  bool indexed = false;
  bool transparent = false;   // alpha samples or a tRNS chunk
  uint64_t storedRowBytes = 0;  // the samples of a row, without its filter byte
  png_bytepp rows = nullptr;  // where each row goes, once they are made
  uint32_t height = 0;
  int lastPass = 0;
  bool rowsDone = false;
  std::array<uint8_t, kPieceBytes + 8> piece;  // a chunk's head may end a piece past its usual size
  char message[256] = "";
};

PngReading* ReadingOf(png_structp png) { return static_cast<PngReading*>(png_get_progressive_ptr(png)); }

void OnPngError(png_structp png, png_const_charp message) {
  PngReading* reading = static_cast<PngReading*>(png_get_error_ptr(png));
  std::snprintf(reading->message, sizeof reading->message, "%s", message);
  png_longjmp(png, 1);
}

// Warnings name faults libpng mends itself; the refusals come from errors.
void OnPngWarning(png_structp, png_const_charp) {}

// The chunks before the pixels are read: the output is set up. Palette
// pictures come out as one index per byte; every other kind as 8-bit red,
// green, blue, alpha.
void OnPngInfo(png_structp png, png_infop info) {
  PngReading* reading = ReadingOf(png);
  reading->infoRead = true;
  const int colourType = png_get_color_type(png, info);
  reading->indexed = colourType == PNG_COLOR_TYPE_PALETTE;
  reading->transparent = png_get_valid(png, info, PNG_INFO_tRNS) != 0 || (colourType & PNG_COLOR_MASK_ALPHA) != 0;
  reading->storedRowBytes =
      uint64_t{png_get_image_width(png, info)} * png_get_channels(png, info) * png_get_bit_depth(png, info) / 8;
  if (reading->indexed) {
    png_set_packing(png);
  } else {
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  }
  reading->lastPass = png_set_interlace_handling(png) - 1;
  png_read_update_info(png, info);
}

// Every row of every pass comes here (passes without data for a row with
// none); the last row of the last pass ends the picture.
void OnPngRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
  PngReading* reading = ReadingOf(png);
  if (reading->rows == nullptr || number >= reading->height) return;
  png_progressive_combine_row(png, reading->rows[number], row);
  if (number == reading->height - 1 && pass >= reading->lastPass) reading->rowsDone = true;
}

void OnPngEnd(png_structp, png_infop) {}

bool StartPng(PngReading& reading) {
  reading.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reading, OnPngError, OnPngWarning);
  if (reading.png == nullptr) return false;
  reading.info = png_create_info_struct(reading.png);
  if (reading.info == nullptr) return false;
  if (setjmp(png_jmpbuf(reading.png))) return false;
  png_set_progressive_read_fn(reading.png, &reading, OnPngInfo, OnPngRow, OnPngEnd);
  png_set_crc_action(reading.png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
  png_set_chunk_malloc_max(reading.png, kMaxChunkBytes);
  return true;
}

bool ProcessPng(PngReading& reading, std::size_t length) {
  if (setjmp(png_jmpbuf(reading.png))) return false;
  png_process_data(reading.png, reading.info, reading.piece.data(), length);
  return true;
}

void EndPng(PngReading& reading) {
  if (reading.png != nullptr) png_destroy_read_struct(&reading.png, &reading.info, nullptr);
}

uint32_t BigEndian32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

enum class Fed { Piece, End, Failed };

// Hands libpng the next piece of the file, no further than limit. A piece
// ends where a chunk's length and type end, so that libpng has read each
// chunk's head, and no more, when it is asked what it has read.
Fed FeedPiece(PngReading& reading, uint64_t limit) {
  PictureSource& source = *reading.source;
  const uint64_t last = std::min(limit, source.size);
  uint64_t end = std::min(last, reading.fed + kPieceBytes);
  if (reading.fed <= reading.nextChunk && reading.nextChunk < end) end = std::min(last, reading.nextChunk + 8);
  if (end <= reading.fed) return Fed::End;
  const std::size_t length = static_cast<std::size_t>(end - reading.fed);
  if (CopyBytes(source, reading.fed, reading.piece.data(), length) < length) {
    if (source.error == 0) return Fed::End;
    std::snprintf(reading.message, sizeof reading.message, "file could not be read: %s", std::strerror(source.error));
    return Fed::Failed;
  }
  if (end == reading.nextChunk + 8) {
    const uint8_t* head = reading.piece.data() + (reading.nextChunk - reading.fed);
    reading.nextChunk += 8 + uint64_t{BigEndian32(head)} + 4;
  }
  if (!ProcessPng(reading, length)) return Fed::Failed;
  reading.fed = end;
  return Fed::Piece;
}

std::string Refusal(const PngReading& reading) {
  if (reading.message[0] == '\0') return "not enough memory to read the PNG";
  return std::string("PNG refused by libpng: ") + reading.message;
}

constexpr const char* kEndsEarly = "PNG refused by libpng: file ends inside the PNG data";

// Hands libpng the file up to its first pixels and checks what it read: ""
// or the reason to refuse.
std::string ReadInfo(PngReading& reading, PictureHeader& header) {
  if (!StartPng(reading)) return Refusal(reading);
  const std::span<const uint8_t> first = HoldBytes(*reading.source, sizeof kSignature);
  if (first.size() < sizeof kSignature || !std::equal(first.begin(), first.begin() + sizeof kSignature, kSignature)) {
    return "not a PNG file";
  }
  while (!reading.infoRead) {
    const Fed fed = FeedPiece(reading, reading.source->size);
    if (fed == Fed::Failed) return Refusal(reading);
    if (fed == Fed::End) return kEndsEarly;
  }
  png_structp png = reading.png;
  png_infop info = reading.info;
  const uint32_t width = png_get_image_width(png, info);
  const uint32_t height = png_get_image_height(png, info);
  const std::string sizeProblem = CheckImageSize(width, height);
  if (!sizeProblem.empty()) return sizeProblem;
  // The samples alone, without row filters or the padding of passes: less than any stream holds.
  if ((reading.source->size - reading.fed) * kMostInflation < reading.storedRowBytes * height) {
    return "PNG data too short for a " + std::to_string(width) + " x " + std::to_string(height) + " picture";
  }
  header.read = true;
  header.width = width;
  header.height = height;
  header.indexed = reading.indexed;
  // Streamed, not held: a piece of the file, and libpng's two rows (of
  // 16-bit samples at most) and buffers.
  header.workingBytes = kPieceBytes + 2 * (uint64_t{width} * 8 + 1) + (1u << 20);
  return "";
}

DecodeResult Decode(PngReading& reading) {
  PictureHeader header;
  std::string problem = ReadInfo(reading, header);
  if (!problem.empty()) return RefuseImage(problem);
  png_structp png = reading.png;
  png_infop info = reading.info;
  const uint32_t width = header.width;
  const uint32_t height = header.height;
  const bool indexed = header.indexed;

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
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_get_tRNS(png, info, &alphas, &alphaCount, nullptr);
    image.palette.resize(static_cast<std::size_t>(colourCount));
    for (int i = 0; i < colourCount; ++i) {
      const uint8_t alpha = i < alphaCount ? alphas[i] : 255;
      image.palette[i] = {colours[i].red, colours[i].green, colours[i].blue, alpha};
    }
  }
  image.hasAlpha = reading.transparent;
  const std::size_t expectedRowBytes = std::size_t{width} * (indexed ? 1 : 4);
  if (png_get_rowbytes(png, info) != expectedRowBytes) return RefuseImage("PNG rows of an unexpected size");

  AllocateImage(image, width, height, indexed);
  uint8_t* pixels = indexed ? image.indices.data() : image.rgba.data();
  std::vector<png_bytep> rows(height);
  for (uint32_t y = 0; y < height; ++y) rows[y] = pixels + std::size_t{y} * expectedRowBytes;
  reading.rows = rows.data();
  reading.height = height;
  while (!reading.rowsDone) {
    const Fed fed = FeedPiece(reading, reading.source->size);
    if (fed == Fed::Failed) return RefuseImage(Refusal(reading));
    if (fed == Fed::End) return RefuseImage(kEndsEarly);
  }
  // The rest of the chunk the rows ended in, when short, for libpng to
  // check its checksum; nothing after that chunk.
  const uint64_t chunkEnd = reading.nextChunk;
  if (reading.fed < chunkEnd && chunkEnd - reading.fed <= kMostCheckedRest) {
    while (reading.fed < chunkEnd) {
      const Fed fed = FeedPiece(reading, chunkEnd);
      if (fed == Fed::Failed) return RefuseImage(Refusal(reading));
      if (fed == Fed::End) return RefuseImage(kEndsEarly);
    }
  }

  if (indexed) {
    problem = PaintIndexedImage(image);
    if (!problem.empty()) return RefuseImage(problem);
  }
  result.decoded = true;
  return result;
}

}  // namespace

bool LooksLikePng(std::span<const uint8_t> bytes) {
  return bytes.size() >= sizeof kSignature && std::memcmp(bytes.data(), kSignature, sizeof kSignature) == 0;
}

DecodeResult DecodePng(PictureSource& source) {
  // Held on the heap: its piece of the file is too big for a thread's stack to spare.
  const std::unique_ptr<PngReading> reading = std::make_unique<PngReading>();
  reading->source = &source;
  DecodeResult result;
  try {
    result = Decode(*reading);
  } catch (...) {
    EndPng(*reading);
    throw;
  }
  EndPng(*reading);
  return result;
}

PictureHeader ReadPngHeader(PictureSource& source) {
  const std::unique_ptr<PngReading> reading = std::make_unique<PngReading>();
  reading->source = &source;
  PictureHeader header;
  std::string problem;
  try {
    problem = ReadInfo(*reading, header);
  } catch (...) {
    EndPng(*reading);
    throw;
  }
  EndPng(*reading);
  return problem.empty() ? header : RefuseHeader(problem);
}
