// WAD2 files built byte by byte (tests/quake/game_file_builder.h) read by
// the WAD reader: every kind of lump, the odd layouts real files have; and
// lumps replaced and added by the WAD writer, everything else kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "quake/game_picture.h"
#include "quake/mip_texture.h"
#include "quake/mip_texture_reader.h"
#include "quake/wad2.h"
#include "quake/wad2_reader.h"
#include "quake/wad2_update.h"
#include "tests/image/image_test_support.h"
#include "tests/quake/game_file_builder.h"
#include "tests/quake/wad_reader.h"

namespace {

// Builds WAD files from one list of lumps in several layouts, reads them with ReadWad2 and
// ListWadPictures, and has UpdateWad2 replace or add lumps. A layout moves bytes about but leaves
// the order of the entries alone, so the tests can name a lump by its position in GameLumps under
// every layout. Updated files are compared with the old bytes directly where the layout must
// survive, and read again where it may change. This helper copies a span into a vector, since
// spans have no equality operator.
std::vector<uint8_t> Bytes(std::span<const uint8_t> span) { return {span.begin(), span.end()}; }

std::vector<uint8_t> PaletteBytes() {
  std::vector<uint8_t> palette(768);
  // Byte i is 255 - i mod 256, so colour 1, at bytes 3 to 5, is 252, 251, 250; three different
  // components would show a swapped order.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<uint8_t>(255 - i % 256);
  return palette;
}

// A gfx.wad-like file: textures, a picture, the font (stored as the game's
// own file has it, type 0x44 without a mip header), a palette, a lump of
// another type.
std::vector<BuiltLump> GameLumps() {
  // The order is relied on below: the two lumps that are no pictures come last, so the first four
  // positions are the same in the directory and in the list of pictures.
  return {
      {"brick_wall", 0x44, BuildMipTexture("brick_wall", 48, 32, 1)},
      {"conback", 0x42, BuildPictureLump(5, 3, PatternPixels(5, 3, 2))},
      {"CONCHARS", 0x44, PatternPixels(128, 128, 3)},
      {"*water", 0x44, BuildMipTexture("*water", 16, 16, 4)},
      {"palette", 0x40, PaletteBytes()},
      {"colormap", 0x43, std::vector<uint8_t>(300, 7)},
  };
}

// The first layout has the defaults, the next three change one setting each, and the last combines
// all three. Designated initialisers must follow the order of the struct's fields.
const WadLayout kLayouts[] = {{}, {.bytesAfterNames = true}, {.gap = 5}, {.directoryFirst = true},
                              {.bytesAfterNames = true, .gap = 3, .directoryFirst = true}};

TEST(WadReading, EveryPictureLumpInEveryLayout) {
  for (const WadLayout& layout : kLayouts) {
    const std::vector<uint8_t> file = BuildWad(GameLumps(), layout);
    const WadDirectory directory = ReadWad2(file);
    ASSERT_TRUE(directory.read) << directory.problem;
    // Fatal, because the checks after it index the entries up to 5.
    ASSERT_EQ(directory.entries.size(), 6u);
    EXPECT_EQ(directory.entries[5].name, "colormap");
    EXPECT_EQ(directory.entries[5].type, 0x43);

    const std::vector<GamePicture> pictures = ListWadPictures(directory);
    ASSERT_EQ(pictures.size(), 4u) << "the palette and the other lump are no pictures";
    const GamePicture& wall = pictures[0];
    EXPECT_EQ(wall.name, "brick_wall");
    EXPECT_EQ(wall.kind, GamePictureKind::MipTexture);
    EXPECT_EQ(wall.width, 48u);
    EXPECT_EQ(wall.height, 32u);
    EXPECT_EQ(wall.absent, "");
    // The last argument must be the one GameLumps gave this texture, or the expected pixels
    // differ. The levels are 48 x 32, 24 x 16, 12 x 8 and 6 x 4.
    const auto levels = MipLevelsOf(48, 32, 1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Bytes(wall.levels[k]), levels[k]) << "level " << k;

    EXPECT_EQ(pictures[1].name, "conback");
    EXPECT_EQ(pictures[1].kind, GamePictureKind::Picture);
    EXPECT_EQ(pictures[1].width, 5u);
    EXPECT_EQ(pictures[1].height, 3u);
    EXPECT_EQ(Bytes(pictures[1].levels[0]), PatternPixels(5, 3, 2));
    // A picture lump has one size only, so the levels after the first stay empty.
    EXPECT_TRUE(pictures[1].levels[1].empty());

    EXPECT_EQ(pictures[2].name, "CONCHARS");
    // Its type is 0x44, the same as a mip texture's, so the type alone cannot tell the font.
    EXPECT_EQ(pictures[2].kind, GamePictureKind::Font);
    EXPECT_EQ(pictures[2].width, 128u);
    EXPECT_EQ(Bytes(pictures[2].levels[0]), PatternPixels(128, 128, 3));

    EXPECT_EQ(pictures[3].name, "*water");
    EXPECT_EQ(Bytes(pictures[3].levels[3]), MipLevelsOf(16, 16, 4)[3]);

    const auto palette = WadPalette(directory);
    ASSERT_TRUE(palette.has_value());
    EXPECT_EQ((*palette)[1], (std::array<uint8_t, 3>{252, 251, 250}));
  }
}

TEST(WadReading, LumpsWithoutPixelsAreListedWithTheirReason) {
  std::vector<uint8_t> compressed = BuildWad({{"packed", 0x44, BuildMipTexture("packed", 16, 16, 0)}});
  // The directory ends the file in the default layout and has one entry of 32 bytes, so the entry
  // starts 32 bytes before the end.
  compressed[compressed.size() - 32 + 13] = 1;  // the entry's compression byte
  // The sizes are chosen to fall short: 128 x 100 gives 12800 bytes where a font needs 16384, and
  // 20 x 19 gives 380, one row less than the 400 the picture's header promises.
  const struct {
    std::vector<uint8_t> file;
    const char* absent;
  } cases[] = {
      {BuildWad({{"sky4", 0x44, BuildMipTexture("sky4", 32, 16, 0, true)}}),
       "its mip texture keeps no pixels (all four level offsets are 0)"},
      {compressed, "its lump is compressed (method 1), which the game's WAD2 files never are"},
      {BuildWad({{"conchars", 0x44, PatternPixels(128, 100, 0)}}),
       "its lump holds 12800 of the 16384 bytes of a 128 x 128 font"},
      {BuildWad({{"short", 0x44, std::vector<uint8_t>(30, 0)}}), "mip texture header cut short: 30 of its 40 bytes"},
      {BuildWad({{"title", 0x42, BuildPictureLump(20, 20, PatternPixels(20, 19, 0))}}),
       "picture lump of 20 x 20 pixels holds only 380 bytes of them"},
  };
  for (const auto& wad : cases) {
    const std::vector<GamePicture> pictures = ListWadPictures(ReadWad2(wad.file));
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].absent, wad.absent);
    EXPECT_TRUE(pictures[0].levels[0].empty());
  }
}

