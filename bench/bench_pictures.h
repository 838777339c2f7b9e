// The pictures and colour sets the colour benchmarks share, made once by
// fixed formulas (and the bundled samples, read from the build).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/game_palette.h"
#include "image/image.h"

constexpr uint32_t kBenchSide = 256;

// The texture preset (F5): rows 0-13.
ColourFlags TextureRows();
// Photo-like art: smooth colour fields with grain, 256 x 256, 62,840
// distinct colours.
const Image& PhotoLikePicture();
// A smooth gradient, 256 x 256: red across, green down, blue falling along
// the diagonal; every pixel a colour of its own.
const Image& GradientPicture();
// 65,536 distinct colours spread over the whole cube.
const std::vector<uint32_t>& SpreadColours();

// A bundled sample (BRICKS.BMP, SKIN.BMP, TILE.BMP) as the converter reads it:
// its colours, palette and indices.
const Image& SamplePicture(const std::string& name);
