// Writes the seeds of the picture decoding fuzz target into the current
// folder: small pictures of every kind the decoders read, and a few cut short.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "tests/image/gif_webp_pcx_builder.h"
#include "tests/image/image_builder.h"

namespace {

// Encodes a handful of tiny patterns through the tests' builders and writes each result under a
// name that tells its format and variant. Four patterns made at the top of main are shared by most
// formats, so changing one changes many seeds. Options not named in a call keep the builder's
// defaults. Names are relative and a file of the same name is replaced, so the folder the program
// is started in decides where the seeds go.
void Save(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream out(name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> Prefix(std::vector<uint8_t> bytes, std::size_t length) {
  // Resizing can also lengthen, filling with zeros, so the length must be below the file's size
  // for the result to be a cut.
  bytes.resize(length);
  return bytes;
}

}  // namespace

int main() {
  // Odd widths bring row padding into play: 9 pixels of 24 bits are 27 bytes, which a BMP row pads
  // to 28.
  const Image rgb = MakePattern(9, 5, false);
  const Image rgba = MakePattern(9, 5, true);
  const Image indexed = MakeIndexedPattern(11, 6, 20);
  const Image small = MakeIndexedPattern(7, 4, 3);

  Save("bmp-8", MakeBmpFile(indexed, {.bits = 8}));
  Save("bmp-8-rle", MakeBmpFile(indexed, {.bits = 8, .compression = 1}));
  Save("bmp-4-rle", MakeBmpFile(small, {.bits = 4, .compression = 2}));
  Save("bmp-4", MakeBmpFile(small, {.bits = 4}));
  Save("bmp-1", MakeBmpFile(MakeIndexedPattern(13, 3, 2), {.bits = 1}));
  Save("bmp-core-8", MakeBmpFile(indexed, {.infoSize = 12, .bits = 8}));
  Save("bmp-24-top-down", MakeBmpFile(rgb, {.bits = 24, .topDown = true}));
  Save("bmp-16-555", MakeBmpFile(rgb, {.bits = 16}));
  // The masks split the 16 bits into 5 red, 6 green and 5 blue, unlike the seed before, which
  // passes none.
  Save("bmp-16-565", MakeBmpFile(rgb, {.bits = 16, .compression = 3, .masks = {0xF800, 0x07E0, 0x001F, 0}}));
  Save("bmp-32-v5-alpha", MakeBmpFile(rgba, {.infoSize = 124, .bits = 32, .compression = 3,
                                             .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}}));
  Save("bmp-32-alpha-fields", MakeBmpFile(rgba, {.bits = 32, .compression = 6,
                                                 .masks = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}}));
  // Only 4 palette entries are stored for a 20-colour pattern, and the header does not declare the
  // count.
  Save("bmp-8-short-palette", MakeBmpFile(indexed, {.bits = 8, .paletteEntries = 4, .declareColourCount = false}));
  Save("bmp-rle-cut", Prefix(MakeBmpFile(indexed, {.bits = 8, .compression = 1}), 120));

  Save("tga-24", MakeTgaFile(rgb, {.imageType = 2, .pixelBits = 24}));
  Save("tga-32-rle-top", MakeTgaFile(rgba, {.imageType = 10, .pixelBits = 32, .topDown = true}));
  Save("tga-16-right", MakeTgaFile(rgb, {.imageType = 2, .pixelBits = 16, .rightToLeft = true}));
  Save("tga-mapped-rle", MakeTgaFile(indexed, {.imageType = 9, .mapEntryBits = 24}));
  Save("tga-mapped-15", MakeTgaFile(small, {.imageType = 1, .mapEntryBits = 15, .mapFirst = 2}));
  Save("tga-grey-rle", MakeTgaFile(rgb, {.imageType = 11}));

  Save("png-rgba", MakePngFile(rgba));
  Save("png-palette-interlaced", MakePngFile(indexed, true));
  Save("png-cut", Prefix(MakePngFile(rgb), 60));

  Save("jpeg", MakeJpegFile(rgb, 80));
  Save("jpeg-cut", Prefix(MakeJpegFile(rgb, 80), 200));
  // The four bytes of each RGBA pixel serve as four ink amounts, 9 x 5 x 4 = 180 bytes, matching
  // the width and height passed along.
  std::vector<uint8_t> inks(rgba.rgba);
  Save("jpeg-cmyk", MakeCmykJpegFile(inks, rgba.width, rgba.height, {}));
  Save("jpeg-ycck", MakeCmykJpegFile(inks, rgba.width, rgba.height, {.ycck = true}));

  Save("gif", MakeGifFile(indexed, {}));
  // The 7x4 frame covers columns 2 to 8 and rows 1 to 4 of a 12x9 screen, leaving a margin on
  // every side.
  Save("gif-interlaced-offset", MakeGifFile(small, {.interlaced = true, .transparentIndex = 1, .left = 2, .top = 1,
                                                    .screenWidth = 12, .screenHeight = 9, .secondFrame = true}));
  Save("gif-cut", Prefix(MakeGifFile(indexed, {}), 40));
  Save("webp-lossless", MakeWebpFile(rgba, true));
  Save("webp-lossy", MakeWebpFile(rgb, false, 70));
  Save("pcx-8", MakePcxFile(indexed, {}));
  Save("pcx-24", MakePcxFile(rgb, {.planes = 3}));
  Save("pcx-1", MakePcxFile(MakeIndexedPattern(13, 3, 2), {.bitsPerPixel = 1}));
  return 0;
}
