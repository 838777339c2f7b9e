// PCX decoder: the header is checked first, then that the file can hold the
// lines it declares (an RLE pair gives at most 63 bytes), and only then is the
// picture allocated and filled line by line.
#include "image/pcx_decoder.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "image/image.h"
#include "image/picture_source.h"

namespace {

constexpr std::size_t kHeaderSize = 128;
constexpr uint8_t kMaker = 0x0A;
constexpr uint8_t kPaletteMarker = 0x0C;
constexpr std::size_t kPaletteSize = 768;
constexpr std::size_t kHeaderPaletteAt = 16;
constexpr uint8_t kRunMark = 0xC0;
constexpr uint32_t kLongestRun = 63;

struct PcxHeader {
  uint8_t version = 0;
  uint8_t encoding = 0;
  uint8_t bitsPerPixel = 0;
  int64_t width = 0;
  int64_t height = 0;
  uint8_t planes = 0;
  uint32_t bytesPerLine = 0;
};

PcxHeader ReadHeader(std::span<const uint8_t> bytes) {
  PcxHeader header;
  header.version = bytes[1];
  header.encoding = bytes[2];
  header.bitsPerPixel = bytes[3];
  header.width = int64_t{Little16(bytes, 8)} - Little16(bytes, 4) + 1;
  header.height = int64_t{Little16(bytes, 10)} - Little16(bytes, 6) + 1;
  header.planes = bytes[65];
  header.bytesPerLine = Little16(bytes, 66);
  return header;
}

bool IsKnownLayout(const PcxHeader& header) {
  switch (header.bitsPerPixel) {
    case 1: return header.planes >= 1 && header.planes <= 4;
    case 2:
    case 4: return header.planes == 1;
    case 8: return header.planes == 1 || header.planes == 3 || header.planes == 4;
    default: return false;
  }
}

// The picture's lines as stored, one after another: RLE pairs and plain
// bytes, or the bytes themselves when the file is not encoded. A run may pass
// from one line into the next.
struct LineReader {
  std::span<const uint8_t> data;
  bool encoded = true;
  std::size_t at = 0;
  uint8_t runValue = 0;
  uint32_t runLeft = 0;
};

// Fills line from the data; false when the data ends first.
bool ReadLine(LineReader& reader, std::span<uint8_t> line) {
  for (uint8_t& out : line) {
    if (reader.runLeft == 0) {
      if (reader.at >= reader.data.size()) return false;
      const uint8_t code = reader.data[reader.at++];
      if (!reader.encoded || code < kRunMark) {
        out = code;
        continue;
      }
      if (reader.at >= reader.data.size()) return false;
      reader.runLeft = code & kLongestRun;
      reader.runValue = reader.data[reader.at++];
      if (reader.runLeft == 0) continue;  // a run of nothing, as some writers leave
    }
    out = reader.runValue;
    --reader.runLeft;
  }
  return true;
}

// Index of pixel x of a line of planes, each bytesPerLine bytes of
// bitsPerPixel-bit values from the most significant bit; plane i gives bit i
// of a planar index.
uint8_t IndexAt(std::span<const uint8_t> line, const PcxHeader& header, uint32_t x) {
  if (header.bitsPerPixel == 8) return line[x];
  const uint32_t bit = x * header.bitsPerPixel;
  const uint32_t shift = 8 - header.bitsPerPixel - bit % 8;
  const uint32_t mask = (1u << header.bitsPerPixel) - 1;
  uint32_t index = 0;
  for (uint32_t plane = 0; plane < header.planes; ++plane) {
    index |= ((line[plane * header.bytesPerLine + bit / 8] >> shift) & mask) << plane;
  }
  return static_cast<uint8_t>(index);
}

std::string CheckLayout(const PcxHeader& header) {
  if (!IsKnownLayout(header)) {
    return "PCX of " + std::to_string(header.bitsPerPixel) + " bits per pixel in " + std::to_string(header.planes) +
           " planes is not read";
  }
  if (header.encoding > 1) return "PCX encoding " + std::to_string(header.encoding) + " is not one huesmith-convert reads";
  const std::string sizeProblem = CheckImageSize(header.width, header.height);
  if (!sizeProblem.empty()) return sizeProblem;
  const uint64_t lineBits = static_cast<uint64_t>(header.width) * header.bitsPerPixel;
  if (uint64_t{header.bytesPerLine} * 8 < lineBits) {
    return "PCX line of " + std::to_string(header.bytesPerLine) + " bytes is too short for " +
           std::to_string(header.width) + " pixels";
  }
  return "";
}

}  // namespace

bool LooksLikePcx(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4 || bytes[0] != kMaker) return false;
  const uint8_t version = bytes[1];
  const uint8_t bits = bytes[3];
  return version <= 5 && version != 1 && bytes[2] <= 1 && (bits == 1 || bits == 2 || bits == 4 || bits == 8);
}

