// A whole picture converted to game colours without dithering.
#include "palette/picture_match.h"

#include <cassert>

#include "palette/nearest_colour.h"

namespace {

// Converts a picture to game colour indices by matching each distinct colour once instead of each
// pixel. CollectColours gathers the colours that need a match into a table, and MatchPicture
// matches them and walks the pixels again to write the indices. Both walks must get the same kind,
// fixed index and key for a pixel, or the second would look up a key the first never stored.
// MeanColourError measures a finished result separately.
uint32_t RgbAt(const SourcePixels& source, std::size_t pixel) {
  const uint8_t* at = source.rgba.data() + 4 * pixel;
  return PackRgb(at[0], at[1], at[2]);
}

// An empty glow or indices span means the picture has none; otherwise each needs one entry per
// pixel. The width is widened first so that the product is formed in size_t.
std::size_t PixelCount(const SourcePixels& source) {
  const std::size_t count = static_cast<std::size_t>(source.width) * source.height;
  assert(source.rgba.size() >= 4 * count);
  assert(source.glow.empty() || source.glow.size() >= count);
  assert(source.indices.empty() || source.indices.size() >= count);
  return count;
}

}  // namespace

PixelKind KindOf(const SourcePixels& source, const ColourChoice& choice, std::size_t pixel) {
  // Transparency is tested before glow, so a glowing pixel with low alpha counts as see-through.
  if (choice.seeThrough && source.rgba[4 * pixel + 3] < kOpaqueAlpha) return kSeeThroughPixel;
  if (!source.glow.empty() && source.glow[pixel] != 0) return kGlowPixel;
  return kOrdinaryPixel;
}

ColourFlags AllowedFor(const ColourChoice& choice, PixelKind kind) {
  ColourFlags allowed = kind == kGlowPixel ? choice.glowAllowed : choice.allowed;
  // With see-through on, its index is taken out of the choice, or an opaque pixel could be matched
  // to it and turn transparent.
  if (choice.seeThrough) allowed[kSeeThroughIndex] = 0;
  return allowed;
}

std::vector<uint8_t> GlowFromMask(std::span<const uint8_t> rgba) {
  std::vector<uint8_t> glow(rgba.size() / 4);
  for (std::size_t p = 0; p < glow.size(); ++p) {
    // Alpha plays no part: black is 0 whatever its alpha, and 0, 0, 1 already glows.
    glow[p] = (rgba[4 * p] | rgba[4 * p + 1] | rgba[4 * p + 2]) != 0 ? 1 : 0;
  }
  return glow;
}

// The glow bit keeps one RGB value apart for the two kinds, since their allowed colours may
// differ. It is masked off again before matching.
uint32_t ColourKey(const SourcePixels& source, std::size_t pixel, PixelKind kind) {
  return RgbAt(source, pixel) | (kind == kGlowPixel ? kGlowKeyBit : 0);
}

// Returns -1 when the pixel's colour has to go through the table. Index 0 is a real result, so
// callers test for >= 0.
int FixedIndex(const PictureColours& colours, const SourcePixels& source, const ColourChoice& choice,
               std::size_t pixel, PixelKind kind) {
  if (kind == kSeeThroughPixel) return kSeeThroughIndex;
  if (!choice.keepExact || source.indices.empty()) return -1;
  return KeptOwnIndex(colours.exact[kind], source.indices[pixel]);
}

PictureColours CollectColours(const SourcePixels& source, const ColourChoice& choice, const GamePalette& palette) {
  const std::size_t count = PixelCount(source);
  PictureColours colours;
  colours.table = MakeColourTable(count < (1u << 16) ? count : (1u << 16));
  if (choice.keepExact) {
    // These must be ready before the pixel loop, because FixedIndex reads them.
    for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
      colours.exact[kind] = PrepareExactColours(palette, AllowedFor(choice, kind), source.palette);
    }
  }
  // The start value must differ from every real key, or the first pixel would skip CountColour and
  // raise a count that does not exist yet.
  uint32_t lastKey = kNoColourKey;
  uint32_t lastNumber = 0;
  for (std::size_t p = 0; p < count; ++p) {
    const PixelKind kind = KindOf(source, choice, p);
    if (FixedIndex(colours, source, choice, p, kind) >= 0) continue;
    const uint32_t key = ColourKey(source, p, kind);
    // Runs of one colour are common in drawn art: they skip the table.
    if (key == lastKey) {
      ++colours.table.counts[lastNumber];
      continue;
    }
    lastKey = key;
    lastNumber = CountColour(colours.table, key);
  }
  // Runs parallel to the table's colours; -1 marks a colour that still needs a nearest match.
  colours.keptColour.assign(colours.table.colours.size(), -1);
  if (choice.keepExact) {
    for (std::size_t i = 0; i < colours.table.colours.size(); ++i) {
      const uint32_t key = colours.table.colours[i];
      const ExactColours& exact = colours.exact[(key & kGlowKeyBit) != 0 ? kGlowPixel : kOrdinaryPixel];
      colours.keptColour[i] = static_cast<int16_t>(KeptColour(exact, key & ~kGlowKeyBit));
    }
  }
  return colours;
}

