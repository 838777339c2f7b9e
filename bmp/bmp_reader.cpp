// Reads the picture named by CurrentPicture strictly in file order, field by
// field, and loads its header values, palette and pixels into CurrentPictureData.
#include "bmp/bmp_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/error_trap.h"
#include "app/program_flow.h"
#include "bmp/picture.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "pc/console.h"
#include "pc/dos_error.h"
#include "pc/dos_files.h"
#include "pc/keyboard.h"
#include "pc/vga.h"

namespace {

// A header field or palette colour that the end of the file cuts short.
constexpr int kErrorCutShort = 5;
// A pixel store larger than kMaxPictureCells.
constexpr int kErrorStoreTooLarge = 9;

constexpr uint32_t kMaxWidth = 320;
constexpr uint32_t kMaxHeight = 200;
// Where the pixel rows start: the 54 header bytes and the 1024 palette bytes.
constexpr uint32_t kPixelDataOffset = 1078;

// Reads a field that is only read, never converted: a shortfall raises nothing.
void SkipField(std::size_t size) {
  uint8_t bytes[4];
  ReadBytes(bytes, size);
}

// Reads a little-endian field of 2 or 4 bytes and converts it; a field the
// end of the file cuts short cannot be converted.
uint32_t ReadField(std::size_t size) {
  uint8_t bytes[4] = {0, 0, 0, 0};
  if (ReadBytes(bytes, size) < size) RaiseDosError(kErrorCutShort);
  uint32_t value = 0;
  for (std::size_t i = size; i-- > 0;) value = (value << 8) | bytes[i];
  return value;
}

bool HasSeparator(std::string_view name) {
  return name.find_first_of("\\/") != std::string_view::npos;
}

// Shows a refusal on a cleared text screen and waits for the key that ends it.
void BeginRefusal() {
  SetTextMode();
  ClearScreen();
  EndLine();
}

void EndRefusal() {
  EndLine();
  EndLine();
  PrintText("Destroy any key...");
  EndLine();
  WaitKey();
  CloseFile();
}

void RefuseMissing(const std::string& name) {
  SetTextMode();
  ClearScreen();
  if (!HasSeparator(name)) {
    PrintText(CurrentDirectory());
    PrintText("/");
  }
  PrintText(name);
  PrintText(" does not exist!");
  EndLine();
  EndLine();
  PrintText("PRESS ANY KEY...");
  EndLine();
  WaitKey();
}

// The dimensions are shown as the unsigned numbers the header holds, so a
// negative height appears as a number of at least 2,147,483,648.
void RefuseTooLarge(const std::string& name, const Picture& picture) {
  BeginRefusal();
  PrintText("Sorry, in this version of HUESMITH the maximum size of bitmaps is 320x200!");
  EndLine();
  EndLine();
  PrintText(name);
  PrintText(" is ");
  PrintText(std::to_string(picture.width));
  PrintText("x");
  PrintText(std::to_string(picture.height));
  PrintText("!");
  EndRefusal();
}

void RefuseDepth(const std::string& name, const Picture& picture) {
  BeginRefusal();
  PrintText("Sorry, the Bitmap MUST be indexed 256 color (8 bit).");
  EndLine();
  EndLine();
  PrintText(name);
  PrintText(" has ");
  PrintText(std::to_string(picture.bitsPerPixel));
  PrintText(" bits per pixel.");
  EndRefusal();
}

void ReadHeader(Picture& picture) {
  SkipField(2);  // bfType: the two letters need not be there
  picture.declaredFileSize = ReadField(4);
  SkipField(4);  // bfReserved1, bfReserved2
  ReadField(4);  // bfOffBits: the pixels are always taken from offset 1078
  ReadField(4);  // biSize: the information header is always taken as 40 bytes
  picture.width = ReadField(4);
  picture.height = ReadField(4);
  ReadField(2);  // biPlanes
  picture.bitsPerPixel = static_cast<int16_t>(ReadField(2));
  for (int field = 0; field < 6; ++field) ReadField(4);  // compression, sizes, resolution, colour counts
}

// 256 entries of blue, green, red and a discarded byte. Only a missing colour
// byte is an error: a file that lacks just the very last discarded byte is read.
void ReadPalette(Picture& picture) {
  uint8_t bytes[256 * 4];
  const std::size_t got = ReadBytes(bytes, sizeof bytes);
  for (std::size_t entry = 0; entry < 256; ++entry) {
    for (std::size_t component = 0; component < 3; ++component) {
      const std::size_t offset = entry * 4 + component;
      if (offset >= got) RaiseDosError(kErrorCutShort);
      picture.palette[entry][component] = bytes[offset];
      picture.dacPalette[entry][component] = DacLevel(bytes[offset]);
    }
  }
}

// Rows come bottom row first; row y of the store is row y from the top.
// Stops at the first missing byte: what was not read stays colour index 0.
void ReadPixels(Picture& picture) {
  // Each factor is bounded first: two factors of 2^32 would wrap even a 64-bit product.
  const uint64_t columns = uint64_t{picture.width} + 1;
  const uint64_t rows = uint64_t{picture.height} + 1;
  if (columns > kMaxPictureCells || rows > kMaxPictureCells || columns * rows > kMaxPictureCells) {
    RaiseDosError(kErrorStoreTooLarge);
  }
  const uint64_t cells = columns * rows;
  picture.pixels.assign(static_cast<std::size_t>(cells), 0);
  if (picture.width == 0) return;

  const uint32_t padding = RowPadding(picture.width);
  uint8_t paddingBytes[3];
  for (uint32_t y = picture.height; y >= 1; --y) {
    uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * (picture.width + 1) + 1;
    if (ReadBytes(row, picture.width) < picture.width) {
      PrintText("Analyse: FileTooShort-Error");
      EndLine();
      return;
    }
    if (padding > 0) ReadBytes(paddingBytes, padding);
  }
}

}  // namespace

Analysis AnalysePicture() {
  Brightness = 0;
  AreaNumber = 30;
  const std::string& name = CurrentPicture;
  EndLine();
  PrintText("Analyse: Analysing ");
  PrintText(name);
  EndLine();

  if (FindFirstFile(name, kPlainFiles).empty()) {
    RefuseMissing(name);
    return Analysis::Refused;
  }

  Picture& picture = CurrentPictureData;
  OpenBinaryForReading(name);
  picture.fileLength = FileLength();
  ReadHeader(picture);

  if (!CrazyMode && (picture.width > kMaxWidth || picture.height > kMaxHeight)) {
    RefuseTooLarge(name, picture);
    return Analysis::Refused;
  }
  if (picture.bitsPerPixel != 8) {
    RefuseDepth(name, picture);
    return Analysis::Refused;
  }

  ReadPalette(picture);
  if (FilePosition() != kPixelDataOffset) {
    PrintText("Init: Headersize-Error");
    EndLine();
  }
  ReadPixels(picture);
  if (FilePosition() < picture.fileLength) {
    PrintText("Analyse: FileTooLong");
    EndLine();
  }
  CloseFile();
  AreaNumber = 40;
  return Analysis::Accepted;
}
