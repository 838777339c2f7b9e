// BMP and TGA variants that ImageMagick does not write, built in memory from
// known pixels: decoded to exactly those pixels, and equal to ImageMagick's
// decoding wherever ImageMagick reads them the same way.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "image/decode_image.h"
#include "image/image.h"
#include "tests/image/image_builder.h"
#include "tests/image/image_test_support.h"

namespace {

constexpr uint32_t kWidth = 13;  // odd, so that rows are padded
constexpr uint32_t kHeight = 7;

struct Built {
  std::vector<uint8_t> file;
  Image expected;           // rgba, hasAlpha, and palette and indices when indexed
  bool magickAgrees = true;  // ImageMagick decodes the file to the same pixels
};

// A channel kept to its top bits and widened again by repeating them, as
// bit-field pixels store and decode it.
uint8_t Widened(uint8_t value, int bits) {
  if (bits >= 8) return value;
  const uint32_t kept = value >> (8 - bits);
  uint32_t widened = 0;
  for (int filled = 0; filled < 8; filled += bits) widened = widened << bits | kept;
  const int extra = (8 + bits - 1) / bits * bits - 8;
  return static_cast<uint8_t>(widened >> extra);
}

// The source as bit fields of these widths (0: no such channel) decode it.
Image AfterFields(Image image, int red, int green, int blue, int alpha) {
  const int widths[4] = {red, green, blue, alpha};
  for (std::size_t i = 0; i < image.rgba.size(); ++i) {
    const int bits = widths[i % 4];
    image.rgba[i] = bits == 0 ? (i % 4 == 3 ? 255 : 0) : Widened(image.rgba[i], bits);
  }
  image.hasAlpha = alpha != 0;
  return image;
}

// A 5-bit TGA channel as decoded: the top 5 bits scaled down to 0..255.
Image AfterFiveBits(Image image) {
  for (std::size_t i = 0; i < image.rgba.size(); ++i) {
    image.rgba[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>((image.rgba[i] >> 3) * 255 / 31);
  }
  image.hasAlpha = false;
  return image;
}

Image Opaque(Image image) {
  for (std::size_t i = 3; i < image.rgba.size(); i += 4) image.rgba[i] = 255;
  image.hasAlpha = false;
  return image;
}

Image Truecolour(Image image) {
  image.palette.clear();
  image.indices.clear();
  return image;
}

const std::array<uint32_t, 4> kArgb = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

Built Rle4() {
  const Image source = MakeIndexedPattern(kWidth, kHeight, 16);
  return {MakeBmpFile(source, {.bits = 4, .compression = 2}), source};
}

Built Rle4TopDown() {
  const Image source = MakeIndexedPattern(kWidth, kHeight, 9);
  return {MakeBmpFile(source, {.bits = 4, .compression = 2, .topDown = true}), source, false};
}

Built Rle8TopDown() {
  const Image source = MakeIndexedPattern(kWidth, kHeight, 40);
  return {MakeBmpFile(source, {.bits = 8, .compression = 1, .topDown = true}), source, false};
}

// Moves and an early end: pixels no run reaches keep colour 0. ImageMagick
// carries a pixel past the row on into the next row, where a move leaves it.
Built Rle8Moves() {
  Image source = MakeIndexedPattern(6, 4, 3);
  std::fill(source.indices.begin(), source.indices.end(), 0);
  std::vector<uint8_t> file = MakeBmpFile(source, {.bits = 8, .compression = 1});
  file.resize(file.size() - (2 + 4 * 4));  // drops the runs written for the four rows of 0s
  // Bottom row: two of 1; a move right 2 and up 1; three of 2, the last in
  // the row's padding; end of line; a move up 1; a literal run 1 2 1; the end.
  const std::vector<uint8_t> codes = {2, 1, 0, 2, 2, 1, 3, 2, 0, 0, 0, 2, 0, 1, 0, 3, 1, 2, 1, 0, 0, 1};
  file.insert(file.end(), codes.begin(), codes.end());
  const uint8_t rows[4][6] = {{1, 2, 1, 0, 0, 0}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 2, 2}, {1, 1, 0, 0, 0, 0}};
  for (uint32_t y = 0; y < 4; ++y) {
    for (uint32_t x = 0; x < 6; ++x) source.indices[y * 6 + x] = rows[y][x];
  }
  for (std::size_t i = 0; i < source.indices.size(); ++i) {
    for (int c = 0; c < 4; ++c) source.rgba[i * 4 + c] = source.palette[source.indices[i]][c];
  }
  PatchBytes(file, 2, static_cast<uint32_t>(file.size()), 4);
  return {file, source, false};
}

Built Plain16() {
  const Image source = MakePattern(kWidth, kHeight, false);
  return {MakeBmpFile(source, {.bits = 16}), AfterFields(source, 5, 5, 5, 0)};
}

Built Fields565AfterInfo() {
  const Image source = MakePattern(kWidth, kHeight, false);
  return {MakeBmpFile(source, {.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F, 0}}),
          AfterFields(source, 5, 6, 5, 0)};
}

