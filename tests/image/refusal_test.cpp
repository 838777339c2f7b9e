// Malformed, cut short and hostile files: each refused with its reason, and
// huge declared sizes refused before their pixels are allocated.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "image/decode_image.h"
#include "image/image.h"
#include "tests/image/gif_webp_pcx_builder.h"
#include "tests/image/image_builder.h"
#include "tests/image/image_test_support.h"

namespace {

// Offset of the first chunk of that type in a PNG file (its length field).
std::size_t FindChunk(const std::vector<uint8_t>& png, const char* type) {
  // Chunks start after the 8-byte signature. The loop condition guarantees that the length and
  // type fields, 8 bytes together, can be read.
  std::size_t at = 8;
  while (at + 8 <= png.size()) {
    if (std::equal(type, type + 4, png.begin() + static_cast<std::ptrdiff_t>(at + 4))) return at;
    const uint32_t length = uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. IHDR has 13
    // bytes of data, so the search goes from 8 to 33.
    at += 12 + length;
  }
  // A missing chunk fails the test but still returns an offset, so the caller carries on with 0.
  ADD_FAILURE() << "no " << type << " chunk";
  return 0;
}

// Spoils the checksum of the first chunk of the given type and leaves its data intact, so the
// checksum is the only thing wrong. MakePngFile is not relied on for a tEXt chunk: one is inserted
// first with a correct checksum, then spoiled by the same step as the others.
std::vector<uint8_t> PngWithBadChecksum(const char* type) {
  std::vector<uint8_t> png = MakePngFile(MakePattern(8, 8, false));
  if (std::string(type) == "tEXt") {
    // An ancillary chunk right after the header.
    std::vector<uint8_t> text = {0, 0, 0, 7, 't', 'E', 'X', 't', 'a', 0, 'b', 'c', 'd', 'e', 'f'};
    // The checksum covers type and data, 4 + 7 = 11 bytes, but not the length field before them.
    // It is stored most significant byte first.
    const uint32_t crc = PngChecksum(&text[4], 11);
    for (int i = 0; i < 4; ++i) text.push_back(static_cast<uint8_t>(crc >> (24 - 8 * i)));
    // Offset 33 is where IHDR ends: 8 bytes of signature and 25 of chunk.
    png.insert(png.begin() + 33, text.begin(), text.end());
  }
  const std::size_t chunk = FindChunk(png, type);
  const std::size_t length = uint32_t{png[chunk]} << 24 | uint32_t{png[chunk + 1]} << 16 | png[chunk + 2] << 8 | png[chunk + 3];
  // Flipping a bit always changes the stored checksum, whatever it was; writing a fixed value
  // might happen to match.
  png[chunk + 8 + length] ^= 0x01;  // the checksum, after the data
  return png;
}

// keep must not exceed the size, or resize would lengthen the file with zeros instead of cutting
// it.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, std::size_t keep) {
  bytes.resize(keep);
  return bytes;
}

// drop must not exceed the size, since the unsigned subtraction would wrap to a huge length.
std::vector<uint8_t> CutBy(std::vector<uint8_t> bytes, std::size_t drop) {
  bytes.resize(bytes.size() - drop);
  return bytes;
}

// Takes and returns the bytes by value, so calls can be nested to change several fields in one
// expression of the tables below.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, std::size_t offset, uint32_t value, int size) {
  PatchBytes(bytes, offset, value, size);
  return bytes;
}

