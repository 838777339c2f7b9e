// Which of the game's files some bytes are.
#include "quake/game_file.h"

#include <cstring>

#include "core/byte_order.h"
#include "quake/palette_lump.h"

namespace {

constexpr uint32_t kBspVersion = 29;

bool StartsWith(std::span<const uint8_t> start, const char* magic) {
  return start.size() >= 4 && std::memcmp(start.data(), magic, 4) == 0;
}

// The first 8 bytes as a picture lump's sizes that the whole file fits exactly.
bool SizesFit(std::span<const uint8_t> start, uint64_t fileSize) {
  if (start.size() < 8) return false;
  const int32_t width = LittleSigned32(start, 0);
  const int32_t height = LittleSigned32(start, 4);
  return width > 0 && height > 0 && uint64_t(width) * uint64_t(height) + 8 == fileSize;
}

}  // namespace

GameFileKind DetectGameFile(std::span<const uint8_t> start, uint64_t fileSize) {
  if (StartsWith(start, "WAD2")) return GameFileKind::Wad2;
  if (StartsWith(start, "PACK")) return GameFileKind::Pak;
  if (StartsWith(start, "IDPO")) return GameFileKind::Mdl;
  if (StartsWith(start, "BSP2") || StartsWith(start, "2PSB")) return GameFileKind::Bsp;
  // A picture lump 29 pixels wide opens as a version 29 map does: the sizes,
  // fitting the file exactly, tell it.
  if (SizesFit(start, fileSize)) return GameFileKind::PictureLump;
  if (start.size() >= 4 && Little32(start, 0) == kBspVersion) return GameFileKind::Bsp;
  if (fileSize == kPaletteLumpSize) return GameFileKind::Palette;
  return GameFileKind::Unknown;
}

std::string_view GameFileKindName(GameFileKind kind) {
  switch (kind) {
    case GameFileKind::Wad2: return "WAD2";
    case GameFileKind::Bsp: return "BSP";
    case GameFileKind::Pak: return "PAK";
    case GameFileKind::Mdl: return "MDL";
    case GameFileKind::PictureLump: return "LMP";
    case GameFileKind::Palette: return "palette";
    case GameFileKind::Unknown: break;
  }
  return "unknown";
}
