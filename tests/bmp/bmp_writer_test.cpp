// The versioned writer in process: the names it takes, the file it lays out,
// and what the reader makes of that file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp/bmp_reader.h"
#include "bmp/bmp_writer.h"
#include "bmp/current_picture.h"
#include "core/saved_file.h"
#include "palette/palette_engine.h"
#include "palette/reference_palette.h"
#include "pc/console.h"
#include "pc/file_faults.h"
#include "pc/vga.h"
#include "tests/test_support.h"

namespace {

TEST(VersionBaseTest, NameAfterTheLastSeparatorBeforeTheNextDotCutToSix) {
  struct Case {
    const char* name;
    const char* base;
  };
  const Case cases[] = {
      {"PICTURE.BMP", "PICTUR"},     {"RED.BMP", "RED"},
      {"C:\\SKINS\\RED.BMP", "RED"}, {"C:\\PIC.OLD\\SKIN.BMP", "SKIN"},
      {"pics/sub.d/ab.c.BMP", "ab"}, {"A\\B/C.BMP", "C"},
      {".BMP", ""},                  {"NODOT", "NODOT"},
      {"ABCDEFGHIJ", "ABCDEF"},      {"ABCDEF.BMP", "ABCDEF"},
      {"FOLDER/", ""},
      // Six bytes, but never half a UTF-8 character: a character that the
      // cut would split is left out whole.
      {"ABCDE\xc3\xbc.BMP", "ABCDE"},             // u-umlaut, bytes 6 and 7
      {"ABCD\xc3\xbc.BMP", "ABCD\xc3\xbc"},        // ends on the sixth byte: kept
      {"ABCD\xe2\x82\xacX.BMP", "ABCD"},          // euro sign, bytes 5 to 7
      {"AB\xf0\x9f\x8e\xa8XY.BMP", "AB\xf0\x9f\x8e\xa8"},  // four bytes ending on the sixth
      {"ABC\xf0\x9f\x8e\xa8.BMP", "ABC"},          // four bytes from the fourth
      // Bytes that are not UTF-8 are cut at six as they stand.
      {"ABCDE\xe9" "FG.BMP", "ABCDE\xe9"},
      {"ABCDE\xbc\xbc.BMP", "ABCDE\xbc"},
      {"A\xbc\xbc\xbc\xbc\xbc\xbc.BMP", "A\xbc\xbc\xbc\xbc\xbc"},
  };
  for (const Case& c : cases) EXPECT_EQ(VersionBase(c.name), c.base) << c.name;
}

// Saves from inside a fresh folder with its output folder OUT, the picture
// loaded from PICTURE.BMP and a ColourMap that moves every colour.
class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path);
    std::filesystem::create_directory("OUT");
    ResetProgramState();
    TheJob.OutputFolder = "OUT";
    TheJob.CurrentPicture = "PICTURE.BMP";
    for (int i = 0; i < 256; ++i) {
      TheSelection.ColourMap[static_cast<std::size_t>(i)] = static_cast<int16_t>((i * 7 + 3) % 256);
    }
  }
  void TearDown() override {
    std::filesystem::current_path(start_);
    ResetProgramState();
  }

  void Load(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels) {
    WriteFileBytes(folder_.Join("PICTURE.BMP"), MakeBmp(width, height, {}, pixels));
    ASSERT_EQ(AnalysePicture(), Analysis::Accepted);
  }

  static std::vector<std::array<uint8_t, 3>> GamePalette() {
    std::vector<std::array<uint8_t, 3>> palette;
    for (const auto& entry : TheTables.ReferencePalette) {
      palette.push_back({static_cast<uint8_t>(entry[kBlue]), static_cast<uint8_t>(entry[kGreen]),
                         static_cast<uint8_t>(entry[kRed])});
    }
    return palette;
  }

  TempFolder folder_;
  std::filesystem::path start_;
};

// The written file is compared with the layout built independently, then read
// back: accepted, with the game palette, the translated pixels.
TEST_F(WriterTest, WritesTheLayoutAndReadsBackForEveryPaddingWidth) {
  struct Case {
    uint32_t width;
    uint32_t height;
  };
  const Case cases[] = {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {13, 2}, {320, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<uint8_t> pixels(static_cast<std::size_t>(c.width) * c.height);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 13 + i / 7);
    Load(c.width, c.height, pixels);

    WriteNewFile();
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder_.path));
    ASSERT_EQ(TheJob.LastSavedVersion, "PICTUR_0.BMP");

    std::vector<uint8_t> mapped;
    for (uint8_t p : pixels) mapped.push_back(static_cast<uint8_t>(TheSelection.ColourMap[p]));
    const std::vector<uint8_t> written = ReadFileBytes(folder_.Join("OUT/PICTUR_0.BMP"));
    EXPECT_EQ(written, MakeBmp(c.width, c.height, GamePalette(), mapped));

    SetTextMode();
    TheJob.CurrentPicture = "OUT/PICTUR_0.BMP";
    ASSERT_EQ(AnalysePicture(), Analysis::Accepted);
    EXPECT_EQ(TheJob.CurrentPictureData.palette, TheTables.ReferencePalette);
    for (uint32_t y = 1; y <= c.height; ++y) {
      for (uint32_t x = 1; x <= c.width; ++x) {
        ASSERT_EQ(PixelAt(TheJob.CurrentPictureData, x, y), mapped[(y - 1) * c.width + (x - 1)]);
      }
    }
    std::filesystem::remove("OUT/PICTUR_0.BMP");
    TheJob.CurrentPicture = "PICTURE.BMP";
  }
}