// An RLE picture (8-bit RLE8 of 4 x 3, or 4-bit RLE4 of 8 x 2: rows without
// padding) of a 4-colour palette whose pixel data are these codes.
std::vector<uint8_t> RleBmp(uint32_t bits, const std::vector<uint8_t>& codes) {
  // Rows are stored bottom first, so the first codes fill the last row: row 2 of the 4 x 3
  // picture, row 1 of the 8 x 2 one. That is why the expected refusals name those rows. Codes {3,
  // 1, 2, 2} put 3 pixels and then 2 into a row of 4, and the second run passes its end.
  const Image image = bits == 8 ? MakeIndexedPattern(4, 3, 4) : MakeIndexedPattern(8, 2, 4);
  std::vector<uint8_t> bmp = MakeBmpFile(image, {.bits = bits, .compression = bits == 8 ? 1u : 2u});
  // The two low bytes of the offset field are enough for a file this small.
  const std::size_t pixelOffset = bmp[10] | bmp[11] << 8;
  bmp.resize(pixelOffset);
  bmp.insert(bmp.end(), codes.begin(), codes.end());
  return bmp;
}

// A zero byte starts an escape: 0, 0 ends the row, 0, 1 ends the picture, 0, 2 moves by the next
// two bytes, and 0, n with n of 3 or more starts n literal pixels. So {0, 2, 0, 3} moves up three
// rows from the bottom of a three-row picture.
std::vector<uint8_t> Rle8(const std::vector<uint8_t>& codes) { return RleBmp(8, codes); }
std::vector<uint8_t> Rle4(const std::vector<uint8_t>& codes) { return RleBmp(4, codes); }

// A row of 13 pixels is 39 bytes padded to 40, so seven rows need the 280 bytes that the cut-short
// refusal names.
std::vector<uint8_t> Bmp24() { return MakeBmpFile(MakePattern(13, 7, false), {.bits = 24}); }
// The pixels start at 14 + 40 + 40 * 4 = 214, and seven rows of 13 padded to 16 take 112 bytes.
// The cuts at 200 and 214 rest on these numbers.
std::vector<uint8_t> Bmp8() { return MakeBmpFile(MakeIndexedPattern(13, 7, 40), {.bits = 8}); }

// An 8-bit BMP whose palette has 4 entries while its pixels use 40 colours.
std::vector<uint8_t> Bmp8ShortPalette() {
  // The indices are left as they were made, so some point past the four written entries; the
  // refusal names pixel (7, 0) with index 10.
  Image image = MakeIndexedPattern(13, 7, 40);
  return MakeBmpFile(image, {.bits = 8, .paletteEntries = 4});
}

std::vector<uint8_t> Tga(uint8_t type) {
  // Types 1 and 9 store colour map indices and need an indexed picture. For type 2 the pixels take
  // 13 * 7 * 3 = 273 bytes.
  const Image image = type == 9 || type == 1 ? MakeIndexedPattern(13, 7, 12) : MakePattern(13, 7, false);
  return MakeTgaFile(image, {.imageType = type, .pixelBits = 24});
}

std::vector<uint8_t> TgaIndexPastMap() {
  Image image = MakeIndexedPattern(13, 7, 12);
  std::vector<uint8_t> tga = MakeTgaFile(image, {.imageType = 1});
  // The rows are stored bottom first and uncompressed, so the file's last byte is the right end of
  // the top row, pixel (12, 0). Valid indices run from 0 to 11, which makes 12 the smallest one
  // out of range.
  tga.back() = 12;  // the last pixel's index; the map has 12 entries
  return tga;
}

std::vector<uint8_t> PngIndexPastPalette() {
  Image image = MakeIndexedPattern(8, 8, 16);
  // Shortening the palette after the indices were made leaves indices up to 15 with only 5 colours
  // to name.
  image.palette.resize(5);
  return MakePngFile(image);
}

std::vector<uint8_t> JpegDeclaring(uint32_t width, uint32_t height) {
  std::vector<uint8_t> jpeg = MakeJpegFile(MakePattern(16, 16, false), 80);
  // Finds the baseline frame header, FF C0, after the two-byte start marker. Behind the marker
  // come a 2-byte length and 1 byte of precision, so the height is at i + 5 and the width at i +
  // 7, both high byte first. The loop bound keeps i + 8 inside the file.
  for (std::size_t i = 2; i + 9 < jpeg.size(); ++i) {
    if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
      jpeg[i + 5] = static_cast<uint8_t>(height >> 8);
      jpeg[i + 6] = static_cast<uint8_t>(height);
      jpeg[i + 7] = static_cast<uint8_t>(width >> 8);
      jpeg[i + 8] = static_cast<uint8_t>(width);
      return jpeg;
    }
  }
  ADD_FAILURE() << "no SOF0 marker";
  return jpeg;
}

