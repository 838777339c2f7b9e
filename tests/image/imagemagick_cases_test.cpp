// Every variant ImageMagick writes, from pictures we generate, decoded by us
// equal to ImageMagick's own decoding of the same file, pixel for pixel.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "image/decode_image.h"
#include "image/image.h"
#include "image/read_file.h"
#include "tests/image/image_builder.h"
#include "tests/image/image_test_support.h"

namespace {

enum class Source { Rgb, Rgba, Grey, GreyKeyed, Indexed40, Indexed12, Indexed2, IndexedAlpha };

// The generated picture a variant is made from.
Image MakeSource(Source source) {
  constexpr uint32_t kWidth = 37;  // odd, so that every row of every depth is padded
  constexpr uint32_t kHeight = 23;
  switch (source) {
    case Source::Rgb: return MakePattern(kWidth, kHeight, false);
    case Source::Rgba: return MakePattern(kWidth, kHeight, true);
    case Source::Grey:
    case Source::GreyKeyed: {
      Image image = MakePattern(kWidth, kHeight, false);
      for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        image.rgba[i + 1] = image.rgba[i + 2] = image.rgba[i];
        // One grey fully transparent, the rest opaque: what a grey PNG's tRNS can hold.
        if (source == Source::GreyKeyed && image.rgba[i] == 0x30) image.rgba[i + 3] = 0;
      }
      image.hasAlpha = source == Source::GreyKeyed;
      return image;
    }
    case Source::Indexed40: return MakeIndexedPattern(kWidth, kHeight, 40);
    case Source::Indexed12: return MakeIndexedPattern(kWidth, kHeight, 12);
    case Source::Indexed2: return MakeIndexedPattern(kWidth, kHeight, 2);
    case Source::IndexedAlpha: {
      Image image = MakeIndexedPattern(kWidth, kHeight, 24);
      for (std::size_t i = 0; i < image.palette.size(); ++i) image.palette[i][3] = static_cast<uint8_t>(i * 11);
      for (std::size_t i = 0; i < image.indices.size(); ++i) image.rgba[i * 4 + 3] = image.palette[image.indices[i]][3];
      image.hasAlpha = true;
      return image;
    }
  }
  return {};
}

struct MagickCase {
  const char* name;
  Source source;
  const char* options;  // ImageMagick options before the output, which ends the list
  bool hasAlpha;        // the decoded picture says it has transparency
  bool indexed;         // ... and keeps the palette and indices
  bool lossless;        // the variant holds the source exactly: ours must equal it too
  int bmpBits;          // for a BMP, the depth it must have been written with (0: not a BMP)
};