TEST_F(WriterTest, FillsGapsFirstAndWritesNothingOnceAll36NamesAreTaken) {
  Load(2, 2, {1, 2, 3, 4});
  WriteFileBytes(folder_.Join("OUT/PICTUR_0.BMP"), {'k', 'e', 'e', 'p'});
  WriteFileBytes(folder_.Join("OUT/pictur_2.bmp"), {'k', 'e', 'e', 'p'});

  WriteNewFile();
  EXPECT_EQ(TheJob.LastSavedVersion, "PICTUR_1.BMP");
  WriteNewFile();
  EXPECT_EQ(TheJob.LastSavedVersion, "PICTUR_3.BMP");

  const std::string versions = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t i = 4; i < versions.size(); ++i) {
    WriteNewFile();
    EXPECT_EQ(TheJob.LastSavedVersion, std::string("PICTUR_") + versions[i] + ".BMP");
  }
  const auto countBefore = std::distance(std::filesystem::directory_iterator("OUT"), {});
  EXPECT_EQ(countBefore, 36);

  SetTextMode();
  WriteNewFile();
  EXPECT_EQ(TheJob.LastSavedVersion, "");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder_.path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("OUT"), {}), 36);
  EXPECT_EQ(ReadFileText(folder_.Join("OUT/PICTUR_0.BMP")), "keep");
  EXPECT_EQ(ReadFileText(folder_.Join("OUT/pictur_2.bmp")), "keep");
  std::string line;
  for (int column = 0; column < kTextColumns; ++column) {
    line += static_cast<char>(TheConsole.TextScreen[static_cast<std::size_t>(column)].character);
  }
  EXPECT_EQ(line.substr(0, line.find_last_not_of(' ') + 1), "NewFile: All 36 versions exist, nothing saved");
}

// Names held by entries of any kind, in any case, are passed over, and a
// version stands under its name only once it is whole.
TEST_F(WriterTest, EntriesOfEveryKindUnderVersionNamesArePassedOver) {
  Load(2, 2, {1, 2, 3, 4});
  std::filesystem::create_directory(folder_.Join("OUT/PICTUR_0.BMP"));
  ASSERT_EQ(symlink("NOWHERE", folder_.Join("OUT/pictur_1.bmp").c_str()), 0);
  ASSERT_EQ(mkfifo(folder_.Join("OUT/PICTUR_2.bmp").c_str(), 0644), 0);
  WriteNewFile();
  EXPECT_EQ(TheJob.LastSavedVersion, "PICTUR_3.BMP");
  EXPECT_EQ(ReadFileBytes(folder_.Join("OUT/PICTUR_3.BMP")).size(), 1078u + 4 * 2);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Join("OUT")), {}), 4);
}

// Names taken after the folder was listed (here: a listing that found
// nothing, so every name is tried) are refused when the version is named,
// and the save moves on; when none is left, nothing is saved and nothing of
// the written version stays.
TEST_F(WriterTest, NamesTakenSinceTheListingMoveTheSaveOn) {
  Load(2, 2, {1, 2, 3, 4});
  for (std::size_t i = 0; i < 5; ++i) {
    WriteFileBytes(folder_.Join("OUT/") + VersionName("PICTUR", kVersionCharacters[i]), {'k'});
  }
  const auto listingFindsNothing = [] {
    // The save's operations: MarkCurrentDirectory, ChangeDirectory, then the listing.
    TheFileFaults.FileOperationCount = 0;
    TheFileFaults.FileFaultAt = 3;
    TheFileFaults.FileFaultErrno = ENOENT;
  };
  listingFindsNothing();
  WriteNewFile();
  EXPECT_STREQ(TheFileFaults.FaultedOperation, "FindFirstFile");
  EXPECT_EQ(TheJob.LastSavedVersion, "PICTUR_5.BMP");
  EXPECT_EQ(ReadFileBytes(folder_.Join("OUT/PICTUR_5.BMP")).size(), 1086u);

  for (std::size_t i = 6; i < kVersionCharacters.size(); ++i) {
    WriteFileBytes(folder_.Join("OUT/") + VersionName("PICTUR", kVersionCharacters[i]), {'k'});
  }
  SetTextMode();
  ClearScreen();
  listingFindsNothing();
  WriteNewFile();
  EXPECT_EQ(TheJob.LastSavedVersion, "");
  EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(folder_.path));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Join("OUT")), {}), 36);
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Join("OUT"))) {
    if (entry.path().filename() != "PICTUR_5.BMP") {
      EXPECT_EQ(ReadFileText(entry.path()), "k") << entry.path();
    }
  }
  // The five status lines of the version written, then the message.
  std::string screen;
  for (int row = 0; row < 7; ++row) {
    std::string line;
    for (int column = 0; column < kTextColumns; ++column) {
      line += static_cast<char>(TheConsole.TextScreen[static_cast<std::size_t>(row * kTextColumns + column)].character);
    }
    screen += line.substr(0, line.find_last_not_of(' ') + 1) + "\n";
  }
  EXPECT_TRUE(screen.starts_with("OldPicSize X/Y:  2 x 2\nNewPicSize X/Y:  2 x 2\n")) << screen;
  EXPECT_NE(screen.find("NewFileSize:        1086  1086\nNewFile: All 36 versions exist, nothing saved\n"),
            std::string::npos)
      << screen;
}

}  // namespace
