// WebP decoder: libwebp decodes a still picture straight into the picture's
// store; an animation goes through its frame decoder, which composes the
// first frame on a canvas of its own.
#include "image/webp_decoder.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "core/byte_order.h"
#include "image/image.h"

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

DecodeResult DecodeWebp(std::span<const uint8_t> bytes) {
  if (bytes.size() < kRiffHeaderSize) return RefuseImage("WebP header cut short");
  // libwebp takes a file that stops early for one still arriving and would
  // decode what there is: the RIFF size says what must be there.
  const uint64_t riffEnd = uint64_t{Little32(bytes, 4)} + 8;
  if (riffEnd > bytes.size()) {
    return RefuseImage("WebP file cut short: its header declares " + std::to_string(riffEnd) + " bytes, the file has " +
                       std::to_string(bytes.size()));
  }
  WebPBitstreamFeatures features{};
  const VP8StatusCode featureStatus = WebPGetFeatures(bytes.data(), bytes.size(), &features);
  if (featureStatus != VP8_STATUS_OK) return RefuseImage(StatusProblem(featureStatus));
  const std::string sizeProblem = CheckImageSize(features.width, features.height);
  if (!sizeProblem.empty()) return RefuseImage(sizeProblem);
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
