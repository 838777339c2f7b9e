// The textures of a compiled map.
#include "quake/bsp_textures.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/ascii_case.h"
#include "core/byte_order.h"
#include "quake/mip_texture_reader.h"
#include "quake/name_field.h"
#include "quake/refused.h"

namespace {

// Reads the textures lump out of a map's bytes and writes new pixels into a copy of the map.
// ReadBspTextures checks the version and every lump's range before it cuts out the textures lump,
// then ReadSlot turns each entry of the slot table into a record. A slot without usable pixels
// still gets a record, with the reason in absent. ReplaceBspTextures starts from the same reading
// and uses the recorded file offsets as the places to write. The records' levels are views, so the
// file's bytes must outlive them.
constexpr int kLumpCount = 15;
// Four version bytes, then a four-byte offset and a four-byte length for each lump: 4 + 8 * 15 =
// 124.
constexpr std::size_t kHeaderSize = 4 + 8 * kLumpCount;
constexpr int kTexturesLump = 2;
constexpr const char* kLumpNames[kLumpCount] = {"entities", "planes", "textures", "vertices", "visibility",
                                                "nodes", "texinfo", "faces", "lighting", "clipnodes",
                                                "leaves", "marksurfaces", "edges", "surfedges", "models"};

// Needs at least 4 bytes, which the caller checks first. An empty result means a version that is
// not read.
std::string VersionOf(std::span<const uint8_t> file) {
  if (std::memcmp(file.data(), "BSP2", 4) == 0) return "BSP2";
  if (std::memcmp(file.data(), "2PSB", 4) == 0) return "2PSB";
  if (LittleSigned32(file, 0) == 29) return "29";
  return "";
}

BspTexture ReadSlot(std::span<const uint8_t> lump, uint64_t lumpOffset, uint32_t slot, int32_t offset) {
  BspTexture texture;
  texture.slot = slot;
  const std::string where = "slot " + std::to_string(slot);
  if (offset == -1) {
    texture.absent = "no texture in " + where + " (offset -1)";
    return texture;
  }
  // An offset equal to the lump's size is turned away too, so the reader below gets at least one
  // byte.
  if (offset < 0 || static_cast<uint64_t>(offset) >= lump.size()) {
    texture.absent = "the texture of " + where + " lies outside the textures lump (offset " + std::to_string(offset) + ")";
    return texture;
  }
  // The slot table gives no lengths, so the reader is handed everything from the offset to the end
  // of the lump.
  const MipTextureView view = ReadMipTexture(lump.subspan(static_cast<std::size_t>(offset)));
  // Set before the reading is judged: a damaged texture keeps its offset, while the slots turned
  // away above keep 0.
  texture.offset = lumpOffset + static_cast<uint64_t>(offset);
  if (!view.read) {
    texture.absent = view.problem;
    return texture;
  }
  texture.name = view.name;
  texture.width = view.width;
  texture.height = view.height;
  if (view.external) {
    texture.absent = "its pixels are not in the map but in a WAD (all four level offsets are 0)";
    return texture;
  }
  // Level offsets count from the mip texture's own start. With the lump at 1000, the slot's offset
  // 100 and a level offset of 40, the level lies at byte 1140 of the file.
  for (int k = 0; k < kMipLevels; ++k) texture.levelOffsets[k] = texture.offset + view.offsets[k];
  texture.levels = view.levels;
  return texture;
}

// "" when the texture given may replace the map's texture, else the reason.
std::string CheckReplacement(const BspTexture& texture, const MipTexture& given) {
  for (int k = 0; k < kMipLevels; ++k) {
    // Both sides halve at each level: 64 x 32 needs 2048, 512, 128 and 32 pixels.
    const std::size_t size = std::size_t{given.width >> k} * (given.height >> k);
    if (given.levels[k].size() != size) {
      return ShownName(given.name) + "'s level " + std::to_string(k) + " holds " + std::to_string(given.levels[k].size()) +
             " pixels, not " + std::to_string(size);
    }
    // Overlapping levels would let the copy of one spoil the pixels of another. The ranges are
    // half-open: a level of 2048 bytes at 40 ends at 2088, so one starting at 2088 only touches it
    // and passes.
    for (int j = 0; j < k; ++j) {
      const uint64_t start = texture.levelOffsets[k];
      const uint64_t other = texture.levelOffsets[j];
      if (start < other + texture.levels[j].size() && other < start + size) {
        return ShownName(given.name) + " cannot be replaced: its levels " + std::to_string(j) + " and " + std::to_string(k) +
               " overlap in the map";
      }
    }
  }
  return "";
}

}  // namespace

