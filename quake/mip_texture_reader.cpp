// Reading the mip texture lump.
#include "quake/mip_texture_reader.h"

#include <algorithm>
#include <utility>

#include "core/byte_order.h"
#include "quake/name_field.h"
#include "quake/refused.h"

namespace {

// Reads the fixed header first, then turns each level's offset into a view of the lump once its
// range has been checked. The views borrow the lump's bytes, so these must outlive the result. A
// texture without pixels of its own returns early, with its name and size but empty levels.
constexpr std::size_t kNameSize = 16;

}  // namespace

MipTextureView ReadMipTexture(std::span<const uint8_t> lump) {
  if (lump.size() < kMipTextureHeaderSize) {
    return Refused<MipTextureView>("mip texture header cut short: " + std::to_string(lump.size()) + " of its 40 bytes");
  }
  MipTextureView view;
  view.name = NameField(lump, 0, kNameSize);
  view.width = Little32(lump, 16);
  view.height = Little32(lump, 20);
  const std::string what = "mip texture " + ShownName(view.name);
  if (view.width == 0 || view.height == 0) {
    return Refused<MipTextureView>(what + " has no pixels (" + std::to_string(view.width) + " x " + std::to_string(view.height) + ")");
  }
  for (int k = 0; k < kMipLevels; ++k) view.offsets[k] = Little32(lump, 24 + 4 * static_cast<std::size_t>(k));
  // Only four zeros together mean external. A single 0 among other offsets is refused below as
  // starting inside the header.
  view.external = std::all_of(view.offsets.begin(), view.offsets.end(), [](uint32_t offset) { return offset == 0; });
  if (view.external) {
    view.read = true;
    return view;
  }
  // A level holds at least one pixel a row and a column, so a side larger
  // than the lump cannot fit; below that the product fits 64 bits.
  if (view.width > lump.size() || view.height > lump.size()) {
    return Refused<MipTextureView>(what + " of " + std::to_string(view.width) + " x " + std::to_string(view.height) +
                   " pixels cannot fit its lump of " + std::to_string(lump.size()) + " bytes");
  }
  for (int k = 0; k < kMipLevels; ++k) {
    // Sides need not be multiples of 16 here: a width of 4 shifted by 3 is 0, which gives level 3
    // a size of 0 and an empty view.
    const uint64_t size = uint64_t{view.width >> k} * (view.height >> k);
    const uint32_t offset = view.offsets[k];
    const std::string level = what + "'s level " + std::to_string(k);
    if (offset < kMipTextureHeaderSize) return Refused<MipTextureView>(level + " starts inside its header (offset " + std::to_string(offset) + ")");
    // The size is 64 bits wide, so the sum is too and cannot wrap as a 32-bit one could.
    if (offset + size > lump.size()) {
      return Refused<MipTextureView>(level + " (" + std::to_string(size) + " bytes at " + std::to_string(offset) +
                     ") passes the end of its lump of " + std::to_string(lump.size()) + " bytes");
    }
    view.levels[k] = lump.subspan(offset, static_cast<std::size_t>(size));
  }
  view.read = true;
  return view;
}