std::vector<uint8_t> MatchPicture(const SourcePixels& source, const ColourChoice& choice, const GamePalette& palette,
                                  EnginePath path) {
  const std::size_t count = PixelCount(source);
  const PictureColours colours = CollectColours(source, choice, palette);

  // Each distinct colour matched once, against the candidates of its kind.
  const std::size_t distinct = colours.table.colours.size();
  std::vector<uint8_t> matched(distinct);
  std::array<std::vector<uint32_t>, 2> byKind;
  // Holds the table number of each entry in byKind. If colours 0 and 2 are ordinary and 1 glows,
  // the ordinary list is {0, 2}, so its nearest[1] goes to matched[2].
  std::array<std::vector<uint32_t>, 2> numbersByKind;
  for (uint32_t i = 0; i < distinct; ++i) {
    if (colours.keptColour[i] >= 0) {
      matched[i] = static_cast<uint8_t>(colours.keptColour[i]);
      continue;
    }
    const uint32_t key = colours.table.colours[i];
    const int kind = (key & kGlowKeyBit) != 0 ? kGlowPixel : kOrdinaryPixel;
    byKind[kind].push_back(key & ~kGlowKeyBit);
    numbersByKind[kind].push_back(i);
  }
  for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
    if (byKind[kind].empty()) continue;
    // If nothing is allowed for this kind, the search gives index 0 for all its colours.
    const GameCandidates candidates = PrepareCandidates(palette, AllowedFor(choice, kind), choice.metric, path);
    std::vector<uint8_t> nearest(byKind[kind].size());
    // Brightness acts only here; fixed pixels and kept colours bypass it.
    NearestColours(candidates, choice.brightness, byKind[kind], nearest);
    for (std::size_t j = 0; j < nearest.size(); ++j) matched[numbersByKind[kind][j]] = nearest[j];
  }

  std::vector<uint8_t> indices(count);
  uint32_t lastKey = kNoColourKey;
  uint8_t lastIndex = 0;
  for (std::size_t p = 0; p < count; ++p) {
    const PixelKind kind = KindOf(source, choice, p);
    const int fixed = FixedIndex(colours, source, choice, p, kind);
    if (fixed >= 0) {
      indices[p] = static_cast<uint8_t>(fixed);
      continue;
    }
    const uint32_t key = ColourKey(source, p, kind);
    if (key != lastKey) {
      lastKey = key;
      const uint32_t number = NumberOfColour(colours.table, key);
      assert(number < distinct);
      lastIndex = matched[number];
    }
    indices[p] = lastIndex;
  }
  return indices;
}

// Compares with the source colours before any brightness shift, so a shifted match shows the shift
// as error. See-through pixels are left out.
double MeanColourError(const SourcePixels& source, std::span<const uint8_t> indices, const ColourChoice& choice,
                       const GamePalette& palette, ColourMetric metric) {
  const std::size_t count = PixelCount(source);
  assert(indices.size() >= count);
  std::array<MetricPoint, 256> gamePoints;
  for (int g = 0; g < 256; ++g) gamePoints[g] = PointOf(metric, GameRgb(palette, g));
  // Each distinct source colour turned into a point once.
  ColourTable table = MakeColourTable(count < (1u << 16) ? count : (1u << 16));
  std::vector<MetricPoint> points;
  double total = 0;
  std::size_t counted = 0;
  for (std::size_t p = 0; p < count; ++p) {
    if (KindOf(source, choice, p) == kSeeThroughPixel) continue;
    const uint32_t number = CountColour(table, RgbAt(source, p));
    // Colours are numbered in order of first sight, so a number equal to the size of points means
    // a new colour.
    if (number == points.size()) points.push_back(PointOf(metric, table.colours[number]));
    total += ColourError(metric, points[number], gamePoints[indices[p]]);
    ++counted;
  }
  // A picture with no counted pixel gives 0 instead of dividing by zero.
  return counted == 0 ? 0.0 : total / static_cast<double>(counted);
}
