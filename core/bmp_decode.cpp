// Decodes the 8-bit BMP pictures the editor takes, from bytes in memory.
#include "core/bmp_decode.h"

#include <algorithm>

#include "core/byte_order.h"

namespace {

constexpr uint32_t kMaxWidth = 320;
constexpr uint32_t kMaxHeight = 200;
constexpr int kErrorCutShort = 5;
constexpr int kErrorStoreTooLarge = 9;

// The header offsets of the fields that are converted.
constexpr std::size_t kDeclaredFileSizeAt = 2;
constexpr std::size_t kWidthAt = 18;
constexpr std::size_t kHeightAt = 22;
constexpr std::size_t kBitsPerPixelAt = 28;

// The next count bytes of the file, fewer at its end.
std::span<const uint8_t> Take(std::span<const uint8_t> file, std::size_t& at, std::size_t count) {
  // at never passes the end of the file, because it only grows by the clamped size, so this
  // subtraction cannot wrap.
  const std::size_t size = std::min(count, file.size() - at);
  const std::span<const uint8_t> taken = file.subspan(at, size);
  at += size;
  return taken;
}

}  // namespace

const std::array<BmpField, 15> kBmpHeaderFields = {{
    {0, 2, false},   // bfType: the two letters need not be there
    {2, 4, true},    // bfSize
    {6, 4, false},   // bfReserved1, bfReserved2
    {10, 4, true},   // bfOffBits: the pixels are always taken from offset 1078
    {14, 4, true},   // biSize: the information header is always taken as 40 bytes
    {18, 4, true},   // biWidth
    {22, 4, true},   // biHeight
    {26, 2, true},   // biPlanes
    {28, 2, true},   // biBitCount
    {30, 4, true},   // biCompression
    {34, 4, true},   // biSizeImage
    {38, 4, true},   // biXPelsPerMeter
    {42, 4, true},   // biYPelsPerMeter
    {46, 4, true},   // biClrUsed
    {50, 4, true},   // biClrImportant
}};

int BmpErrorNumber(BmpRefusal refusal) {
  // Without a default case, a compiler that warns about unhandled enumerators points here when a
  // new refusal is added.
  switch (refusal) {
    case BmpRefusal::CutShort: return kErrorCutShort;
    case BmpRefusal::StoreTooLarge: return kErrorStoreTooLarge;
    case BmpRefusal::None:
    case BmpRefusal::TooLarge:
    case BmpRefusal::NotEightBits: return 0;
  }
  return 0;
}

BmpRefusal DecodeBmpHeader(std::span<const uint8_t> header, Picture& picture) {
  if (header.size() < kBmpHeaderSize) return BmpRefusal::CutShort;
  picture.declaredFileSize = Little32(header, kDeclaredFileSizeAt);
  // Both sizes are read unsigned: a stored height of -200 becomes 4294967096, which CheckBmpHeader
  // refuses as TooLarge unless crazyMode is on.
  picture.width = Little32(header, kWidthAt);
  picture.height = Little32(header, kHeightAt);
  picture.bitsPerPixel = static_cast<int16_t>(Little16(header, kBitsPerPixelAt));
  return BmpRefusal::None;
}

BmpRefusal CheckBmpHeader(const Picture& picture, bool crazyMode) {
  // Size is tested before depth, so a 640 pixels wide picture of 24 bits is reported as TooLarge,
  // not NotEightBits.
  if (!crazyMode && (picture.width > kMaxWidth || picture.height > kMaxHeight)) return BmpRefusal::TooLarge;
  if (picture.bitsPerPixel != 8) return BmpRefusal::NotEightBits;
  return BmpRefusal::None;
}

BmpRefusal DecodeBmpPalette(std::span<const uint8_t> bytes, Picture& picture) {
  // The last entry starts at byte 1020 and its colour ends at byte 1022, so 1023 bytes are enough.
  if (bytes.size() < kBmpPaletteSize - 1) return BmpRefusal::CutShort;
  // The level of every byte value, worked out once.
  static const std::array<int16_t, 256> kLevels = [] {
    std::array<int16_t, 256> levels{};
    for (int value = 0; value < 256; ++value) levels[static_cast<std::size_t>(value)] = DacLevel(static_cast<int16_t>(value));
    return levels;
  }();
  const int16_t* level = kLevels.data();
  const uint8_t* entry = bytes.data();
  Colour* levels = picture.dacPalette.data();
  for (Colour& colour : picture.palette) {
    colour = Colour{entry[0], entry[1], entry[2]};
    *levels++ = Colour{level[entry[0]], level[entry[1]], level[entry[2]]};
    entry += 4;
  }
  return BmpRefusal::None;
}

