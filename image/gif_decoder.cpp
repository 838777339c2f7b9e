// GIF decoder: giflib reads through a function that hands it the bytes as
// it asks (a file streamed, nothing after the first picture read); the rows
// of the first picture are decoded into a store whose pages are taken only
// as rows are written, so a file whose data stops early never has its whole
// picture allocated.
#include "image/gif_decoder.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "image/image.h"
#include "image/picture_source.h"

namespace {

struct GifBytes {
  PictureSource* source = nullptr;
  uint64_t at = 0;
};

int ReadGifBytes(GifFileType* gif, GifByteType* into, int wanted) {
  GifBytes& reading = *static_cast<GifBytes*>(gif->UserData);
  const std::size_t count = CopyBytes(*reading.source, reading.at, into, static_cast<std::size_t>(std::max(wanted, 0)));
  reading.at += count;
  return static_cast<int>(count);
}

std::string GifProblem(int error) {
  if (error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_EOF_TOO_SOON) return "GIF data cut short";
  const char* message = GifErrorString(error);
  return std::string("GIF refused by giflib: ") + (message != nullptr ? message : "unknown error");
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int ignored = 0;
    DGifCloseFile(gif, &ignored);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

// The transparent colour of the next picture, -1 for none.
struct FirstFrame {
  int transparent = -1;
};

// Reads the records up to the first picture's descriptor: "" or the problem.
std::string FindFirstPicture(GifFileType* gif, FirstFrame& frame) {
  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &record) == GIF_ERROR) return GifProblem(gif->Error);
    if (record == IMAGE_DESC_RECORD_TYPE) {
      return DGifGetImageDesc(gif) == GIF_ERROR ? GifProblem(gif->Error) : "";
    }
    if (record == TERMINATE_RECORD_TYPE) return "GIF holds no picture";
    if (record != EXTENSION_RECORD_TYPE) return GifProblem(D_GIF_ERR_WRONG_RECORD);
    int code = 0;
    GifByteType* block = nullptr;
    if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return GifProblem(gif->Error);
    if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
      GraphicsControlBlock control{};
      if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) frame.transparent = control.TransparentColor;
    }
    while (block != nullptr) {
      if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return GifProblem(gif->Error);
    }
  }
}

// The row of the frame that the i-th decoded line fills.
uint32_t RowOfLine(uint32_t line, uint32_t height, bool interlaced) {
  if (!interlaced) return line;
  // Passes: rows 0, 8, 16, ...; 4, 12, ...; 2, 6, ...; 1, 3, ...
  constexpr uint32_t kStart[] = {0, 4, 2, 1};
  constexpr uint32_t kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const uint32_t rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (line < rows) return kStart[pass] + line * kStep[pass];
    line -= rows;
  }
  return height;  // not reached: there are height lines
}

}  // namespace

bool LooksLikeGif(std::span<const uint8_t> bytes) {
  return bytes.size() >= 6 && (std::memcmp(bytes.data(), "GIF87a", 6) == 0 || std::memcmp(bytes.data(), "GIF89a", 6) == 0);
}

namespace {

// The first picture's descriptor and the canvas it is drawn on.
struct GifLayout {
  int64_t left = 0;
  int64_t top = 0;
  int64_t canvasWidth = 0;
  int64_t canvasHeight = 0;
  const ColorMapObject* map = nullptr;
  FirstFrame frame;
};

// Opens the GIF and reads it up to its first picture: "" or the problem.
std::string OpenFirstPicture(GifBytes& reading, GifHandle& gif, GifLayout& layout) {
  int error = 0;
  gif.reset(DGifOpen(&reading, ReadGifBytes, &error));
  if (!gif) return GifProblem(error);
  const std::string problem = FindFirstPicture(gif.get(), layout.frame);
  if (!problem.empty()) return problem;
  const GifImageDesc& descriptor = gif->Image;
  layout.left = descriptor.Left;
  layout.top = descriptor.Top;
  const std::string frameProblem = CheckImageSize(descriptor.Width, descriptor.Height);
  if (!frameProblem.empty()) return frameProblem;
  layout.canvasWidth = std::max<int64_t>(gif->SWidth, layout.left + descriptor.Width);
  layout.canvasHeight = std::max<int64_t>(gif->SHeight, layout.top + descriptor.Height);
  const std::string canvasProblem = CheckImageSize(layout.canvasWidth, layout.canvasHeight);
  if (!canvasProblem.empty()) return canvasProblem;
  layout.map = descriptor.ColorMap != nullptr ? descriptor.ColorMap : gif->SColorMap;
  if (layout.map == nullptr || layout.map->ColorCount <= 0) return "GIF picture without a colour table";
  return "";
}

bool CoversCanvas(const GifImageDesc& descriptor, const GifLayout& layout) {
  return layout.left == 0 && layout.top == 0 && descriptor.Width == layout.canvasWidth &&
         descriptor.Height == layout.canvasHeight;
}

}  // namespace

