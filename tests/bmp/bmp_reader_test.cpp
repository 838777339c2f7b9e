// The picture reader in process: what lands in CurrentPictureData, the
// padding it skips, and the files it gives up on with error 5 or 9.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bmp/bmp_reader.h"
#include "bmp/current_picture.h"
#include "core/byte_order.h"
#include "palette/palette_engine.h"
#include "pc/area.h"
#include "pc/console.h"
#include "pc/dos_error.h"
#include "pc/vga.h"
#include "tests/test_support.h"

namespace {

// Works inside a fresh folder on the picture PICTURE.BMP, with the text
// screen cleared so that the reader's lines can be looked for.
class ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_.path);
    ResetProgramState();
    TheJob.CurrentPicture = "PICTURE.BMP";
  }
  void TearDown() override {
    std::filesystem::current_path(start_);
    ResetProgramState();
  }

  Analysis Read(const std::vector<uint8_t>& bytes) {
    WriteFileBytes(folder_.Join("PICTURE.BMP"), bytes);
    return AnalysePicture();
  }

  // The DOS error number the reader raised, or 0 when it returned.
  int ErrorReading(const std::vector<uint8_t>& bytes) {
    try {
      Read(bytes);
    } catch (const DosError& error) {
      return error.number;
    }
    return 0;
  }

  // Everything on the text screen, rows joined by newlines.
  static std::string Screen() {
    std::string text;
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < kTextColumns; ++column) {
        const std::size_t cell = static_cast<std::size_t>(row * kTextColumns + column);
        text += static_cast<char>(TheConsole.TextScreen[cell].character);
      }
      text += '\n';
    }
    return text;
  }

  static bool OnScreen(const std::string& text) { return Screen().find(text) != std::string::npos; }

  TempFolder folder_;
  std::filesystem::path start_;
};

// Pixels row by row from the top, each value distinct from zero and from its neighbours.
std::vector<uint8_t> Pattern(uint32_t width, uint32_t height) {
  std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(1 + i % 251);
  return pixels;
}

// Sets the 2-byte or 4-byte little-endian field at offset.
void Patch(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value, int size) {
  if (size == 2) {
    PutLittle16(bytes, offset, static_cast<uint16_t>(value));
  } else {
    PutLittle32(bytes, offset, value);
  }
}

TEST_F(ReaderTest, LoadsHeaderPaletteAndPixelsWithRowOneAtTheTop) {
  std::vector<std::array<uint8_t, 3>> palette = {{0, 5, 9}, {255, 13, 17}, {6, 8, 253}};
  std::vector<uint8_t> bytes = MakeBmp(3, 2, palette, {1, 2, 0, 3, 4, 5});
  Patch(bytes, 2, 12345, 4);  // a bfSize that disagrees with the length is kept as stored
  TheSelection.Brightness = 25;
  AreaNumber = Area::NewFileWrite;

  ASSERT_EQ(Read(bytes), Analysis::Accepted);
  const Picture& picture = TheJob.CurrentPictureData;
  EXPECT_EQ(TheSelection.Brightness, 0);
  EXPECT_EQ(AreaNumber, Area::Editor);
  EXPECT_EQ(picture.fileLength, bytes.size());
  EXPECT_EQ(picture.declaredFileSize, 12345u);
  EXPECT_EQ(picture.width, 3u);
  EXPECT_EQ(picture.height, 2u);
  EXPECT_EQ(picture.bitsPerPixel, 8);

  using Entry = std::array<int16_t, 3>;
  EXPECT_EQ(picture.palette[0], (Entry{0, 5, 9}));
  EXPECT_EQ(picture.palette[1], (Entry{255, 13, 17}));
  EXPECT_EQ(picture.palette[2], (Entry{6, 8, 253}));
  EXPECT_EQ(picture.dacPalette[0], (Entry{0, 0, 2}));
  EXPECT_EQ(picture.dacPalette[1], (Entry{63, 2, 4}));
  EXPECT_EQ(picture.dacPalette[2], (Entry{1, 1, 62}));

  const std::vector<uint8_t> expected = {
      0, 0, 0, 0,  // row 0 is never written
      0, 1, 2, 0,  // row 1, the top row, stored last in the file
      0, 3, 4, 5,
  };
  EXPECT_EQ(picture.pixels, expected);
  EXPECT_FALSE(OnScreen("Error")) << Screen();
  EXPECT_FALSE(OnScreen("FileTooLong")) << Screen();
}