BmpRefusal MakePixelStore(Picture& picture) {
  // Each factor is bounded first: two factors of 2^32 would wrap even a 64-bit product.
  const uint64_t columns = uint64_t{picture.width} + 1;
  // Widened before the 1 is added, so that a height of 2^32 - 1 does not wrap to 0 rows. A 320x200
  // picture gets 321 * 201 = 64521 cells; the decoder leaves row 0 and column 0 at 0.
  const uint64_t rows = uint64_t{picture.height} + 1;
  if (columns > kMaxPictureCells || rows > kMaxPictureCells || columns * rows > kMaxPictureCells) {
    return BmpRefusal::StoreTooLarge;
  }
  // assign also overwrites what the store held before, so the rows a short file never reaches read
  // as 0.
  picture.pixels.assign(static_cast<std::size_t>(columns * rows), 0);
  return BmpRefusal::None;
}

std::size_t BmpPixelDataSize(const Picture& picture) {
  // For 318x200, two padding bytes make each row 320 bytes, 64000 in all.
  return (std::size_t{picture.width} + RowPadding(picture.width)) * picture.height;
}

bool DecodeBmpPixels(std::span<const uint8_t> data, Picture& picture) {
  const std::size_t width = picture.width;
  const std::size_t stride = width + RowPadding(picture.width);
  if (width == 0) return true;
  std::size_t at = 0;
  // The first stored row goes to row height and the last to row 1; stopping there also keeps the
  // unsigned y from wrapping.
  for (uint32_t y = picture.height; y >= 1; --y) {
    // At width 320, row 200 starts at 200 * 321 + 1 = 64201 and ends at 64520, the last cell of
    // the store.
    uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * (width + 1) + 1;
    // at can lie beyond the data when a row's padding was cut off; the test keeps the subtraction
    // from wrapping.
    const std::size_t got = at < data.size() ? std::min(width, data.size() - at) : 0;
    if (got > 0) std::copy_n(data.subspan(at).begin(), got, row);
    // Only the width is required, not the stride: two rows of 10 pixels, padded to 12, are
    // complete with 22 bytes.
    if (got < width) return false;
    at += stride;
  }
  return true;
}

BmpDecoding DecodeEditorBmp(std::span<const uint8_t> file, bool crazyMode) {
  BmpDecoding decoding{BmpRefusal::None, BmpNotes{false, false, false}, Picture{}};
  Picture& picture = decoding.picture;
  picture.fileLength = static_cast<uint32_t>(std::min<uint64_t>(file.size(), 0xFFFFFFFFu));
  // The stages share this position, and Take moves it by the bytes really there, so the notes
  // below can be judged from it.
  std::size_t at = 0;
  decoding.refusal = DecodeBmpHeader(Take(file, at, kBmpHeaderSize), picture);
  if (decoding.refusal == BmpRefusal::None) decoding.refusal = CheckBmpHeader(picture, crazyMode);
  if (decoding.refusal == BmpRefusal::None) decoding.refusal = DecodeBmpPalette(Take(file, at, kBmpPaletteSize), picture);
  if (decoding.refusal != BmpRefusal::None) return decoding;
  // A full header and palette end at 54 + 1024 = 1078. A file that ends one byte earlier still
  // passes the palette stage, but stops at 1077 and gets this note.
  decoding.notes.headerSize = at != kBmpPixelOffset;
  decoding.refusal = MakePixelStore(picture);
  if (decoding.refusal != BmpRefusal::None) return decoding;
  // The store must exist by now, since DecodeBmpPixels writes into it without checking its size.
  decoding.notes.tooShort = !DecodeBmpPixels(Take(file, at, BmpPixelDataSize(picture)), picture);
  // Both sides are capped at 32 bits, so they compare alike for huge files. A 320x200 picture ends
  // at 1078 + 64000 = 65078; one more byte sets the note. It never joins tooShort, which means the
  // file was used up.
  decoding.notes.tooLong = std::min<uint64_t>(at, 0xFFFFFFFFu) < picture.fileLength;
  return decoding;
}