const MagickCase kCases[] = {
    // BMP: ImageMagick writes 8-bit palettes as RLE8 unless told otherwise.
    {"bmp3_rle8", Source::Indexed40, "-type Palette BMP3:", false, true, true, 8},
    {"bmp3_8bit", Source::Indexed40, "-type Palette -compress None BMP3:", false, true, true, 8},
    {"bmp3_4bit", Source::Indexed12, "-type Palette -compress None BMP3:", false, true, true, 4},
    {"bmp3_1bit", Source::Indexed2, "-type Palette -compress None BMP3:", false, true, true, 1},
    {"bmp3_24bit", Source::Rgb, "-type TrueColor BMP3:", false, false, true, 24},
    {"bmp3_32bit_opaque", Source::Rgb, "-alpha opaque -define bmp3:alpha=true BMP3:", false, false, true, 32},
    {"bmp2_os2_8bit", Source::Indexed40, "-type Palette BMP2:", false, true, true, 8},
    {"bmp2_os2_4bit", Source::Indexed12, "-type Palette BMP2:", false, true, true, 4},
    {"bmp2_os2_24bit", Source::Rgb, "-type TrueColor BMP2:", false, false, true, 24},
    {"bmp5_8bit_rle8", Source::Indexed40, "-type Palette BMP:", false, true, true, 8},
    {"bmp5_8bit", Source::Indexed40, "-type Palette -compress None BMP:", false, true, true, 8},
    {"bmp5_16bit_565", Source::Rgb, "-define bmp:subtype=RGB565 BMP:", false, false, false, 16},
    {"bmp5_16bit_555", Source::Rgb, "-define bmp:subtype=RGB555 BMP:", false, false, false, 16},
    {"bmp5_24bit", Source::Rgb, "-type TrueColor BMP:", false, false, true, 24},
    {"bmp5_32bit_alpha", Source::Rgba, "BMP:", true, false, true, 32},
    // TGA: ImageMagick writes its rows top first whatever origin it declares,
    // so the sources it holds exactly are the ones written with a top-left origin.
    {"tga_24bit", Source::Rgb, "-orient TopLeft TGA:", false, false, true, 0},
    {"tga_24bit_rle", Source::Rgb, "-orient TopLeft -compress RLE TGA:", false, false, true, 0},
    {"tga_32bit_alpha", Source::Rgba, "-orient TopLeft TGA:", true, false, true, 0},
    {"tga_32bit_alpha_rle", Source::Rgba, "-orient TopLeft -compress RLE TGA:", true, false, true, 0},
    {"tga_16bit", Source::Rgb, "-orient TopLeft -depth 5 TGA:", false, false, false, 0},
    {"tga_colour_mapped", Source::Indexed40, "-orient TopLeft -type Palette TGA:", false, true, true, 0},
    {"tga_colour_mapped_rle", Source::Indexed40, "-orient TopLeft -type Palette -compress RLE TGA:", false, true, true, 0},
    {"tga_grey", Source::Grey, "-orient TopLeft -type Grayscale TGA:", false, false, true, 0},
    {"tga_grey_rle", Source::Grey, "-orient TopLeft -type Grayscale -compress RLE TGA:", false, false, true, 0},
    {"tga_bottom_left", Source::Rgb, "TGA:", false, false, false, 0},
    {"tga_bottom_left_rle", Source::Indexed40, "-type Palette -compress RLE TGA:", false, true, false, 0},
    {"tga_top_right", Source::Rgba, "-orient TopRight TGA:", true, false, false, 0},
    {"tga_bottom_right", Source::Rgb, "-orient BottomRight TGA:", false, false, false, 0},
    // PNG: every colour type and depth.
    {"png_grey_1", Source::Grey, "-define png:color-type=0 -define png:bit-depth=1 PNG:", false, false, false, 0},
    {"png_grey_2", Source::Grey, "-define png:color-type=0 -define png:bit-depth=2 PNG:", false, false, false, 0},
    {"png_grey_4", Source::Grey, "-define png:color-type=0 -define png:bit-depth=4 PNG:", false, false, false, 0},
    {"png_grey_8", Source::Grey, "-define png:color-type=0 -define png:bit-depth=8 PNG:", false, false, true, 0},
    {"png_grey_16", Source::Grey, "-define png:color-type=0 -define png:bit-depth=16 PNG:", false, false, true, 0},
    {"png_grey_trns", Source::GreyKeyed, "-define png:color-type=0 -define png:bit-depth=8 PNG:", true, false, true, 0},
    {"png_grey_alpha_8", Source::Rgba, "-colorspace Gray -define png:color-type=4 -define png:bit-depth=8 PNG:", true,
     false, false, 0},
    {"png_grey_alpha_16", Source::Rgba, "-colorspace Gray -define png:color-type=4 -define png:bit-depth=16 PNG:",
     true, false, false, 0},
    {"png_rgb_8", Source::Rgb, "-define png:color-type=2 -define png:bit-depth=8 PNG:", false, false, true, 0},
    {"png_rgb_16", Source::Rgb, "-define png:color-type=2 -define png:bit-depth=16 PNG:", false, false, true, 0},
    {"png_rgba_8", Source::Rgba, "-define png:color-type=6 -define png:bit-depth=8 PNG:", true, false, true, 0},
    {"png_rgba_16", Source::Rgba, "-define png:color-type=6 -define png:bit-depth=16 PNG:", true, false, true, 0},
    {"png_palette_1", Source::Indexed2, "-define png:color-type=3 -define png:bit-depth=1 PNG:", false, true, true, 0},
    {"png_palette_2", Source::Indexed2, "-define png:color-type=3 -define png:bit-depth=2 PNG:", false, true, true, 0},
    {"png_palette_4", Source::Indexed12, "-define png:color-type=3 -define png:bit-depth=4 PNG:", false, true, true, 0},
    {"png_palette_8", Source::Indexed40, "-define png:color-type=3 -define png:bit-depth=8 PNG:", false, true, true, 0},
    {"png_palette_trns", Source::IndexedAlpha, "-type PaletteAlpha PNG:", true, true, false, 0},
    {"png_interlaced_rgba", Source::Rgba, "-interlace PNG -define png:color-type=6 PNG:", true, false, true, 0},
    {"png_interlaced_palette", Source::Indexed12, "-interlace PNG -define png:color-type=3 PNG:", false, true, true, 0},
    // JPEG: lossy, so only ImageMagick's decoding is the reference.
    {"jpeg_420", Source::Rgb, "-quality 90 JPEG:", false, false, false, 0},
    {"jpeg_444", Source::Rgb, "-quality 90 -sampling-factor 1x1 JPEG:", false, false, false, 0},
    {"jpeg_progressive", Source::Rgb, "-quality 80 -interlace JPEG JPEG:", false, false, false, 0},
    {"jpeg_grey", Source::Grey, "-type Grayscale JPEG:", false, false, false, 0},
};