// ImageMagick widens 4-bit and 1-bit channels by shifting alone (15 gives 240).
Built Fields4444() {
  const Image source = MakePattern(kWidth, kHeight, true);
  return {MakeBmpFile(source, {.infoSize = 124, .bits = 16, .compression = 3, .masks = {0x0F00, 0x00F0, 0x000F, 0xF000}}),
          AfterFields(source, 4, 4, 4, 4), false};
}

Built Fields1555() {
  const Image source = MakePattern(kWidth, kHeight, true);
  return {MakeBmpFile(source, {.infoSize = 124, .bits = 16, .compression = 3, .masks = {0x7C00, 0x03E0, 0x001F, 0x8000}}),
          AfterFields(source, 5, 5, 5, 1), false};
}

Built V4Alpha() {
  const Image source = MakePattern(kWidth, kHeight, true);
  return {MakeBmpFile(source, {.infoSize = 108, .bits = 32, .compression = 3, .masks = kArgb}), source};
}

Built Info56Alpha() {
  const Image source = MakePattern(kWidth, kHeight, true);
  return {MakeBmpFile(source, {.infoSize = 56, .bits = 32, .compression = 3, .masks = kArgb}), source};
}

// The 52-byte header has no alpha mask; ImageMagick finds alpha all the same.
Built Info52NoAlpha() {
  const Image source = MakePattern(kWidth, kHeight, true);
  return {MakeBmpFile(source, {.infoSize = 52, .bits = 32, .compression = 3, .masks = kArgb}), Opaque(source), false};
}

// ImageMagick does not read alpha bit fields.
Built AlphaBitFields() {
  const Image source = MakePattern(kWidth, kHeight, true);
  return {MakeBmpFile(source, {.bits = 32, .compression = 6, .masks = kArgb}), source, false};
}

// Red in the low byte, alpha in the high one.
Built FieldsAbgr() {
  const Image source = MakePattern(kWidth, kHeight, true);
  return {MakeBmpFile(source, {.infoSize = 124, .bits = 32, .compression = 3,
                               .masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}}),
          source};
}

// Each 10-bit channel keeps its top 8 bits; ImageMagick's scaling of 10-bit
// channels comes out lower by one for some values.
Built Fields101010() {
  const Image source = MakePattern(kWidth, kHeight, false);
  return {MakeBmpFile(source, {.infoSize = 124, .bits = 32, .compression = 3,
                               .masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0}}),
          source, false};
}

// The fourth byte of plain 32-bit pixels is unused, whatever it holds;
// ImageMagick takes it as alpha unless it is 0 everywhere.
Built Plain32() {
  const Image source = MakePattern(kWidth, kHeight, true);
  return {MakeBmpFile(source, {.bits = 32, .masks = kArgb}), Opaque(source), false};
}

Built TopDown24() {
  const Image source = MakePattern(kWidth, kHeight, false);
  return {MakeBmpFile(source, {.bits = 24, .topDown = true}), source};
}

