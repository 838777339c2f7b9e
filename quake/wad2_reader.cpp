// Reading the WAD2 file.
#include "quake/wad2_reader.h"

#include <cstring>
#include <utility>

#include "core/ascii_case.h"
#include "core/byte_order.h"
#include "quake/mip_texture_reader.h"
#include "quake/name_field.h"
#include "quake/picture_lump_reader.h"
#include "quake/refused.h"
#include "quake/wad2.h"

namespace {

// Turns the bytes of a WAD2 file into a checked list of its lumps, then draws the pictures and the
// palette from that list. ReadWad2 comes first: it checks each entry's range against the file, and
// the other two functions take the entry's data as given. Those data are spans into the caller's
// bytes, so the bytes must outlive the directory and the pictures made from it. A fault in the
// directory refuses the whole file, while a fault inside one lump marks just that picture absent.
constexpr std::size_t kHeaderSize = 12;
constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kNameSize = 16;
constexpr std::string_view kFontName = "conchars";
constexpr uint32_t kFontSide = 128;

GamePicture Named(const WadEntry& entry, GamePictureKind kind) {
  GamePicture picture;
  picture.name = entry.name;
  picture.kind = kind;
  return picture;
}

GamePicture MipTexturePicture(const WadEntry& entry) {
  GamePicture picture = Named(entry, GamePictureKind::MipTexture);
  const MipTextureView view = ReadMipTexture(entry.data);
  if (!view.read) {
    picture.absent = view.problem;
    return picture;
  }
  picture.width = view.width;
  picture.height = view.height;
  // The size is set before this test, so a texture without pixels is still listed with its width
  // and height; its levels stay unset.
  if (view.external) {
    picture.absent = "its mip texture keeps no pixels (all four level offsets are 0)";
  } else {
    picture.levels = view.levels;
  }
  return picture;
}

GamePicture PicturePicture(const WadEntry& entry) {
  GamePicture picture = Named(entry, GamePictureKind::Picture);
  const PictureLumpView view = ReadPictureLump(entry.data);
  if (!view.read) {
    picture.absent = view.problem;
    return picture;
  }
  picture.width = view.width;
  picture.height = view.height;
  // A picture lump has a single image, so the levels after the first are left as they were.
  picture.levels[0] = view.pixels;
  return picture;
}

}  // namespace

WadDirectory ReadWad2(std::span<const uint8_t> file) {
  // This must come first: the magic and the two header fields below are read from these 12 bytes
  // without further checks.
  if (file.size() < kHeaderSize) return Refused<WadDirectory>("WAD header cut short: " + std::to_string(file.size()) + " of its 12 bytes");
  if (std::memcmp(file.data(), "WAD3", 4) == 0) return Refused<WadDirectory>("WAD3 files (Half-Life's) are not read");
  if (std::memcmp(file.data(), "WAD2", 4) != 0) return Refused<WadDirectory>("not a WAD2 file");
  const int32_t count = LittleSigned32(file, 4);
  const int32_t at = LittleSigned32(file, 8);
  if (count < 0) return Refused<WadDirectory>("WAD lump count " + std::to_string(count) + " is negative");
  if (at < 0) return Refused<WadDirectory>("WAD directory offset " + std::to_string(at) + " is negative");
  // Summed in 64 bits because 32 times a large count passes 32 bits. Both values are known not to
  // be negative here, so the casts keep them. For example, 2 entries at 100 end at 164, and a file
  // of exactly 164 bytes is accepted.
  const uint64_t end = uint64_t(at) + kEntrySize * uint64_t(count);
  if (end > file.size()) {
    return Refused<WadDirectory>("WAD directory (" + std::to_string(count) + " entries at " + std::to_string(at) +
                   ") passes the end of the file (" + std::to_string(file.size()) + " bytes)");
  }
  WadDirectory directory;
  directory.entries.reserve(static_cast<std::size_t>(count));
  for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
    const std::size_t entryAt = static_cast<std::size_t>(at) + kEntrySize * i;
    WadEntry entry;
    const int32_t offset = LittleSigned32(file, entryAt);
    const int32_t size = LittleSigned32(file, entryAt + 4);
    entry.type = file[entryAt + 12];
    entry.compression = file[entryAt + 13];
    entry.name = NameField(file, entryAt + 16, kNameSize);
    const std::string what = "WAD lump " + std::to_string(i) + " (" + ShownName(entry.name) + ")";
    // Signs are tested before the range: a negative value cast to 64 bits unsigned would become
    // huge, and the sum below could wrap round to a small one.
    if (offset < 0 || size < 0) {
      return Refused<WadDirectory>(what + " has a negative offset or size (" + std::to_string(size) + " bytes at " +
                     std::to_string(offset) + ")");
    }
    if (uint64_t(offset) + uint64_t(size) > file.size()) {
      return Refused<WadDirectory>(what + " of " + std::to_string(size) + " bytes at " + std::to_string(offset) +
                     " passes the end of the file (" + std::to_string(file.size()) + " bytes)");
    }
    entry.offset = static_cast<uint32_t>(offset);
    entry.data = file.subspan(entry.offset, static_cast<std::size_t>(size));
    directory.entries.push_back(std::move(entry));
  }
  // Set only after every entry has passed, so a directory marked as read has no entry reaching
  // outside the file.
  directory.read = true;
  return directory;
}

std::vector<GamePicture> ListWadPictures(const WadDirectory& directory) {
  std::vector<GamePicture> pictures;
  for (const WadEntry& entry : directory.entries) {
    // The font goes by name before type: its lump is taken as bare pixels from the first byte, so
    // even one typed as a mip texture must not reach the mip texture reader.
    const bool font = SameNameIgnoringCase(entry.name, kFontName);
    if (!font && entry.type != kMipTextureLump && entry.type != kPictureLump) continue;
    // Tested before any lump is read, since the code below takes the data as plain bytes. The kind
    // is still worked out, so the picture is listed as what it would have been.
    if (entry.compression != 0) {
      GamePicture picture = Named(entry, font                              ? GamePictureKind::Font
                                         : entry.type == kMipTextureLump ? GamePictureKind::MipTexture
                                                                         : GamePictureKind::Picture);
      picture.absent = "its lump is compressed (method " + std::to_string(entry.compression) +
                       "), which the game's WAD2 files never are";
      pictures.push_back(std::move(picture));
      continue;
    }
    if (font) {
      GamePicture picture = Named(entry, GamePictureKind::Font);
      picture.width = kFontSide;
      picture.height = kFontSide;
      // 128 * 128 = 16384 bytes are needed. A longer lump is accepted and its extra bytes are
      // ignored.
      if (entry.data.size() < kFontSide * kFontSide) {
        picture.absent = "its lump holds " + std::to_string(entry.data.size()) + " of the 16384 bytes of a 128 x 128 font";
      } else {
        picture.levels[0] = entry.data.first(kFontSide * kFontSide);
      }
      pictures.push_back(std::move(picture));
    } else if (entry.type == kMipTextureLump) {
      pictures.push_back(MipTexturePicture(entry));
    } else {
      pictures.push_back(PicturePicture(entry));
    }
  }
  return pictures;
}

std::optional<RgbPalette> WadPalette(const WadDirectory& directory) {
  for (const WadEntry& entry : directory.entries) {
    if (entry.type != kPaletteLump || entry.compression != 0) continue;
    const PaletteRead palette = ReadPaletteLump(entry.data);
    // A palette lump that cannot be read does not end the search; a later one may still serve.
    if (palette.read) return palette.colours;
  }
  return std::nullopt;
}
