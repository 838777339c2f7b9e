// The game's files built byte by byte.
#include "tests/quake/game_file_builder.h"

#include <cstring>

namespace {

// Appends the value low byte first whatever the host's byte order: 29 becomes 1D 00 00 00.
void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Overwrites four bytes that must already exist; it neither grows the vector nor checks the range.
// The builders use it to fill in offsets that are known only once later data has been placed.
void Set32(std::vector<uint8_t>& out, std::size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Writes exactly `field` bytes: a longer name is cut, and one that fills the field gets no
// terminating zero. With bytesAfter, the byte right after the name stays 0 and the rest is junk,
// so a reader has to stop at the first zero. For "abc" index 3 is 0 and index 4 is 0x45.
void PutName(std::vector<uint8_t>& out, const std::string& name, std::size_t field, bool bytesAfter) {
  for (std::size_t i = 0; i < field; ++i) {
    if (i < name.size()) {
      out.push_back(static_cast<uint8_t>(name[i]));
    } else {
      out.push_back(bytesAfter && i > name.size() ? static_cast<uint8_t>(0x41 + i) : 0);
    }
  }
}

// Copies the bit pattern through memcpy, as a pointer cast would break the aliasing rules, then
// stores it in the same byte order as the integers.
void PutFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  Put32(out, bits);
}

// Repeatable bytes for parts whose content is not modelled. The i >> 3 term keeps the sequence
// from simply repeating every 256 bytes.
std::vector<uint8_t> Filler(std::size_t size, uint32_t seed) {
  std::vector<uint8_t> bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 131 + seed * 37 + (i >> 3));
  return bytes;
}

}  // namespace

// Rows are stored top to bottom without padding, and values wrap modulo 256. With seed 3, the
// pixel at x 2, y 1 is 14 + 13 + 87 = 114.
std::vector<uint8_t> PatternPixels(uint32_t width, uint32_t height, uint32_t seed) {
  std::vector<uint8_t> pixels(std::size_t{width} * height);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) pixels[std::size_t{y} * width + x] = static_cast<uint8_t>(x * 7 + y * 13 + seed * 29);
  }
  return pixels;
}

// Each level halves both sides, rounding down, and uses its own seed, so a level is not just a
// smaller crop of the one before. A side under 8 makes level 3 empty.
std::array<std::vector<uint8_t>, 4> MipLevelsOf(uint32_t width, uint32_t height, uint32_t seed) {
  std::array<std::vector<uint8_t>, 4> levels;
  for (uint32_t k = 0; k < 4; ++k) levels[k] = PatternPixels(width >> k, height >> k, seed + k);
  return levels;
}

std::vector<uint8_t> BuildMipTexture(const std::string& name, uint32_t width, uint32_t height, uint32_t seed,
                                     bool external) {
  std::vector<uint8_t> out;
  PutName(out, name, 16, false);
  Put32(out, width);
  Put32(out, height);
  const std::size_t size = std::size_t{width} * height;
  // The header takes 16 + 4 + 4 + 16 = 40 bytes, and the levels follow with size, size / 4, size /
  // 16 and size / 64 pixels. For 64 x 32 the offsets are 40, 2088, 2600 and 2728. They match the
  // data only if both sides are multiples of 8, since otherwise the halved levels are smaller than
  // these fractions.
  const uint32_t offsets[4] = {40, static_cast<uint32_t>(40 + size), static_cast<uint32_t>(40 + size * 5 / 4),
                               static_cast<uint32_t>(40 + size * 21 / 16)};
  for (const uint32_t offset : offsets) Put32(out, external ? 0 : offset);
  // An external texture ends after its header, with four zero offsets but its real name and size.
  if (external) return out;
  for (const auto& level : MipLevelsOf(width, height, seed)) out.insert(out.end(), level.begin(), level.end());
  return out;
}

// The pixel count is not compared with width times height, so a caller can also build a lump whose
// size disagrees with its header.
std::vector<uint8_t> BuildPictureLump(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out;
  Put32(out, width);
  Put32(out, height);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

std::vector<uint8_t> BuildWad(const std::vector<BuiltLump>& lumps, const WadLayout& layout) {
  std::vector<uint8_t> out = {'W', 'A', 'D', '2'};
  Put32(out, static_cast<uint32_t>(lumps.size()));
  const uint32_t directoryAt = layout.directoryFirst ? 12 : 0;
  Put32(out, directoryAt);
  // Room for the directory, 32 bytes per lump, has to be reserved before any data goes in, or the
  // recorded offsets would be wrong. With two lumps the data area starts at 12 + 64 = 76.
  if (layout.directoryFirst) out.resize(12 + 32 * lumps.size(), 0);
  std::vector<uint32_t> offsets;
  for (const BuiltLump& lump : lumps) {
    out.insert(out.end(), layout.gap, 0xEE);
    // Recorded after the gap, so the offset points at the data and the 0xEE bytes belong to no
    // lump.
    offsets.push_back(static_cast<uint32_t>(out.size()));
    out.insert(out.end(), lump.data.begin(), lump.data.end());
  }
  std::vector<uint8_t> directory;
  for (std::size_t i = 0; i < lumps.size(); ++i) {
    Put32(directory, offsets[i]);
    // The size goes in twice, once as stored and once as unpacked; they agree because nothing is
    // compressed.
    Put32(directory, static_cast<uint32_t>(lumps[i].data.size()));
    Put32(directory, static_cast<uint32_t>(lumps[i].data.size()));
    directory.push_back(lumps[i].type);
    directory.push_back(0);
    directory.push_back(0);
    directory.push_back(0);
    PutName(directory, lumps[i].name, 16, layout.bytesAfterNames);
  }
  if (layout.directoryFirst) {
    std::copy(directory.begin(), directory.end(), out.begin() + 12);
  } else {
    // The header's directory offset was written as 0 until now. It must be set before the
    // directory is appended, while the file's size is still the directory's start.
    Set32(out, 8, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), directory.begin(), directory.end());
  }
  return out;
}

