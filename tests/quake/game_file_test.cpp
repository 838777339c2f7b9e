// The game's files told apart by content; picture lumps and palettes; a
// listed picture decoded in a palette with its indices kept.
#include "quake/game_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_palette.h"
#include "quake/game_picture.h"
#include "quake/palette_lump.h"
#include "quake/picture_lump_reader.h"
#include "quake/wad2.h"
#include "quake/wad2_reader.h"
#include "tests/quake/game_file_builder.h"

namespace {

// Checks kind detection, the palette lump round trip and the decoding of listed pictures against
// files made by the builder. Detect hands over what a caller with only the start of a file would
// have: at most 12 leading bytes, and the full length beside them. The min matters for the
// two-byte "short" case, because taking more elements from a span than it holds is undefined. The
// full length has to travel separately, since a picture lump has no magic and is told by its size
// agreeing with its width and height.
GameFileKind Detect(const std::vector<uint8_t>& file) {
  return DetectGameFile(std::span<const uint8_t>(file).first(std::min<std::size_t>(file.size(), 12)), file.size());
}

TEST(GameFile, KindsAreToldByContent) {
  // A width of 29 makes the first four bytes 29, 0, 0, 0, the same as the version field of a
  // version 29 map.
  std::vector<uint8_t> twentyNineWide = BuildPictureLump(29, 3, PatternPixels(29, 3, 0));
  std::vector<uint8_t> withAByteMore = BuildPictureLump(5, 3, PatternPixels(5, 3, 0));
  // The sound lump is 8 + 5 * 3 = 23 bytes; at 24 its size no longer agrees with its header.
  withAByteMore.push_back(0);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    GameFileKind kind;
  } cases[] = {
      {"wad", BuildWad({}), GameFileKind::Wad2},
      {"pak", BuildPak({}), GameFileKind::Pak},
      {"mdl", BuildMdl(4, 4, {}), GameFileKind::Mdl},
      {"bsp_29", BuildBsp("29", {}), GameFileKind::Bsp},
      {"bsp2", BuildBsp("BSP2", {}), GameFileKind::Bsp},
      {"2psb", BuildBsp("2PSB", {}), GameFileKind::Bsp},
      {"lmp", BuildPictureLump(5, 3, PatternPixels(5, 3, 0)), GameFileKind::PictureLump},
      {"lmp_29_wide", twentyNineWide, GameFileKind::PictureLump},   // opens as a version 29 map would
      {"lmp_of_768_bytes", BuildPictureLump(38, 20, PatternPixels(38, 20, 0)), GameFileKind::PictureLump},
      {"palette", PaletteLump(kGamePalette), GameFileKind::Palette},
      {"lmp_with_a_byte_more", withAByteMore, GameFileKind::Unknown},
      {"png", {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}, GameFileKind::Unknown},
      {"short", {'W', 'A'}, GameFileKind::Unknown},
  };
  // The 38 x 20 row is 8 + 760 = 768 bytes, exactly a palette's length, so length alone cannot
  // decide between the two.
  for (const auto& file : cases) EXPECT_EQ(Detect(file.file), file.kind) << file.name;
  EXPECT_EQ(GameFileKindName(GameFileKind::PictureLump), "LMP");
  // Index 6 is the plain "lmp" row; rows put in before it shift the index.
  EXPECT_TRUE(LooksLikePictureLump(cases[6].file));
  EXPECT_FALSE(LooksLikePictureLump(withAByteMore));
}

TEST(GameFile, PaletteLumpIsTheGamePaletteItWasWrittenFrom) {
  const PaletteRead palette = ReadPaletteLump(PaletteLump(kGamePalette));
  ASSERT_TRUE(palette.read) << palette.problem;
  EXPECT_EQ(palette.colours, GameRgbPalette());
  // Spells out the channel order: the table is indexed by kRed, kGreen and kBlue, while the lump's
  // triples run red, green, blue.
  for (std::size_t g = 0; g < 256; ++g) {
    const Colour& colour = kGamePalette[g];  // blue, green, red
    EXPECT_EQ(palette.colours[g], (std::array<uint8_t, 3>{static_cast<uint8_t>(colour[kRed]), static_cast<uint8_t>(colour[kGreen]),
                                                           static_cast<uint8_t>(colour[kBlue])}));
  }
}

// A picture in the game palette comes out with its own indices, its pixels
// the palette's colours: what --keep-exact needs to give the same indices back.
TEST(GamePicture, DecodesInThePaletteWithItsIndices) {
  const std::vector<uint8_t> pixels = PatternPixels(16, 8, 5);
  const std::vector<uint8_t> wad = BuildWad({{"ring", 0x44, BuildMipTexture("ring", 16, 8, 5)},
                                             {"sky1", 0x44, BuildMipTexture("sky1", 16, 8, 0, true)}});
  const std::vector<GamePicture> pictures = ListWadPictures(ReadWad2(wad));
  ASSERT_EQ(pictures.size(), 2u);
  RgbPalette palette{};
  // Red equals the index, so each decoded pixel shows which entry it came from: index 3 becomes 3,
  // 86, 9.
  for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i ^ 0x55), 9};
  const DecodeResult decoded = DecodeGamePicture(pictures[0], palette);
  ASSERT_TRUE(decoded.decoded) << decoded.problem;
  EXPECT_EQ(decoded.image.indices, pixels);
  ASSERT_EQ(decoded.image.palette.size(), 256u);
  EXPECT_FALSE(decoded.image.hasAlpha);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t* rgba = &decoded.image.rgba[4 * i];
    ASSERT_EQ(rgba[0], pixels[i]);
    ASSERT_EQ(rgba[1], pixels[i] ^ 0x55);
    ASSERT_EQ(rgba[3], 255);
  }
  // An external texture is still listed, which is why two pictures were expected above; the
  // refusal comes only on decoding.
  const DecodeResult external = DecodeGamePicture(pictures[1], palette);
  EXPECT_FALSE(external.decoded);
  EXPECT_EQ(external.problem, "its mip texture keeps no pixels (all four level offsets are 0)");
}

}  // namespace
