// Feeds arbitrary bytes to the BMP decoder as a picture file. The first
// input byte chooses whether the 320x200 limit is lifted ("-CRAZY"); the
// rest is the file. Every input must end accepted or refused for one of the
// decoder's reasons, and an accepted picture whose rows the file holds must
// come back whole from the file the program would save of it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "core/bmp_decode.h"
#include "core/saved_file.h"

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "bmp decode fuzz: %s\n", what);
  std::abort();
}

void CheckAccepted(const BmpDecoding& decoding, std::size_t fileSize, bool crazyMode) {
  const Picture& picture = decoding.picture;
  const uint64_t cells = (uint64_t{picture.width} + 1) * (uint64_t{picture.height} + 1);
  if (picture.pixels.size() != cells || cells > kMaxPictureCells) Finding("pixel store of the wrong size");
  if (picture.fileLength != fileSize) Finding("file length differs from the file");
  if (!crazyMode && (picture.width > 320 || picture.height > 200)) Finding("too large a picture accepted");
  // Row 0 and column 0 of the store stay 0 (walked through a plain pointer,
  // so that a store of 65,536 cells costs the fuzzer little).
  const uint8_t* cell = picture.pixels.data();
  const std::size_t columns = std::size_t{picture.width} + 1;
  for (std::size_t x = 0; x < columns; ++x) {
    if (cell[x] != 0) Finding("row 0 of the store written");
  }
  for (std::size_t at = 0; at < picture.pixels.size(); at += columns) {
    if (cell[at] != 0) Finding("column 0 of the store written");
  }
  // A picture the file holds whole, saved with its own palette and no
  // translation, decodes to itself.
  if (decoding.notes.tooShort) return;
  PaletteMap identity;
  for (int i = 0; i < 256; ++i) identity[static_cast<std::size_t>(i)] = static_cast<int16_t>(i);
  const std::vector<uint8_t> saved = BmpFileBytes(picture, picture.palette, identity);
  if (saved.size() != SavedFileLength(picture.width, picture.height)) Finding("saved file of the wrong length");
  const BmpDecoding again = DecodeEditorBmp(saved, crazyMode);
  if (again.refusal != BmpRefusal::None) Finding("the saved file is refused");
  if (again.notes.headerSize || again.notes.tooShort || again.notes.tooLong) Finding("the saved file draws a note");
  if (again.picture.pixels != picture.pixels ||
      std::memcmp(again.picture.palette.data(), picture.palette.data(), sizeof(Palette)) != 0 ||
      std::memcmp(again.picture.dacPalette.data(), picture.dacPalette.data(), sizeof(Palette)) != 0) {
    Finding("the saved file decodes to another picture");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool crazyMode = (data[0] & 1) != 0;
  const std::span<const uint8_t> file(data + 1, size - 1);
  const BmpDecoding decoding = DecodeEditorBmp(file, crazyMode);
  switch (decoding.refusal) {
    case BmpRefusal::None:
      CheckAccepted(decoding, file.size(), crazyMode);
      break;
    case BmpRefusal::TooLarge:
      if (crazyMode) Finding("size refusal with the limit lifted");
      break;
    case BmpRefusal::CutShort:
      if (file.size() >= kBmpPixelOffset - 1) Finding("a whole header and palette cut short");
      if (BmpErrorNumber(decoding.refusal) != 5) Finding("cut short is not error 5");
      break;
    case BmpRefusal::StoreTooLarge:
      if (BmpErrorNumber(decoding.refusal) != 9) Finding("store too large is not error 9");
      break;
    case BmpRefusal::NotEightBits:
      if (decoding.picture.bitsPerPixel == 8) Finding("8 bits refused as another depth");
      break;
    default:
      Finding("a refusal the decoder does not have");
  }
  return 0;
}