DecodeResult DecodePcx(std::span<const uint8_t> bytes) {
  if (bytes.size() < kHeaderSize) return RefuseImage("PCX header cut short");
  const PcxHeader header = ReadHeader(bytes);
  const std::string layoutProblem = CheckLayout(header);
  if (!layoutProblem.empty()) return RefuseImage(layoutProblem);

  const bool trueColour = header.planes >= 3 && header.bitsPerPixel == 8;
  const bool fullPalette = header.planes == 1 && header.bitsPerPixel == 8;
  std::span<const uint8_t> data = bytes.subspan(kHeaderSize);
  std::array<std::array<uint8_t, 4>, 256> colours{};
  std::size_t paletteEntries = 0;
  if (fullPalette) {
    if (data.size() < kPaletteSize + 1 || data[data.size() - kPaletteSize - 1] != kPaletteMarker) {
      return RefuseImage("8-bit PCX without its 256-colour palette at the end");
    }
    const std::span<const uint8_t> palette = data.last(kPaletteSize);
    for (std::size_t i = 0; i < 256; ++i) colours[i] = {palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255};
    paletteEntries = 256;
    data = data.first(data.size() - kPaletteSize - 1);
  } else if (!trueColour) {
    paletteEntries = std::size_t{1} << (header.bitsPerPixel * header.planes);
    for (std::size_t i = 0; i < paletteEntries; ++i) {
      const std::size_t at = kHeaderPaletteAt + 3 * i;
      colours[i] = {bytes[at], bytes[at + 1], bytes[at + 2], 255};
    }
    // A monochrome picture is black and white whatever its header holds
    // (old writers leave it black, others write the colours reversed).
    if (paletteEntries == 2) {
      colours[0] = {0, 0, 0, 255};
      colours[1] = {255, 255, 255, 255};
    }
  }

  const uint32_t width = static_cast<uint32_t>(header.width);
  const uint32_t height = static_cast<uint32_t>(header.height);
  const std::size_t lineSize = std::size_t{header.planes} * header.bytesPerLine;
  // Lines of at most 4 x 65535 bytes and at most 16384 of them: below 2^33.
  const uint64_t storedBytes = uint64_t{lineSize} * height;
  const uint64_t leastData = header.encoding == 1 ? (storedBytes * 2 + kLongestRun - 1) / kLongestRun : storedBytes;
  if (data.size() < leastData) {
    return RefuseImage("PCX data cut short: " + std::to_string(data.size()) + " bytes cannot hold the " +
                       std::to_string(height) + " lines of " + std::to_string(lineSize) + " bytes it declares");
  }

  DecodeResult result;
  Image& image = result.image;
  AllocateImage(image, width, height, !trueColour);
  if (!trueColour) image.palette.assign(colours.begin(), colours.begin() + static_cast<std::ptrdiff_t>(paletteEntries));
  image.hasAlpha = header.planes == 4 && header.bitsPerPixel == 8;
  LineReader reader{data, header.encoding == 1};
  std::vector<uint8_t> line(lineSize);
  const std::size_t planeSize = header.bytesPerLine;
  for (uint32_t y = 0; y < height; ++y) {
    if (!ReadLine(reader, line)) return RefuseImage("PCX data cut short in line " + std::to_string(y));
    const std::size_t rowStart = std::size_t{y} * width;
    if (trueColour) {
      uint8_t* out = image.rgba.data() + 4 * rowStart;
      for (uint32_t x = 0; x < width; ++x, out += 4) {
        out[0] = line[x];
        out[1] = line[planeSize + x];
        out[2] = line[2 * planeSize + x];
        out[3] = header.planes == 4 ? line[3 * planeSize + x] : 255;
      }
    } else {
      for (uint32_t x = 0; x < width; ++x) image.indices[rowStart + x] = IndexAt(line, header, x);
    }
  }
  if (!trueColour) {
    const std::string paintProblem = PaintIndexedImage(image);
    if (!paintProblem.empty()) return RefuseImage(paintProblem);
  }
  result.decoded = true;
  return result;
}

PictureHeader ReadPcxHeader(PictureSource& source) {
  const std::span<const uint8_t> bytes = HoldBytes(source, kHeaderSize);
  if (bytes.size() < kHeaderSize) return RefuseHeader("PCX header cut short");
  const PcxHeader pcx = ReadHeader(bytes);
  const std::string layoutProblem = CheckLayout(pcx);
  if (!layoutProblem.empty()) return RefuseHeader(layoutProblem);
  PictureHeader header;
  header.read = true;
  header.width = static_cast<uint32_t>(pcx.width);
  header.height = static_cast<uint32_t>(pcx.height);
  header.indexed = !(pcx.planes >= 3 && pcx.bitsPerPixel == 8);
  // Held whole: the 256-colour palette is at the end of the file.
  header.heldBytes = source.size;
  header.workingBytes = uint64_t{pcx.planes} * pcx.bytesPerLine;
  return header;
}

DecodeResult DecodePcx(PictureSource& source) { return DecodePcx(HoldBytes(source, source.size)); }
