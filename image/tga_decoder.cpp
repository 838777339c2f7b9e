// TGA decoder: our own header and data checks, then stb_image for the
// pixels. stb_image reads past the end as zeros and leaves rows that a short
// file lacks unwritten, so every byte it will read is checked to be there
// first. It ignores the right-to-left origin (mirrored here) and expands
// colour maps; to keep the indices, a colour-mapped picture's pixel data is
// decoded as an 8-bit grey picture of its indices, with its own packets and
// origin, and the colour map is read here. The file is held only as far as
// the pixel data reaches (its run-length packets followed as they are read).
#include "image/tga_decoder.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "image/image.h"
#include "image/picture_source.h"

namespace {

constexpr std::size_t kHeaderSize = 18;
constexpr uint8_t kColourMapped = 1;
constexpr uint8_t kTrueColour = 2;
constexpr uint8_t kGrey = 3;
constexpr uint8_t kRunLengthFlag = 8;
constexpr uint8_t kRightToLeft = 0x10;
constexpr uint8_t kTopDown = 0x20;

struct TgaHeader {
  uint8_t idLength = 0;
  uint8_t colourMapType = 0;
  uint8_t imageType = 0;
  uint16_t mapFirst = 0;
  uint16_t mapLength = 0;
  uint8_t mapEntryBits = 0;
  uint16_t width = 0;
  uint16_t height = 0;
  uint8_t pixelBits = 0;
  uint8_t descriptor = 0;
};

TgaHeader ReadHeader(std::span<const uint8_t> bytes) {
  TgaHeader header;
  header.idLength = bytes[0];
  header.colourMapType = bytes[1];
  header.imageType = bytes[2];
  header.mapFirst = Little16(bytes, 3);
  header.mapLength = Little16(bytes, 5);
  header.mapEntryBits = bytes[7];
  header.width = Little16(bytes, 12);
  header.height = Little16(bytes, 14);
  header.pixelBits = bytes[16];
  header.descriptor = bytes[17];
  return header;
}

uint8_t BaseType(const TgaHeader& header) {
  return static_cast<uint8_t>(header.imageType & ~kRunLengthFlag);
}

bool IsTrueColourDepth(uint8_t bits) {
  return bits == 15 || bits == 16 || bits == 24 || bits == 32;
}

bool Plausible(const TgaHeader& header) {
  const uint8_t type = BaseType(header);
  if (type < kColourMapped || type > kGrey || header.colourMapType > 1) return false;
  if ((header.descriptor & 0xC0) != 0 || header.width == 0 || header.height == 0) return false;
  if (header.colourMapType == 1 && (!IsTrueColourDepth(header.mapEntryBits) || header.mapLength == 0)) return false;
  switch (type) {
    case kColourMapped: return header.colourMapType == 1 && header.pixelBits == 8;
    case kTrueColour: return IsTrueColourDepth(header.pixelBits);
    default: return header.pixelBits == 8;
  }
}

std::size_t BytesPer(uint8_t bits) {
  return (bits + 7u) / 8u;
}

// Holds every byte the pixel data needs, and no packet past its last pixel:
// "" and the bytes held up to the data's end, or the reason.
std::string HoldPixelData(PictureSource& source, std::size_t start, const TgaHeader& header,
                          std::span<const uint8_t>& bytes) {
  const std::size_t pixelBytes = BytesPer(header.pixelBits);
  const std::size_t pixels = std::size_t{header.width} * header.height;
  const std::size_t available = static_cast<std::size_t>(source.size - start);
  const auto unread = [&] { return std::string("TGA could not be read: ") + std::strerror(source.error); };
  if ((header.imageType & kRunLengthFlag) == 0) {
    if (pixels * pixelBytes > available) {
      return "TGA pixel data cut short: " + std::to_string(available) + " of the " +
             std::to_string(pixels * pixelBytes) + " bytes it needs";
    }
    bytes = HoldBytes(source, start + pixels * pixelBytes);
    if (bytes.size() < start + pixels * pixelBytes) return unread();
    bytes = bytes.first(start + pixels * pixelBytes);
    return "";
  }
  // Each packet: a count byte, then one pixel repeated or that many pixels.
  std::size_t position = start;
  std::size_t done = 0;
  const auto have = [&](std::size_t count) {
    if (bytes.size() - position < count) bytes = HoldBytesAhead(source, position + count);
    return bytes.size() - position >= count;
  };
  bytes = HoldBytes(source, start);
  while (done < pixels) {
    if (!have(1)) return source.error != 0 ? unread() : "TGA RLE data cut short after " + std::to_string(done) + " pixels";
    const uint8_t packet = bytes[position++];
    const std::size_t count = (packet & 0x7Fu) + 1u;
    if (count > pixels - done) return "TGA RLE packet passes the end of the picture";
    const std::size_t needed = (packet & 0x80) != 0 ? pixelBytes : count * pixelBytes;
    if (!have(needed)) return source.error != 0 ? unread() : "TGA RLE data cut short after " + std::to_string(done) + " pixels";
    position += needed;
    done += count;
  }
  bytes = bytes.first(position);
  return "";
}

// A 15- or 16-bit colour: 5 bits each of red, green, blue from the top; the
// attribute bit is not taken as alpha (writers leave it clear in opaque pictures).
void ReadFiveBitColour(uint16_t value, uint8_t* out) {
  out[0] = static_cast<uint8_t>((value >> 10 & 31) * 255 / 31);
  out[1] = static_cast<uint8_t>((value >> 5 & 31) * 255 / 31);
  out[2] = static_cast<uint8_t>((value & 31) * 255 / 31);
  out[3] = 255;
}

// Only the entries that 8-bit pixel values reach are kept (a map may be longer).
void ReadColourMap(std::span<const uint8_t> bytes, std::size_t start, const TgaHeader& header, Image& image) {
  const std::size_t entryBytes = BytesPer(header.mapEntryBits);
  const std::size_t reached = header.mapFirst > 255 ? 0 : std::min<std::size_t>(header.mapLength, 256 - header.mapFirst);
  image.palette.resize(reached);
  for (std::size_t i = 0; i < reached; ++i) {
    const uint8_t* entry = bytes.data() + start + i * entryBytes;
    std::array<uint8_t, 4>& colour = image.palette[i];
    if (entryBytes == 2) {
      ReadFiveBitColour(Little16(bytes, start + i * entryBytes), colour.data());
    } else {
      colour = {entry[2], entry[1], entry[0], entryBytes == 4 ? entry[3] : uint8_t{255}};
    }
  }
}

// The file as an 8-bit grey picture of the same size, origin and packets:
// its grey values are the colour-mapped picture's indices.
std::vector<uint8_t> IndicesAsGrey(std::span<const uint8_t> bytes, std::size_t dataStart, const TgaHeader& header) {
  std::vector<uint8_t> grey(kHeaderSize, 0);
  grey[2] = static_cast<uint8_t>(kGrey | (header.imageType & kRunLengthFlag));
  std::memcpy(grey.data() + 12, bytes.data() + 12, 4);  // width, height
  grey[16] = 8;
  grey[17] = static_cast<uint8_t>(header.descriptor & (kRightToLeft | kTopDown));
  grey.insert(grey.end(), bytes.begin() + static_cast<std::ptrdiff_t>(dataStart), bytes.end());
  return grey;
}

// stb_image's decoding with the given number of bytes per pixel out, in
// out (width * height * channels bytes); "" or the reason.
std::string DecodeWithStb(std::span<const uint8_t> file, const TgaHeader& header, int channels, uint8_t* out) {
  if (file.size() > static_cast<std::size_t>(INT32_MAX)) return "TGA file too large";
  int width = 0;
  int height = 0;
  int stored = 0;
  stbi_uc* pixels = stbi_load_from_memory(file.data(), static_cast<int>(file.size()), &width, &height, &stored,
                                          channels);
  if (pixels == nullptr) return std::string("TGA refused by stb_image: ") + stbi_failure_reason();
  const bool sameSize = width == header.width && height == header.height;
  if (sameSize) std::memcpy(out, pixels, std::size_t{header.width} * header.height * channels);
  stbi_image_free(pixels);
  return sameSize ? "" : "TGA decoded at another size than its header gives";
}

// Mirrors each row: stb_image stores pixels left to right whatever the origin.
void MirrorRows(uint8_t* pixels, uint32_t width, uint32_t height, std::size_t pixelBytes) {
  for (uint32_t y = 0; y < height; ++y) {
    uint8_t* left = pixels + std::size_t{y} * width * pixelBytes;
    uint8_t* right = left + (std::size_t{width} - 1) * pixelBytes;
    for (; left < right; left += pixelBytes, right -= pixelBytes) std::swap_ranges(left, left + pixelBytes, right);
  }
}

}  // namespace

