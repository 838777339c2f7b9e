// Reads the picture named by CurrentPicture strictly in file order, the
// header field by field, and loads its header values, palette and pixels
// into CurrentPictureData through the decoder, with the refusal screens and
// the notes on the console.
#include "bmp/bmp_reader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bmp/current_picture.h"
#include "core/bmp_decode.h"
#include "palette/palette_engine.h"
#include "pc/area.h"
#include "pc/console.h"
#include "pc/dos_error.h"
#include "pc/dos_files.h"
#include "pc/keyboard.h"
#include "pc/vga.h"

namespace {

// Reads the header field by field, in file order, as the decoder lays the
// fields out; a converted field that the end of the file cuts short is
// error 5 at once.
void ReadHeader(Picture& picture) {
  std::array<uint8_t, kBmpHeaderSize> header{};
  for (const BmpField& field : kBmpHeaderFields) {
    const std::size_t got = ReadBytes(header.data() + field.offset, field.size);
    if (field.converted && got < field.size) RaiseDosError(BmpErrorNumber(BmpRefusal::CutShort));
  }
  DecodeBmpHeader(header, picture);
}

// 256 entries of blue, green, red and a discarded byte, in one read.
void ReadPalette(Picture& picture) {
  std::array<uint8_t, kBmpPaletteSize> bytes;
  const std::size_t got = ReadBytes(bytes.data(), bytes.size());
  const BmpRefusal refusal = DecodeBmpPalette(std::span(bytes.data(), got), picture);
  if (refusal != BmpRefusal::None) RaiseDosError(BmpErrorNumber(refusal));
}

// The pixel rows in one read; what the file does not hold stays colour index 0.
void ReadPixels(Picture& picture) {
  const BmpRefusal refusal = MakePixelStore(picture);
  if (refusal != BmpRefusal::None) RaiseDosError(BmpErrorNumber(refusal));
  std::vector<uint8_t> data(BmpPixelDataSize(picture));
  const std::size_t got = data.empty() ? 0 : ReadBytes(data.data(), data.size());
  if (!DecodeBmpPixels(std::span(data.data(), got), picture)) {
    PrintText("Analyse: FileTooShort-Error");
    EndLine();
  }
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

}  // namespace

Analysis AnalysePicture() {
  TheSelection.Brightness = 0;
  AreaNumber = Area::Analyse;
  const std::string& name = TheJob.CurrentPicture;
  const std::string& file = TheJob.CurrentPictureFile.empty() ? TheJob.CurrentPicture : TheJob.CurrentPictureFile;
  EndLine();
  PrintText("Analyse: Analysing ");
  PrintText(name);
  EndLine();

  if (FindFirstFile(file, kPlainFiles).empty()) {
    RefuseMissing(name);
    return Analysis::Refused;
  }

  Picture& picture = TheJob.CurrentPictureData;
  OpenBinaryForReading(file);
  picture.fileLength = FileLength();
  ReadHeader(picture);

  switch (CheckBmpHeader(picture, TheJob.CrazyMode)) {
    case BmpRefusal::TooLarge:
      RefuseTooLarge(name, picture);
      return Analysis::Refused;
    case BmpRefusal::NotEightBits:
      RefuseDepth(name, picture);
      return Analysis::Refused;
    default:
      break;
  }

  ReadPalette(picture);
  if (FilePosition() != kBmpPixelOffset) {
    PrintText("Init: Headersize-Error");
    EndLine();
  }
  ReadPixels(picture);
  if (FilePosition() < picture.fileLength) {
    PrintText("Analyse: FileTooLong");
    EndLine();
  }
  CloseFile();
  AreaNumber = Area::Editor;
  return Analysis::Accepted;
}
