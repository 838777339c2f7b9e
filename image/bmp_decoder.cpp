// BMP decoder: reads the headers, checks every size and offset against the
// file before anything is allocated, then fills the picture row by row. The
// file is held only as far as the pixels reach: plain rows to their end,
// run lengths as they are decoded, up to the code that ends the picture.
#include "image/bmp_decoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "core/byte_order.h"
#include "image/image.h"
#include "image/picture_source.h"

namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderEnd = kFileHeaderSize + 40;
// The file header, the largest information header and four masks.
constexpr std::size_t kLongestHeaders = kFileHeaderSize + 124 + 16;

constexpr uint32_t kCompressionNone = 0;
constexpr uint32_t kCompressionRle8 = 1;
constexpr uint32_t kCompressionRle4 = 2;
constexpr uint32_t kCompressionBitFields = 3;
constexpr uint32_t kCompressionJpeg = 4;
constexpr uint32_t kCompressionPng = 5;
constexpr uint32_t kCompressionAlphaBitFields = 6;

// Where one colour channel sits in a 16- or 32-bit pixel.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

// What the headers say, with every offset and size already checked against the file.
struct BmpLayout {
  uint32_t infoSize = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool topDown = false;
  uint32_t bits = 0;
  uint32_t compression = kCompressionNone;
  uint32_t colourCount = 0;             // biClrUsed; 0 means as many as the depth allows
  std::array<Channel, 4> channels;      // red, green, blue, alpha (alpha mask 0: no alpha)
  std::size_t paletteStart = 0;         // first byte after the headers and masks
  uint32_t paletteEntrySize = 4;        // 3 in a core header
  std::size_t pixelOffset = 0;          // bfOffBits
};

// A mask must be one run of bits: anything else is no colour channel a writer makes.
bool MakeChannel(uint32_t mask, Channel& channel) {
  channel.mask = mask;
  if (mask == 0) return true;
  channel.shift = std::countr_zero(mask);
  const uint32_t field = mask >> channel.shift;
  channel.bits = std::popcount(field);
  return (field & (field + 1)) == 0;  // all ones from bit 0 (wraps to 0 for 32 ones)
}

// The channel's value widened to 8 bits by repeating its bits, so that the
// largest value gives 255 (a 5-bit 31 gives 255, 16 gives 132); a channel of
// more than 8 bits keeps its top 8.
uint8_t ChannelValue(uint32_t pixel, const Channel& channel) {
  const uint32_t value = (pixel & channel.mask) >> channel.shift;
  if (channel.bits >= 8) return static_cast<uint8_t>(value >> (channel.bits - 8));
  uint32_t widened = 0;
  int filled = 0;
  while (filled < 8) {
    widened = widened << channel.bits | value;
    filled += channel.bits;
  }
  return static_cast<uint8_t>(widened >> (filled - 8));
}

const char* CompressionName(uint32_t compression) {
  switch (compression) {
    case kCompressionRle8: return "RLE8";
    case kCompressionRle4: return "RLE4";
    case kCompressionBitFields: return "bit fields";
    case kCompressionAlphaBitFields: return "alpha bit fields";
    default: return "no compression";
  }
}

bool DepthFitsCompression(uint32_t bits, uint32_t compression) {
  switch (compression) {
    case kCompressionNone: return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case kCompressionRle8: return bits == 8;
    case kCompressionRle4: return bits == 4;
    default: return bits == 16 || bits == 32;  // bit fields
  }
}

