// GIF, WebP and PCX files built in memory.
#include "tests/image/gif_webp_pcx_builder.h"

#include <gif_lib.h>
#include <webp/encode.h>

#include <cstdio>
#include <cstdlib>

namespace {

// giflib's write callback. UserData is the vector handed to EGifOpen, and returning the full
// length tells giflib that the write succeeded.
int AppendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + length);
  return length;
}

// Stops the program on a failed library call, so that no half-made file reaches a test.
void Check(bool done) {
  if (!done) std::abort();
}

// Writes one frame. The shift is added to each index, which lets the same picture serve as two
// different frames.
void PutGifFrame(GifFileType* gif, const Image& image, const GifOptions& options, uint8_t shift) {
  if (options.transparentIndex >= 0) {
    GraphicsControlBlock control{};
    control.TransparentColor = options.transparentIndex;
    GifByteType block[4];
    const std::size_t length = EGifGCBToExtension(&control, block);
    // The control block applies to the image that follows it, so it must go out before the image
    // descriptor.
    Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), block) == GIF_OK);
  }
  // Without a colour map of its own the frame uses the screen's table.
  Check(EGifPutImageDesc(gif, options.left, options.top, static_cast<int>(image.width), static_cast<int>(image.height),
                         options.interlaced, nullptr) == GIF_OK);
  std::vector<GifPixelType> row(image.width);
  const auto putRow = [&](uint32_t y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      // The remainder is taken by the picture's own palette size, not the padded table's: with 7
      // colours and a shift of 1, index 6 becomes 0 and not the padding entry 7.
      row[x] = static_cast<GifPixelType>((image.indices[std::size_t{y} * image.width + x] + shift) % image.palette.size());
    }
    Check(EGifPutLine(gif, row.data(), static_cast<int>(image.width)) == GIF_OK);
  };
  if (!options.interlaced) {
    for (uint32_t y = 0; y < image.height; ++y) putRow(y);
    return;
  }
  // giflib writes the lines in the order given: the four passes.
  constexpr uint32_t kStart[] = {0, 4, 2, 1};
  constexpr uint32_t kStep[] = {8, 8, 4, 2};
  // For 13 lines the passes write 0 and 8, then 4 and 12, then 2, 6 and 10, then the odd lines.
  for (int pass = 0; pass < 4; ++pass) {
    for (uint32_t y = kStart[pass]; y < image.height; y += kStep[pass]) putRow(y);
  }
}

void PutPcxLine(std::vector<uint8_t>& out, const std::vector<uint8_t>& line, bool encoded) {
  for (std::size_t x = 0; x < line.size();) {
    // A count has six bits, hence runs of 63 at most. Without encoding the run stays 1 and the
    // bytes are copied as they are.
    std::size_t run = 1;
    while (encoded && run < 63 && x + run < line.size() && line[x + run] == line[x]) ++run;
    // Three bytes 0x05 become 0xC3 0x05. A lone byte of 0xC0 or more would be read as a count, so
    // it gets a count of 1: 0xC8 becomes 0xC1 0xC8.
    if (encoded && (run > 1 || line[x] >= 0xC0)) out.push_back(static_cast<uint8_t>(0xC0 | run));
    out.push_back(line[x]);
    x += run;
  }
}

}  // namespace

std::vector<uint8_t> MakeGifFile(const Image& image, const GifOptions& options) {
  std::vector<uint8_t> out;
  int error = 0;
  // giflib writes into the vector through its address until the file is closed, so the vector must
  // outlive the handle.
  GifFileType* gif = EGifOpen(&out, AppendGifBytes, &error);
  Check(gif != nullptr);
  // GifMakeMapObject takes powers of two only; 5 colours give 8 entries, the last three black.
  int colours = 2;
  while (colours < static_cast<int>(image.palette.size())) colours *= 2;
  std::vector<GifColorType> table(static_cast<std::size_t>(colours), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < image.palette.size(); ++i) {
    table[i] = {image.palette[i][0], image.palette[i][1], image.palette[i][2]};
  }
  ColorMapObject* map = GifMakeMapObject(colours, table.data());
  // The version is written with the screen descriptor, so it must be chosen before that.
  EGifSetGifVersion(gif, true);
  const int screenWidth = options.screenWidth != 0 ? options.screenWidth : static_cast<int>(image.width);
  const int screenHeight = options.screenHeight != 0 ? options.screenHeight : static_cast<int>(image.height);
  Check(EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map) == GIF_OK);
  PutGifFrame(gif, image, options, 0);
  if (options.secondFrame) PutGifFrame(gif, image, options, 1);
  // Closing writes the trailer and frees the handle; the bytes are complete only after it.
  Check(EGifCloseFile(gif, &error) == GIF_OK);
  // giflib works on its own copy of the map, so this one is still ours to free.
  GifFreeMapObject(map);
  return out;
}

