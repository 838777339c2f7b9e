// Feeds arbitrary bytes to the model's skin reader and put-back writer. The
// skins read lie inside the file; each put back as it is gives the file back
// byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "fuzz/fuzz_checks.h"
#include "quake/mdl_skins.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  const MdlSkins skins = ReadMdlSkins(file);
  if (!skins.read) {
    CheckReason(skins.problem);
    return 0;
  }
  if (skins.end > size) Finding("skins end past the file");
  const std::vector<GamePicture> pictures = ListMdlPictures(skins, "fuzz");
  CheckListing(pictures, file);
  std::vector<SkinPixels> same;
  for (const GamePicture& picture : pictures) same.push_back({picture.name, Copy(picture.levels[0])});
  const BuiltFile result = ReplaceMdlSkins(file, "fuzz", same);
  if (!result.built) Finding("skins put back as they were refused");
  if (result.bytes.size() != size || !std::equal(result.bytes.begin(), result.bytes.end(), data)) {
    Finding("skins put back as they were change the model");
  }
  return 0;
}