// Reads the file header, the information header and the masks from the
// file's first bytes (all of them, or kLongestHeaders at least) of a file of
// fileSize bytes; "" or the reason to refuse.
std::string ReadLayout(std::span<const uint8_t> bytes, uint64_t fileSize, BmpLayout& layout) {
  if (bytes.size() < kFileHeaderSize + 4) return "BMP header cut short";
  layout.pixelOffset = Little32(bytes, 10);
  layout.infoSize = Little32(bytes, kFileHeaderSize);
  const uint32_t infoSize = layout.infoSize;
  if (infoSize != 12 && infoSize != 40 && infoSize != 52 && infoSize != 56 && infoSize != 108 && infoSize != 124) {
    return "BMP information header of " + std::to_string(infoSize) + " bytes is not one huesmith-convert reads";
  }
  if (bytes.size() < kFileHeaderSize + infoSize) return "BMP header cut short";

  int64_t width = 0;
  int64_t height = 0;
  if (infoSize == 12) {
    width = Little16(bytes, 18);
    height = Little16(bytes, 20);
    layout.bits = Little16(bytes, 24);
    layout.paletteEntrySize = 3;
  } else {
    width = static_cast<int32_t>(Little32(bytes, 18));
    height = static_cast<int32_t>(Little32(bytes, 22));
    layout.bits = Little16(bytes, 28);
    layout.compression = Little32(bytes, 30);
    layout.colourCount = Little32(bytes, 46);
  }
  // A negative height stores the rows from the top; int64 holds -(-2^31).
  layout.topDown = height < 0;
  if (layout.topDown) height = -height;
  const std::string sizeProblem = CheckImageSize(width, height);
  if (!sizeProblem.empty()) return sizeProblem;
  layout.width = static_cast<uint32_t>(width);
  layout.height = static_cast<uint32_t>(height);

  const uint32_t compression = layout.compression;
  if (compression == kCompressionJpeg) return "BMP holding a JPEG picture is not read";
  if (compression == kCompressionPng) return "BMP holding a PNG picture is not read";
  if (compression > kCompressionAlphaBitFields) {
    return "BMP compression " + std::to_string(compression) + " is not one huesmith-convert reads";
  }
  if (!DepthFitsCompression(layout.bits, compression)) {
    return "BMP of " + std::to_string(layout.bits) + " bits per pixel with " + CompressionName(compression) +
           " is not read";
  }

  std::array<uint32_t, 4> masks = {0, 0, 0, 0};
  layout.paletteStart = kFileHeaderSize + infoSize;
  if (compression == kCompressionBitFields || compression == kCompressionAlphaBitFields) {
    const int count = compression == kCompressionAlphaBitFields ? 4 : 3;
    if (infoSize == 40) {
      // The masks follow the 40-byte header.
      layout.paletteStart = kInfoHeaderEnd + 4 * count;
      if (bytes.size() < layout.paletteStart) return "BMP colour masks cut short";
      for (int i = 0; i < count; ++i) masks[i] = Little32(bytes, kInfoHeaderEnd + 4 * i);
    } else {
      // Larger headers hold the masks themselves; from 56 bytes on, the alpha mask too.
      for (int i = 0; i < 3; ++i) masks[i] = Little32(bytes, kInfoHeaderEnd + 4 * i);
      if (infoSize >= 56) masks[3] = Little32(bytes, kInfoHeaderEnd + 12);
    }
    if (layout.bits == 16) {
      for (const uint32_t mask : masks) {
        if (mask > 0xFFFF) return "BMP colour mask wider than its 16-bit pixels";
      }
    }
  } else if (layout.bits == 16) {
    masks = {0x7C00, 0x03E0, 0x001F, 0};
  } else if (layout.bits == 32) {
    // Plain 32-bit pixels keep their fourth byte unused.
    masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
  }
  for (int i = 0; i < 4; ++i) {
    if (!MakeChannel(masks[i], layout.channels[i])) return "BMP colour mask is not one run of bits";
  }

  if (layout.pixelOffset < layout.paletteStart) {
    return "BMP pixel data offset " + std::to_string(layout.pixelOffset) + " lies inside its headers";
  }
  if (layout.pixelOffset > fileSize) {
    return "BMP pixel data offset " + std::to_string(layout.pixelOffset) + " lies past the end of the file";
  }
  return "";
}

bool IsRunLengths(const BmpLayout& layout) {
  return layout.compression == kCompressionRle8 || layout.compression == kCompressionRle4;
}

// Bytes of one stored row of plain pixels, padded to whole 4-byte words;
// width is at most 2^14, so none of this wraps.
std::size_t StrideOf(const BmpLayout& layout) { return (std::size_t{layout.width} * layout.bits + 31) / 32 * 4; }

std::string ReadHeaders(PictureSource& source, BmpLayout& layout) {
  const std::span<const uint8_t> bytes = HoldBytes(source, kLongestHeaders);
  if (source.error != 0) return std::string("BMP could not be read: ") + std::strerror(source.error);
  if (!LooksLikeBmp(bytes)) return "not a BMP file";
  return ReadLayout(bytes, source.size, layout);
}

// The palette: as many entries as biClrUsed (or the depth) asks for, fewer
// when the pixel offset leaves room for fewer.
std::string ReadPalette(PictureSource& source, const BmpLayout& layout, Image& image) {
  const uint32_t most = 1u << layout.bits;
  const uint32_t asked = layout.colourCount == 0 || layout.colourCount > most ? most : layout.colourCount;
  const std::size_t room = (layout.pixelOffset - layout.paletteStart) / layout.paletteEntrySize;
  const std::size_t entries = std::min<std::size_t>(asked, room);
  if (entries == 0) return "BMP of " + std::to_string(layout.bits) + " bits per pixel has no palette";
  const std::span<const uint8_t> bytes = HoldBytes(source, layout.paletteStart + entries * layout.paletteEntrySize);
  if (bytes.size() < layout.paletteStart + entries * layout.paletteEntrySize) {
    return std::string("BMP could not be read: ") + std::strerror(source.error);
  }
  image.palette.resize(entries);
  for (std::size_t i = 0; i < entries; ++i) {
    const std::size_t at = layout.paletteStart + i * layout.paletteEntrySize;
    image.palette[i] = {bytes[at + 2], bytes[at + 1], bytes[at], 255};
  }
  return "";
}

