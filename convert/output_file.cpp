// The converter's output files.
#include "convert/output_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>

#include "core/picture.h"
#include "core/saved_file.h"
#include "image/png_encoder.h"
#include "quake/picture_lump.h"

namespace {

// The saved-file layout reads a picture record, whose store has a row 0 and
// a column 0; the game colours go in as its pixels, through the identity.
std::vector<uint8_t> BmpOf(const ConvertedPicture& converted) {
  Picture picture{};
  picture.width = converted.width;
  picture.height = converted.height;
  const std::size_t stride = std::size_t{converted.width} + 1;
  picture.pixels.assign(stride * (std::size_t{converted.height} + 1), 0);
  for (std::size_t y = 0; y < converted.height; ++y) {
    std::copy_n(converted.colours.data() + y * converted.width, converted.width,
                picture.pixels.data() + (y + 1) * stride + 1);
  }
  PaletteMap identity;
  for (std::size_t g = 0; g < 256; ++g) identity[g] = static_cast<int16_t>(g);
  return SavedFileBytes(picture, identity);
}

}  // namespace

std::string EncodeOutput(const ConvertedPicture& picture, OutputFormat format, std::vector<uint8_t>& bytes) {
  try {
    if (format == OutputFormat::Bmp) {
      bytes = BmpOf(picture);
      return "";
    }
    if (format == OutputFormat::Lmp) {
      bytes = PictureLump(picture.width, picture.height, picture.colours);
      return "";
    }
    std::array<std::array<uint8_t, 3>, 256> palette;
    for (std::size_t g = 0; g < 256; ++g) {
      palette[g] = {static_cast<uint8_t>(kGamePalette[g][kRed]), static_cast<uint8_t>(kGamePalette[g][kGreen]),
                    static_cast<uint8_t>(kGamePalette[g][kBlue])};
    }
    return EncodeIndexedPng(picture.width, picture.height, picture.colours, palette, bytes);
  } catch (const std::bad_alloc&) {
    bytes.clear();
    return "not enough memory for the output file";
  }
}
