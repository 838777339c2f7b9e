// huesmith-convert writing the game's own files: a WAD2 of mip textures read
// back by the tests' reader (written from the format's description, not from
// our writer), the picture lumps, and the leak counts of every mip level.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "core/colour_metric.h"
#include "image/decode_image.h"
#include "tests/convert/convert_support.h"
#include "tests/image/image_builder.h"
#include "tests/core/colour_test_support.h"
#include "tests/quake/wad_reader.h"

namespace {

// Blocks of 8x8 pixels of one colour each, many of them game colours of the
// fullbright rows 14 and 15 or near them: a block's average is its own
// colour at every mip level down to 8x8 pixels a block.
Image FullbrightBlocks(uint32_t width, uint32_t height) {
  return MakePicture(width, height, [](uint32_t x, uint32_t y) -> uint32_t {
    const uint32_t block = (x / 8) * 7 + (y / 8) * 3;
    if (block % 3 == 0) return 0xFF000000 | GameRgb(224 + static_cast<int>(block % 32));
    return 0xFF000000 | PackRgb(static_cast<uint8_t>(255 - block * 9 % 64), static_cast<uint8_t>(block * 37 % 256),
                                static_cast<uint8_t>(block * 11 % 80));
  });
}

// The game colours of a PNG the converter wrote.
std::vector<uint8_t> PngColours(const std::string& path) {
  uint32_t width = 0, height = 0;
  return SavedGameColours(ReadFileBytes(path), width, height);
}

// Pixels of rows 14 and 15, the see-through 255 aside when seeThrough.
int CountFullbright(const std::vector<uint8_t>& colours, bool seeThrough = false) {
  int count = 0;
  for (const uint8_t g : colours) count += g >= 224 && !(seeThrough && g == 255) ? 1 : 0;
  return count;
}

TEST(ConvertWad, TexturesReadBackByTheFormatsDescription) {
  TempFolder folder;
  WriteFileBytes(folder.Join("brick.png"), MakePngFile(FullbrightBlocks(64, 32)));
  WriteFileBytes(folder.Join("#Lava.png"), MakePngFile(FullbrightBlocks(16, 16)));
  // Left half see-through: every level keeps it so, and 255 marks nothing else.
  WriteFileBytes(folder.Join("{grate.png"), MakePngFile(MakePicture(32, 16, [](uint32_t x, uint32_t y) -> uint32_t {
                   return x < 16 ? 0x00FFFFFF : 0xFF000000 | GameRgb(static_cast<int>(240 + (x + y) % 16));
                 })));
  const std::vector<std::string> inputs = {"brick.png", "#Lava.png", "{grate.png"};
  for (const std::string& rows : {std::string("0-13"), std::string("0-15")}) {
    SCOPED_TRACE("rows " + rows);
    std::vector<std::string> words = {"--rows", rows, "--format", "wad", "-o", "out/textures.wad", "--force",
                                      "--report", "report.json"};
    words.insert(words.end(), inputs.begin(), inputs.end());
    const RunResult run = RunConvert(folder.path, words);
    ASSERT_EQ(run.status, 0) << run.errors;
    // The full size of each converted as a PNG, for level 0; a { texture is see-through.
    const std::vector<std::string> png = {"--rows", rows, "--format", "png", "--same-name", "--force", "-o", "png"};
    for (const std::vector<std::string>& more : {std::vector<std::string>{"brick.png", "#Lava.png"},
                                                 std::vector<std::string>{"--transparent", "{grate.png"}}) {
      std::vector<std::string> pngWords = png;
      pngWords.insert(pngWords.end(), more.begin(), more.end());
      const RunResult converted = RunConvert(folder.path, pngWords);
      ASSERT_EQ(converted.status, 0) << converted.errors;
    }

    const std::vector<ReadLump> lumps = ReadWad(ReadFileBytes(folder.Join("out/textures.wad")));
    ASSERT_EQ(lumps.size(), 3u);
    const char* names[] = {"brick", "*lava", "{grate"};
    const uint32_t widths[] = {64, 16, 32}, heights[] = {32, 16, 16};
    const std::string report = ReadFileText(folder.Join("report.json"));
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_EQ(lumps[i].name, names[i]);
      EXPECT_EQ(lumps[i].type, 0x44);
      const uint32_t w = widths[i], h = heights[i];
      ASSERT_EQ(lumps[i].data.size(), 40 + w * h * 85 / 64);
      const ReadMip mip = ReadMipTexture(lumps[i].data);
      EXPECT_EQ(mip.name, names[i]);
      EXPECT_EQ(mip.width, w);
      EXPECT_EQ(mip.height, h);
      EXPECT_EQ(mip.offsets, (std::array<uint32_t, 4>{40, 40 + w * h, 40 + w * h * 5 / 4, 40 + w * h * 21 / 16}));
      const std::string stem = inputs[static_cast<std::size_t>(i)].substr(0, inputs[static_cast<std::size_t>(i)].size() - 4);
      EXPECT_EQ(mip.levels[0], PngColours(folder.Join("png/" + stem + ".png")));
      std::string mipCounts;
      for (int k = 1; k < 4; ++k) {
        const std::vector<uint8_t>& level = mip.levels[k];
        const uint32_t lw = w >> k;
        for (std::size_t p = 0; p < level.size(); ++p) {
          const uint32_t x = static_cast<uint32_t>(p % lw) << k, y = static_cast<uint32_t>(p / lw) << k;
          const uint8_t full = mip.levels[0][y * w + x];
          if (i == 2) {
            // See-through exactly where the full size is, and 255 nowhere else.
            EXPECT_EQ(level[p] == 255, full == 255) << "level " << k << " pixel " << p;
          } else {
            // A block of one colour is that colour, matched as the full size matched it.
            EXPECT_EQ(level[p], full) << "level " << k << " pixel " << p;
          }
          // No fullbright colour leaks in; the see-through 255 of a { texture is none.
          if (rows == "0-13" && !(i == 2 && level[p] == 255)) {
            EXPECT_LT(level[p], 224) << "level " << k << " pixel " << p;
          }
        }
        mipCounts += (k > 1 ? ", " : "") + std::to_string(CountFullbright(level, i == 2));
      }
      EXPECT_NE(report.find("\"lump\": \"" + std::string(names[i]) + "\""), std::string::npos);
      EXPECT_NE(report.find("\"mipFullbrightPixels\": [" + mipCounts + "]"), std::string::npos) << mipCounts << report;
    }
    if (rows == "0-15") {
      EXPECT_GT(CountFullbright(ReadMipTexture(lumps[0].data).levels[1]), 0) << "rows 14 and 15 allowed";
    }
  }
}

