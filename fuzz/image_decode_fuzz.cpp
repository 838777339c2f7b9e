// Feeds arbitrary bytes to the converter's picture decoding. Every input must
// end as a refusal of one line or as a picture that keeps every promise of
// the decoded picture record.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_checks.h"
#include "image/decode_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  CheckDecoding(DecodeImage(std::span<const uint8_t>(data, size)));
  return 0;
}