BspTextures ReadBspTextures(std::span<const uint8_t> file) {
  if (file.size() < 4) return Refused<BspTextures>("BSP header cut short");
  const std::string version = VersionOf(file);
  if (version.empty()) {
    if (LittleSigned32(file, 0) == 30) return Refused<BspTextures>("BSP version 30 (Half-Life's) is not read");
    return Refused<BspTextures>("not a BSP file of version 29, BSP2 or 2PSB");
  }
  if (file.size() < kHeaderSize) {
    return Refused<BspTextures>("BSP header cut short: " + std::to_string(file.size()) + " of its " + std::to_string(kHeaderSize) + " bytes");
  }
  // All the lumps are checked, not just the textures, so a map cut short elsewhere is refused as
  // well.
  for (int lump = 0; lump < kLumpCount; ++lump) {
    const int32_t offset = LittleSigned32(file, 4 + 8 * static_cast<std::size_t>(lump));
    const int32_t length = LittleSigned32(file, 8 + 8 * static_cast<std::size_t>(lump));
    const std::string what = std::string("BSP ") + kLumpNames[lump] + " lump (" + std::to_string(length) + " bytes at " +
                             std::to_string(offset) + ")";
    if (offset < 0 || length < 0) return Refused<BspTextures>(what + " has a negative offset or size");
    // Added in 64 bits, because two large signed 32-bit values would overflow their own type.
    if (uint64_t(offset) + uint64_t(length) > file.size()) {
      return Refused<BspTextures>(what + " passes the end of the file (" + std::to_string(file.size()) + " bytes)");
    }
  }
  BspTextures textures;
  textures.version = version;
  textures.lumpOffset = Little32(file, 4 + 8 * kTexturesLump);
  textures.lumpSize = Little32(file, 8 + 8 * kTexturesLump);
  const auto lump = file.subspan(textures.lumpOffset, textures.lumpSize);
  // A map with an empty textures lump is valid: it reads as a list of no textures.
  if (lump.empty()) {
    textures.read = true;
    return textures;
  }
  if (lump.size() < 4) return Refused<BspTextures>("BSP textures lump of " + std::to_string(lump.size()) + " bytes has no count");
  const int32_t count = LittleSigned32(lump, 0);
  // The count and its table must fit: 3 slots need 4 + 4 * 3 = 16 bytes. Checking this before the
  // reserve keeps a wild count from asking for a huge block of memory.
  if (count < 0 || 4 + 4 * uint64_t(count) > lump.size()) {
    return Refused<BspTextures>("BSP textures lump's count " + std::to_string(count) + " does not fit its " +
                   std::to_string(lump.size()) + " bytes");
  }
  textures.textures.reserve(static_cast<std::size_t>(count));
  for (uint32_t slot = 0; slot < static_cast<uint32_t>(count); ++slot) {
    textures.textures.push_back(ReadSlot(lump, textures.lumpOffset, slot, LittleSigned32(lump, 4 + 4 * std::size_t{slot})));
  }
  textures.read = true;
  return textures;
}

std::vector<GamePicture> ListBspPictures(const BspTextures& textures) {
  std::vector<GamePicture> pictures;
  pictures.reserve(textures.textures.size());
  for (const BspTexture& texture : textures.textures) {
    pictures.push_back({.name = texture.name,
                        .kind = GamePictureKind::MipTexture,
                        .width = texture.width,
                        .height = texture.height,
                        .levels = texture.levels,
                        .absent = texture.absent});
  }
  return pictures;
}

BuiltFile ReplaceBspTextures(std::span<const uint8_t> file, std::span<const MipTexture> textures) {
  const BspTextures map = ReadBspTextures(file);
  if (!map.read) return RefuseFile(map.problem);
  const std::vector<GamePicture> pictures = ListBspPictures(map);
  BuiltFile result;
  // The copy has the same size and layout as the file, so offsets read from the file hold in it. A
  // refusal further down returns a fresh result, and a partly changed copy is dropped.
  result.bytes.assign(file.begin(), file.end());
  for (const MipTexture& given : textures) {
    // This judges only the first slot of the name, so the loop below compares the size again for
    // each slot it writes.
    const std::string problem = CheckPutBack(pictures, given.name, given.width, given.height);
    if (!problem.empty()) return RefuseFile(problem);
    for (const BspTexture& texture : map.textures) {
      // A slot without pixels has level offsets of 0, and writing there would overwrite the map's
      // header.
      if (!texture.absent.empty() || !SameNameIgnoringCase(texture.name, given.name)) continue;
      const std::string levelProblem = texture.width == given.width && texture.height == given.height
                                           ? CheckReplacement(texture, given)
                                           : ShownName(given.name) + " is " + std::to_string(texture.width) + " x " +
                                                 std::to_string(texture.height) + " in slot " +
                                                 std::to_string(texture.slot) + " of the map";
      if (!levelProblem.empty()) return RefuseFile(levelProblem);
      for (int k = 0; k < kMipLevels; ++k) {
        std::copy(given.levels[k].begin(), given.levels[k].end(),
                  result.bytes.begin() + static_cast<std::ptrdiff_t>(texture.levelOffsets[k]));
      }
    }
  }
  result.built = true;
  return result;
}