bool LooksLikeTga(std::span<const uint8_t> bytes) {
  return bytes.size() >= kHeaderSize && Plausible(ReadHeader(bytes));
}

namespace {

// Reads and checks the header and finds where the colour map and the pixel
// data begin: "" or the reason to refuse.
std::string ReadLayout(PictureSource& source, TgaHeader& header, std::size_t& mapStart, std::size_t& dataStart) {
  const std::span<const uint8_t> first = HoldBytes(source, kHeaderSize);
  if (source.error != 0) return std::string("TGA could not be read: ") + std::strerror(source.error);
  if (!LooksLikeTga(first)) return "not a TGA file";
  header = ReadHeader(first);
  const std::string sizeProblem = CheckImageSize(header.width, header.height);
  if (!sizeProblem.empty()) return sizeProblem;
  if (BaseType(header) != kColourMapped && header.colourMapType == 1) {
    return "TGA with a colour map but no colour-mapped pixels is not read";
  }
  mapStart = kHeaderSize + header.idLength;
  const std::size_t mapBytes = header.colourMapType == 1 ? header.mapLength * BytesPer(header.mapEntryBits) : 0;
  dataStart = mapStart + mapBytes;
  if (dataStart > source.size) return mapBytes > 0 ? "TGA colour map cut short" : "TGA header cut short";
  return "";
}

}  // namespace

