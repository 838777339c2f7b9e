// A whole picture converted to game colours, without dithering: what each
// pixel may become (ordinary, glowing, see-through), the keep-exact rule, and
// each distinct colour matched once. Pure: pictures come in as spans into the
// caller's pixels.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/colour_metric.h"
#include "core/colour_search.h"
#include "core/colour_table.h"
#include "core/keep_exact.h"

// A picture as the conversion reads it.
struct SourcePixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::span<const uint8_t> rgba;  // red, green, blue, alpha of each pixel, rows from the top
  // A source stored as indices: its palette and one index a pixel (each below
  // the palette's size). Both empty for other sources.
  std::span<const std::array<uint8_t, 4>> palette;
  std::span<const uint8_t> indices;
  // One byte a pixel, not 0 where the pixel may use the glow colours; empty:
  // no pixel may.
  std::span<const uint8_t> glow;
};

// How the pixels become game colours.
struct ColourChoice {
  TargetPalette palette = kGameTargetPalette;  // the game colours
  ColourMetric metric = ColourMetric::Sum;
  int brightness = 0;        // percent, the editor's shift
  ColourFlags allowed{};     // game colours ordinary pixels may become
  ColourFlags glowAllowed{}; // game colours glow pixels may become
  // Pixels of alpha below 128 become 255, and 255 is never chosen
  // otherwise. With keepExact, the pixels of index 255 of a source whose
  // palette holds game colour 255 there are see-through too (a see-through
  // texture from the game comes back unchanged).
  bool seeThrough = false;
  bool keepExact = false;    // exact game colours keep their index (core/keep_exact.h)
};

constexpr uint8_t kSeeThroughIndex = 255;
// Pixels of an alpha below this are see-through, when see-through is asked for.
constexpr uint8_t kOpaqueAlpha = 128;

enum PixelKind : uint8_t { kOrdinaryPixel = 0, kGlowPixel = 1, kSeeThroughPixel = 2 };

// True when the source is stored as indices and its palette entry 255 is
// game colour 255 of the palette (alpha aside).
bool HoldsGameSeeThrough(const SourcePixels& source, const TargetPalette& palette);
// The kind of a pixel under the choice.
PixelKind KindOf(const SourcePixels& source, const ColourChoice& choice, std::size_t pixel);
// The game colours a kind of pixel may become (ordinary or glow); 255 is
// taken out when see-through is on.
ColourFlags AllowedFor(const ColourChoice& choice, PixelKind kind);

// One byte a pixel of a mask picture (4 bytes a pixel): 1 where it is not
// black (any of red, green, blue above 0), else 0.
std::vector<uint8_t> GlowFromMask(std::span<const uint8_t> rgba);

// What the conversions of a picture work out once: the distinct colours of
// the pixels that are matched (not see-through, not keeping their own index),
// each keyed by colour and kind, and the game colour each keeps by the
// keep-exact rule (or -1).
struct PictureColours {
  ColourTable table;                   // keys: ColourKey
  std::vector<int16_t> keptColour;     // per distinct colour
  std::array<ExactColours, 2> exact;   // ordinary, glow
};

// Set in the key of a glow pixel's colour.
constexpr uint32_t kGlowKeyBit = 1u << 24;
// 0xRRGGBB of the pixel, plus kGlowKeyBit for a glow pixel.
uint32_t ColourKey(const SourcePixels& source, std::size_t pixel, PixelKind kind);
// The keep-exact rule of each kind of pixel (ordinary, glow) for the source.
std::array<ExactColours, 2> PrepareExactByKind(const SourcePixels& source, const ColourChoice& choice);
// The index the pixel takes whatever the matching: 255 when see-through, its
// own index when keep-exact keeps it; else -1.
int FixedIndex(const std::array<ExactColours, 2>& exact, const SourcePixels& source, const ColourChoice& choice,
               std::size_t pixel, PixelKind kind);
PictureColours CollectColours(const SourcePixels& source, const ColourChoice& choice);

// The game colour of every pixel, rows from the top: see-through pixels 255,
// kept pixels their index, every other pixel the nearest game colour its kind
// allows to its colour after the brightness shift, in the choice's metric.
std::vector<uint8_t> MatchPicture(const SourcePixels& source, const ColourChoice& choice, EnginePath path = EnginePath::Automatic);

// The mean, over the pixels that are not see-through, of the error (in the
// metric's units, core/colour_metric.h) between each pixel's colour as
// given and the game colour it became. 0 when every pixel is see-through.
double MeanColourError(const SourcePixels& source, std::span<const uint8_t> indices, const ColourChoice& choice,
                       ColourMetric metric);