uint32_t RowFromTop(const BmpLayout& layout, uint32_t fileRow) {
  return layout.topDown ? fileRow : layout.height - 1 - fileRow;
}

std::string DecodeIndexedRows(std::span<const uint8_t> bytes, const BmpLayout& layout, std::size_t stride,
                              Image& image) {
  const uint32_t bits = layout.bits;
  const uint32_t mask = (1u << bits) - 1;
  for (uint32_t fileRow = 0; fileRow < layout.height; ++fileRow) {
    const uint8_t* row = bytes.data() + layout.pixelOffset + fileRow * stride;
    const uint32_t y = RowFromTop(layout, fileRow);
    uint8_t* out = image.indices.data() + std::size_t{y} * layout.width;
    if (bits == 8) {
      std::memcpy(out, row, layout.width);
      continue;
    }
    for (uint32_t x = 0; x < layout.width; ++x) {
      // Pixels are packed from the high bits of each byte down.
      const uint32_t bit = x * bits;
      out[x] = static_cast<uint8_t>(row[bit / 8] >> (8 - bits - bit % 8) & mask);
    }
  }
  return PaintIndexedImage(image);
}

void DecodeTrueColourRows(std::span<const uint8_t> bytes, const BmpLayout& layout, std::size_t stride,
                          Image& image) {
  const std::array<Channel, 4>& channels = layout.channels;
  const bool alpha = channels[3].mask != 0;
  const std::size_t pixelBytes = layout.bits / 8;
  for (uint32_t fileRow = 0; fileRow < layout.height; ++fileRow) {
    const uint8_t* in = bytes.data() + layout.pixelOffset + fileRow * stride;
    uint8_t* out = image.rgba.data() + std::size_t{RowFromTop(layout, fileRow)} * layout.width * 4;
    const uint8_t* const end = out + std::size_t{layout.width} * 4;
    if (layout.bits == 24) {
      for (; out < end; out += 4, in += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
      }
      continue;
    }
    for (; out < end; out += 4, in += pixelBytes) {
      const std::span<const uint8_t> field(in, static_cast<std::size_t>(pixelBytes));
      const uint32_t pixel = pixelBytes == 4 ? Little32(field, 0) : Little16(field, 0);
      out[0] = channels[0].mask != 0 ? ChannelValue(pixel, channels[0]) : 0;
      out[1] = channels[1].mask != 0 ? ChannelValue(pixel, channels[1]) : 0;
      out[2] = channels[2].mask != 0 ? ChannelValue(pixel, channels[2]) : 0;
      out[3] = alpha ? ChannelValue(pixel, channels[3]) : 255;
    }
  }
}

std::string DecodeUncompressed(PictureSource& source, const BmpLayout& layout, Image& image) {
  const std::size_t stride = StrideOf(layout);
  const std::size_t needed = stride * layout.height;
  const std::size_t available = static_cast<std::size_t>(source.size - layout.pixelOffset);
  if (needed > available) {
    return "BMP pixel data cut short: " + std::to_string(available) + " of the " + std::to_string(needed) +
           " bytes its rows need";
  }
  const std::span<const uint8_t> bytes = HoldBytes(source, layout.pixelOffset + needed);
  if (bytes.size() < layout.pixelOffset + needed) return std::string("BMP could not be read: ") + std::strerror(source.error);
  const bool indexed = layout.bits <= 8;
  AllocateImage(image, layout.width, layout.height, indexed);
  if (indexed) return DecodeIndexedRows(bytes, layout, stride, image);
  DecodeTrueColourRows(bytes, layout, stride, image);
  return "";
}

