// Writes the converted current picture as the next free numbered version in
// the output folder: the game palette, every pixel translated through ColourMap.
#include "bmp/bmp_writer.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/error_trap.h"
#include "app/program_flow.h"
#include "bmp/picture.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "pc/console.h"
#include "pc/dos_files.h"

// The name of the version the last save wrote, or "" when no name was free.
std::string LastSavedVersion;

namespace {

constexpr std::string_view kVersionCharacters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr uint32_t kHeaderSize = 54;
constexpr uint32_t kPaletteSize = 1024;

void StoreLittleEndian(std::vector<uint8_t>& bytes, uint32_t value, int size) {
  for (int i = 0; i < size; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

std::vector<uint8_t> HeaderBytes(uint32_t width, uint32_t height, uint32_t dataSize) {
  std::vector<uint8_t> bytes = {'B', 'M'};
  bytes.reserve(kHeaderSize);
  StoreLittleEndian(bytes, kHeaderSize + kPaletteSize + dataSize, 4);  // bfSize
  StoreLittleEndian(bytes, 0, 4);                                      // bfReserved1, 2
  StoreLittleEndian(bytes, kHeaderSize + kPaletteSize, 4);             // bfOffBits
  StoreLittleEndian(bytes, 40, 4);                                     // biSize
  StoreLittleEndian(bytes, width, 4);
  StoreLittleEndian(bytes, height, 4);  // positive: bottom row first
  StoreLittleEndian(bytes, 1, 2);       // biPlanes
  StoreLittleEndian(bytes, 8, 2);       // biBitCount
  StoreLittleEndian(bytes, 0, 4);       // biCompression
  StoreLittleEndian(bytes, dataSize, 4);
  for (int field = 0; field < 4; ++field) StoreLittleEndian(bytes, 0, 4);  // resolution, colour counts
  return bytes;
}

std::vector<uint8_t> PaletteBytes() {
  std::vector<uint8_t> bytes;
  bytes.reserve(kPaletteSize);
  for (const auto& entry : ReferencePalette) {
    bytes.push_back(static_cast<uint8_t>(entry[kBlue]));
    bytes.push_back(static_cast<uint8_t>(entry[kGreen]));
    bytes.push_back(static_cast<uint8_t>(entry[kRed]));
    bytes.push_back(0);
  }
  return bytes;
}

// Bottom row first, each row padded with zeros to a multiple of 4 bytes.
std::vector<uint8_t> PixelBytes(const Picture& picture, uint32_t padding) {
  const uint32_t width = picture.width;
  const std::size_t stride = std::size_t{width} + padding;
  // A local byte table: the loop then does not have to reload the shared map.
  std::array<uint8_t, 256> map;
  for (std::size_t i = 0; i < map.size(); ++i) map[i] = static_cast<uint8_t>(ColourMap[i]);
  std::vector<uint8_t> bytes(stride * picture.height, 0);
  uint8_t* out = bytes.data();
  for (uint32_t y = picture.height; y >= 1; --y) {
    const uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * (width + 1) + 1;
    for (uint32_t x = 0; x < width; ++x) out[x] = map[row[x]];
    out += stride;
  }
  return bytes;
}

// The first version name that no plain file of the current directory holds, or "".
std::string FirstFreeVersion(const std::string& base) {
  for (char version : kVersionCharacters) {
    std::string name = base + "_" + version + ".BMP";
    if (FindFirstFile(name, kPlainFiles).empty()) return name;
  }
  return "";
}

}  // namespace

std::string VersionBase(std::string_view pictureName) {
  const std::size_t separator = pictureName.find_last_of("\\/");
  std::string_view base = separator == std::string_view::npos ? pictureName : pictureName.substr(separator + 1);
  base = base.substr(0, base.find('.'));
  return std::string(base.substr(0, 6));
}

void WriteNewFile() {
  // On a failure the error trap reports from inside the output folder, where
  // it happened, so the way back is taken only on the paths that end normally.
  const DirectoryMark start = MarkCurrentDirectory();
  ChangeDirectory(OutputFolder);

  const std::string name = FirstFreeVersion(VersionBase(CurrentPicture));
  if (name.empty()) {
    ReturnToDirectory(start);
    PrintText("NewFile: All 36 versions exist, nothing saved");
    EndLine();
    LastSavedVersion.clear();
    return;
  }

  AreaNumber = 82;
  CreateBinaryFile(name);
  AreaNumber = 84;

  const Picture& picture = CurrentPictureData;
  const uint32_t padding = RowPadding(picture.width);
  const uint64_t dataSize = (uint64_t{picture.width} + padding) * picture.height;
  const uint64_t newFileLength = kHeaderSize + kPaletteSize + dataSize;

  PrintText("OldPicSize X/Y: ");
  PrintNumber(picture.width);
  PrintText("x");
  PrintNumber(picture.height);
  EndLine();
  PrintText("NewPicSize X/Y: ");
  PrintNumber(picture.width);
  PrintText("x");
  PrintNumber(picture.height);
  EndLine();
  PrintText("NewFile: NewFileLength =");
  PrintNumber(static_cast<long long>(newFileLength));
  EndLine();

  WriteBytes(HeaderBytes(picture.width, picture.height, static_cast<uint32_t>(dataSize)));
  WriteBytes(PaletteBytes());
  WriteBytes(PixelBytes(picture, padding));

  PrintText("OldFileSize:       ");
  PrintNumber(picture.fileLength);
  PrintNumber(picture.declaredFileSize);
  EndLine();
  PrintText("NewFileSize:       ");
  PrintNumber(static_cast<long long>(newFileLength));
  PrintNumber(FileLength());
  EndLine();

  CloseFile();
  ReturnToDirectory(start);
  LastSavedVersion = name;
}