// Every texture taken out and put back as it was, through the mip texture
// writer and the WAD writer: the same bytes, whatever the layout.
TEST(WadUpdate, TexturesPutBackUnchangedGiveTheSameFile) {
  for (const WadLayout& layout : kLayouts) {
    const std::vector<uint8_t> file = BuildWad(GameLumps(), layout);
    std::vector<WadLump> lumps;
    for (const WadEntry& entry : ReadWad2(file).entries) {
      // The font shares the texture type but has no mip header, so reading it as a texture would
      // take pixels for a name and sizes.
      if (entry.type != kMipTextureLump || entry.name == "CONCHARS") continue;
      // This is the library's reader, which returns a view; the tests' own function of the same
      // name returns a ReadMip.
      const MipTextureView view = ReadMipTexture(entry.data);
      MipTexture texture{view.name, view.width, view.height, {}};
      for (int k = 0; k < kMipLevels; ++k) texture.levels[k] = Bytes(view.levels[k]);
      lumps.push_back({entry.name, kMipTextureLump, MipTextureLump(texture)});
    }
    // Guards against an empty pass: with no lumps to replace, an unchanged file would prove
    // nothing. The two are brick_wall and *water.
    ASSERT_EQ(lumps.size(), 2u);
    const BuiltFile updated = UpdateWad2(file, lumps);
    ASSERT_TRUE(updated.built) << updated.problem;
    EXPECT_EQ(updated.bytes, file);
  }
}

TEST(WadUpdate, SameSizeReplacementChangesOnlyItsBytes) {
  for (const WadLayout& layout : kLayouts) {
    const std::vector<uint8_t> file = BuildWad(GameLumps(), layout);
    const WadEntry wall = ReadWad2(file).entries[0];
    // The same sides give the same lump size, 40 + 1536 + 384 + 96 + 24 = 2080 bytes, so the lump
    // can be overwritten where it lies; only the pixel pattern differs.
    const std::vector<uint8_t> replacement = BuildMipTexture("brick_wall", 48, 32, 77);
    // Named in another case, as map tools compare names.
    const BuiltFile updated = UpdateWad2(file, std::vector<WadLump>{{"BRICK_WALL", kMipTextureLump, replacement}});
    ASSERT_TRUE(updated.built) << updated.problem;
    // Only the lump's own bytes may differ. The directory stays as it was, so the entry keeps its
    // spelling brick_wall although the replacement was named in capitals.
    std::vector<uint8_t> expected = file;
    std::copy(replacement.begin(), replacement.end(), expected.begin() + wall.offset);
    EXPECT_EQ(updated.bytes, expected);
  }
}