// RLE8 and RLE4: runs of one index, literal runs, and escapes for the end of
// a row, the end of the picture and a move. Pixels that no run reaches keep
// colour 0. A row holds as many pixels as its stored form with padding:
// writers (ImageMagick's default 8-bit BMP among them) encode the padding
// too, and those pixels are dropped; a run past them is refused. Once every
// row is passed, a code to end a row ends the data as the end of the
// picture does: what follows is not read.
std::string DecodeRunLengths(PictureSource& source, const BmpLayout& layout, Image& image) {
  AllocateImage(image, layout.width, layout.height, true);
  const bool rle8 = layout.compression == kCompressionRle8;
  const std::string name = rle8 ? "RLE8" : "RLE4";
  const uint32_t rowPixels = (layout.width * layout.bits + 31) / 32 * 32 / layout.bits;  // padding included
  const uint32_t height = layout.height;
  std::size_t position = layout.pixelOffset;
  uint32_t x = 0;
  uint32_t fileRow = 0;

  // The bytes held so far, held on as the codes reach them.
  std::span<const uint8_t> bytes = HoldBytes(source, position);
  const auto available = [&](std::size_t count) {
    if (bytes.size() - position < count) bytes = HoldBytesAhead(source, position + count);
    return bytes.size() - position >= count;
  };
  const auto cutShort = [&] { return name + " data cut short in row " + std::to_string(RowFromTop(layout, fileRow)); };
  const auto fits = [&](uint32_t count) { return fileRow < height && count <= rowPixels - x; };
  // Why count pixels do not fit the current row.
  const auto misfit = [&] {
    if (fileRow >= height) return name + " data passes the end of the picture";
    return name + " run passes the end of row " + std::to_string(RowFromTop(layout, fileRow));
  };
  // Where the current row's pixels go, and how many of count from the cursor
  // lie in the picture rather than in the padding.
  const auto rowOut = [&] { return image.indices.data() + std::size_t{RowFromTop(layout, fileRow)} * layout.width; };
  const auto inPicture = [&](uint32_t count) { return x >= layout.width ? 0 : std::min(count, layout.width - x); };

  while (true) {
    if (!available(2)) {
      if (source.error != 0) return name + " data could not be read: " + std::strerror(source.error);
      // Data may end without the end-of-picture escape once every row is reached.
      if (fileRow >= height || (fileRow == height - 1 && x >= layout.width)) break;
      return cutShort();
    }
    const uint32_t count = bytes[position];
    const uint32_t value = bytes[position + 1];
    position += 2;
    if (count > 0) {
      // A run: one index, or two alternating ones in RLE4.
      if (!fits(count)) return misfit();
      uint8_t* out = rowOut() + x;
      const uint32_t stored = inPicture(count);
      if (rle8) {
        std::memset(out, static_cast<int>(value), stored);
      } else {
        for (uint32_t i = 0; i < stored; ++i) out[i] = static_cast<uint8_t>(i % 2 == 0 ? value >> 4 : value & 15);
      }
      x += count;
    } else if (value == 0) {
      if (fileRow >= height) break;
      x = 0;
      ++fileRow;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (!available(2)) return cutShort();
      const uint32_t right = bytes[position];
      const uint32_t up = bytes[position + 1];
      position += 2;
      if (fileRow >= height || right > rowPixels - x || up > height - 1 - fileRow) {
        return name + " move passes the end of the picture";
      }
      x += right;
      fileRow += up;
    } else {
      // A literal run of value indices, its bytes padded to an even count.
      const std::size_t dataBytes = rle8 ? value : (value + 1) / 2;
      const std::size_t padded = (dataBytes + 1) / 2 * 2;
      if (!fits(value)) return misfit();
      if (!available(padded)) return cutShort();
      uint8_t* out = rowOut() + x;
      const uint8_t* in = bytes.data() + position;
      const uint32_t stored = inPicture(value);
      if (rle8) {
        std::memcpy(out, in, stored);
      } else {
        for (uint32_t i = 0; i < stored; ++i) out[i] = static_cast<uint8_t>(i % 2 == 0 ? in[i / 2] >> 4 : in[i / 2] & 15);
      }
      x += value;
      position += padded;
    }
  }
  return PaintIndexedImage(image);
}

}  // namespace

bool LooksLikeBmp(std::span<const uint8_t> bytes) {
  return bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M';
}

PictureHeader ReadBmpHeader(PictureSource& source) {
  BmpLayout layout;
  const std::string problem = ReadHeaders(source, layout);
  if (!problem.empty()) return RefuseHeader(problem);
  PictureHeader header;
  header.read = true;
  header.width = layout.width;
  header.height = layout.height;
  header.indexed = layout.bits <= 8;
  // Run lengths are held as they are decoded, growing by halves; plain rows at once.
  header.heldBytes = IsRunLengths(layout) ? 2 * source.size
                                          : std::min<uint64_t>(source.size, layout.pixelOffset + StrideOf(layout) * layout.height);
  return header;
}

DecodeResult DecodeBmp(PictureSource& source) {
  BmpLayout layout;
  std::string problem = ReadHeaders(source, layout);
  if (!problem.empty()) return RefuseImage(problem);

  DecodeResult result;
  Image& image = result.image;
  if (layout.bits <= 8) {
    problem = ReadPalette(source, layout, image);
    if (!problem.empty()) return RefuseImage(problem);
  }
  problem = IsRunLengths(layout) ? DecodeRunLengths(source, layout, image) : DecodeUncompressed(source, layout, image);
  if (!problem.empty()) return RefuseImage(problem);
  image.hasAlpha = layout.bits > 8 && layout.channels[3].mask != 0;
  result.decoded = true;
  return result;
}