PictureHeader ReadTgaHeader(PictureSource& source) {
  TgaHeader tga;
  std::size_t mapStart = 0;
  std::size_t dataStart = 0;
  const std::string problem = ReadLayout(source, tga, mapStart, dataStart);
  if (!problem.empty()) return RefuseHeader(problem);
  PictureHeader header;
  header.read = true;
  header.width = tga.width;
  header.height = tga.height;
  header.indexed = BaseType(tga) == kColourMapped;
  const uint64_t pixels = uint64_t{tga.width} * tga.height;
  const uint64_t pixelBytes = BytesPer(tga.pixelBits);
  // Raw data is held at once, packets as they are read (growing by halves);
  // a colour-mapped picture's indices are copied once more for stb_image.
  const bool packets = (tga.imageType & kRunLengthFlag) != 0;
  const uint64_t data = std::min<uint64_t>(source.size, dataStart + pixels * (packets ? pixelBytes + 1 : pixelBytes));
  header.heldBytes = (packets ? 2 : 1) * data + (header.indexed ? data : 0);
  // stb_image decodes into a picture of its own, copied into ours: as
  // stored, then (truecolour) widened to 4 bytes a pixel beside it.
  header.workingBytes = pixels * (header.indexed ? 2 : pixelBytes + 4);
  return header;
}

DecodeResult DecodeTga(PictureSource& source) {
  TgaHeader header;
  std::size_t mapStart = 0;
  std::size_t dataStart = 0;
  std::string problem = ReadLayout(source, header, mapStart, dataStart);
  if (!problem.empty()) return RefuseImage(problem);
  std::span<const uint8_t> bytes;
  problem = HoldPixelData(source, dataStart, header, bytes);
  if (!problem.empty()) return RefuseImage(problem);

  DecodeResult result;
  Image& image = result.image;
  const bool indexed = BaseType(header) == kColourMapped;
  AllocateImage(image, header.width, header.height, indexed);
  if (indexed) {
    ReadColourMap(bytes, mapStart, header, image);
    problem = DecodeWithStb(IndicesAsGrey(bytes, dataStart, header), header, 1, image.indices.data());
    if (!problem.empty()) return RefuseImage(problem);
    if ((header.descriptor & kRightToLeft) != 0) MirrorRows(image.indices.data(), header.width, header.height, 1);
    // Pixel values count from the colour map's first entry index.
    for (uint8_t& index : image.indices) {
      if (index < header.mapFirst) {
        return RefuseImage("TGA pixel value " + std::to_string(index) + " lies before the colour map's first entry " +
                           std::to_string(header.mapFirst));
      }
      index = static_cast<uint8_t>(index - header.mapFirst);
    }
    problem = PaintIndexedImage(image);
    if (!problem.empty()) return RefuseImage(problem);
    image.hasAlpha = header.mapEntryBits == 32;
  } else {
    problem = DecodeWithStb(bytes, header, 4, image.rgba.data());
    if (!problem.empty()) return RefuseImage(problem);
    if ((header.descriptor & kRightToLeft) != 0) MirrorRows(image.rgba.data(), header.width, header.height, 4);
    image.hasAlpha = header.pixelBits == 32;
  }
  result.decoded = true;
  return result;
}
