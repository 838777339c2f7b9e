// Models built byte by byte (tests/quake/game_file_builder.h): every skin,
// single or in a group, read and named; skins put back into a copy, every
// other byte kept.
#include "quake/mdl_skins.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "quake/game_picture.h"
#include "tests/quake/game_file_builder.h"

namespace {

// Reads a model of three skins, the middle one a group of three pictures, and then writes pictures
// back by name. PatternPixels gives each seed its own pixels, so a picture read from the wrong
// place fails the comparison. For writing, the expected file is built from scratch with another
// seed and compared whole, which covers the bytes around the skin too. Bytes copies a span into a
// vector, because spans have no equality operator of their own.
std::vector<uint8_t> Bytes(std::span<const uint8_t> span) { return {span.begin(), span.end()}; }

constexpr uint32_t kWidth = 20;   // the engine asks for multiples of 4 only
constexpr uint32_t kHeight = 13;

// A seed other than 0 replaces the last picture of the group, the one listed as player_skin1_2; 0
// keeps seed 4 there.
std::vector<BuiltSkin> Skins(uint32_t changedSeed = 0) {
  const auto pixels = [](uint32_t seed) { return PatternPixels(kWidth, kHeight, seed); };
  return {{{pixels(1)}, false}, {{pixels(2), pixels(3), pixels(changedSeed != 0 ? changedSeed : 4)}, true}, {{pixels(5)}, false}};
}

TEST(MdlSkins, EverySkinSingleOrInAGroupIsReadAndNamed) {
  const std::vector<uint8_t> model = BuildMdl(kWidth, kHeight, Skins());
  const MdlSkins skins = ReadMdlSkins(model);
  ASSERT_TRUE(skins.read) << skins.problem;
  EXPECT_EQ(skins.width, kWidth);
  EXPECT_EQ(skins.height, kHeight);
  const std::vector<GamePicture> pictures = ListMdlPictures(skins, "player");
  const std::vector<std::string> names = {"player_skin0", "player_skin1_0", "player_skin1_1", "player_skin1_2",
                                          "player_skin2"};
  // Seeds in listing order: the group's pictures stand between the two single skins.
  const uint32_t seeds[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(pictures.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(pictures[i].name, names[i]);
    EXPECT_EQ(pictures[i].kind, GamePictureKind::Skin);
    EXPECT_EQ(Bytes(pictures[i].levels[0]), PatternPixels(kWidth, kHeight, seeds[i])) << names[i];
  }
  // The header, two single skins, the group's kind, count and three intervals, then four more pictures.
  EXPECT_EQ(skins.end, 84 + 2 * (4 + kWidth * kHeight) + 4 + 4 + 12 + 3 * kWidth * kHeight);
}

TEST(MdlSkins, SkinsPutBackChangeOnlyTheirPixels) {
  const std::vector<uint8_t> model = BuildMdl(kWidth, kHeight, Skins());
  // Putting back the pixels a skin already has must give the same file, byte for byte.
  const BuiltFile same =
      ReplaceMdlSkins(model, "player", std::vector<SkinPixels>{{"player_skin0", PatternPixels(kWidth, kHeight, 1)}});
  ASSERT_TRUE(same.built) << same.problem;
  EXPECT_EQ(same.bytes, model);

  // The name is written in other capitals than the listed player_skin1_2 and still has to find it.
  const BuiltFile changed =
      ReplaceMdlSkins(model, "player", std::vector<SkinPixels>{{"Player_Skin1_2", PatternPixels(kWidth, kHeight, 60)}});
  ASSERT_TRUE(changed.built) << changed.problem;
  EXPECT_EQ(changed.bytes, BuildMdl(kWidth, kHeight, Skins(60)));

  // The skins end at player_skin2, so this number is one too high.
  EXPECT_EQ(ReplaceMdlSkins(model, "player", std::vector<SkinPixels>{{"player_skin3", PatternPixels(kWidth, kHeight, 1)}})
                .problem,
            "the model holds no skin named player_skin3");
  // The name is right but the pixels are one row short: 20 * 12 = 240 against 20 * 13 = 260.
  EXPECT_EQ(ReplaceMdlSkins(model, "player", std::vector<SkinPixels>{{"player_skin2", PatternPixels(kWidth, 12, 1)}})
                .problem,
            "player_skin2 has 240 pixels, not the 260 of the model's 20 x 13 skins");
}

}  // namespace
