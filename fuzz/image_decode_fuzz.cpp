// Feeds arbitrary bytes to the converter's picture decoding, from memory and
// as a file read only as far as needed. Every input must end as a refusal of
// one line or as a picture that keeps every promise of the decoded picture
// record; both routes must agree, and the header read first must tell the
// size the picture decodes to and hold no more than it says.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/fuzz_checks.h"
#include "image/decode_image.h"
#include "image/image.h"
#include "image/picture_source.h"

namespace {

// The most pixels a picture may declare and still be decoded (twice, from
// memory and from a file): 16 M, 80 MB of decoded picture each.
constexpr uint64_t kMostPixelsDecoded = uint64_t{1} << 24;

// The bytes as a file of their own, in memory: the same one for every input.
int FileOf(const uint8_t* data, std::size_t size) {
  static const int file = memfd_create("image-decode-fuzz", 0);
  if (file < 0 || ftruncate(file, 0) != 0) Finding("no memory file to read from");
  for (std::size_t done = 0; done < size;) {
    const ssize_t put = pwrite(file, data + done, size - done, static_cast<off_t>(done));
    if (put <= 0) Finding("memory file cannot be written");
    done += static_cast<std::size_t>(put);
  }
  return file;
}

bool SamePicture(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.rgba == b.rgba && a.hasAlpha == b.hasAlpha &&
         a.palette == b.palette && a.indices == b.indices;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const int file = FileOf(data, size);
  PictureSource headerSource = FileSource(file, size);
  const PictureHeader header = ReadPictureHeader(headerSource);
  if (header.read && !header.problem.empty()) Finding("header read with a problem");
  // A picture declared huge is read to its header only: decoding it is the
  // same code over more pixels, and takes seconds under the sanitizers.
  if (header.read && uint64_t{header.width} * header.height > kMostPixelsDecoded) return 0;

  const DecodeResult result = DecodeImage(std::span<const uint8_t>(data, size));
  CheckDecoding(result);
  if (!header.read && (result.decoded || header.problem != result.problem)) {
    Finding("header and decoding disagree on the refusal");
  }
  if (header.read && result.decoded &&
      (header.width != result.image.width || header.height != result.image.height ||
       header.indexed != !result.image.indices.empty())) {
    Finding("header tells another size or kind than the decoding gives");
  }
  PictureSource source = FileSource(file, size);
  const DecodeResult fromFile = DecodePicture(source);
  if (fromFile.decoded != result.decoded || fromFile.problem != result.problem ||
      (result.decoded && !SamePicture(fromFile.image, result.image))) {
    Finding("a file decodes otherwise than its bytes in memory");
  }
  if (source.bytesRead > size) Finding("more read than the file holds");
  if (header.read && source.held.capacity() > header.heldBytes) Finding("more held than the header said");
  return 0;
}
