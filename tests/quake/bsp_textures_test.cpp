// Maps built byte by byte (tests/quake/game_file_builder.h) in each version:
// their textures read, those without pixels listed with the reason, and
// textures put back into a copy, every other byte kept.
#include "quake/bsp_textures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quake/game_picture.h"
#include "quake/mip_texture.h"
#include "tests/image/image_test_support.h"
#include "tests/quake/game_file_builder.h"

namespace {

// Copies the span into a vector, because std::span has no == and the expected levels are vectors.
std::vector<uint8_t> Bytes(std::span<const uint8_t> span) { return {span.begin(), span.end()}; }

// The tests address these slots by index, so the order matters: 0, 2 and 4 carry pixels, 1 is an
// empty slot, and 3 has only a header. Both sides of each sized texture are multiples of 16, so
// all three halvings come out whole.
const std::vector<BuiltBspTexture> kTextures = {
    {BuiltBspTexture::Embedded, "city4_2", 64, 32, 1},
    {BuiltBspTexture::Missing, "", 0, 0, 0},
    {BuiltBspTexture::Embedded, "*lava1", 16, 16, 2},
    {BuiltBspTexture::External, "wizmet1_1", 32, 48, 0},
    {BuiltBspTexture::Embedded, "+0slip", 48, 16, 3},
};

// Takes its levels from the same generator as BuildBsp, so equal size and seed give exactly the
// bytes already in the map.
MipTexture TextureOf(const std::string& name, uint32_t width, uint32_t height, uint32_t seed) {
  MipTexture texture{name, width, height, {}};
  texture.levels = MipLevelsOf(width, height, seed);
  return texture;
}

class EveryVersion : public testing::TestWithParam<const char*> {};

TEST_P(EveryVersion, TexturesAreReadAndThoseWithoutPixelsListed) {
  const std::vector<uint8_t> map = BuildBsp(GetParam(), kTextures);
  const BspTextures textures = ReadBspTextures(map);
  ASSERT_TRUE(textures.read) << textures.problem;
  EXPECT_EQ(textures.version, GetParam());
  const std::vector<GamePicture> pictures = ListBspPictures(textures);
  ASSERT_EQ(pictures.size(), 5u);
  // Only the embedded slots have levels to compare; the other two are checked by their reasons
  // below.
  for (const std::size_t i : {0u, 2u, 4u}) {
    const BuiltBspTexture& built = kTextures[i];
    EXPECT_EQ(pictures[i].name, built.name);
    EXPECT_EQ(pictures[i].width, built.width);
    EXPECT_EQ(pictures[i].height, built.height);
    EXPECT_EQ(pictures[i].absent, "");
    const auto levels = MipLevelsOf(built.width, built.height, built.seed);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Bytes(pictures[i].levels[k]), levels[k]) << built.name << " level " << k;
  }
  EXPECT_EQ(pictures[1].absent, "no texture in slot 1 (offset -1)");
  EXPECT_EQ(pictures[3].name, "wizmet1_1");
  // The size still comes through for an external texture, since its header is in the map even
  // though its pixels are not.
  EXPECT_EQ(pictures[3].width, 32u);
  EXPECT_EQ(pictures[3].absent, "its pixels are not in the map but in a WAD (all four level offsets are 0)");
  EXPECT_TRUE(pictures[3].levels[0].empty());
}

TEST_P(EveryVersion, TexturesPutBackChangeOnlyTheirLevels) {
  const std::vector<uint8_t> map = BuildBsp(GetParam(), kTextures);
  // Put back as they were: the same file.
  const std::vector<MipTexture> same = {TextureOf("city4_2", 64, 32, 1), TextureOf("+0SLIP", 48, 16, 3)};
  // One name is given as +0SLIP while the map holds +0slip. Equal output therefore shows both that
  // the lookup ignores case and that the stored spelling is kept.
  const BuiltFile unchanged = ReplaceBspTextures(map, same);
  ASSERT_TRUE(unchanged.built) << unchanged.problem;
  EXPECT_EQ(unchanged.bytes, map);

  // New pixels: the map built with them is the map expected, byte for byte.
  std::vector<BuiltBspTexture> changed = kTextures;
  // Only the seed changes, so sizes and offsets stay put. Going from 2 to 40 shifts every pixel by
  // 38 * 29 = 1102, which is 78 modulo 256, so no pixel keeps its old value by chance.
  changed[2].seed = 40;
  const BuiltFile replaced = ReplaceBspTextures(map, std::vector<MipTexture>{TextureOf("*lava1", 16, 16, 40)});
  ASSERT_TRUE(replaced.built) << replaced.problem;
  EXPECT_EQ(replaced.bytes, BuildBsp(GetParam(), changed));
}

INSTANTIATE_TEST_SUITE_P(Bsp, EveryVersion, testing::Values("29", "BSP2", "2PSB"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, which all three version strings satisfy.
                           return std::string("version_") + info.param;
                         });

TEST(BspPutBack, RefusesTexturesThatDoNotFitTheirPlace) {
  const std::vector<uint8_t> map = BuildBsp("29", kTextures);
  MipTexture shortLevel = TextureOf("*lava1", 16, 16, 0);
  // Level 2 of a 16 x 16 texture is 4 x 4, so dropping one byte leaves 15 of 16 while the stated
  // width and height still match the map.
  shortLevel.levels[2].pop_back();
  // Each entry trips a different check. The swapped 32 x 64 has as many pixels as 64 x 32, so only
  // a comparison of the sides themselves can reject it.
  const struct {
    MipTexture texture;
    const char* problem;
  } cases[] = {
      {TextureOf("nothing", 16, 16, 0), "the file holds no picture named nothing"},
      {TextureOf("city4_2", 32, 64, 0), "city4_2 is 64 x 32 in the file, not 32 x 64"},
      {TextureOf("wizmet1_1", 32, 48, 0),
       "wizmet1_1 cannot be replaced: its pixels are not in the map but in a WAD (all four level offsets are 0)"},
      {shortLevel, "*lava1's level 2 holds 15 pixels, not 16"},
  };
  for (const auto& put : cases) {
    const BuiltFile result = ReplaceBspTextures(map, std::vector<MipTexture>{put.texture});
    EXPECT_FALSE(result.built);
    EXPECT_EQ(result.problem, put.problem);
    // A refusal must hand back no bytes at all, not a partly changed copy.
    EXPECT_TRUE(result.bytes.empty());
  }
  std::vector<uint8_t> halfLife = map;
  // The version is stored low byte first, so changing the first byte alone turns 29 into 30.
  halfLife[0] = 30;
  EXPECT_EQ(ReadBspTextures(halfLife).problem, "BSP version 30 (Half-Life's) is not read");
}

}  // namespace
