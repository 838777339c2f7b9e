// The decoder of the 8-bit BMP pictures the editor takes: the bytes of a
// file into a Picture, or the reason it is refused. Pure: no file, screen,
// key or global; the reader AnalysePicture shows the messages around it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/picture.h"

// The header, the palette that follows it, and where the pixel rows start
// whatever the header says.
constexpr std::size_t kBmpHeaderSize = 54;
constexpr std::size_t kBmpPaletteSize = 1024;
constexpr uint32_t kBmpPixelOffset = 1078;

// One header field, in file order. A converted field cut short by the end
// of the file refuses the file; a field that is only read may be cut short.
struct BmpField {
  uint8_t offset;
  uint8_t size;
  bool converted;
};
// The fields of the 54 header bytes, in file order; the last one is
// converted, so any header shorter than 54 bytes cuts a converted field.
extern const std::array<BmpField, 15> kBmpHeaderFields;

enum class BmpRefusal {
  None,
  TooLarge,       // wider than 320 or higher than 200, unless the limit is lifted
  NotEightBits,   // not 8 bits per pixel
  CutShort,       // a header field or a palette colour cut short by the end of the file
  StoreTooLarge,  // a pixel store of more than kMaxPictureCells
};

// The error number the program reports a refusal with: 5 for CutShort, 9 for
// StoreTooLarge; 0 for the others, which it shows on a screen of their own.
int BmpErrorNumber(BmpRefusal refusal);

// What the reader notes on its console while it reads an accepted file.
struct BmpNotes {
  bool headerSize;  // the pixels do not start at offset 1078: "Init: Headersize-Error"
  bool tooShort;    // the pixel rows end early: "Analyse: FileTooShort-Error"
  bool tooLong;     // bytes follow the pixel rows: "Analyse: FileTooLong"
};

struct BmpDecoding {
  BmpRefusal refusal;
  BmpNotes notes;
  // Whole when refusal is None; else it holds what was decoded before the refusal.
  Picture picture;
};

// The whole file decoded the way the reader reads it, stage by stage, with
// the 320x200 limit unless crazyMode lifts it.
BmpDecoding DecodeEditorBmp(std::span<const uint8_t> file, bool crazyMode);

// The stages of DecodeEditorBmp, for a reader that takes the bytes from a file as it goes:
// The header values from the 54 header bytes; CutShort when fewer are given.
BmpRefusal DecodeBmpHeader(std::span<const uint8_t> header, Picture& picture);
// TooLarge, then NotEightBits, for the header values; None when neither.
BmpRefusal CheckBmpHeader(const Picture& picture, bool crazyMode);
// The palette and its 6-bit levels from the (up to) 1024 palette bytes:
// blue, green, red and a discarded byte per entry. Only a missing colour
// byte is CutShort: the very last discarded byte may be missing.
BmpRefusal DecodeBmpPalette(std::span<const uint8_t> bytes, Picture& picture);
// A pixel store for the width and height, every cell 0; StoreTooLarge, and
// nothing allocated, when it would hold more than kMaxPictureCells.
BmpRefusal MakePixelStore(Picture& picture);
// The bytes of the stored pixel rows of a picture whose store was made:
// each row padded to a multiple of 4 bytes.
std::size_t BmpPixelDataSize(const Picture& picture);
// Fills the store from the stored rows, bottom row first. Returns false when
// a row is cut short: it keeps the bytes it has, the rows above stay 0. The
// padding after the last row may be missing.
bool DecodeBmpPixels(std::span<const uint8_t> data, Picture& picture);