std::vector<uint8_t> JpegCorrupted() {
  std::vector<uint8_t> jpeg = MakeJpegFile(MakePattern(64, 64, false), 80);
  // Bytes in the middle of the scan data replaced by a marker that has no place there.
  jpeg[jpeg.size() / 2 + 100] = 0xFF;
  // FF D9 is the end-of-image marker, so the scan appears to stop while rows are still due.
  jpeg[jpeg.size() / 2 + 101] = 0xD9;
  return jpeg;
}

// The file ends in a marker byte and 256 colours of 3 bytes, 769 bytes in all; the palette cases
// cut or change the file at that distance from its end.
std::vector<uint8_t> Pcx8() { return MakePcxFile(MakeIndexedPattern(37, 11, 200), {}); }
// Each plane's 37 bytes are padded to 38, so a line of three planes takes the 114 bytes that the
// refusal names.
std::vector<uint8_t> Pcx24() { return MakePcxFile(MakePattern(37, 11, false), {.planes = 3}); }
std::vector<uint8_t> Gif() { return MakeGifFile(MakeIndexedPattern(37, 11, 40), {}); }
std::vector<uint8_t> Webp() { return MakeWebpFile(MakePattern(37, 11, false), true); }

// A GIF whose screen and frame both declare that size (the frame's data stays 37 x 11).
std::vector<uint8_t> GifDeclaring(uint32_t width, uint32_t height) {
  std::vector<uint8_t> gif = Gif();
  // The screen size is at offsets 6 and 8, little-endian, right after the 6-byte signature.
  PatchBytes(gif, 6, width, 2);
  PatchBytes(gif, 8, height, 2);
  // The image descriptor follows the header, the screen and the 64-entry table.
  const std::size_t descriptor = 13 + 3 * 64;
  // Forty colours need a table of 64, the next power of two. If the builder's layout changed, this
  // check would fail before the wrong bytes were patched unnoticed. Past the 0x2C come left and
  // top, 2 bytes each, then width at + 5 and height at + 7.
  EXPECT_EQ(gif[descriptor], 0x2C);
  PatchBytes(gif, descriptor + 5, width, 2);
  PatchBytes(gif, descriptor + 7, height, 2);
  return gif;
}

// The maker is a plain function pointer, so a lambda in the table must capture nothing. Files are
// built when a test asks for them, not when the table is set up.
struct RefusalCase {
  const char* name;
  std::vector<uint8_t> (*make)();
  const char* problem;  // what the refusal says, each "..." standing for some text
};

// GoogleTest finds this by argument type and prints the name instead of the struct's bytes.
void PrintTo(const RefusalCase& refusal, std::ostream* out) { *out << refusal.name; }

