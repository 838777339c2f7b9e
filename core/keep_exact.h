// The keep-exact rule: a source colour that is exactly an allowed colour of
// the palette matched against keeps that colour, and a source stored as
// indices into that palette keeps its own indices where they are allowed.
// Pure.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <utility>

#include "core/colour_metric.h"

// The rule for one set of allowed game colours and one source palette.
struct ExactColours {
  // Per source palette entry: 1 where the entry is the game colour of its
  // own index and that game colour is allowed.
  std::array<uint8_t, 256> ownIndexKept{};
  // The allowed game colours as (0xRRGGBB, game colour), ordered by colour,
  // then game colour.
  std::array<std::pair<uint32_t, uint8_t>, 256> byColour{};
  int allowedCount = 0;
};

// The rule for the allowed colours of the palette and the source's palette
// (red, green, blue, alpha; alpha is not compared; empty for truecolour
// sources).
ExactColours PrepareExactColours(const TargetPalette& palette, const ColourFlags& allowed,
                                 std::span<const std::array<uint8_t, 4>> sourcePalette);

// The index a pixel stored as that source index keeps, or -1.
int KeptOwnIndex(const ExactColours& exact, int sourceIndex);
// The lowest allowed game colour that is exactly the colour (0xRRGGBB), or -1.
// A truecolour source cannot tell apart game colours that are equal, so it
// keeps the colour, under the lowest allowed index that has it.
int KeptColour(const ExactColours& exact, uint32_t rgb);
