// WAD2 files read back by the tests' reader (tests/quake/wad_reader.h),
// written from the format's description alone: header, directory, lump names,
// sizes, the offsets of the four mip levels and their pixels; the picture
// and palette lumps; texture names and the refusals.
#include "quake/wad2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/picture_match.h"
#include "quake/mip_levels.h"
#include "quake/mip_texture.h"
#include "quake/picture_lump.h"
#include "quake/texture_name.h"
#include "tests/core/colour_test_support.h"
#include "tests/quake/wad_reader.h"

namespace {

// ---- Pictures converted the way the converter will: levels made from the
// source, each matched with the same rows, metric and brightness.

MipTexture ConvertedTexture(const std::string& name, const Image& picture, const ColourChoice& choice) {
  MipTexture texture{name, picture.width, picture.height, {}};
  texture.levels[0] = MatchPicture(SourceOf(picture), choice);
  const MipSources smaller = MakeMipLevels(picture, {}, choice.seeThrough);
  for (int k = 1; k < kMipLevels; ++k) texture.levels[k] = MatchPicture(SourceOf(smaller.levels[k - 1]), choice);
  return texture;
}

// Bright, saturated art in every hue, much of it nearest to the fullbright
// colours of rows 14 and 15, with some of those colours themselves.
Image GlaringPicture(uint32_t width, uint32_t height) {
  return MakePicture(width, height, [&](uint32_t x, uint32_t y) -> uint32_t {
    if ((x + y) % 5 == 0) return 0xFF000000 | GameRgb(224 + static_cast<int>((x * 7 + y) % 32));
    const uint32_t red = 255 - (x * 255 / width) / 3;
    const uint32_t green = (y * 255 / height) | 0x30;
    const uint32_t blue = ((x ^ y) * 16) & 0xFF;
    return 0xFF000000 | PackRgb(static_cast<uint8_t>(red), static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
  });
}

TEST(Wad2, TexturesPictureAndPaletteReadBackByTheirDescription) {
  ColourChoice choice;
  choice.allowed = PresetRows()[0].allowed;  // rows 0-13
  const MipTexture wide = ConvertedTexture("brick_wall", GlaringPicture(48, 32), choice);
  const MipTexture square = ConvertedTexture("*water", GlaringPicture(16, 16), choice);
  const std::vector<uint8_t> lmpPixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};  // 5 x 3: 23 bytes
  const std::vector<WadLump> lumps = {
      {"brick_wall", kMipTextureLump, MipTextureLump(wide)},
      {"conback", kPictureLump, PictureLump(5, 3, lmpPixels)},
      {"*water", kMipTextureLump, MipTextureLump(square)},
      {"palette", kPaletteLump, PaletteLump(kGamePalette)},
  };
  const WadFile file = BuildWad2(lumps);
  ASSERT_TRUE(file.built) << file.problem;

  const std::vector<ReadLump> read = ReadWad(file.bytes);
  ASSERT_EQ(read.size(), 4u);
  const char* names[] = {"brick_wall", "conback", "*water", "palette"};
  const uint8_t types[] = {0x44, 0x42, 0x44, 0x40};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(read[i].name, names[i]);
    EXPECT_EQ(read[i].type, types[i]);
    EXPECT_EQ(read[i].offset % 4, 0u) << names[i];
    if (i > 0) {
      EXPECT_GE(read[i].offset, read[i - 1].offset + read[i - 1].data.size()) << "lumps overlap";
    }
  }

  for (const auto& [lump, texture] : {std::pair{read[0], &wide}, std::pair{read[2], &square}}) {
    const uint32_t w = texture->width, h = texture->height;
    EXPECT_EQ(lump.data.size(), 40 + w * h * 85 / 64);
    const ReadMip mip = ReadMipTexture(lump.data);
    EXPECT_EQ(mip.name, lump.name);
    EXPECT_EQ(mip.width, w);
    EXPECT_EQ(mip.height, h);
    EXPECT_EQ(mip.offsets, (std::array<uint32_t, 4>{40, 40 + w * h, 40 + w * h * 5 / 4, 40 + w * h * 21 / 16}));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(mip.levels[k], texture->levels[k]) << lump.name << " level " << k;
  }

  const std::vector<uint8_t>& lmp = read[1].data;
  ASSERT_EQ(lmp.size(), 8u + 15u);
  EXPECT_EQ(Field(lmp, 0), 5u);
  EXPECT_EQ(Field(lmp, 4), 3u);
  EXPECT_EQ(std::vector<uint8_t>(lmp.begin() + 8, lmp.end()), lmpPixels);

  const std::vector<uint8_t>& palette = read[3].data;
  ASSERT_EQ(palette.size(), 768u);
  EXPECT_EQ(std::vector<uint8_t>(palette.begin(), palette.begin() + 6), (std::vector<uint8_t>{0, 0, 0, 15, 15, 15}));
  EXPECT_EQ(std::vector<uint8_t>(palette.end() - 3, palette.end()), (std::vector<uint8_t>{159, 91, 83}));  // 255: red 159
}