PictureHeader ReadGifHeader(PictureSource& source) {
  GifBytes reading{&source};
  GifHandle gif;
  GifLayout layout;
  const std::string problem = OpenFirstPicture(reading, gif, layout);
  if (!problem.empty()) return RefuseHeader(problem);
  PictureHeader header;
  header.read = true;
  header.width = static_cast<uint32_t>(layout.canvasWidth);
  header.height = static_cast<uint32_t>(layout.canvasHeight);
  header.indexed = CoversCanvas(gif->Image, layout);
  // The frame's indices, decoded before they are placed on the canvas.
  header.workingBytes = uint64_t(gif->Image.Width) * uint64_t(gif->Image.Height) + (1u << 20);
  return header;
}

DecodeResult DecodeGif(PictureSource& source) {
  GifBytes reading{&source};
  GifHandle gif;
  GifLayout layout;
  const std::string problem = OpenFirstPicture(reading, gif, layout);
  if (!problem.empty()) return RefuseImage(problem);
  const GifImageDesc& descriptor = gif->Image;
  const int64_t left = layout.left;
  const int64_t top = layout.top;
  const int64_t canvasWidth = layout.canvasWidth;
  const int64_t canvasHeight = layout.canvasHeight;
  const ColorMapObject* map = layout.map;
  const FirstFrame& frame = layout.frame;

  const uint32_t width = static_cast<uint32_t>(descriptor.Width);
  const uint32_t height = static_cast<uint32_t>(descriptor.Height);
  // Not value-initialised: a page is taken when a decoded row is written to it.
  std::unique_ptr<uint8_t[]> indices(new uint8_t[std::size_t{width} * height]);
  for (uint32_t line = 0; line < height; ++line) {
    uint8_t* row = indices.get() + std::size_t{RowOfLine(line, height, descriptor.Interlace)} * width;
    if (DGifGetLine(gif.get(), row, static_cast<int>(width)) == GIF_ERROR) return RefuseImage(GifProblem(gif->Error));
  }

  DecodeResult result;
  Image& image = result.image;
  const std::size_t entries = static_cast<std::size_t>(std::min(map->ColorCount, 256));
  const bool transparent = frame.transparent >= 0 && static_cast<std::size_t>(frame.transparent) < entries;
  for (std::size_t i = 0; i < entries; ++i) {
    const GifColorType& colour = map->Colors[i];
    const uint8_t alpha = transparent && i == static_cast<std::size_t>(frame.transparent) ? 0 : 255;
    image.palette.push_back({colour.Red, colour.Green, colour.Blue, alpha});
  }
  const bool coversCanvas = CoversCanvas(descriptor, layout);
  AllocateImage(image, static_cast<uint32_t>(canvasWidth), static_cast<uint32_t>(canvasHeight), true);
  image.hasAlpha = transparent || !coversCanvas;
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = indices.get() + std::size_t{y} * width;
    std::copy(row, row + width, image.indices.begin() + static_cast<std::ptrdiff_t>((top + y) * canvasWidth + left));
  }
  const std::string paintProblem = PaintIndexedImage(image);
  if (!paintProblem.empty()) return RefuseImage(paintProblem);
  if (coversCanvas) {
    result.decoded = true;
    return result;
  }
  // Around the frame nothing is drawn: see-through, and no index stands for that.
  for (uint32_t y = 0; y < canvasHeight; ++y) {
    for (uint32_t x = 0; x < canvasWidth; ++x) {
      if (y >= top && y < top + height && x >= left && x < left + width) continue;
      std::memset(image.rgba.data() + 4 * (std::size_t{y} * canvasWidth + x), 0, 4);
    }
  }
  image.palette = {};
  image.indices = {};
  result.decoded = true;
  return result;
}
