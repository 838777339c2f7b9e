// Decoded pictures for the converter: the record every decoder fills, the
// result that holds either it or the reason it was refused, and the limits.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// Largest width and largest height a decoder accepts.
constexpr uint32_t kMaxImageSide = 16384;

struct Image {
  uint32_t width = 0;
  uint32_t height = 0;
  // Red, green, blue, alpha for each pixel; rows from the top, no padding:
  // pixel (x, y) starts at 4 * (y * width + x).
  std::vector<uint8_t> rgba;
  // The source stores transparency (an alpha channel or mask, a transparent
  // colour). When false every alpha byte is 255.
  bool hasAlpha = false;
  // For a source stored as colour indices (BMP of 1, 4 or 8 bits, PNG with a
  // palette, colour-mapped TGA): its palette (red, green, blue, alpha) and one
  // index per pixel in the order of rgba. Every index is below palette.size()
  // and its pixel in rgba is palette[index]. Both empty for other sources.
  std::vector<std::array<uint8_t, 4>> palette;
  std::vector<uint8_t> indices;
};

struct DecodeResult {
  bool decoded = false;  // true: image holds the picture; false: problem says why
  Image image;
  std::string problem;   // one line without the file name, e.g. "RLE8 run passes the end of row 3"
};

// A refusal for the problem.
DecodeResult RefuseImage(std::string problem);

// What a picture's header says, read before any of its pixels: its size and
// what decoding it costs besides the decoded picture itself.
struct PictureHeader {
  bool read = false;          // true: the fields hold the header; false: problem says why
  std::string problem;
  uint32_t width = 0;
  uint32_t height = 0;
  bool indexed = false;       // decoded with a palette and one index a pixel
  uint64_t heldBytes = 0;     // the most of the file's bytes its decoding holds at once
  uint64_t workingBytes = 0;  // the most memory its decoder takes of its own meanwhile
};

// A header refused for the problem.
PictureHeader RefuseHeader(std::string problem);

// "" when width x height is within 1..kMaxImageSide on both sides, else the
// reason to refuse it. Takes the sizes as read, so any value can be passed.
std::string CheckImageSize(int64_t width, int64_t height);

// Sets the size and makes rgba (all 0) and, for indexed sources, indices
// (all 0) of that size; the size must have passed CheckImageSize.
void AllocateImage(Image& image, uint32_t width, uint32_t height, bool indexed);

// Fills rgba from indices and palette: "" when every index lies in the
// palette, else the reason naming the first pixel (from the top left) that does not.
std::string PaintIndexedImage(Image& image);