Built TopDown8() {
  const Image source = MakeIndexedPattern(kWidth, kHeight, 200);
  return {MakeBmpFile(source, {.bits = 8, .topDown = true}), source};
}

Built Core1() {
  const Image source = MakeIndexedPattern(kWidth, kHeight, 2);
  return {MakeBmpFile(source, {.infoSize = 12, .bits = 1}), source};
}

// A palette of 20 entries where 8 bits would allow 256: declared, or only
// implied by where the pixels start.
Built ShortPaletteDeclared() {
  const Image source = MakeIndexedPattern(kWidth, kHeight, 20);
  return {MakeBmpFile(source, {.bits = 8}), source};
}

Built ShortPaletteByOffset() {
  const Image source = MakeIndexedPattern(kWidth, kHeight, 20);
  return {MakeBmpFile(source, {.bits = 8, .declareColourCount = false}), source, false};
}

Built TgaBottomLeft() {
  const Image source = MakePattern(kWidth, kHeight, false);
  return {MakeTgaFile(source, {.imageType = 2, .pixelBits = 24}), Opaque(source)};
}

Built TgaRightToLeftRle() {
  const Image source = MakePattern(kWidth, kHeight, true);
  return {MakeTgaFile(source, {.imageType = 10, .pixelBits = 32, .rightToLeft = true}), source};
}

Built TgaMappedTopRight() {
  const Image source = MakeIndexedPattern(kWidth, kHeight, 30);
  return {MakeTgaFile(source, {.imageType = 9, .mapEntryBits = 24, .topDown = true, .rightToLeft = true}), source};
}

// Pixel values count from the colour map's first entry index.
Built TgaMapFirstEntry() {
  const Image source = MakeIndexedPattern(kWidth, kHeight, 12);
  return {MakeTgaFile(source, {.imageType = 1, .mapEntryBits = 24, .mapFirst = 5}), source};
}

// A map of 300 entries, of which 8-bit pixel values reach the first 256.
Built TgaLongMap() {
  Image source = MakeIndexedPattern(kWidth, kHeight, 12);
  std::vector<uint8_t> file = MakeTgaFile(source, {.imageType = 1, .mapEntryBits = 24});
  file.insert(file.begin() + 18 + 12 * 3, (300 - 12) * 3, uint8_t{0x40});
  PatchBytes(file, 5, 300, 2);
  source.palette.resize(256, {0x40, 0x40, 0x40, 255});
  return {file, source};
}

Built TgaMap15() {
  const Image source = MakeIndexedPattern(kWidth, kHeight, 12);
  Image expected = source;
  for (std::array<uint8_t, 4>& colour : expected.palette) {
    for (int c = 0; c < 3; ++c) colour[c] = static_cast<uint8_t>((colour[c] >> 3) * 255 / 31);
  }
  for (std::size_t i = 0; i < expected.indices.size(); ++i) {
    for (int c = 0; c < 4; ++c) expected.rgba[i * 4 + c] = expected.palette[expected.indices[i]][c];
  }
  return {MakeTgaFile(source, {.imageType = 1, .mapEntryBits = 15}), expected};
}

Built Tga16Rle() {
  const Image source = MakePattern(kWidth, kHeight, false);
  return {MakeTgaFile(source, {.imageType = 10, .pixelBits = 16}), AfterFiveBits(source)};
}

Built TgaGreyRle() {
  Image source = MakePattern(kWidth, kHeight, false);
  for (std::size_t i = 0; i < source.rgba.size(); i += 4) source.rgba[i + 1] = source.rgba[i + 2] = source.rgba[i];
  return {MakeTgaFile(source, {.imageType = 11}), Truecolour(source)};
}

struct BuiltCase {
  const char* name;
  Built (*make)();
};

void PrintTo(const BuiltCase& built, std::ostream* out) { *out << built.name; }

