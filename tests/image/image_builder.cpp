// Builds picture files in memory: BMP and TGA byte by byte, PNG and JPEG
// (colour and CMYK) through their libraries.
#include "tests/image/image_builder.h"

#include <algorithm>
#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/byte_order.h"

namespace {

// The channel's top bits shifted into the mask's place.
uint32_t PackChannel(uint8_t value, uint32_t mask) {
  // A channel without a mask adds nothing; the search for the lowest set bit below would not end
  // on a zero mask.
  if (mask == 0) return 0;
  int shift = 0;
  while ((mask >> shift & 1) == 0) ++shift;
  // The bound of 32 stops the count at the top of masks such as 0xFF000000, before a shift by 32,
  // which is undefined.
  int bits = 0;
  while (shift + bits < 32 && (mask >> (shift + bits) & 1) != 0) ++bits;
  // Mask 0x07E0 has shift 5 and 6 bits: the value 200 becomes 200 >> 2 = 50, placed as 0x0640.
  // Fields wider than 8 bits get zeros below the value.
  const uint32_t field = bits >= 8 ? uint32_t{value} << (bits - 8) : uint32_t{value} >> (8 - bits);
  return field << shift;
}

// One row's indices as RLE8 or RLE4 codes, then the end-of-line escape.
void EncodeRow(std::vector<uint8_t>& out, const uint8_t* row, uint32_t width, bool rle8) {
  uint32_t x = 0;
  while (x < width) {
    // The count is a single byte, hence at most 255 pixels.
    uint32_t run = 1;
    while (x + run < width && run < 255 && row[x + run] == row[x]) ++run;
    // A literal run needs at least three pixels, because after a zero byte the counts 0, 1 and 2
    // are escapes. One or two pixels left at the row's end therefore go out as runs: 7 9 becomes 1
    // 7 1 9.
    if (run >= 3 || width - x < 3) {
      out.push_back(static_cast<uint8_t>(run));
      // RLE4 alternates the two halves of the byte, so both hold the same index: 5 gives 0x55.
      out.push_back(rle8 ? row[x] : static_cast<uint8_t>(row[x] << 4 | row[x]));
      x += run;
      continue;
    }
    // A literal run up to the next run of three.
    uint32_t literal = 0;
    while (x + literal < width && literal < 254 &&
           !(x + literal + 2 < width && row[x + literal] == row[x + literal + 1] &&
             row[x + literal] == row[x + literal + 2])) {
      ++literal;
    }
    // In 1 2 2 2 2 the run of three starts at the second pixel, leaving a literal of 1. It is
    // raised to 3 and takes 1 2 2; the last two pixels follow as a run. Three pixels are there to
    // take, as shorter rests went the other way above.
    if (literal < 3) literal = 3;
    out.push_back(0);
    out.push_back(static_cast<uint8_t>(literal));
    std::size_t bytes = 0;
    for (uint32_t i = 0; i < literal; ++i) {
      if (rle8) {
        out.push_back(row[x + i]);
        ++bytes;
      } else if (i % 2 == 0) {
        // Two pixels share a byte in RLE4, the first in the high half. The byte is counted here,
        // when it is begun.
        out.push_back(static_cast<uint8_t>(row[x + i] << 4));
        ++bytes;
      } else {
        out.back() = static_cast<uint8_t>(out.back() | row[x + i]);
      }
    }
    // Literal runs are padded to an even number of bytes: three in RLE8 take a zero after them.
    if (bytes % 2 != 0) out.push_back(0);
    x += literal;
  }
  out.push_back(0);
  out.push_back(0);
}

}  // namespace

// Gives the same picture for the same arguments, the sums wrapping at 256. Palette and indices
// stay empty, which makes MakePngFile write it as RGBA.
Image MakePattern(uint32_t width, uint32_t height, bool withAlpha) {
  Image image;
  image.width = width;
  image.height = height;
  image.hasAlpha = withAlpha;
  image.rgba.resize(std::size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* pixel = &image.rgba[(std::size_t{y} * width + x) * 4];
      pixel[0] = static_cast<uint8_t>(x * 37 + y * 11);
      pixel[1] = static_cast<uint8_t>(x * 5 + y * 53 + 17);
      pixel[2] = static_cast<uint8_t>((x ^ y) * 29 + 101);
      pixel[3] = withAlpha ? static_cast<uint8_t>(x * 71 + y * 13 + 3) : 255;
    }
  }
  return image;
}

