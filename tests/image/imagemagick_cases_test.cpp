// Every variant ImageMagick writes, from pictures we generate, decoded by us
// equal to ImageMagick's own decoding of the same file, pixel for pixel.
#include <gtest/gtest.h>

#include <cctype>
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

enum class Source { Rgb, Rgba, Grey, GreyKeyed, Indexed40, Indexed12, Indexed2, IndexedAlpha, IndexedKeyed };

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
    case Source::IndexedAlpha:
    case Source::IndexedKeyed: {
      Image image = MakeIndexedPattern(kWidth, kHeight, 24);
      for (std::size_t i = 0; i < image.palette.size(); ++i) {
        // Alpha of every level, or one colour fully transparent: what a GIF can hold.
        image.palette[i][3] = source == Source::IndexedAlpha ? static_cast<uint8_t>(i * 11) : i == 5 ? 0 : 255;
      }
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
  int bits;             // for a BMP or PCX, the depth it must have been written with (PCX: bits per
                        // pixel x planes; 0: no check)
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
    // CMYK JPEG: ImageMagick writes Adobe's inverted inks, with Adobe's marker.
    {"jpeg_cmyk", Source::Rgb, "-colorspace CMYK -quality 90 JPEG:", false, false, false, 0},
    {"jpeg_cmyk_progressive", Source::Rgb, "-colorspace CMYK -interlace JPEG JPEG:", false, false, false, 0},
    // GIF: the palette and indices, interlaced or not, one colour transparent.
    {"gif", Source::Indexed40, "GIF:", false, true, true, 0},
    {"gif_interlaced", Source::Indexed12, "-interlace GIF GIF:", false, true, true, 0},
    {"gif_two_colours", Source::Indexed2, "GIF:", false, true, true, 0},
    {"gif_transparent", Source::IndexedKeyed, "GIF:", true, true, false, 0},
    {"gif_animation_first_frame", Source::Indexed40, "\\( +clone -negate \\) -loop 0 GIF:", false, true, true, 0},
    // WebP: libwebp is ImageMagick's decoder too.
    {"webp_lossless", Source::Rgb, "-define webp:lossless=true WEBP:", false, false, true, 0},
    // Lossless but for the colours of fully transparent pixels, which the encoder drops.
    {"webp_lossless_alpha", Source::Rgba, "-define webp:lossless=true WEBP:", true, false, false, 0},
    {"webp_lossy", Source::Rgb, "-quality 80 WEBP:", false, false, false, 0},
    {"webp_lossy_alpha", Source::Rgba, "-quality 80 WEBP:", true, false, false, 0},
    {"webp_animation_first_frame", Source::Rgb, "\\( +clone -negate \\) -define webp:lossless=true WEBP:", false,
     false, true, 0},
    // PCX: the variants ImageMagick writes (its 1-bit one in pcx_test.cpp).
    {"pcx_8bit", Source::Indexed40, "-type Palette PCX:", false, true, true, 8},
    {"pcx_24bit", Source::Rgb, "-type TrueColor PCX:", false, false, true, 24},
    {"pcx_32bit_alpha", Source::Rgba, "PCX:", true, false, true, 32},
};

void PrintTo(const MagickCase& variant, std::ostream* out) { *out << variant.name; }

// The file name extension ImageMagick knows the variant's format by when it reads it back.
std::string Extension(const std::string& options) {
  const std::size_t colon = options.rfind(':');
  const std::size_t start = options.rfind(' ', colon);
  const std::string format = options.substr(start == std::string::npos ? 0 : start + 1, colon - (start == std::string::npos ? 0 : start + 1));
  if (format.starts_with("BMP")) return ".bmp";
  if (format == "JPEG") return ".jpg";
  if (format == "GIF" || format == "WEBP" || format == "PCX" || format == "TGA") {
    std::string extension = "." + format;
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
  }
  return ".png";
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

  const std::vector<uint8_t> file = ReadBytes(variantPath);
  if (variant.bits != 0) {
    ASSERT_GT(file.size(), 128u);
    const bool pcx = Extension(variant.options) == ".pcx";
    const std::size_t bitsAt = pcx ? 3 : file[14] == 12 ? 24 : 28;
    const int bits = pcx ? file[bitsAt] * file[65] : file[bitsAt];
    ASSERT_EQ(bits, variant.bits) << "ImageMagick wrote another depth than the case is about";
  }

  // Read from the file as the converter reads it.
  const DecodeResult ours = DecodeFile(variantPath);
  ASSERT_TRUE(ours.decoded) << ours.problem;
  const Image& image = ours.image;
  // Its header, read first, tells the size and kind it decodes to.
  PictureSource memory = MemorySource(file);
  const PictureHeader header = ReadPictureHeader(memory);
  ASSERT_TRUE(header.read) << header.problem;
  EXPECT_EQ(header.width, image.width);
  EXPECT_EQ(header.height, image.height);
  EXPECT_EQ(header.indexed, !image.indices.empty());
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
