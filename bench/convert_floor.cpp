// The floor for the converter's truecolour batch: the same reading, PNG
// decoding (libpng), BMP layout and whole-file writing (one sync of them all
// at the end) as huesmith-convert, with no colour match: each pixel's red
// value stands in for its game colour. bench/compare.sh times it beside
// huesmith-convert -j 1.
//
//   huesmith-convert-floor OUTPUT-FOLDER PICTURE...
//
// Writes NAME.bmp for each picture; ends with status 0 when all are written.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/memory_reuse.h"
#include "convert/naming.h"
#include "convert/output_file.h"
#include "convert/write_output.h"
#include "image/decode_image.h"
#include "image/read_file.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: huesmith-convert-floor OUTPUT-FOLDER PICTURE...\n", stderr);
    return 2;
  }
  const int folder = open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return 2;
  KeepFreedMemoryForReuse();
  int failed = 0;
  std::vector<std::string> written;
  for (int i = 2; i < argc; ++i) {
    std::vector<uint8_t> file;
    DecodeResult decoded;
    if (!ReadWholeFile(argv[i], file).empty() || !(decoded = DecodeImage(file)).decoded) {
      ++failed;
      continue;
    }
    ConvertedPicture picture;
    picture.width = decoded.image.width;
    picture.height = decoded.image.height;
    picture.colours.resize(decoded.image.rgba.size() / 4);
    for (std::size_t p = 0; p < picture.colours.size(); ++p) picture.colours[p] = decoded.image.rgba[4 * p];
    std::vector<uint8_t> bytes;
    const std::string name = SameNameFor(argv[i], OutputFormat::Bmp);
    if (!EncodeOutput(picture, OutputFormat::Bmp, kGameTargetPalette, bytes).empty() ||
        WriteOutputFile(folder, name, bytes, OutputMode::NewName).outcome != OutputOutcome::Written) {
      ++failed;
      continue;
    }
    written.push_back(name);
  }
  if (!SyncOutputs(folder, written).empty()) ++failed;
  close(folder);
  return failed == 0 ? 0 : 1;
}
