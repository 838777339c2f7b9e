// What the comparisons with ImageMagick leave out: a GIF frame that does not
// cover its screen, and CMYK JPEG with and without Adobe's marker, and as
// YCCK.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "image/decode_image.h"
#include "image/image.h"
#include "tests/image/gif_webp_pcx_builder.h"
#include "tests/image/image_builder.h"
#include "tests/image/image_test_support.h"

namespace {

// Each of the 80 screen pixels is checked: inside the frame against the source palette, outside it
// against four zero bytes.
TEST(Gif, FrameSmallerThanTheScreenSitsAtItsPlaceWithNothingAround) {
  const Image frame = MakeIndexedPattern(5, 4, 6);
  const std::vector<uint8_t> gif =
      MakeGifFile(frame, {.transparentIndex = 2, .left = 3, .top = 2, .screenWidth = 10, .screenHeight = 8});
  const DecodeResult result = DecodeImage(gif);
  ASSERT_TRUE(result.decoded) << result.problem;
  const Image& image = result.image;
  ASSERT_EQ(image.width, 10u);
  ASSERT_EQ(image.height, 8u);
  EXPECT_TRUE(image.hasAlpha);
  EXPECT_TRUE(image.indices.empty()) << "no index stands for the screen around the frame";
  for (uint32_t y = 0; y < 8; ++y) {
    for (uint32_t x = 0; x < 10; ++x) {
      const uint8_t* pixel = &image.rgba[4 * (y * 10 + x)];
      // The frame covers columns 3 to 7 and rows 2 to 5: left 3 plus width 5 ends before 8, top 2
      // plus height 4 ends before 6.
      const bool inside = x >= 3 && x < 8 && y >= 2 && y < 6;
      std::array<uint8_t, 4> expected{0, 0, 0, 0};
      if (inside) {
        // Screen pixel (4, 3) is frame pixel (1, 1), so index 1 * 5 + 1 = 6 of the frame.
        expected = frame.palette[frame.indices[(y - 2) * 5 + (x - 3)]];
        // The transparent entry keeps its red, green and blue and loses its alpha alone, unlike
        // the screen around the frame, whose colour must be zero too.
        if (frame.indices[(y - 2) * 5 + (x - 3)] == 2) expected[3] = 0;
      }
      EXPECT_TRUE(std::equal(expected.begin(), expected.end(), pixel)) << "pixel (" << x << ", " << y << ")";
    }
  }
}

TEST(Gif, FirstFrameOfAnAnimationInterlacedWithItsTransparentColour) {
  const Image frame = MakeIndexedPattern(9, 13, 7);
  // The second frame has the same picture with shifted indices, so a decoder that returned it
  // instead of the first would fail the comparison below.
  const DecodeResult result = DecodeImage(MakeGifFile(frame, {.interlaced = true, .transparentIndex = 4, .secondFrame = true}));
  ASSERT_TRUE(result.decoded) << result.problem;
  EXPECT_EQ(result.image.indices, frame.indices);
  // Seven colours become a table of 8. The check is an ASSERT because the next line reads entry 4.
  ASSERT_EQ(result.image.palette.size(), 8u) << "the table padded to a power of two";
  EXPECT_EQ(result.image.palette[4][3], 0);
  EXPECT_TRUE(result.image.hasAlpha);
  ExpectIndicesConsistent(result.image);
}

// Blocks of one ink each (16 x 16, so that the JPEG keeps them nearly exact).
struct InkBlock {
  // Amounts of ink: 0 leaves the paper bare, 255 covers it fully.
  uint8_t cyan, magenta, yellow, black;
};
constexpr InkBlock kInks[] = {{0, 0, 0, 0}, {255, 0, 0, 0}, {0, 200, 30, 0}, {40, 80, 120, 60}, {0, 0, 0, 255}, {10, 250, 250, 100}};
// A multiple of 8, so no 8 x 8 block of the JPEG straddles two inks.
constexpr uint32_t kBlock = 16;

// Lays the blocks side by side in one strip, 96 x 16 pixels of four bytes in the order cyan,
// magenta, yellow, black.
std::vector<uint8_t> InkPicture(bool inverted) {
  const uint32_t width = kBlock * std::size(kInks);
  std::vector<uint8_t> inks(std::size_t{width} * kBlock * 4);
  for (uint32_t y = 0; y < kBlock; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const InkBlock& ink = kInks[x / kBlock];
      const uint8_t values[4] = {ink.cyan, ink.magenta, ink.yellow, ink.black};
      for (int c = 0; c < 4; ++c) inks[4 * (std::size_t{y} * width + x) + c] = inverted ? 255 - values[c] : values[c];
    }
  }
  return inks;
}

// A file with Adobe's marker holds its inks inverted, one without it plain:
// either way each channel is the light left by its ink and the black.
TEST(CmykJpeg, InksAreInvertedWhereAdobesMarkerSaysSo) {
  const uint32_t width = kBlock * std::size(kInks);
  for (const bool marker : {true, false}) {
    // The inks are inverted exactly when the marker is written, so both turns describe the same
    // picture and share the expected values.
    const DecodeResult result = DecodeImage(MakeCmykJpegFile(InkPicture(marker), width, kBlock, {.adobeMarker = marker}));
    ASSERT_TRUE(result.decoded) << result.problem;
    EXPECT_FALSE(result.image.hasAlpha);
    for (std::size_t b = 0; b < std::size(kInks); ++b) {
      const InkBlock& ink = kInks[b];
      // Row 8, column 8 of the block: a pixel away from the block's edges.
      const uint8_t* pixel = &result.image.rgba[4 * (8 * width + b * kBlock + 8)];
      // For the inks {40, 80, 120, 60} this gives 215 * 195 / 255 = 164, then 133 and 103.
      const int expected[3] = {(255 - ink.cyan) * (255 - ink.black) / 255, (255 - ink.magenta) * (255 - ink.black) / 255,
                               (255 - ink.yellow) * (255 - ink.black) / 255};
      for (int c = 0; c < 3; ++c) {
        // The margin of 3 leaves room for the JPEG's loss and for rounding.
        EXPECT_LE(std::abs(pixel[c] - expected[c]), 3) << "block " << b << " channel " << c << (marker ? " with" : " without")
                                                        << " the marker";
      }
      EXPECT_EQ(pixel[3], 255);
    }
  }
}

TEST(CmykJpeg, YcckDecodesAsImageMagickDecodesIt) {
  TempFolder folder;
  const Image pattern = MakePattern(37, 23, false);
  std::vector<uint8_t> inks(pattern.rgba.size());
  // An opaque pattern has 255 in each fourth byte; 255 ^ 0x3C makes the black 195 throughout,
  // while the other three inks vary.
  for (std::size_t i = 0; i < inks.size(); ++i) inks[i] = static_cast<uint8_t>(pattern.rgba[i] ^ (i % 4 == 3 ? 0x3C : 0));
  const std::vector<uint8_t> jpeg = MakeCmykJpegFile(inks, 37, 23, {.ycck = true});
  const std::string path = folder.Join("ycck.jpg");
  WriteBytes(path, jpeg);
  const DecodeResult result = DecodeImage(jpeg);
  ASSERT_TRUE(result.decoded) << result.problem;
  ExpectSamePixels(result.image, MagickRgba(path, folder.Join("ycck.rgba")), "ImageMagick's decoding");
}

}  // namespace
