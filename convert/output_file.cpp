// The converter's output files.
#include "convert/output_file.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <new>

#include "core/colour_metric.h"
#include "core/picture.h"
#include "core/saved_file.h"
#include "image/png_encoder.h"
#include "quake/picture_lump.h"

namespace {

// The saved-file layout reads a picture record, whose store has a row 0 and
// a column 0; the game colours go in as its pixels, through the identity.
std::vector<uint8_t> BmpOf(const ConvertedPicture& converted, const TargetPalette& palette) {
  Picture picture{};
  picture.width = converted.width;
  picture.height = converted.height;
  // Each stored row has one more byte than the picture is wide. A 3 x 2 picture has a stride of 4
  // and a store of 4 * 3 = 12 bytes, and its first pixel lands at 1 * 4 + 1 = 5.
  const std::size_t stride = std::size_t{converted.width} + 1;
  picture.pixels.assign(stride * (std::size_t{converted.height} + 1), 0);
  for (std::size_t y = 0; y < converted.height; ++y) {
    std::copy_n(converted.colours.data() + y * converted.width, converted.width,
                picture.pixels.data() + (y + 1) * stride + 1);
  }
  PaletteMap identity;
  for (std::size_t g = 0; g < 256; ++g) identity[g] = static_cast<int16_t>(g);
  return BmpFileBytes(picture, palette.colours, identity);
}

}  // namespace

// Whatever is neither Bmp nor Lmp goes on to the PNG encoder, so the caller must keep the formats
// that make one file for the whole run away from here.
std::string EncodeOutput(const ConvertedPicture& picture, OutputFormat format, const TargetPalette& palette,
                         std::vector<uint8_t>& bytes) {
  try {
    if (format == OutputFormat::Bmp) {
      bytes = BmpOf(picture, palette);
      return "";
    }
    if (format == OutputFormat::Lmp) {
      bytes = PictureLump(picture.width, picture.height, picture.colours);
      return "";
    }
    // The PNG encoder takes the palette as byte triples, where the target palette packs each
    // colour into one number.
    std::array<std::array<uint8_t, 3>, 256> colours;
    for (std::size_t g = 0; g < 256; ++g) {
      const uint32_t rgb = palette.rgb[g];
      colours[g] = {RedOf(rgb), GreenOf(rgb), BlueOf(rgb)};
    }
    return EncodeIndexedPng(picture.width, picture.height, picture.colours, colours, bytes);
  } catch (const std::bad_alloc&) {
    // The caller may pass a buffer that still holds other bytes, as ConvertDecoded does after a
    // preview sheet, so a failure must not leave them there to be taken for the output.
    bytes.clear();
    return "not enough memory for the output file";
  }
}