TEST(Wad2, MipLevelsOfTexturesWithoutTheFullbrightRowsHaveNone) {
  const Image picture = GlaringPicture(64, 64);
  for (const ColourMetric metric : kAllMetrics) {
    ColourChoice choice;
    choice.metric = metric;
    choice.brightness = 20;
    choice.allowed = RowsAllowed({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    const MipTexture texture = ConvertedTexture("glare", picture, choice);
    const WadFile file = BuildWad2(std::vector<WadLump>{{"glare", kMipTextureLump, MipTextureLump(texture)}});
    ASSERT_TRUE(file.built);
    const ReadMip mip = ReadMipTexture(ReadWad(file.bytes).at(0).data);
    for (int k = 0; k < 4; ++k) {
      for (const uint8_t index : mip.levels[k]) ASSERT_LT(RowOf(index), 14) << MetricName(metric) << " level " << k;
    }
    // The same picture with every row allowed does take fullbright colours,
    // at every level: the rows are what keeps them out.
    choice.allowed = RowsAllowed({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    const MipTexture open = ConvertedTexture("glare", picture, choice);
    for (int k = 0; k < 4; ++k) {
      EXPECT_TRUE(std::any_of(open.levels[k].begin(), open.levels[k].end(), [](uint8_t g) { return RowOf(g) >= 14; }))
          << MetricName(metric) << " level " << k;
    }
  }
}

TEST(Wad2, RefusesNamesItCannotHoldAndTwoLumpsOfOneName) {
  struct Case {
    std::vector<std::string> names;
    std::string problem;
  };
  const Case cases[] = {
      {{""}, "a lump has no name"},
      {{"sixteen_letters_"}, "lump name sixteen_letters_ is longer than 15 characters"},
      {{std::string("a\0b", 3)}, "a lump name holds a NUL character"},
      {{"wall", "floor", "Wall"}, "two lumps are named Wall"},  // the tools compare without case
  };
  for (const Case& c : cases) {
    std::vector<WadLump> lumps;
    for (const std::string& name : c.names) lumps.push_back({name, kPictureLump, PictureLump(1, 1, std::vector<uint8_t>{0})});
    const WadFile file = BuildWad2(lumps);
    EXPECT_FALSE(file.built);
    EXPECT_TRUE(file.bytes.empty());
    EXPECT_EQ(file.problem, c.problem);
  }
  EXPECT_TRUE(BuildWad2(std::vector<WadLump>{{"fifteen_letters", kPictureLump, {}}}).built);
  const WadFile empty = BuildWad2({});
  ASSERT_TRUE(empty.built);
  EXPECT_EQ(ReadWad(empty.bytes).size(), 0u);
}

TEST(MipTexture, OnlySidesThatAreMultiplesOf16) {
  struct Case {
    uint32_t width, height;
    bool accepted;
  };
  const Case cases[] = {{16, 16, true}, {64, 32, true}, {16384, 16, true}, {100, 64, false},
                        {64, 8, false}, {8, 8, false},   {0, 16, false},    {24, 16, false}};
  for (const Case& c : cases) EXPECT_EQ(CheckMipTextureSize(c.width, c.height).empty(), c.accepted) << c.width << "x" << c.height;
  EXPECT_EQ(CheckMipTextureSize(100, 64), "a mip texture's width and height must be multiples of 16, not 100 x 64");
}

TEST(TextureName, FromFileNames) {
  struct Case {
    std::string path;
    std::string name;
  };
  const Case cases[] = {
      {"textures/Brick_Wall.PNG", "brick_wall"},
      {"C:\\art\\#Water1.tga", "*water1"},          // a leading # is the liquid mark
      {"art/x#y.png", "x#y"},                       // only a leading one
      {"+0Lava.bmp", "+0lava"},                     // animation frames keep their prefix
      {"{Grate.png", "{grate"},
      {"a_very_long_texture_name.png", "a_very_long_tex"},  // cut to 15 at the end
      {"#a_very_long_liquid.png", "*a_very_long_li"},
      {"my pic.png", "my_pic"},                     // a blank breaks a map file's word
      {"h\xC3\xA9llo.png", "h_llo"},                // one '_' for a character beyond ASCII
      {"tab\tbell\a.png", "tab_bell_"},
      {"archive.tar.gz", "archive.tar"},            // the extension is from the last dot
      {".hidden", ".hidden"},                       // a dot that begins the name is no extension
      {"folder/", "unnamed"},
      {"", "unnamed"},
      {"#.png", "*"},
  };
  for (const Case& c : cases) EXPECT_EQ(TextureName(c.path), c.name) << c.path;
}

TEST(TextureName, CollidingNamesAreMadeUniqueWithoutTakingAnotherFilesName) {
  const std::vector<std::string> paths = {"a/wall.png",         "b/WALL.tga", "wall~1.png", "c/wall.bmp",
                                          "long_texture_name_1.png", "long_texture_name_2.png", "folder/", ".png"};
  const std::vector<std::string> expected = {"wall",   "wall~2",          "wall~1",          "wall~3",
                                             "long_texture_na", "long_texture_~1", "unnamed", ".png"};
  EXPECT_EQ(UniqueTextureNames(paths), expected);
  EXPECT_TRUE(IsSeeThroughName("{grate"));
  EXPECT_FALSE(IsSeeThroughName("grate{"));
  EXPECT_FALSE(IsSeeThroughName(""));
}

}  // namespace