std::vector<uint8_t> MakeWebpFile(const Image& image, bool lossless, int quality) {
  uint8_t* encoded = nullptr;
  const int stride = static_cast<int>(image.width * 4);
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  // The quality counts for the lossy call alone. The lossless call may change the colour under
  // fully transparent pixels, since libwebp does not keep it by default.
  const std::size_t size = lossless ? WebPEncodeLosslessRGBA(image.rgba.data(), width, height, stride, &encoded)
                                    : WebPEncodeRGBA(image.rgba.data(), width, height, stride,
                                                     static_cast<float>(quality), &encoded);
  Check(size > 0);
  std::vector<uint8_t> out(encoded, encoded + size);
  WebPFree(encoded);
  return out;
}

std::vector<uint8_t> MakePcxFile(const Image& image, const PcxOptions& options) {
  const uint32_t bits = options.bitsPerPixel;
  const uint32_t planes = options.planes;
  // Five pixels of 4 bits need 3 bytes, which the next line makes 4.
  uint32_t lineBytes = (image.width * bits + 7) / 8;
  lineBytes += lineBytes & 1;
  std::vector<uint8_t> out(128, 0);
  out[0] = 0x0A;
  out[1] = 5;
  out[2] = options.encoded ? 1 : 0;
  out[3] = static_cast<uint8_t>(bits);
  const auto put16 = [&out](std::size_t at, uint32_t value) {
    out[at] = static_cast<uint8_t>(value);
    out[at + 1] = static_cast<uint8_t>(value >> 8);
  };
  // A picture placed away from the origin, as some writers leave it.
  put16(4, 3);
  put16(6, 5);
  // The window's far corner is inclusive: a width of 10 spans columns 3 to 12.
  put16(8, 3 + image.width - 1);
  put16(10, 5 + image.height - 1);
  put16(12, 300);
  put16(14, 300);
  for (std::size_t i = 0; i < 16 && i < image.palette.size(); ++i) {
    for (int c = 0; c < 3; ++c) out[16 + 3 * i + c] = image.palette[i][c];
  }
  out[65] = static_cast<uint8_t>(planes);
  put16(66, lineBytes);
  put16(68, 1);
  std::vector<uint8_t> stream;
  for (uint32_t y = 0; y < image.height; ++y) {
    // The planes of a line follow one another, each lineBytes long, and the padding stays zero.
    std::vector<uint8_t> line(std::size_t{lineBytes} * planes, 0);
    for (uint32_t plane = 0; plane < planes; ++plane) {
      uint8_t* planeBytes = line.data() + std::size_t{plane} * lineBytes;
      for (uint32_t x = 0; x < image.width; ++x) {
        const std::size_t pixel = std::size_t{y} * image.width + x;
        if (bits == 8) {
          planeBytes[x] = planes == 1 ? image.indices[pixel] : image.rgba[4 * pixel + plane];
          continue;
        }
        // With several planes each holds one bit of the index, the lowest first: index 5 in three
        // planes gives 1, 0, 1.
        const uint32_t value = planes == 1 ? image.indices[pixel] : (image.indices[pixel] >> plane) & 1;
        const uint32_t bit = x * bits;
        // The leftmost pixel takes the highest bits: at 2 bits, pixel 1 starts at bit 2 and is
        // shifted left by 4.
        planeBytes[bit / 8] |= static_cast<uint8_t>(value << (8 - bits - bit % 8));
      }
    }
    if (options.runsCrossLines) {
      stream.insert(stream.end(), line.begin(), line.end());
    } else {
      PutPcxLine(out, line, options.encoded);
    }
  }
  if (options.runsCrossLines) PutPcxLine(out, stream, options.encoded);
  if (bits == 8 && planes == 1) {
    out.push_back(0x0C);
    // The table is filled up to 256 entries because readers look for its marker 769 bytes before
    // the end of the file.
    for (std::size_t i = 0; i < 256; ++i) {
      for (int c = 0; c < 3; ++c) out.push_back(i < image.palette.size() ? image.palette[i][c] : 0);
    }
  }
  return out;
}
