// What the fuzz targets check of every result.
#include "fuzz/fuzz_checks.h"

#include <cstdio>
#include <cstdlib>

#include "quake/mip_texture.h"

// Turns a broken promise into an abort, which libFuzzer reports as a crash of the current input.
// The targets hand over a decoding or a listing, and the checks walk through it until one calls
// Finding. That call does not return, so later lines may rely on what earlier ones have tested. A
// refusal is held only to the form of its reason, while a success is measured store by store.
void Finding(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

void CheckReason(const std::string& reason) {
  if (reason.empty() || reason.find('\n') != std::string::npos) Finding("reason that is not one line");
}

namespace {

void CheckPicture(const Image& image) {
  if (image.width == 0 || image.height == 0 || image.width > kMaxImageSide || image.height > kMaxImageSide) {
    Finding("picture size outside the limits");
  }
  const std::size_t pixels = std::size_t{image.width} * image.height;
  // Store sizes are settled before the loops, which index by pixel and would otherwise read past a
  // short store.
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
    // Must come before the palette lookup below: with 20 entries, index 19 passes and 20 ends the
    // run here.
    if (image.indices[i] >= image.palette.size()) Finding("index past the palette");
    for (int c = 0; c < 4; ++c) {
      if (image.rgba[i * 4 + c] != image.palette[image.indices[i]][c]) Finding("pixel differs from its palette colour");
    }
  }
}

bool Inside(std::span<const uint8_t> view, std::span<const uint8_t> file) {
  // An empty view passes wherever it points, as its pointer may be null.
  return view.empty() || (view.data() >= file.data() && view.data() + view.size() <= file.data() + file.size());
}

}  // namespace

void CheckDecoding(const DecodeResult& result) {
  if (result.decoded) {
    if (!result.problem.empty()) Finding("decoded with a refusal");
    CheckPicture(result.image);
  } else {
    CheckReason(result.problem);
  }
}

void CheckListing(std::span<const GamePicture> pictures, std::span<const uint8_t> file) {
  for (const GamePicture& picture : pictures) {
    if (!picture.absent.empty()) {
      CheckReason(picture.absent);
      for (const auto& level : picture.levels) {
        if (!level.empty()) Finding("pixels listed for a picture without them");
      }
      continue;
    }
    const int levels = picture.kind == GamePictureKind::MipTexture ? kMipLevels : 1;
    for (int k = 0; k < kMipLevels; ++k) {
      // A 32x16 mip texture needs 512 pixels at level 0 and 16x8 = 128 at level 1; other kinds
      // must leave the levels after the first empty.
      const std::size_t expected = k < levels ? std::size_t{picture.width >> k} * (picture.height >> k) : 0;
      if (picture.levels[k].size() != expected) Finding("level of the wrong size");
      if (!Inside(picture.levels[k], file)) Finding("level outside the file");
    }
  }
}

std::vector<uint8_t> Copy(std::span<const uint8_t> view) { return {view.begin(), view.end()}; }
