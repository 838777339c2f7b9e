// The keep-exact rule.
#include "core/keep_exact.h"

#include <algorithm>

// Goes through the game colours in ascending order and packs the allowed ones into the front of
// byColour; allowedCount marks where they end.
ExactColours PrepareExactColours(const TargetPalette& palette, const ColourFlags& allowed,
                                 std::span<const std::array<uint8_t, 4>> sourcePalette) {
  ExactColours exact;
  for (int g = 0; g < 256; ++g) {
    if (allowed[g] == 0) continue;
    const uint32_t rgb = palette.rgb[g];
    exact.byColour[exact.allowedCount++] = {rgb, static_cast<uint8_t>(g)};
    // A source palette may be empty or short; indices past its end keep flag 0, so KeptOwnIndex
    // answers -1 for them.
    if (static_cast<std::size_t>(g) < sourcePalette.size()) {
      const auto& entry = sourcePalette[static_cast<std::size_t>(g)];
      exact.ownIndexKept[g] = PackRgb(entry[0], entry[1], entry[2]) == rgb ? 1 : 0;
    }
  }
  // Sorts the filled front only: the unused zero pairs would otherwise move forward and read as
  // black.
  std::sort(exact.byColour.begin(), exact.byColour.begin() + exact.allowedCount);
  return exact;
}

int KeptOwnIndex(const ExactColours& exact, int sourceIndex) {
  if (sourceIndex < 0 || sourceIndex > 255) return -1;
  return exact.ownIndexKept[sourceIndex] != 0 ? sourceIndex : -1;
}

int KeptColour(const ExactColours& exact, uint32_t rgb) {
  const auto* first = exact.byColour.data();
  const auto* last = first + exact.allowedCount;
  // The first pair not below (rgb, 0): the lowest game colour of that colour.
  const auto* found = std::lower_bound(first, last, std::pair<uint32_t, uint8_t>{rgb, 0});
  // If colours 5 and 9 are equal and allowed, the search lands on 5.
  return found != last && found->first == rgb ? found->second : -1;
}
