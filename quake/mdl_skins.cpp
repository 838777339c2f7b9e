// The skins of a game model.
#include "quake/mdl_skins.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/byte_order.h"
#include "quake/name_field.h"
#include "quake/refused.h"

namespace {

// Walks a model's skin section front to back with one running offset, records where each picture's
// pixels lie, and uses those records to list the pictures or overwrite them in a copy. The pixel
// spans view the caller's file, so that buffer must outlive the records and the listed pictures
// made from them. Replacing goes from a name to a listed picture and from its position back to the
// record with the offset, so the records and the listed pictures must stay in the same order.
constexpr std::size_t kHeaderSize = 84;
constexpr int32_t kVersion = 6;
constexpr std::size_t kSkinCountAt = 48;
constexpr int32_t kSingleSkin = 0;
constexpr int32_t kSkinGroup = 1;

}  // namespace

MdlSkins ReadMdlSkins(std::span<const uint8_t> file) {
  // The size test comes first, so the magic and the version at offset 4 can be read. A file of 8
  // to 83 bytes still reaches the version check, and another version is reported as such rather
  // than as a short header.
  if (file.size() < 8 || std::memcmp(file.data(), "IDPO", 4) != 0) return Refused<MdlSkins>("not an MDL model");
  const int32_t version = LittleSigned32(file, 4);
  if (version != kVersion) return Refused<MdlSkins>("MDL version " + std::to_string(version) + " is not read (only 6)");
  if (file.size() < kHeaderSize) return Refused<MdlSkins>("MDL header cut short: " + std::to_string(file.size()) + " of its 84 bytes");
  const int32_t count = LittleSigned32(file, kSkinCountAt);
  const int32_t width = LittleSigned32(file, kSkinCountAt + 4);
  const int32_t height = LittleSigned32(file, kSkinCountAt + 8);
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (count < 0) return Refused<MdlSkins>("MDL skin count " + std::to_string(count) + " is negative");
  // The size matters only when there are skins: a model with none passes with any width and
  // height, and negative ones become 0 below.
  if (count > 0 && (width <= 0 || height <= 0)) return Refused<MdlSkins>("MDL skins of " + size + " pixels have none");
  MdlSkins skins;
  skins.width = static_cast<uint32_t>(std::max(width, 0));
  skins.height = static_cast<uint32_t>(std::max(height, 0));
  // Both sides below 2^31: the product fits 64 bits.
  const uint64_t pixels = uint64_t{skins.width} * skins.height;
  uint64_t at = kHeaderSize;
  // Every skin takes at least 4 + pixels bytes: a count the file cannot hold
  // is refused before anything is kept (pixels bounded first, so that the
  // product cannot wrap).
  if (count > 0 && (pixels > file.size() || uint64_t(count) * (4 + pixels) > file.size() - at)) {
    return Refused<MdlSkins>("MDL holds " + std::to_string(count) + " skins of " + size + " pixels, more than its " +
                   std::to_string(file.size()) + " bytes can");
  }
  for (uint32_t skin = 0; skin < static_cast<uint32_t>(count); ++skin) {
    const std::string what = "MDL skin " + std::to_string(skin);
    // Still needed after the check on the total, which counts one picture a skin: a group of
    // several can use up the room of the skins after it.
    if (at + 4 > file.size()) return Refused<MdlSkins>(what + " passes the end of the file");
    const int32_t kind = LittleSigned32(file, at);
    at += 4;
    if (kind != kSingleSkin && kind != kSkinGroup) {
      return Refused<MdlSkins>(what + " is of kind " + std::to_string(kind) + ", neither a single skin (0) nor a group (1)");
    }
    uint64_t frames = 1;
    if (kind == kSkinGroup) {
      if (at + 4 > file.size()) return Refused<MdlSkins>(what + " (a group) passes the end of the file");
      const int32_t groupCount = LittleSigned32(file, at);
      at += 4;
      if (groupCount < 0) return Refused<MdlSkins>(what + " is a group of " + std::to_string(groupCount) + " pictures");
      frames = static_cast<uint64_t>(groupCount);
      // The intervals, then the pictures.
      if (frames * (4 + pixels) > file.size() - at) {
        return Refused<MdlSkins>(what + " (a group of " + std::to_string(groupCount) + ") passes the end of the file");
      }
      // Steps over the intervals, 4 bytes a picture, to the first picture's pixels. They are not
      // kept in the records.
      at += 4 * frames;
    } else if (pixels > file.size() - at) {
      return Refused<MdlSkins>(what + " passes the end of the file");
    }
    // A group's pictures share the skin number and differ in the frame. A group of 0 adds no
    // record, but its number stays taken.
    for (uint64_t frame = 0; frame < frames; ++frame) {
      skins.skins.push_back({.skin = skin,
                             .frame = static_cast<uint32_t>(frame),
                             .inGroup = kind == kSkinGroup,
                             .offset = at,
                             .pixels = file.subspan(at, pixels)});
      at += pixels;
    }
  }
  skins.end = at;
  skins.read = true;
  return skins;
}

std::string MdlSkinName(std::string_view model, const MdlSkin& skin) {
  // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about a
  // literal + std::string.
  std::string name(model);
  name += "_skin";
  name += std::to_string(skin.skin);
  // The group flag decides, not the frame: a group's first picture is model_skin2_0, while a
  // single skin is model_skin2.
  if (skin.inGroup) {
    name += '_';
    name += std::to_string(skin.frame);
  }
  return name;
}

std::vector<GamePicture> ListMdlPictures(const MdlSkins& skins, std::string_view model) {
  std::vector<GamePicture> pictures;
  pictures.reserve(skins.skins.size());
  // One picture for each record, in the same order, which ReplaceMdlSkins relies on to get from a
  // picture back to its record.
  for (const MdlSkin& skin : skins.skins) {
    GamePicture picture;
    picture.name = MdlSkinName(model, skin);
    picture.kind = GamePictureKind::Skin;
    picture.width = skins.width;
    picture.height = skins.height;
    picture.levels[0] = skin.pixels;
    pictures.push_back(std::move(picture));
  }
  return pictures;
}

BuiltFile ReplaceMdlSkins(std::span<const uint8_t> file, std::string_view model, std::span<const SkinPixels> skins) {
  const MdlSkins read = ReadMdlSkins(file);
  if (!read.read) return RefuseFile(read.problem);
  const std::vector<GamePicture> pictures = ListMdlPictures(read, model);
  BuiltFile result;
  // The copy has the file's length, so offsets read from the original hold in it too.
  result.bytes.assign(file.begin(), file.end());
  // A refusal part way returns without the half-changed copy. When two entries match the same
  // skin, the later one's pixels remain.
  for (const SkinPixels& given : skins) {
    const GamePicture* picture = FindGamePicture(pictures, given.name);
    if (picture == nullptr) return RefuseFile("the model holds no skin named " + ShownName(given.name));
    const std::size_t size = std::size_t{read.width} * read.height;
    if (given.pixels.size() != size) {
      return RefuseFile(ShownName(given.name) + " has " + std::to_string(given.pixels.size()) + " pixels, not the " +
                        std::to_string(size) + " of the model's " + std::to_string(read.width) + " x " +
                        std::to_string(read.height) + " skins");
    }
    // The found pointer points into the list, so its distance from the start is the index of the
    // record that holds the offset.
    const MdlSkin& skin = read.skins[static_cast<std::size_t>(picture - pictures.data())];
    std::copy(given.pixels.begin(), given.pixels.end(), result.bytes.begin() + static_cast<std::ptrdiff_t>(skin.offset));
  }
  result.built = true;
  return result;
}