std::vector<uint8_t> BuildBsp(const std::string& version, const std::vector<BuiltBspTexture>& textures) {
  std::vector<uint8_t> out;
  if (version == "29") {
    Put32(out, 29);
  } else {
    // Any version other than "29" is written as its characters and must be four long, because the
    // lump table starts at byte 4.
    out.insert(out.end(), version.begin(), version.end());
  }
  // Reserves the table of 15 offset and size pairs, so the first lump starts at byte 124.
  out.resize(4 + 15 * 8, 0);
  for (uint32_t lump = 0; lump < 15; ++lump) {
    std::vector<uint8_t> data;
    if (lump == 0) {
      const std::string entities = "{\n\"classname\" \"worldspawn\"\n\"wad\" \"gfx/base.wad\"\n}\n";
      data.assign(entities.begin(), entities.end());
    } else if (lump == 2) {
      Put32(data, static_cast<uint32_t>(textures.size()));
      // The offset table sits between the count and the textures, one entry per slot, including
      // the missing ones.
      data.resize(4 + 4 * textures.size(), 0);
      for (std::size_t i = 0; i < textures.size(); ++i) {
        const BuiltBspTexture& texture = textures[i];
        if (texture.kind == BuiltBspTexture::Missing) {
          // Reads back as -1 when taken as signed. The slot adds no data, but later textures keep
          // their index.
          Set32(data, 4 + 4 * i, 0xFFFFFFFF);
          continue;
        }
        // Offsets count from the start of this lump, not of the file, and are taken before the
        // texture is appended. With five slots the first texture is at 24; if it is 64 x 32 it
        // takes 2760 bytes, so the next one is at 2784.
        Set32(data, 4 + 4 * i, static_cast<uint32_t>(data.size()));
        const std::vector<uint8_t> mip = BuildMipTexture(texture.name, texture.width, texture.height, texture.seed,
                                                         texture.kind == BuiltBspTexture::External);
        data.insert(data.end(), mip.begin(), mip.end());
      }
    } else {
      // Size and seed both depend on the lump number, so a lump that is moved, swapped or cut
      // shows up in a byte comparison.
      data = Filler(20 + lump * 12, lump);
    }
    while (out.size() % 4 != 0) out.push_back(0);
    // Set after the padding, so each lump starts on a multiple of four, while the size below
    // leaves the padding out.
    Set32(out, 4 + 8 * lump, static_cast<uint32_t>(out.size()));
    Set32(out, 8 + 8 * lump, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
  }
  return out;
}

std::vector<uint8_t> BuildPak(const std::vector<BuiltMember>& members) {
  std::vector<uint8_t> out = {'P', 'A', 'C', 'K'};
  Put32(out, 0);
  // The directory's length is known at once, 56 + 4 + 4 = 64 bytes per member, but its offset
  // stays 0 until all the data has been placed.
  Put32(out, static_cast<uint32_t>(64 * members.size()));
  std::vector<uint8_t> directory;
  for (const BuiltMember& member : members) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    out.insert(out.end(), member.data.begin(), member.data.end());
    PutName(directory, member.path, 56, false);
    Put32(directory, offset);
    Put32(directory, static_cast<uint32_t>(member.data.size()));
  }
  // Has to come before the append, as the current size is where the directory begins.
  Set32(out, 4, static_cast<uint32_t>(out.size()));
  out.insert(out.end(), directory.begin(), directory.end());
  return out;
}

std::vector<uint8_t> BuildMdl(uint32_t width, uint32_t height, const std::vector<BuiltSkin>& skins) {
  std::vector<uint8_t> out = {'I', 'D', 'P', 'O'};
  Put32(out, 6);
  // Scale, origin, bounding radius and eye position: ten floats that bring the header to 84 bytes
  // in all, where the first skin begins.
  for (const float value : {0.1f, 0.1f, 0.1f, -12.0f, -12.0f, -24.0f, 30.0f, 0.0f, 0.0f, 22.0f}) PutFloat(out, value);
  Put32(out, static_cast<uint32_t>(skins.size()));
  Put32(out, width);
  Put32(out, height);
  for (const uint32_t value : {40u, 60u, 2u, 0u, 0u}) Put32(out, value);  // vertices, triangles, frames, sync, flags
  PutFloat(out, 5.0f);
  for (const BuiltSkin& skin : skins) {
    // A group stores its picture count, then all its times, then all its pictures; two pictures
    // get the times 0.1 and 0.2. A single skin has no count, so it should hold just one picture.
    Put32(out, skin.group ? 1 : 0);
    if (skin.group) {
      Put32(out, static_cast<uint32_t>(skin.pictures.size()));
      for (std::size_t i = 0; i < skin.pictures.size(); ++i) PutFloat(out, 0.1f * static_cast<float>(i + 1));
    }
    for (const auto& picture : skin.pictures) out.insert(out.end(), picture.begin(), picture.end());
  }
  // Stands in for the geometry after the skins, sized from the counts in the header: 40 vertices
  // of 12 bytes, 60 triangles of 16 and two frames of 200, 1840 bytes in all. The content is
  // filler, so only code that leaves the geometry uninterpreted can use it.
  const std::vector<uint8_t> model = Filler(40 * 12 + 60 * 16 + 2 * 200, 99);
  out.insert(out.end(), model.begin(), model.end());
  return out;
}
