// Dithering over the allowed game colours only: error diffusion
// (Floyd-Steinberg, serpentine) and an ordered pattern (Bayer), in the
// choice's metric. Deterministic; see-through pixels stay see-through and
// kept pixels keep their index; neither takes nor passes on any error. Pure.
#pragma once
#include <cstdint>
#include <vector>

#include "core/picture_match.h"

enum class DitherMethod {
  None,            // MatchPicture
  FloydSteinberg,  // each pixel's error spread to the pixels not yet done, rows in turn each way
  Ordered,         // a 4 x 4 Bayer pattern moves each pixel's lightness over one step of the game's ramps
};

// The game colour of every pixel, rows from the top, chosen like MatchPicture
// but from each pixel's colour moved by the method: never a game colour that
// the pixel's kind does not allow.
std::vector<uint8_t> DitherPicture(const SourcePixels& source, const ColourChoice& choice, DitherMethod method, EnginePath path = EnginePath::Automatic);
