// Feeds arbitrary bytes to the converter's picture decoding. Every input must
// end as a refusal of one line or as a picture that keeps every promise of
// the decoded picture record.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>

#include "image/decode_image.h"
#include "image/image.h"

namespace {

[[noreturn]] void Finding(const char* what) {
  std::fprintf(stderr, "image decode fuzz: %s\n", what);
  std::abort();
}

void CheckPicture(const Image& image) {
  if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide || image.height > kMaxImageSide) {
    Finding("picture size outside the limits");
  }
  const std::size_t pixels = std::size_t{image.width} * image.height;
  if (image.rgba.size() != pixels * 4) Finding("colour store of the wrong size");
  if (!image.hasAlpha) {
    for (std::size_t i = 3; i < image.rgba.size(); i += 4) {
      if (image.rgba[i] != 255) Finding("transparent pixel in a picture without alpha");
    }
  }
  if (image.indices.empty()) {
    if (!image.palette.empty()) Finding("palette without indices");
    return;
  }
  if (image.indices.size() != pixels) Finding("index store of the wrong size");
  if (image.palette.empty() || image.palette.size() > 256) Finding("palette of an impossible size");
  for (std::size_t i = 0; i < pixels; ++i) {
    if (image.indices[i] >= image.palette.size()) Finding("index past the palette");
    for (int c = 0; c < 4; ++c) {
      if (image.rgba[i * 4 + c] != image.palette[image.indices[i]][c]) Finding("pixel differs from its palette colour");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const DecodeResult result = DecodeImage(std::span<const uint8_t>(data, size));
  if (result.decoded) {
    if (!result.problem.empty()) Finding("decoded with a refusal");
    CheckPicture(result.image);
  } else if (result.problem.empty() || result.problem.find('\n') != std::string::npos) {
    Finding("refusal that is not one line");
  }
  return 0;
}