// Fills the indices, the palette and the matching RGBA, so that builders reading either form
// describe the same picture.
Image MakeIndexedPattern(uint32_t width, uint32_t height, uint32_t colours) {
  Image image;
  image.width = width;
  image.height = height;
  for (uint32_t i = 0; i < colours; ++i) {
    // As 97 is odd, the reds of up to 256 entries are all different, and a wrong index shows up as
    // a wrong colour.
    image.palette.push_back({static_cast<uint8_t>(i * 97 + 5), static_cast<uint8_t>(i * 31 + 200),
                             static_cast<uint8_t>(i * 7), 255});
  }
  image.indices.resize(std::size_t{width} * height);
  // With 6 colours the first row begins 0 0 0 3 3 3 3 4, and each further row is the first with 5
  // added per row, modulo the colours.
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Short runs of one colour among changing ones, so RLE has both kinds.
      image.indices[std::size_t{y} * width + x] = static_cast<uint8_t>(((x / 4) * 3 + (x % 4 == 3 ? x : 0) + y * 5) % colours);
    }
  }
  image.rgba.resize(image.indices.size() * 4);
  for (std::size_t i = 0; i < image.indices.size(); ++i) {
    for (int c = 0; c < 4; ++c) image.rgba[i * 4 + c] = image.palette[image.indices[i]][c];
  }
  return image;
}

