// PCX: every layout the decoder reads, from files built here byte by byte,
// decoded equal to ImageMagick's decoding and to the pixels they were made
// from; ImageMagick's 1-bit PCX; and the encoder's files read back by
// ImageMagick as the pixels written.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "image/decode_image.h"
#include "image/image.h"
#include "image/pcx_decoder.h"
#include "image/pcx_encoder.h"
#include "image/read_file.h"
#include "tests/image/gif_webp_pcx_builder.h"
#include "tests/image/image_builder.h"
#include "tests/image/image_test_support.h"

namespace {

constexpr uint32_t kWidth = 37;  // odd: every line is padded
constexpr uint32_t kHeight = 11;

struct BuiltPcxCase {
  const char* name;
  uint32_t colours;  // of the indexed source; 0: truecolour
  bool alpha;
  PcxOptions options;
};

void PrintTo(const BuiltPcxCase& built, std::ostream* out) { *out << built.name; }

const BuiltPcxCase kBuilt[] = {
    {"indexed_8bit_rle", 200, false, {.bitsPerPixel = 8}},
    {"indexed_8bit_raw", 200, false, {.bitsPerPixel = 8, .encoded = false}},
    {"indexed_8bit_runs_across_lines", 3, false, {.bitsPerPixel = 8, .runsCrossLines = true}},
    {"rgb_three_planes", 0, false, {.bitsPerPixel = 8, .planes = 3}},
    {"rgba_four_planes", 0, true, {.bitsPerPixel = 8, .planes = 4}},
    {"packed_4bit", 16, false, {.bitsPerPixel = 4}},
    {"packed_2bit", 4, false, {.bitsPerPixel = 2}},
    {"planar_1bit_2_planes", 4, false, {.bitsPerPixel = 1, .planes = 2}},
    {"planar_1bit_3_planes", 8, false, {.bitsPerPixel = 1, .planes = 3}},
    {"planar_1bit_4_planes", 16, false, {.bitsPerPixel = 1, .planes = 4}},
};

class BuiltPcx : public testing::TestWithParam<BuiltPcxCase> {
 protected:
  TempFolder folder;
};

TEST_P(BuiltPcx, DecodesAsBuiltAndAsImageMagickDoes) {
  const BuiltPcxCase& built = GetParam();
  const Image source = built.colours != 0 ? MakeIndexedPattern(kWidth, kHeight, built.colours)
                                          : MakePattern(kWidth, kHeight, built.alpha);
  const std::vector<uint8_t> file = MakePcxFile(source, built.options);
  ASSERT_EQ(DetectImageFormat(file), ImageFormat::Pcx);
  const DecodeResult ours = DecodeImage(file);
  ASSERT_TRUE(ours.decoded) << ours.problem;
  ASSERT_EQ(ours.image.width, kWidth);
  ASSERT_EQ(ours.image.height, kHeight);
  ExpectSamePixels(ours.image, source.rgba, "the pixels the file was built from");
  EXPECT_EQ(ours.image.indices, source.indices);
  EXPECT_EQ(ours.image.hasAlpha, built.alpha);
  ExpectIndicesConsistent(ours.image);

  const std::string path = folder.Join(std::string(built.name) + ".pcx");
  WriteBytes(path, file);
  ExpectSamePixels(ours.image, MagickRgba(path, folder.Join("reference.rgba")), "ImageMagick's decoding");
}

INSTANTIATE_TEST_SUITE_P(Pcx, BuiltPcx, testing::ValuesIn(kBuilt),
                         [](const testing::TestParamInfo<BuiltPcxCase>& info) { return std::string(info.param.name); });

Image Negated(Image image) {
  for (std::size_t i = 0; i < image.rgba.size(); ++i) {
    if (i % 4 != 3) image.rgba[i] = static_cast<uint8_t>(255 - image.rgba[i]);
  }
  return image;
}

// A 1-bit picture is black for 0 and white for 1, whatever its header's
// colours (as netpbm, FFmpeg and ImageMagick 7 read it). ImageMagick 6.9
// writes its 1-bit PCX the other way round, white as 0, and reads it back
// the same way: ours shows the negative of what it meant to write. Should a
// later ImageMagick write and read it as the format has it, ours must equal
// both its picture and its reading.
TEST(Pcx, OneBitIsBlackForZeroAndWhiteForOne) {
  TempFolder folder;
  const std::string source = folder.Join("source.pam");
  WriteBytes(source, MakePamFile(MakeIndexedPattern(kWidth, kHeight, 2)));
  // -set colorspace: a grey picture would be written as three planes.
  ASSERT_EQ(RunMagick(source + " -monochrome -set colorspace sRGB PCX:" + folder.Join("mono.pcx")), 0);
  ASSERT_EQ(RunMagick(source + " -monochrome -set colorspace sRGB PAM:" + folder.Join("meant.pam")), 0);
  std::vector<uint8_t> file;
  ASSERT_EQ(ReadWholeFile(folder.Join("mono.pcx"), file), "");
  ASSERT_EQ(file[3] * file[65], 1) << "ImageMagick wrote another depth than the case is about";
  const DecodeResult ours = DecodeImage(file);
  ASSERT_TRUE(ours.decoded) << ours.problem;
  const std::vector<uint8_t> meant = MagickRgba(folder.Join("meant.pam"), folder.Join("meant.rgba"));
  const std::vector<uint8_t> itsReading = MagickRgba(folder.Join("mono.pcx"), folder.Join("read.rgba"));
  ASSERT_EQ(itsReading, meant) << "ImageMagick does not read back what it wrote";
  const bool asWritten = ours.image.rgba == meant;
  const bool reversed = Negated(ours.image).rgba == meant;
  EXPECT_TRUE(asWritten || reversed) << "ours is neither ImageMagick's picture nor its negative";

  // The header's colours play no part.
  std::vector<uint8_t> coloured = MakePcxFile(MakeIndexedPattern(kWidth, kHeight, 2), {.bitsPerPixel = 1});
  for (int i = 0; i < 6; ++i) coloured[16 + i] = static_cast<uint8_t>(40 * i + 10);
  const DecodeResult blackAndWhite = DecodePcx(coloured);
  ASSERT_TRUE(blackAndWhite.decoded) << blackAndWhite.problem;
  ASSERT_EQ(blackAndWhite.image.palette.size(), 2u);
  EXPECT_EQ(blackAndWhite.image.palette[0], (std::array<uint8_t, 4>{0, 0, 0, 255}));
  EXPECT_EQ(blackAndWhite.image.palette[1], (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(blackAndWhite.image.indices, MakeIndexedPattern(kWidth, kHeight, 2).indices);
}

// Indices of a 256-colour palette in long runs (past 63) and short ones,
// values of 0xC0 and above among them, at an odd width.
Image RunsPicture() {
  Image image = MakeIndexedPattern(151, 9, 256);
  for (uint32_t y = 0; y < image.height; ++y) {
    for (uint32_t x = 0; x < image.width; ++x) {
      uint8_t& index = image.indices[std::size_t{y} * image.width + x];
      if (x < 70 + y) index = static_cast<uint8_t>(0xC0 + y);
      if (x % 17 == 5) index = 0xFF;
    }
  }
  for (std::size_t i = 0; i < image.indices.size(); ++i) {
    for (int c = 0; c < 4; ++c) image.rgba[4 * i + c] = image.palette[image.indices[i]][c];
  }
  return image;
}

TEST(Pcx, OurFileReadsBackInImageMagickAsThePixelsWritten) {
  TempFolder folder;
  for (const Image& picture : {RunsPicture(), MakeIndexedPattern(1, 1, 3), MakeIndexedPattern(320, 200, 256)}) {
    std::vector<std::array<uint8_t, 3>> palette;
    for (const auto& colour : picture.palette) palette.push_back({colour[0], colour[1], colour[2]});
    std::vector<uint8_t> pcx;
    ASSERT_EQ(EncodePcx(picture.width, picture.height, picture.indices, palette, pcx), "");
    const std::string path = folder.Join("ours.pcx");
    WriteBytes(path, pcx);
    Image expected = picture;
    ExpectSamePixels(expected, MagickRgba(path, folder.Join("ours.rgba")), "ImageMagick's reading of our PCX");

    const DecodeResult back = DecodePcx(pcx);
    ASSERT_TRUE(back.decoded) << back.problem;
    EXPECT_EQ(back.image.indices, picture.indices);
    ASSERT_EQ(back.image.palette.size(), 256u);
    for (std::size_t i = 0; i < palette.size(); ++i) {
      EXPECT_EQ(back.image.palette[i], (std::array<uint8_t, 4>{palette[i][0], palette[i][1], palette[i][2], 255}));
    }
  }
}

TEST(Pcx, EncoderRefusesWhatTheHeaderCannotHold) {
  std::vector<uint8_t> pcx;
  const std::vector<std::array<uint8_t, 3>> palette(256);
  EXPECT_EQ(EncodePcx(65536, 1, std::vector<uint8_t>(65536), palette, pcx),
            "a PCX picture is at most 65535 pixels wide and high");
  EXPECT_TRUE(pcx.empty());
}

}  // namespace
