// WebP decoder: libwebp decodes a still picture straight into the picture's
// store; an animation goes through its frame decoder, which composes the
// first frame on a canvas of its own.
#include "image/webp_decoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "core/byte_order.h"
#include "image/image.h"
#include "image/picture_source.h"

namespace {

constexpr std::size_t kRiffHeaderSize = 12;

std::string StatusProblem(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_NOT_ENOUGH_DATA: return "WebP data cut short";
    case VP8_STATUS_BITSTREAM_ERROR: return "WebP data corrupt";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "WebP feature that libwebp does not read";
    case VP8_STATUS_OUT_OF_MEMORY: return "not enough memory to decode the picture";
    default: return "WebP refused by libwebp (status " + std::to_string(static_cast<int>(status)) + ")";
  }
}

struct AnimationCloser {
  void operator()(WebPAnimDecoder* decoder) const { WebPAnimDecoderDelete(decoder); }
};

DecodeResult DecodeFirstFrame(std::span<const uint8_t> bytes) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return RefuseImage("WebP animation decoder could not be set up");
  options.color_mode = MODE_RGBA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  std::unique_ptr<WebPAnimDecoder, AnimationCloser> decoder(WebPAnimDecoderNew(&data, &options));
  if (!decoder) return RefuseImage("WebP animation corrupt");
  WebPAnimInfo info{};
  if (!WebPAnimDecoderGetInfo(decoder.get(), &info)) return RefuseImage("WebP animation corrupt");
  const std::string sizeProblem = CheckImageSize(info.canvas_width, info.canvas_height);
  if (!sizeProblem.empty()) return RefuseImage(sizeProblem);
  uint8_t* canvas = nullptr;
  int timestamp = 0;
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) return RefuseImage("WebP animation frame corrupt");
  DecodeResult result;
  AllocateImage(result.image, info.canvas_width, info.canvas_height, false);
  std::memcpy(result.image.rgba.data(), canvas, result.image.rgba.size());
  for (std::size_t i = 3; i < result.image.rgba.size() && !result.image.hasAlpha; i += 4) {
    result.image.hasAlpha = result.image.rgba[i] != 255;
  }
  result.decoded = true;
  return result;
}

}  // namespace

bool LooksLikeWebp(std::span<const uint8_t> bytes) {
  return bytes.size() >= kRiffHeaderSize && std::memcmp(bytes.data(), "RIFF", 4) == 0 &&
         std::memcmp(bytes.data() + 8, "WEBP", 4) == 0;
}

namespace {

// Reads the RIFF header and the bitstream's features, which lie in the
// first chunks (the file is held further only where they do not): "" or the
// problem, and the end the RIFF header declares.
std::string ReadFeatures(PictureSource& source, uint64_t& riffEnd, WebPBitstreamFeatures& features) {
  const std::span<const uint8_t> head = HoldBytes(source, kRiffHeaderSize);
  if (head.size() < kRiffHeaderSize) return "WebP header cut short";
  // libwebp takes a file that stops early for one still arriving and would
  // decode what there is: the RIFF size says what must be there.
  riffEnd = uint64_t{Little32(head, 4)} + 8;
  if (riffEnd > source.size) {
    return "WebP file cut short: its header declares " + std::to_string(riffEnd) + " bytes, the file has " +
           std::to_string(source.size);
  }
  std::span<const uint8_t> bytes = HoldBytes(source, std::min<uint64_t>(riffEnd, kFirstHeldBlock));
  VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (status == VP8_STATUS_NOT_ENOUGH_DATA && bytes.size() < riffEnd) {
    bytes = HoldBytes(source, riffEnd);
    status = WebPGetFeatures(bytes.data(), static_cast<std::size_t>(riffEnd), &features);
  }
  if (status != VP8_STATUS_OK) return StatusProblem(status);
  return CheckImageSize(features.width, features.height);
}

}  // namespace

PictureHeader ReadWebpHeader(PictureSource& source) {
  uint64_t riffEnd = 0;
  WebPBitstreamFeatures features{};
  const std::string problem = ReadFeatures(source, riffEnd, features);
  if (!problem.empty()) return RefuseHeader(problem);
  PictureHeader header;
  header.read = true;
  header.width = static_cast<uint32_t>(features.width);
  header.height = static_cast<uint32_t>(features.height);
  // The file is held to its RIFF end; libwebp's own buffers and, for an
  // animation, its canvas and a frame beside ours.
  header.heldBytes = riffEnd;
  const uint64_t pixels = uint64_t{header.width} * header.height;
  header.workingBytes = pixels * (features.has_animation ? 8 : 4) + (1u << 20);
  return header;
}

DecodeResult DecodeWebp(PictureSource& source) {
  uint64_t riffEnd = 0;
  WebPBitstreamFeatures features{};
  const std::string problem = ReadFeatures(source, riffEnd, features);
  if (!problem.empty()) return RefuseImage(problem);
  const std::span<const uint8_t> bytes = HoldBytes(source, riffEnd).first(static_cast<std::size_t>(riffEnd));
  if (features.has_animation) return DecodeFirstFrame(bytes);

  DecodeResult result;
  Image& image = result.image;
  AllocateImage(image, static_cast<uint32_t>(features.width), static_cast<uint32_t>(features.height), false);
  image.hasAlpha = features.has_alpha != 0;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) return RefuseImage("WebP decoder could not be set up");
  config.output.colorspace = MODE_RGBA;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = image.rgba.data();
  config.output.u.RGBA.stride = static_cast<int>(image.width * 4);
  config.output.u.RGBA.size = image.rgba.size();
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  if (status != VP8_STATUS_OK) return RefuseImage(StatusProblem(status));
  result.decoded = true;
  return result;
}