const BuiltCase kBuilt[] = {
    {"bmp_rle4", Rle4},
    {"bmp_rle4_top_down", Rle4TopDown},
    {"bmp_rle8_top_down", Rle8TopDown},
    {"bmp_rle8_moves_and_early_end", Rle8Moves},
    {"bmp_16bit_plain_555", Plain16},
    {"bmp_16bit_565_masks_after_info", Fields565AfterInfo},
    {"bmp_16bit_4444_v5", Fields4444},
    {"bmp_16bit_1555_v5", Fields1555},
    {"bmp_32bit_v4_alpha", V4Alpha},
    {"bmp_32bit_56_byte_header_alpha", Info56Alpha},
    {"bmp_32bit_52_byte_header_no_alpha", Info52NoAlpha},
    {"bmp_32bit_alpha_bit_fields", AlphaBitFields},
    {"bmp_32bit_abgr_masks", FieldsAbgr},
    {"bmp_32bit_10_10_10_masks", Fields101010},
    {"bmp_32bit_plain_fourth_byte_unused", Plain32},
    {"bmp_24bit_top_down", TopDown24},
    {"bmp_8bit_top_down", TopDown8},
    {"bmp_core_1bit", Core1},
    {"bmp_8bit_palette_of_20_declared", ShortPaletteDeclared},
    {"bmp_8bit_palette_of_20_by_offset", ShortPaletteByOffset},
    {"tga_bottom_left", TgaBottomLeft},
    {"tga_right_to_left_rle", TgaRightToLeftRle},
    {"tga_colour_mapped_top_right_rle", TgaMappedTopRight},
    {"tga_colour_map_first_entry_5", TgaMapFirstEntry},
    {"tga_colour_map_of_15_bits", TgaMap15},
    {"tga_colour_map_of_300_entries", TgaLongMap},
    {"tga_16bit_rle", Tga16Rle},
    {"tga_grey_rle", TgaGreyRle},
};

class BuiltVariant : public testing::TestWithParam<BuiltCase> {};

TEST_P(BuiltVariant, DecodesToItsPixels) {
  const Built built = GetParam().make();
  const DecodeResult ours = DecodeImage(built.file);
  ASSERT_TRUE(ours.decoded) << ours.problem;
  const Image& image = ours.image;
  ASSERT_EQ(image.width, built.expected.width);
  ASSERT_EQ(image.height, built.expected.height);
  ExpectSamePixels(image, built.expected.rgba, "the pixels built");
  EXPECT_EQ(image.hasAlpha, built.expected.hasAlpha);
  EXPECT_EQ(image.palette, built.expected.palette);
  EXPECT_EQ(image.indices, built.expected.indices);

  // From a file, read only as far as needed: the same picture, and its
  // header, read first, says the size and kind it decodes to.
  TempFolder folder;
  const bool tga = DetectImageFormat(built.file) == ImageFormat::Tga;
  const std::string path = folder.Join(tga ? "built.tga" : "built.bmp");
  WriteBytes(path, built.file);
  const DecodeResult fromFile = DecodeFile(path);
  ASSERT_TRUE(fromFile.decoded) << fromFile.problem;
  EXPECT_EQ(fromFile.image.rgba, image.rgba);
  EXPECT_EQ(fromFile.image.indices, image.indices);
  EXPECT_EQ(fromFile.image.palette, image.palette);
  EXPECT_EQ(fromFile.image.hasAlpha, image.hasAlpha);
  PictureSource source = MemorySource(built.file);
  const PictureHeader header = ReadPictureHeader(source);
  ASSERT_TRUE(header.read) << header.problem;
  EXPECT_EQ(header.width, image.width);
  EXPECT_EQ(header.height, image.height);
  EXPECT_EQ(header.indexed, !image.indices.empty());

  if (built.magickAgrees) {
    ExpectSamePixels(image, MagickRgba(path, folder.Join("built.rgba")), "ImageMagick's decoding");
  }
}

INSTANTIATE_TEST_SUITE_P(Decoders, BuiltVariant, testing::ValuesIn(kBuilt),
                         [](const testing::TestParamInfo<BuiltCase>& info) { return std::string(info.param.name); });

}  // namespace