TEST(ConvertWad, WrittenWholeOrNotAtAll) {
  TempFolder folder;
  WriteFileBytes(folder.Join("good.png"), MakePngFile(FullbrightBlocks(32, 32)));
  WriteFileBytes(folder.Join("odd.png"), MakePngFile(FullbrightBlocks(40, 16)));
  const RunResult refused = RunConvert(folder.path, {"--format", "wad", "-o", "t.wad", "good.png", "odd.png"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.errors,
            "odd.png: a mip texture's width and height must be multiples of 16, not 40 x 16\n"
            "t.wad: not written: 1 picture was refused\n");
  EXPECT_FALSE(FileExists(folder.Join("t.wad")));

  const std::vector<uint8_t> old = {'o', 'l', 'd'};
  WriteFileBytes(folder.Join("t.wad"), old);
  const RunResult exists = RunConvert(folder.path, {"--format", "wad", "-o", "t.wad", "good.png"});
  EXPECT_EQ(exists.status, 2);
  EXPECT_EQ(exists.errors, "huesmith-convert: t.wad exists (--force replaces it)\n");
  EXPECT_EQ(ReadFileBytes(folder.Join("t.wad")), old);
  const RunResult forced = RunConvert(folder.path, {"--format", "wad", "-o", "t.wad", "--force", "good.png"});
  EXPECT_EQ(forced.status, 0) << forced.errors;
  EXPECT_EQ(ReadWad(ReadFileBytes(folder.Join("t.wad"))).size(), 1u);
  EXPECT_EQ(FolderNames(folder.path), (std::vector<std::string>{"good.png", "odd.png", "t.wad"}));
}

// A texture from the game, stored in the game palette with index 255 as its
// see-through mark: under a { name that index stays out of every average.
TEST(ConvertWad, IndexedSeeThroughStaysOutOfTheMipLevels) {
  TempFolder folder;
  std::vector<std::array<uint8_t, 3>> gamePalette(256);
  for (int g = 0; g < 256; ++g) {
    const uint32_t rgb = GameRgb(g);
    gamePalette[static_cast<std::size_t>(g)] = {BlueOf(rgb), GreenOf(rgb), RedOf(rgb)};
  }
  std::vector<uint8_t> indices(32 * 16);
  for (std::size_t p = 0; p < indices.size(); ++p) indices[p] = p % 32 < 16 ? 255 : static_cast<uint8_t>(32 + p % 7);
  WriteFileBytes(folder.Join("{fence.bmp"), MakeBmp(32, 16, gamePalette, indices));
  const RunResult run = RunConvert(folder.path, {"--format", "wad", "-o", "t.wad", "--keep-exact", "{fence.bmp"});
  ASSERT_EQ(run.status, 0) << run.errors;
  const std::vector<ReadLump> lumps = ReadWad(ReadFileBytes(folder.Join("t.wad")));
  ASSERT_EQ(lumps.size(), 1u);
  const ReadMip mip = ReadMipTexture(lumps[0].data);
  EXPECT_EQ(mip.levels[0], indices) << "kept as it was";
  for (int k = 1; k < 4; ++k) {
    const uint32_t width = 32 >> k;
    for (std::size_t p = 0; p < mip.levels[k].size(); ++p) {
      EXPECT_EQ(mip.levels[k][p] == 255, p % width < width / 2) << "level " << k << " pixel " << p;
    }
  }
}

TEST(ConvertLmp, PictureLumpsHoldTheSizeAndTheConvertedPixels) {
  TempFolder folder;
  WriteFileBytes(folder.Join("conback.png"), MakePngFile(FullbrightBlocks(13, 7)));
  const RunResult lmp = RunConvert(folder.path, {"--format", "lmp", "conback.png"});
  ASSERT_EQ(lmp.status, 0) << lmp.errors;
  EXPECT_EQ(lmp.output.rfind("conback.png  -> CONBAC_0.LMP  13x7", 0), 0u) << lmp.output;
  const RunResult png = RunConvert(folder.path, {"--format", "png", "--same-name", "-o", "png", "conback.png"});
  ASSERT_EQ(png.status, 0) << png.errors;
  const std::vector<uint8_t> bytes = ReadFileBytes(folder.Join("CONBAC_0.LMP"));
  ASSERT_EQ(bytes.size(), 8u + 13 * 7);
  EXPECT_EQ(Field(bytes, 0), 13u);
  EXPECT_EQ(Field(bytes, 4), 7u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.end()), PngColours(folder.Join("png/conback.png")));
}

}  // namespace
