// Feeds arbitrary bytes to the map's texture reader and put-back writer. The
// textures read lie inside the file; each put back as it is gives the file
// back byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/ascii_case.h"
#include "fuzz/fuzz_checks.h"
#include "quake/bsp_textures.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::span<const uint8_t> file(data, size);
  const BspTextures textures = ReadBspTextures(file);
  if (!textures.read) {
    CheckReason(textures.problem);
    return 0;
  }
  const std::vector<GamePicture> pictures = ListBspPictures(textures);
  CheckListing(pictures, file);
  // Each texture whose name no other slot has (a name's pixels go to every
  // slot of that name): every write copies bytes of the map onto themselves.
  std::vector<MipTexture> same;
  for (const GamePicture& picture : pictures) {
    if (!picture.absent.empty()) continue;
    const auto sameName = std::count_if(pictures.begin(), pictures.end(), [&picture](const GamePicture& other) {
      return SameNameIgnoringCase(other.name, picture.name);
    });
    if (sameName != 1) continue;
    MipTexture texture{picture.name, picture.width, picture.height, {}};
    for (int k = 0; k < kMipLevels; ++k) texture.levels[k] = Copy(picture.levels[k]);
    same.push_back(std::move(texture));
  }
  const BuiltFile result = ReplaceBspTextures(file, same);
  if (!result.built) {
    CheckReason(result.problem);
  } else if (result.bytes.size() != size || !std::equal(result.bytes.begin(), result.bytes.end(), data)) {
    Finding("textures put back as they were change the map");
  }
  return 0;
}