// The BMP cases patch the pixel offset at 10, header size at 14, width at 18, height at 22, bits
// at 28 and compression at 30. Width and height are signed: 0xFFFFFFF3 is -13, and 0x80000000 is a
// top-down height whose magnitude, 2147483648, no longer fits a signed 32-bit number. 16385 is one
// past the largest side allowed. PCX margins are inclusive, so a right edge of 1 with a left edge
// of 3 gives width 1 - 3 + 1 = -1.
const RefusalCase kRefusals[] = {
    {"empty", [] { return std::vector<uint8_t>{}; }, "file is empty"},
    {"text", [] { return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!', '!', '!'}; },
     "not a picture format huesmith-convert reads"},
    // BMP headers
    {"bmp_header_cut", [] { return Cut(Bmp24(), 30); }, "BMP header cut short"},
    {"bmp_os2_v2_header", [] { return Patched(Bmp24(), 14, 64, 4); },
     "BMP information header of 64 bytes is not one huesmith-convert reads"},
    {"bmp_width_0", [] { return Patched(Bmp24(), 18, 0, 4); }, "picture size 0 x 7 has no pixels"},
    {"bmp_height_0", [] { return Patched(Bmp24(), 22, 0, 4); }, "picture size 13 x 0 has no pixels"},
    {"bmp_width_negative", [] { return Patched(Bmp24(), 18, 0xFFFFFFF3, 4); }, "picture size -13 x 7 has no pixels"},
    {"bmp_sizes_whose_product_overflows", [] { return Patched(Patched(Bmp24(), 18, 0x7FFFFFFF, 4), 22, 0x7FFFFFFF, 4); },
     "picture is 2147483647 x 2147483647 pixels, larger than 16384 x 16384"},
    {"bmp_top_down_height_of_minus_2_31", [] { return Patched(Bmp24(), 22, 0x80000000, 4); },
     "picture is 13 x 2147483648 pixels, larger than 16384 x 16384"},
    {"bmp_width_16385", [] { return Patched(Bmp24(), 18, 16385, 4); },
     "picture is 16385 x 7 pixels, larger than 16384 x 16384"},
    {"bmp_embedded_jpeg", [] { return Patched(Bmp24(), 30, 4, 4); }, "BMP holding a JPEG picture is not read"},
    {"bmp_compression_9", [] { return Patched(Bmp24(), 30, 9, 4); }, "BMP compression 9 is not one huesmith-convert reads"},
    {"bmp_2_bits", [] { return Patched(Bmp8(), 28, 2, 2); }, "BMP of 2 bits per pixel with no compression is not read"},
    {"bmp_rle4_of_8_bits", [] { return Patched(Bmp8(), 30, 2, 4); }, "BMP of 8 bits per pixel with RLE4 is not read"},
    {"bmp_mask_not_one_run",
     [] { return MakeBmpFile(MakePattern(4, 4, false), {.bits = 16, .compression = 3, .masks = {0xF00F, 0x0FF0, 0, 0}}); },
     "BMP colour mask is not one run of bits"},
    {"bmp_mask_wider_than_16_bits",
     [] { return MakeBmpFile(MakePattern(4, 4, false), {.bits = 16, .compression = 3, .masks = {0x1F0000, 0x07E0, 0x1F, 0}}); },
     "BMP colour mask wider than its 16-bit pixels"},
    {"bmp_masks_cut",
     [] { return Cut(MakeBmpFile(MakePattern(4, 4, false), {.bits = 16, .compression = 3}), 60); },
     "BMP colour masks cut short"},
    // Offsets and palettes
    {"bmp_offset_inside_headers", [] { return Patched(Bmp24(), 10, 40, 4); }, "BMP pixel data offset 40 lies inside its headers"},
    {"bmp_offset_past_the_end", [] { return Patched(Bmp24(), 10, 100000, 4); },
     "BMP pixel data offset 100000 lies past the end of the file"},
    {"bmp_8bit_without_palette", [] { return Patched(Bmp8(), 10, 54, 4); }, "BMP of 8 bits per pixel has no palette"},
    {"bmp_palette_too_short_for_its_pixels", Bmp8ShortPalette, "pixel (7, 0) uses colour 10 of a 4-colour palette"},
    {"bmp_palette_cut_by_the_end", [] { return Cut(Bmp8(), 200); },
     "BMP pixel data offset 214 lies past the end of the file"},
    // Pixel data
    {"bmp_24bit_one_byte_short", [] { return CutBy(Bmp24(), 1); }, "BMP pixel data cut short: 279 of the 280 bytes its rows need"},
    {"bmp_8bit_no_pixels", [] { return Cut(Bmp8(), 214); }, "BMP pixel data cut short: 0 of the 112 bytes its rows need"},
    {"rle8_run_past_the_row", [] { return Rle8({3, 1, 2, 2}); }, "RLE8 run passes the end of row 2"},
    {"rle8_literal_past_the_row", [] { return Rle8({0, 5, 1, 2, 3, 1, 2, 0}); }, "RLE8 run passes the end of row 2"},
    {"rle8_run_past_the_picture", [] { return Rle8({0, 0, 0, 0, 0, 0, 4, 1}); }, "RLE8 data passes the end of the picture"},
    {"rle8_move_past_the_picture", [] { return Rle8({0, 2, 0, 3}); }, "RLE8 move passes the end of the picture"},
    {"rle8_move_past_the_row", [] { return Rle8({2, 1, 0, 2, 3, 0}); }, "RLE8 move passes the end of the picture"},
    {"rle8_cut_in_a_run", [] { return Rle8({4, 1, 0, 0, 4}); }, "RLE8 data cut short in row 1"},
    {"rle8_cut_in_a_literal", [] { return Rle8({0, 4, 1, 2}); }, "RLE8 data cut short in row 2"},
    {"rle8_cut_in_a_move", [] { return Rle8({0, 2, 1}); }, "RLE8 data cut short in row 2"},
    {"rle8_colour_past_the_palette", [] { return Rle8({4, 9, 0, 1}); }, "pixel (0, 2) uses colour 9 of a 4-colour palette"},
    {"rle4_run_past_the_row", [] { return Rle4({9, 0x12}); }, "RLE4 run passes the end of row 1"},
    {"rle4_literal_cut", [] { return Rle4({0, 7, 0x12, 0x30}); }, "RLE4 data cut short in row 1"},
    // PNG
    {"png_header_checksum", [] { return PngWithBadChecksum("IHDR"); }, "PNG refused by libpng: IHDR: CRC error"},
    {"png_data_checksum", [] { return PngWithBadChecksum("IDAT"); }, "PNG refused by libpng: IDAT: CRC error"},
    {"png_ancillary_checksum", [] { return PngWithBadChecksum("tEXt"); }, "PNG refused by libpng: tEXt: CRC error"},
    {"png_cut_in_the_data", [] { return CutBy(MakePngFile(MakePattern(8, 8, false)), 30); },
     "PNG refused by libpng: file ends inside the PNG data"},
    {"png_bad_chunk_length", [] { return Patched(MakePngFile(MakePattern(8, 8, false)), 33, 0xFFFFFFFF, 4); },
     "PNG refused by libpng: ..."},
    {"png_width_0", [] { return PngDeclaring(0, 8); }, "PNG refused by libpng: Invalid IHDR data"},
    {"png_width_20000", [] { return PngDeclaring(20000, 8); }, "picture is 20000 x 8 pixels, larger than 16384 x 16384"},
    {"png_index_past_the_palette", PngIndexPastPalette, "pixel (7, 0) uses colour 10 of a 5-colour palette"},
    // TGA
    {"tga_raw_cut", [] { return CutBy(Tga(2), 1); }, "TGA pixel data cut short: 272 of the 273 bytes it needs"},
    {"tga_rle_cut", [] { return CutBy(Tga(10), 2); }, "TGA RLE data cut short after ..."},
    {"tga_rle_packet_past_the_picture", [] { std::vector<uint8_t> t = Tga(2); t.resize(18); t[2] = 10;
       // Only the 18-byte header is kept, its type changed to RLE truecolour. A packet byte of
       // 0xFF means a run of 127 + 1 = 128 pixels, more than the 13 * 7 = 91 of the whole picture.
       for (int i = 0; i < 9; ++i) { t.push_back(0xFF); t.push_back(1); t.push_back(2); t.push_back(3); } return t; },
     "TGA RLE packet passes the end of the picture"},
    {"tga_colour_map_cut", [] { return Cut(Tga(1), 40); }, "TGA colour map cut short"},
    {"tga_index_past_the_map", TgaIndexPastMap, "pixel (12, 0) uses colour 12 of a 12-colour palette"},
    {"tga_truecolour_with_a_map", [] { return Patched(Patched(Tga(1), 2, 2, 1), 16, 24, 1); },
     "TGA with a colour map but no colour-mapped pixels is not read"},
    // JPEG
    {"jpeg_cut", [] { return CutBy(MakeJpegFile(MakePattern(64, 64, false), 80), 200); },
     "JPEG refused by libjpeg: Premature end of JPEG file"},
    {"jpeg_corrupt", JpegCorrupted, "JPEG refused by libjpeg: ..."},
    {"jpeg_width_20000", [] { return JpegDeclaring(20000, 16); }, "picture is 20000 x 16 pixels, larger than 16384 x 16384"},
    // PCX
    {"pcx_header_cut", [] { return Cut(Pcx8(), 100); }, "PCX header cut short"},
    {"pcx_8_bits_in_2_planes", [] { return Patched(Pcx8(), 65, 2, 1); }, "PCX of 8 bits per pixel in 2 planes is not read"},
    {"pcx_encoding_2", [] { std::vector<uint8_t> p = Pcx8(); p[2] = 2; return p; }, "not a picture format huesmith-convert reads"},
    {"pcx_line_too_short", [] { return Patched(Pcx8(), 66, 20, 2); }, "PCX line of 20 bytes is too short for 37 pixels"},
    {"pcx_right_before_left", [] { return Patched(Pcx8(), 8, 1, 2); }, "picture size -1 x 11 has no pixels"},
    {"pcx_without_its_palette", [] { return CutBy(Pcx8(), 769); }, "8-bit PCX without its 256-colour palette at the end"},
    {"pcx_palette_marker_lost", [] { std::vector<uint8_t> p = Pcx8(); p[p.size() - 769] = 0; return p; },
     "8-bit PCX without its 256-colour palette at the end"},
    {"pcx_lines_cut", [] { return CutBy(Pcx24(), 60); }, "PCX data cut short in line ..."},
    {"pcx_more_lines_than_data", [] { return Patched(Pcx24(), 10, 5 + 2000, 2); },
     "PCX data cut short: ... bytes cannot hold the 2001 lines of 114 bytes it declares"},
    // GIF
    {"gif_cut", [] { return CutBy(Gif(), 30); }, "GIF data cut short"},
    {"gif_screen_cut", [] { return Cut(Gif(), 9); }, "GIF refused by giflib: No screen descriptor detected"},
    {"gif_without_a_picture", [] { std::vector<uint8_t> g = Cut(Gif(), 13 + 3 * 64); g.push_back(0x3B); return g; },
     "GIF holds no picture"},
    {"gif_width_20000", [] { return GifDeclaring(20000, 11); }, "picture is 20000 x 11 pixels, larger than 16384 x 16384"},
    {"gif_frame_of_no_pixels", [] { return Patched(Gif(), 13 + 3 * 64 + 5, 0, 2); }, "picture size 0 x 11 has no pixels"},
    {"gif_without_a_colour_table", [] { std::vector<uint8_t> g = Gif(); g[10] &= 0x7F;
       // Clearing the top bit says that no global table follows, so its 192 bytes must go too, or
       // they would be read as blocks.
       g.erase(g.begin() + 13, g.begin() + 13 + 3 * 64); return g; }, "GIF picture without a colour table"},
    // WebP
    {"webp_cut", [] { return CutBy(Webp(), 10); }, "WebP file cut short: its header declares ... bytes, the file has ..."},
    {"webp_not_vp8", [] { std::vector<uint8_t> w = Webp(); w[12] = 'X'; return w; }, "WebP data corrupt"},
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, NamesItsReason) {
  const RefusalCase& refusal = GetParam();
  const DecodeResult result = DecodeImage(refusal.make());
  ASSERT_FALSE(result.decoded) << "decoded as " << result.image.width << " x " << result.image.height;
  EXPECT_TRUE(MatchesReason(result.problem, refusal.problem)) << result.problem;
  // A refusal must stay on one line.
  EXPECT_EQ(result.problem.find('\n'), std::string::npos);

  // From a file the same reason; a header that can be read says what the
  // decoding refuses (so a refusal never waits for its pixels' memory).
  TempFolder folder;
  // The name has no extension, so the same reason has to come from the bytes alone.
  WriteBytes(folder.Join("file"), refusal.make());
  EXPECT_EQ(DecodeFile(folder.Join("file")).problem, result.problem);
  const std::vector<uint8_t> bytes = refusal.make();
  PictureSource source = MemorySource(bytes);
  const PictureHeader header = ReadPictureHeader(source);
  // A header that reads well is no failure here, since the fault may lie in the pixel data behind
  // it. One that is refused must give the same reason as the full decoding.
  if (!header.read) {
    EXPECT_EQ(header.problem, result.problem);
  }
}

// The names become parts of test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Decoders, Refusal, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

// The peak, in kilobytes on Linux, never falls during the process. The difference of two readings
// is how far the peak rose, not how much memory is in use.
long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Files of a few hundred bytes that declare 16384 x 16384 pixels (1 GiB of
// colours): refused, and the process's peak memory grows by less than a
// fifth of what their pixels would take. (A store reserved but never written
// costs nothing, except the eighth AddressSanitizer keeps to watch it.)
TEST(HugeDeclaredSize, IsRefusedBeforeItsPixelsAreAllocated) {
  // 16384 is the largest side allowed, so the size limit alone does not refuse these; the decoder
  // has to notice something else before it fills the pixels. 0xFFFFC000 is -16384, and the PCX
  // edges 3 and 3 + 16383 span 16384 pixels. The WebP entry enlarges the file size it declares
  // instead of its picture. The list is complete before the first reading, so building the files
  // does not count.
  const std::vector<std::vector<uint8_t>> files = {
      Patched(Patched(Bmp24(), 18, 16384, 4), 22, 16384, 4),
      Patched(Patched(Bmp8(), 18, 16384, 4), 22, 0xFFFFC000, 4),  // top-down
      PngDeclaring(16384, 16384),
      Patched(Patched(Tga(2), 12, 16384, 2), 14, 16384, 2),
      Patched(Patched(Tga(10), 12, 16384, 2), 14, 16384, 2),
      JpegDeclaring(16384, 16384),
      Patched(Patched(Pcx8(), 8, 3 + 16383, 2), 10, 5 + 16383, 2),
      Patched(Patched(Pcx24(), 8, 3 + 16383, 2), 10, 5 + 16383, 2),
      GifDeclaring(16384, 16384),
      Patched(Patched(CutBy(Webp(), 1), 4, 0x7FFFFFF0, 4), 0, 'R', 1),
  };
  for (const std::vector<uint8_t>& file : files) {
    const long before = PeakKilobytes();
    const DecodeResult result = DecodeImage(file);
    EXPECT_FALSE(result.decoded);
    // The pixels would take 16384 * 16384 * 4 bytes, 1 GiB. The limit is 200 MiB, which leaves
    // room for the 128 MiB that an eighth of it comes to.
    EXPECT_LT(PeakKilobytes() - before, 200 * 1024) << result.problem;
  }
}

}  // namespace

namespace {

// The refusal tables rest on it: "..." stands for some text, never none, and nothing else is loose.
TEST(MatchesReason, TakesGapsForSomeTextOnly) {
  EXPECT_TRUE(MatchesReason("cut short in line 4", "cut short in line ..."));
  EXPECT_TRUE(MatchesReason("a 1 b 22 c", "a ... b ... c"));
  // The text ends where the gap begins, leaving no character for it.
  EXPECT_FALSE(MatchesReason("cut short in line ", "cut short in line ..."));
  EXPECT_FALSE(MatchesReason("cut short in line 4!", "cut short in line 4"));
  // The piece before the first gap must start the refusal, not just occur in it.
  EXPECT_FALSE(MatchesReason("x cut short", "cut ..."));
  EXPECT_FALSE(MatchesReason("a 1 c", "a ... b ... c"));
}

}  // namespace