// Padding bytes hold garbage here, so a reader that kept them as pixels, or
// skipped the wrong number, would show in the store or in the length check.
TEST_F(ReaderTest, SkipsTheRowPaddingOfEveryWidth) {
  struct Case {
    uint32_t width;
    uint32_t padding;
  };
  const Case cases[] = {{1, 3}, {2, 2}, {3, 1}, {4, 0}, {13, 3}, {320, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    const uint32_t height = 3;
    const std::vector<uint8_t> pixels = Pattern(c.width, height);
    std::vector<uint8_t> bytes = MakeBmp(c.width, height, {}, pixels);
    ASSERT_EQ(bytes.size(), 1078 + (c.width + c.padding) * height);
    for (uint32_t row = 0; row < height; ++row) {
      for (uint32_t i = 0; i < c.padding; ++i) bytes[1078 + row * (c.width + c.padding) + c.width + i] = 0xEE;
    }
    ClearScreen();
    ASSERT_EQ(Read(bytes), Analysis::Accepted);
    for (uint32_t y = 1; y <= height; ++y) {
      for (uint32_t x = 1; x <= c.width; ++x) {
        ASSERT_EQ(PixelAt(TheJob.CurrentPictureData, x, y), pixels[(y - 1) * c.width + (x - 1)]) << x << "," << y;
      }
    }
    EXPECT_FALSE(OnScreen("FileTooLong")) << Screen();
    EXPECT_FALSE(OnScreen("FileTooShort")) << Screen();
  }
}

TEST_F(ReaderTest, TopRowWithoutItsPaddingIsReadSilently) {
  std::vector<uint8_t> bytes = MakeBmp(13, 2, {}, Pattern(13, 2));
  bytes.erase(bytes.end() - 3, bytes.end());
  ASSERT_EQ(Read(bytes), Analysis::Accepted);
  EXPECT_EQ(PixelAt(TheJob.CurrentPictureData, 13, 1), Pattern(13, 2)[12]);
  EXPECT_FALSE(OnScreen("Analyse: File")) << Screen();
}

// The store is made anew for every picture, so pixels a short file does not
// supply are 0 even where the previous picture had colours.
TEST_F(ReaderTest, ShortPixelDataLeavesTheRestZeroAndTheNextPictureIsReadInFull) {
  const std::vector<uint8_t> full = MakeBmp(4, 3, {}, Pattern(4, 3));
  ASSERT_EQ(Read(full), Analysis::Accepted);

  // The bottom row and two pixels of the middle row are there.
  std::vector<uint8_t> cut(full.begin(), full.begin() + 1078 + 4 + 2);
  ASSERT_EQ(Read(cut), Analysis::Accepted);
  EXPECT_TRUE(OnScreen("Analyse: FileTooShort-Error")) << Screen();
  const std::vector<uint8_t> pattern = Pattern(4, 3);
  for (uint32_t y = 1; y <= 3; ++y) {
    for (uint32_t x = 1; x <= 4; ++x) {
      const bool wasRead = y == 3 || (y == 2 && x <= 2);
      EXPECT_EQ(PixelAt(TheJob.CurrentPictureData, x, y), wasRead ? pattern[(y - 1) * 4 + (x - 1)] : 0)
          << x << "," << y;
    }
  }

  ClearScreen();
  ASSERT_EQ(Read(full), Analysis::Accepted);
  EXPECT_FALSE(OnScreen("FileTooShort")) << Screen();
  EXPECT_EQ(PixelAt(TheJob.CurrentPictureData, 1, 1), pattern[0]);
}

TEST_F(ReaderTest, TrailingBytesAreReportedAndTheFileAccepted) {
  std::vector<uint8_t> bytes = MakeBmp(2, 2, {}, Pattern(2, 2));
  bytes.push_back(7);
  ASSERT_EQ(Read(bytes), Analysis::Accepted);
  EXPECT_TRUE(OnScreen("Analyse: FileTooLong")) << Screen();
}

// Every length that cuts a converted header field or a palette colour byte is
// error 5; the fourth byte of the last palette entry is not needed.
TEST_F(ReaderTest, HeaderOrPaletteCutShortIsErrorFive) {
  const std::vector<uint8_t> whole = MakeBmp(2, 2, {}, Pattern(2, 2));
  const std::size_t cutLengths[] = {0, 1, 2, 5, 6, 9, 10, 27, 29, 53, 54, 57, 1000, 1075, 1076};
  for (std::size_t length : cutLengths) {
    SCOPED_TRACE(length);
    EXPECT_EQ(ErrorReading(std::vector<uint8_t>(whole.begin(), whole.begin() + length)), 5);
  }
  EXPECT_EQ(ErrorReading(std::vector<uint8_t>(whole.begin(), whole.begin() + 1077)), 0);
  EXPECT_EQ(AreaNumber, Area::Editor);
  EXPECT_TRUE(OnScreen("Init: Headersize-Error")) << Screen();
}

// A palette with fewer entries than 256: its first pixel bytes are taken as
// the rest of the palette and the pixels from offset 1078 on.
TEST_F(ReaderTest, ShortPaletteIsReadAsIfItHad256Entries) {
  const std::vector<uint8_t> whole = MakeBmp(4, 1, {}, {});
  // The header and 4 palette entries, then pixel bytes; made whole at once,
  // since GCC 12 at -O3 warns falsely (-Warray-bounds) about growing the vector.
  std::vector<uint8_t> bytes(1078, 0x44);
  std::copy(whole.begin(), whole.begin() + 54 + 16, bytes.begin());
  Patch(bytes, 10, 54 + 16, 4);
  ASSERT_EQ(bytes.size(), 1078u);
  ASSERT_EQ(Read(bytes), Analysis::Accepted);
  EXPECT_EQ(TheJob.CurrentPictureData.palette[255][0], 0x44);
  EXPECT_TRUE(OnScreen("Analyse: FileTooShort-Error")) << Screen();
  EXPECT_FALSE(OnScreen("Headersize")) << Screen();
}

// With -CRAZY only the cell limit counts; (width + 1) x (height + 1) is
// computed without wrapping, so no dimension can slip past it.
TEST_F(ReaderTest, PixelStoreLimitWithCrazyMode) {
  struct Case {
    uint32_t width;
    uint32_t height;
    int error;
  };
  const Case cases[] = {
      {400, 160, 0}, {256, 256, 9}, {65535, 0, 0}, {0, 65535, 0}, {65536, 0, 9},
      {0xFFFFFFFFu, 0, 9}, {0, 0xFFFFFFFFu, 9}, {0xFFFFFFFFu, 0xFFFFFFFFu, 9}, {255, 255, 0},
  };
  TheJob.CrazyMode = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<uint8_t> bytes = MakeBmp(1, 1, {}, {});
    Patch(bytes, 18, c.width, 4);
    Patch(bytes, 22, c.height, 4);
    EXPECT_EQ(ErrorReading(bytes), c.error);
    EXPECT_EQ(AreaNumber, c.error == 0 ? Area::Editor : Area::Analyse);
    if (c.error == 0) {
      EXPECT_EQ(TheJob.CurrentPictureData.pixels.size(), (uint64_t{c.width} + 1) * (c.height + 1));
    }
  }
}

}  // namespace