void PrintTo(const MagickCase& variant, std::ostream* out) { *out << variant.name; }

// The file name extension ImageMagick knows the variant's format by when it reads it back.
std::string Extension(const std::string& options) {
  const std::size_t colon = options.rfind(':');
  const std::size_t start = options.rfind(' ', colon);
  const std::string format = options.substr(start == std::string::npos ? 0 : start + 1, colon - (start == std::string::npos ? 0 : start + 1));
  if (format.starts_with("BMP")) return ".bmp";
  if (format == "JPEG") return ".jpg";
  return format == "TGA" ? ".tga" : ".png";
}

class MagickVariant : public testing::TestWithParam<MagickCase> {
 protected:
  static void SetUpTestSuite() { folder = new TempFolder(); }
  static void TearDownTestSuite() {
    delete folder;
    folder = nullptr;
  }
  static TempFolder* folder;
};

TempFolder* MagickVariant::folder = nullptr;

TEST_P(MagickVariant, DecodesAsImageMagickDoes) {
  const MagickCase& variant = GetParam();
  const Image source = MakeSource(variant.source);
  const std::string sourcePath = folder->Join(std::string(variant.name) + ".pam");
  const std::string variantPath = folder->Join(variant.name + Extension(variant.options));
  WriteBytes(sourcePath, MakePamFile(source));
  // The format prefix ends the options: the output name follows it directly.
  ASSERT_EQ(RunMagick(sourcePath + " " + variant.options + variantPath), 0);

  std::vector<uint8_t> file;
  ASSERT_EQ(ReadWholeFile(variantPath, file), "");
  if (variant.bmpBits != 0) {
    ASSERT_GT(file.size(), 30u);
    const std::size_t bitsAt = file[14] == 12 ? 24 : 28;
    ASSERT_EQ(file[bitsAt], variant.bmpBits) << "ImageMagick wrote another depth than the case is about";
  }

  const DecodeResult ours = DecodeImage(file);
  ASSERT_TRUE(ours.decoded) << ours.problem;
  const Image& image = ours.image;
  ASSERT_EQ(image.width, source.width);
  ASSERT_EQ(image.height, source.height);
  const std::vector<uint8_t> reference = MagickRgba(variantPath, folder->Join(std::string(variant.name) + ".rgba"));
  ASSERT_EQ(reference.size(), image.rgba.size());
  ExpectSamePixels(image, reference, "ImageMagick's decoding");
  if (variant.lossless) ExpectSamePixels(image, source.rgba, "the generated source");

  EXPECT_EQ(image.hasAlpha, variant.hasAlpha);
  EXPECT_EQ(!image.indices.empty(), variant.indexed);
  ExpectIndicesConsistent(image);
}

INSTANTIATE_TEST_SUITE_P(Decoders, MagickVariant, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MagickCase>& info) { return std::string(info.param.name); });

}  // namespace