TEST(WadUpdate, ResizedAndAddedLumpsLayTheFileOutAgainKeepingEveryOtherByte) {
  for (const WadLayout& layout : kLayouts) {
    const std::vector<BuiltLump> built = GameLumps();
    const std::vector<uint8_t> file = BuildWad(built, layout);
    // Going from 16 x 16 to 32 x 32 takes the lump from 380 to 1400 bytes, too many for its old
    // place.
    const std::vector<uint8_t> bigger = BuildMipTexture("*water", 32, 32, 9);
    const std::vector<uint8_t> added = BuildMipTexture("+0button", 16, 32, 10);
    // One call adds a lump, enlarges one and turns a picture into a palette. The list is not in
    // directory order: replaced lumps must keep their positions and the new one must come last.
    const BuiltFile updated = UpdateWad2(file, std::vector<WadLump>{{"+0button", kMipTextureLump, added},
                                                                    {"*water", kMipTextureLump, bigger},
                                                                    {"conback", kPaletteLump, PaletteBytes()}});
    ASSERT_TRUE(updated.built) << updated.problem;
    const WadDirectory before = ReadWad2(file);
    const WadDirectory after = ReadWad2(updated.bytes);
    ASSERT_TRUE(after.read) << after.problem;
    ASSERT_EQ(after.entries.size(), 7u);
    for (std::size_t e = 0; e < 6; ++e) {
      EXPECT_EQ(after.entries[e].name, before.entries[e].name);
      // Lumps start on multiples of 4 in the new layout, whatever gaps the old file had.
      EXPECT_EQ(after.entries[e].offset % 4, 0u);
      // Each entry's bytes but its offset and sizes (and a replaced lump's type): names with what follows their NUL.
      const std::size_t beforeAt = Field(file, 8) + 32 * e;
      const std::size_t afterAt = Field(updated.bytes, 8) + 32 * e;
      // Bytes 0 to 12 of an entry are its offset, two sizes and type, which may change. The 19
      // bytes from 13 on are compression, padding and the name field, and must be carried over as
      // they are.
      EXPECT_TRUE(std::equal(file.begin() + beforeAt + 13, file.begin() + beforeAt + 32,
                             updated.bytes.begin() + afterAt + 13)) << "entry " << e;
    }
    EXPECT_EQ(Bytes(after.entries[0].data), built[0].data);
    EXPECT_EQ(Bytes(after.entries[1].data), PaletteBytes());
    EXPECT_EQ(after.entries[1].type, kPaletteLump);
    EXPECT_EQ(Bytes(after.entries[2].data), built[2].data);
    EXPECT_EQ(Bytes(after.entries[3].data), bigger);
    EXPECT_EQ(Bytes(after.entries[5].data), built[5].data);
    EXPECT_EQ(after.entries[6].name, "+0button");
    EXPECT_EQ(Bytes(after.entries[6].data), added);
    // The update keeps stray bytes after a name's NUL, which NameField reports as failures, so
    // files with such bytes cannot go through this reader.
    if (!layout.bytesAfterNames) {
      // The tests' own reader, from the format's description: directory at the end, zero padding.
      const std::vector<ReadLump> lumps = ReadWad(updated.bytes);
      ASSERT_EQ(lumps.size(), 7u);
      EXPECT_EQ(lumps[6].type, kMipTextureLump);
    }
  }
}

TEST(WadUpdate, RefusesWhatItCannotDoCleanly) {
  std::vector<BuiltLump> twice = GameLumps();
  // Differs from conback only in case, which is enough for the two to count as one name.
  twice.push_back({"Conback", 0x42, BuildPictureLump(1, 1, {9})});
  const std::vector<uint8_t> file = BuildWad(GameLumps());
  const std::vector<uint8_t> picture = BuildPictureLump(1, 1, {1});
  // sixteen_letters has 15 characters and is accepted, so the refusal falls on the second name
  // with 16. The explicit length 3 keeps the NUL inside the string. Cut to 40 bytes, the file
  // still has its whole header, which announces six entries beyond the end.
  const struct {
    std::vector<uint8_t> file;
    std::vector<WadLump> lumps;
    const char* problem;
  } cases[] = {
      {file, {{"", kPictureLump, picture}}, "a lump has no name"},
      {file, {{"sixteen_letters", kPictureLump, picture}, {"sixteen_letters_", kPictureLump, picture}},
       "lump name sixteen_letters_ is longer than 15 characters"},
      {file, {{std::string("a\0b", 3), kPictureLump, picture}}, "a lump name holds a NUL character"},
      {file, {{"new", kPictureLump, picture}, {"NEW", kPictureLump, picture}}, "two lumps are named NEW"},
      {BuildWad(twice), {{"conback", kPictureLump, picture}},
       "the WAD holds two lumps named conback: which to replace is not clear"},
      {std::vector<uint8_t>(file.begin(), file.begin() + 40), {{"new", kPictureLump, picture}},
       "WAD directory (6 entries at ...) passes the end of the file (40 bytes)"},
  };
  for (const auto& update : cases) {
    const BuiltFile result = UpdateWad2(update.file, update.lumps);
    EXPECT_FALSE(result.built);
    EXPECT_TRUE(MatchesReason(result.problem, update.problem)) << result.problem;
    // A refusal hands back no bytes, so no partly updated file can be taken for a result.
    EXPECT_TRUE(result.bytes.empty());
  }
}

}  // namespace