// The pixels are coded before the headers, which state their size; for RLE that is known only
// after coding.
std::vector<uint8_t> MakeBmpFile(const Image& image, const BmpOptions& options) {
  // The 12-byte header has 16-bit dimensions and palette entries of three bytes instead of four.
  const bool core = options.infoSize == 12;
  const bool indexed = options.bits <= 8;
  const uint32_t entries = indexed ? (options.paletteEntries != 0 ? options.paletteEntries
                                                                  : static_cast<uint32_t>(image.palette.size()))
                                   : 0;
  const bool bitFields = options.compression == 3 || options.compression == 6;
  // After a 40-byte header the masks stand on their own and push the pixels back by 12 or 16
  // bytes; longer headers hold them inside.
  const uint32_t maskBytes = bitFields && options.infoSize == 40 ? (options.compression == 6 ? 16 : 12) : 0;
  // A 40-byte header with 6 colours and no masks puts the pixels at 14 + 40 + 24 = 78.
  const uint32_t pixelOffset = 14 + options.infoSize + maskBytes + entries * (core ? 3 : 4);

  std::vector<uint8_t> pixels;
  // Rows are padded to four bytes: 5 pixels of 24 bits are 15 bytes and take 16.
  const uint32_t stride = (image.width * options.bits + 31) / 32 * 4;
  for (uint32_t fileRow = 0; fileRow < image.height; ++fileRow) {
    // BMP stores the bottom row first unless the height is negative.
    const uint32_t y = options.topDown ? fileRow : image.height - 1 - fileRow;
    const uint8_t* indices = indexed ? &image.indices[std::size_t{y} * image.width] : nullptr;
    if (options.compression == 1 || options.compression == 2) {
      // Coded rows end with their own escape and are not padded to the stride.
      EncodeRow(pixels, indices, image.width, options.compression == 1);
      continue;
    }
    std::vector<uint8_t> row(stride, 0);
    for (uint32_t x = 0; x < image.width; ++x) {
      const uint8_t* rgba = &image.rgba[(std::size_t{y} * image.width + x) * 4];
      if (indexed) {
        const uint32_t bit = x * options.bits;
        // The leftmost pixel goes into the highest bits: at 4 bits, pixel 0 is shifted by 4 and
        // pixel 1 by 0.
        row[bit / 8] = static_cast<uint8_t>(row[bit / 8] | indices[x] << (8 - options.bits - bit % 8));
      } else if (options.bits == 24) {
        row[x * 3] = rgba[2];
        row[x * 3 + 1] = rgba[1];
        row[x * 3 + 2] = rgba[0];
      } else {
        uint32_t value = 0;
        for (int c = 0; c < 4; ++c) value |= PackChannel(rgba[c], options.masks[c]);
        // The packed pixel is stored lowest byte first, in 2 bytes for 16 bits and 4 for 32.
        for (uint32_t b = 0; b < options.bits / 8; ++b) row[x * (options.bits / 8) + b] = static_cast<uint8_t>(value >> (8 * b));
      }
    }
    pixels.insert(pixels.end(), row.begin(), row.end());
  }
  // The end-of-bitmap escape, after the last row's end-of-line.
  if (options.compression == 1 || options.compression == 2) {
    pixels.push_back(0);
    pixels.push_back(1);
  }

  std::vector<uint8_t> out = {'B', 'M'};
  AppendLittle32(out, static_cast<uint32_t>(pixelOffset + pixels.size()));
  AppendLittle32(out, 0);
  AppendLittle32(out, pixelOffset);
  AppendLittle32(out, options.infoSize);
  if (core) {
    AppendLittle16(out, static_cast<uint16_t>(image.width));
    AppendLittle16(out, static_cast<uint16_t>(image.height));
    AppendLittle16(out, 1);
    AppendLittle16(out, static_cast<uint16_t>(options.bits));
  } else {
    AppendLittle32(out, image.width);
    // A negative height marks rows stored from the top: 8 becomes 0xFFFFFFF8.
    AppendLittle32(out, options.topDown ? static_cast<uint32_t>(-static_cast<int32_t>(image.height)) : image.height);
    AppendLittle16(out, 1);
    AppendLittle16(out, static_cast<uint16_t>(options.bits));
    AppendLittle32(out, options.compression);
    AppendLittle32(out, static_cast<uint32_t>(pixels.size()));
    AppendLittle32(out, 2835);
    AppendLittle32(out, 2835);
    // A count of 0 means the full table for that depth.
    AppendLittle32(out, options.declareColourCount ? entries : 0);
    AppendLittle32(out, 0);
    if (options.infoSize > 40 || maskBytes > 0) {
      // Three masks fill a header of 52 bytes and four one of 56. Compression 6 has the alpha mask
      // as well, matching the 16 bytes counted above.
      const int masks = options.infoSize >= 56 || options.compression == 6 ? 4 : 3;
      for (int c = 0; c < masks; ++c) AppendLittle32(out, bitFields ? options.masks[c] : 0);
    }
    // The rest of the longer header is zeros up to its declared size, so that the palette starts
    // where pixelOffset assumes.
    if (options.infoSize >= 108) {
      AppendLittle32(out, 0x73524742);  // colour space "sRGB"
      while (out.size() < 14 + options.infoSize) out.push_back(0);
    }
  }
  for (uint32_t i = 0; i < entries; ++i) {
    // Entries asked for beyond the picture's palette are black; they must be written, because
    // pixelOffset counts them.
    const std::array<uint8_t, 4> colour = i < image.palette.size() ? image.palette[i] : std::array<uint8_t, 4>{};
    out.push_back(colour[2]);
    out.push_back(colour[1]);
    out.push_back(colour[0]);
    if (!core) out.push_back(0);
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

namespace {

// Serves both pixels and colour map entries. With 15 or 16 bits each channel keeps its top five,
// red highest, and the top bit stays 0: (255, 128, 8) becomes 0x7E01.
void PutTgaColour(std::vector<uint8_t>& out, const uint8_t* rgba, uint8_t bits) {
  if (bits == 15 || bits == 16) {
    AppendLittle16(out, static_cast<uint16_t>(static_cast<uint32_t>(rgba[0] >> 3) << 10 |
                                              static_cast<uint32_t>(rgba[1] >> 3) << 5 | rgba[2] >> 3));
    return;
  }
  out.push_back(rgba[2]);
  out.push_back(rgba[1]);
  out.push_back(rgba[0]);
  if (bits == 32) out.push_back(rgba[3]);
}

// The bytes of the x-th pixel of the y-th row in the file's order.
std::vector<uint8_t> TgaPixel(const Image& image, const TgaOptions& options, uint32_t x, uint32_t y) {
  // Here x and y count in file order: with a width of 5 stored right to left, x = 0 is column 4.
  const uint32_t column = options.rightToLeft ? image.width - 1 - x : x;
  const uint32_t row = options.topDown ? y : image.height - 1 - y;
  const std::size_t at = std::size_t{row} * image.width + column;
  std::vector<uint8_t> out;
  // Dropping the RLE bit makes types 9, 10 and 11 take the same branches as 1, 2 and 3.
  switch (options.imageType & 7) {
    // The file numbers its map entries from mapFirst, so index 2 with a map starting at 10 is
    // stored as 12.
    case 1: out.push_back(static_cast<uint8_t>(image.indices[at] + options.mapFirst)); break;
    // Grey pixels take the red channel.
    case 3: out.push_back(image.rgba[at * 4]); break;
    default: PutTgaColour(out, &image.rgba[at * 4], options.pixelBits);
  }
  return out;
}

}  // namespace

std::vector<uint8_t> MakeTgaFile(const Image& image, const TgaOptions& options) {
  const uint8_t type = options.imageType & 7;
  const bool rle = (options.imageType & 8) != 0;
  const bool mapped = type == 1;
  std::vector<uint8_t> out = {0, static_cast<uint8_t>(mapped ? 1 : 0), options.imageType};
  AppendLittle16(out, static_cast<uint16_t>(mapped ? options.mapFirst : 0));
  AppendLittle16(out, static_cast<uint16_t>(mapped ? static_cast<uint32_t>(image.palette.size()) : 0));
  out.push_back(mapped ? options.mapEntryBits : 0);
  AppendLittle32(out, 0);  // origin
  AppendLittle16(out, static_cast<uint16_t>(image.width));
  AppendLittle16(out, static_cast<uint16_t>(image.height));
  // Indices and grey take one byte; only true colour follows pixelBits.
  const uint8_t bits = type == 2 ? options.pixelBits : 8;
  out.push_back(bits);
  // The low four bits tell how many alpha bits a pixel has; 0x20 and 0x10 give the corner where
  // the rows and columns start.
  out.push_back(static_cast<uint8_t>((bits == 32 ? 8 : 0) | (options.topDown ? 0x20 : 0) |
                                     (options.rightToLeft ? 0x10 : 0)));
  if (mapped) {
    for (const std::array<uint8_t, 4>& colour : image.palette) PutTgaColour(out, colour.data(), options.mapEntryBits);
  }
  const auto pixelBytes = [&](uint32_t x, uint32_t y) { return TgaPixel(image, options, x, y); };
  // Packets end with the row, since the search for runs is bounded by the width.
  for (uint32_t y = 0; y < image.height; ++y) {
    uint32_t x = 0;
    while (x < image.width) {
      const std::vector<uint8_t> first = pixelBytes(x, y);
      if (!rle) {
        out.insert(out.end(), first.begin(), first.end());
        ++x;
        continue;
      }
      // The count is stored less one in seven bits, hence at most 128 pixels.
      uint32_t run = 1;
      while (x + run < image.width && run < 128 && pixelBytes(x + run, y) == first) ++run;
      if (run >= 2) {
        // Four equal pixels give the header 0x83 and the pixel once.
        out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
        out.insert(out.end(), first.begin(), first.end());
      } else {
        // The literal stops before the next pair of equal pixels: for a b b it holds a alone, and
        // b b becomes a run.
        uint32_t literal = 1;
        while (x + literal < image.width && literal < 128 &&
               !(x + literal + 1 < image.width && pixelBytes(x + literal, y) == pixelBytes(x + literal + 1, y))) {
          ++literal;
        }
        out.push_back(static_cast<uint8_t>(literal - 1));
        for (uint32_t i = 0; i < literal; ++i) {
          const std::vector<uint8_t> pixel = pixelBytes(x + i, y);
          out.insert(out.end(), pixel.begin(), pixel.end());
        }
        // The literal's length takes the place of the run's, so that the step below serves both
        // kinds of packet.
        run = literal;
      }
      x += run;
    }
  }
  return out;
}

namespace {

// libpng's write callback; the pointer it fetches is the vector given to png_set_write_fn.
void AppendToVector(png_structp png, png_bytep data, std::size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

}  // namespace

std::vector<uint8_t> MakePngFile(const Image& image, bool interlaced) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // An error inside libpng jumps back to here and aborts. The null tests come first because
  // png_jmpbuf reads through the pointer.
  if (png == nullptr || info == nullptr || setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, AppendToVector, nullptr);
  // Indices past the palette are written as given, for the tests that need them.
  png_set_check_for_invalid_index(png, 0);
  // Indices win when the picture has both forms, and the RGBA is then not read.
  const bool indexed = !image.indices.empty();
  png_set_IHDR(png, info, image.width, image.height, 8, indexed ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGBA,
               interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  std::vector<png_color> colours;
  std::vector<png_byte> alphas;
  bool transparent = false;
  for (const std::array<uint8_t, 4>& colour : image.palette) {
    colours.push_back({colour[0], colour[1], colour[2]});
    alphas.push_back(colour[3]);
    transparent = transparent || colour[3] != 255;
  }
  if (indexed) {
    png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    // Transparency is written only if some palette entry is not opaque; an opaque palette gives a
    // file without tRNS.
    if (transparent) png_set_tRNS(png, info, alphas.data(), static_cast<int>(alphas.size()), nullptr);
  }
  std::vector<png_bytep> rows(image.height);
  const std::size_t rowBytes = std::size_t{image.width} * (indexed ? 1 : 4);
  for (uint32_t y = 0; y < image.height; ++y) {
    // libpng wants pointers that are not const, yet it does not change the rows when writing.
    rows[y] = const_cast<png_bytep>((indexed ? image.indices.data() : image.rgba.data()) + y * rowBytes);
  }
  // libpng keeps the pointers and reads the rows during png_write_png, so the vector must live
  // until then.
  png_set_rows(png, info, rows.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

namespace {

// Pixels of that many components, in the colour space given, as a JPEG
// stored in the colour space asked for, through libjpeg.
std::vector<uint8_t> CompressJpeg(const uint8_t* pixels, uint32_t width, uint32_t height, J_COLOR_SPACE given,
                                  J_COLOR_SPACE stored, bool adobeMarker, int quality) {
  jpeg_compress_struct encoder;
  jpeg_error_mgr errors;
  // The standard handler ends the process on an error, so no return values are tested below.
  encoder.err = jpeg_std_error(&errors);
  jpeg_create_compress(&encoder);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Starting from a null buffer, libjpeg allocates one and enlarges it as needed.
  jpeg_mem_dest(&encoder, &buffer, &size);
  encoder.image_width = width;
  encoder.image_height = height;
  // Four bytes a pixel in both uses: CMYK, or RGBA whose alpha libjpeg skips.
  encoder.input_components = 4;
  encoder.in_color_space = given;
  // The defaults depend on the input colour space, so that is set first; JCS_UNKNOWN leaves the
  // stored space as chosen here.
  jpeg_set_defaults(&encoder);
  if (stored != JCS_UNKNOWN) jpeg_set_colorspace(&encoder, stored);
  // Must follow the calls above, as choosing a colour space sets this flag too.
  encoder.write_Adobe_marker = adobeMarker ? TRUE : FALSE;
  jpeg_set_quality(&encoder, quality, TRUE);
  jpeg_start_compress(&encoder, TRUE);
  while (encoder.next_scanline < encoder.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(pixels + std::size_t{encoder.next_scanline} * width * 4);
    jpeg_write_scanlines(&encoder, &row, 1);
  }
  jpeg_finish_compress(&encoder);
  // Buffer and size have their final values only once compression is finished.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&encoder);
  // Destroying the encoder does not free the output buffer, which belongs to the caller.
  std::free(buffer);
  return out;
}

}  // namespace

std::vector<uint8_t> MakeJpegFile(const Image& image, int quality) {
  // Colour JPEG written as libjpeg's defaults have it: YCbCr, no Adobe marker.
  return CompressJpeg(image.rgba.data(), image.width, image.height, JCS_EXT_RGBA, JCS_UNKNOWN, false, quality);
}

std::vector<uint8_t> MakeCmykJpegFile(const std::vector<uint8_t>& inks, uint32_t width, uint32_t height,
                                      const CmykJpegOptions& options) {
  // The inks are stored as they come, whatever the marker says: a caller who wants them inverted
  // passes them inverted. With YCCK libjpeg converts the first three and leaves the black as it
  // is.
  return CompressJpeg(inks.data(), width, height, JCS_CMYK, options.ycck ? JCS_YCCK : JCS_CMYK, options.adobeMarker, 95);
}

std::vector<uint8_t> MakePamFile(const Image& image) {
  const std::string header = "P7\nWIDTH " + std::to_string(image.width) + "\nHEIGHT " + std::to_string(image.height) +
                             (image.hasAlpha ? "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n"
                                             : "\nDEPTH 3\nMAXVAL 255\nTUPLTYPE RGB\nENDHDR\n");
  std::vector<uint8_t> out(header.begin(), header.end());
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    // Without alpha the fourth byte of each pixel is left out, to agree with DEPTH 3 in the
    // header.
    out.insert(out.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i),
               image.rgba.begin() + static_cast<std::ptrdiff_t>(i + (image.hasAlpha ? 4 : 3)));
  }
  return out;
}

// Overwrites in place without growing the vector, so the field must lie inside it. A size other
// than 1 or 2 writes four bytes.
void PatchBytes(std::vector<uint8_t>& bytes, std::size_t offset, uint32_t value, int size) {
  if (size == 1) {
    bytes[offset] = static_cast<uint8_t>(value);
  } else if (size == 2) {
    PutLittle16(bytes, offset, static_cast<uint16_t>(value));
  } else {
    PutLittle32(bytes, offset, value);
  }
}

namespace {

void PutBigEndian32(std::vector<uint8_t>& bytes, std::size_t at, uint32_t value) {
  // PNG stores its numbers highest byte first: 300 becomes 00 00 01 2C.
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

uint32_t BigEndian32At(const std::vector<uint8_t>& bytes, std::size_t at) {
  // Each byte is widened before its shift, since 0x80 or more shifted by 24 would not fit an int.
  return uint32_t{bytes[at]} << 24 | uint32_t{bytes[at + 1]} << 16 | uint32_t{bytes[at + 2]} << 8 | bytes[at + 3];
}

}  // namespace

// The CRC-32 that closes each PNG chunk, taken over its type and data but not its length. Empty
// input gives 0.
uint32_t PngChecksum(const uint8_t* data, std::size_t size) {
  uint32_t crc = 0xFFFFFFFF;
  for (std::size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    // The subtraction gives a mask of all ones when the lowest bit is set and zero otherwise, so
    // the polynomial is applied without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// The pixel data stays that of an 8 x 8 picture; only the declared size changes.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height) {
  std::vector<uint8_t> png = MakePngFile(MakePattern(8, 8, false));
  // The signature takes 8 bytes, the chunk's length and type 4 each, so the width is at 16 and the
  // height at 20.
  PutBigEndian32(png, 16, width);
  PutBigEndian32(png, 20, height);
  // The checksum is made anew, or a reader would stop at it before looking at the size. It covers
  // the type and 13 bytes of data, 17 from offset 12.
  PutBigEndian32(png, 29, PngChecksum(&png[12], 17));
  return png;
}

std::vector<uint8_t> PngWithExtraData(const std::vector<uint8_t>& png, std::size_t extra) {
  // 8 bytes of signature and 25 of IHDR. This holds only if IDAT comes straight after, so not for
  // a PNG with a palette.
  constexpr std::size_t at = 33;  // the first IDAT chunk's length
  const uint32_t length = BigEndian32At(png, at);
  // Copies up to the end of the chunk's data and leaves out its old checksum.
  std::vector<uint8_t> out(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
  // A stored block's size has 16 bits, so 70000 bytes are split into 65535 and 4465.
  for (std::size_t done = 0; done < extra; done += 65535) {
    const uint16_t size = static_cast<uint16_t>(std::min<std::size_t>(65535, extra - done));
    // The header of a stored deflate block: a zero byte, the size lowest byte first, and its
    // complement. For 4465, or 0x1171, that is 00 71 11 8E EE.
    out.insert(out.end(), {0, static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                           static_cast<uint8_t>(~size & 0xFF), static_cast<uint8_t>((~size >> 8) & 0xFF)});
    out.insert(out.end(), size, 0);
  }
  // Counted before the checksum is appended, which the length must not include.
  const uint32_t newLength = static_cast<uint32_t>(out.size() - at - 8);
  PutBigEndian32(out, at, newLength);
  out.resize(out.size() + 4);
  PutBigEndian32(out, out.size() - 4, PngChecksum(&out[at + 4], 4 + newLength));
  // The rest of the file goes on after the old chunk, its 12 bytes being length, type and
  // checksum.
  out.insert(out.end(), png.begin() + static_cast<std::ptrdiff_t>(at + 12 + length), png.end());
  return out;
}
