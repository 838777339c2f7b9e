// Feeds arbitrary bytes to the PCX decoder (past the sniffing, so that any
// header reaches it). A picture decoded keeps the record's promises, and an
// 8-bit one comes back from the PCX encoder with the same indices.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "image/pcx_decoder.h"
#include "image/pcx_encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const DecodeResult result = DecodePcx(std::span<const uint8_t>(data, size));
  CheckDecoding(result);
  if (!result.decoded || result.image.indices.empty()) return 0;
  std::vector<std::array<uint8_t, 3>> palette;
  for (const auto& colour : result.image.palette) palette.push_back({colour[0], colour[1], colour[2]});
  std::vector<uint8_t> encoded;
  if (!EncodePcx(result.image.width, result.image.height, result.image.indices, palette, encoded).empty()) {
    Finding("decoded picture the encoder refuses");
  }
  const DecodeResult again = DecodePcx(encoded);
  if (!again.decoded || again.image.indices != result.image.indices) Finding("encoded picture reads back otherwise");
  return 0;
}
