// A whole picture converted to game colours without dithering.
#include "core/picture_match.h"

#include <algorithm>
#include <cassert>

#include "core/nearest_colour.h"

namespace {

uint32_t RgbAt(const SourcePixels& source, std::size_t pixel) {
  const uint8_t* at = source.rgba.data() + 4 * pixel;
  return PackRgb(at[0], at[1], at[2]);
}

std::size_t PixelCount(const SourcePixels& source) {
  const std::size_t count = static_cast<std::size_t>(source.width) * source.height;
  assert(source.rgba.size() >= 4 * count);
  assert(source.glow.empty() || source.glow.size() >= count);
  assert(source.indices.empty() || source.indices.size() >= count);
  return count;
}

}  // namespace

bool HoldsGameSeeThrough(const SourcePixels& source, const TargetPalette& palette) {
  if (source.palette.size() <= kSeeThroughIndex) return false;
  const auto& entry = source.palette[kSeeThroughIndex];
  return PackRgb(entry[0], entry[1], entry[2]) == palette.rgb[kSeeThroughIndex];
}

PixelKind KindOf(const SourcePixels& source, const ColourChoice& choice, std::size_t pixel) {
  if (choice.seeThrough) {
    if (source.rgba[4 * pixel + 3] < kOpaqueAlpha) return kSeeThroughPixel;
    // A picture in the game palette already marks its see-through pixels by index.
    if (choice.keepExact && !source.indices.empty() && source.indices[pixel] == kSeeThroughIndex &&
        HoldsGameSeeThrough(source, choice.palette)) {
      return kSeeThroughPixel;
    }
  }
  if (!source.glow.empty() && source.glow[pixel] != 0) return kGlowPixel;
  return kOrdinaryPixel;
}

ColourFlags AllowedFor(const ColourChoice& choice, PixelKind kind) {
  ColourFlags allowed = kind == kGlowPixel ? choice.glowAllowed : choice.allowed;
  if (choice.seeThrough) allowed[kSeeThroughIndex] = 0;
  return allowed;
}

std::vector<uint8_t> GlowFromMask(std::span<const uint8_t> rgba) {
  std::vector<uint8_t> glow(rgba.size() / 4);
  for (std::size_t p = 0; p < glow.size(); ++p) {
    glow[p] = (rgba[4 * p] | rgba[4 * p + 1] | rgba[4 * p + 2]) != 0 ? 1 : 0;
  }
  return glow;
}

uint32_t ColourKey(const SourcePixels& source, std::size_t pixel, PixelKind kind) {
  return RgbAt(source, pixel) | (kind == kGlowPixel ? kGlowKeyBit : 0);
}

std::array<ExactColours, 2> PrepareExactByKind(const SourcePixels& source, const ColourChoice& choice) {
  std::array<ExactColours, 2> exact;
  for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
    exact[kind] = PrepareExactColours(choice.palette, AllowedFor(choice, kind), source.palette);
  }
  return exact;
}

int FixedIndex(const std::array<ExactColours, 2>& exact, const SourcePixels& source, const ColourChoice& choice,
               std::size_t pixel, PixelKind kind) {
  if (kind == kSeeThroughPixel) return kSeeThroughIndex;
  if (!choice.keepExact || source.indices.empty()) return -1;
  return KeptOwnIndex(exact[kind], source.indices[pixel]);
}

namespace {

// The keys of the row's pixels that are matched, and their columns; the
// index of every other pixel goes into fixed, when it is given.
void RowKeys(const SourcePixels& source, const ColourChoice& choice, const std::array<ExactColours, 2>& exact,
             uint32_t y, std::vector<uint32_t>& keys, std::vector<uint32_t>& columns, std::span<uint8_t> fixed) {
  const std::size_t rowStart = std::size_t{y} * source.width;
  keys.clear();
  columns.clear();
  for (uint32_t x = 0; x < source.width; ++x) {
    const PixelKind kind = KindOf(source, choice, rowStart + x);
    const int index = FixedIndex(exact, source, choice, rowStart + x, kind);
    if (index < 0) {
      keys.push_back(ColourKey(source, rowStart + x, kind));
      columns.push_back(x);
    } else if (!fixed.empty()) {
      fixed[rowStart + x] = static_cast<uint8_t>(index);
    }
  }
}

// The keep-exact index of a distinct colour's key, or -1.
int16_t KeptKey(const std::array<ExactColours, 2>& exact, uint32_t key) {
  return static_cast<int16_t>(KeptColour(exact[(key & kGlowKeyBit) != 0 ? kGlowPixel : kOrdinaryPixel], key & ~kGlowKeyBit));
}

}  // namespace

PictureColours CollectColours(const SourcePixels& source, const ColourChoice& choice) {
  const std::size_t count = PixelCount(source);
  PictureColours colours;
  colours.table = MakeColourTable(count < kFirstColourGuess ? count : kFirstColourGuess);
  if (choice.keepExact) colours.exact = PrepareExactByKind(source, choice);
  std::vector<uint32_t> keys, columns, numbers;
  for (uint32_t y = 0; y < source.height; ++y) {
    RowKeys(source, choice, colours.exact, y, keys, columns, {});
    numbers.resize(keys.size());
    CountColours(colours.table, keys, numbers);
  }
  colours.keptColour.assign(colours.table.colours.size(), -1);
  if (choice.keepExact) {
    for (std::size_t i = 0; i < colours.table.colours.size(); ++i) colours.keptColour[i] = KeptKey(colours.exact, colours.table.colours[i]);
  }
  return colours;
}

namespace {

// Pixels matched a band at a time (this many in a row, rows running on):
// the band's keys (then their numbers) and the numbering's work take 8 bytes
// a pixel, so bands bound the memory that large pictures need.
constexpr std::size_t kBandPixels = std::size_t{1} << 19;
static_assert(kBandPixels <= kMaxListKeys);

// The key of each of the band's pixels that is matched, kNoColourKey for
// every other; the index of those goes into indices.
void BandKeys(const SourcePixels& source, const ColourChoice& choice, const std::array<ExactColours, 2>& exact,
              std::size_t first, std::span<uint32_t> keys, std::span<uint8_t> indices) {
  if (!choice.seeThrough && !choice.keepExact && source.glow.empty()) {
    // Every pixel an ordinary one, matched by its colour.
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = RgbAt(source, first + i);
    return;
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::size_t pixel = first + i;
    const PixelKind kind = KindOf(source, choice, pixel);
    const int index = FixedIndex(exact, source, choice, pixel, kind);
    if (index < 0) {
      keys[i] = ColourKey(source, pixel, kind);
    } else {
      keys[i] = kNoColourKey;
      indices[pixel] = static_cast<uint8_t>(index);
    }
  }
}

// The game colour of each of the band's pixels from its colour's number;
// pixels left out (kNoColourKey, when some may be) already hold theirs.
void WriteBandIndices(std::span<const uint32_t> numbers, std::span<const uint8_t> matched, bool someLeftOut,
                      std::span<uint8_t> indices) {
  if (!someLeftOut) {
    for (std::size_t i = 0; i < numbers.size(); ++i) indices[i] = matched[numbers[i]];
    return;
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (numbers[i] != kNoColourKey) indices[i] = matched[numbers[i]];
  }
}

}  // namespace

std::vector<uint8_t> MatchPicture(const SourcePixels& source, const ColourChoice& choice, EnginePath path) {
  const std::size_t count = PixelCount(source);
  std::array<ExactColours, 2> exact;
  if (choice.keepExact) exact = PrepareExactByKind(source, choice);
  std::array<GameCandidates, 2> candidates;
  for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
    candidates[kind] = PrepareCandidates(choice.palette, AllowedFor(choice, kind), choice.metric, path);
  }

  // A band at a time: the band's keys are numbered, the distinct colours not
  // seen in an earlier band are matched (each once, all of a kind in one
  // search), and the band's indices are written. The colours of earlier
  // bands are kept in a table, needed only when there is more than one band.
  std::vector<uint8_t> indices(count);
  const bool oneBand = count <= kBandPixels;
  ColourTable earlier = MakeColourTable(oneBand ? 0 : kFirstColourGuess);
  std::vector<uint8_t> matched;  // game colour of each colour of the table
  std::vector<uint32_t> keys, distinct, earlierNumbers;
  KeyNumbering numbering;
  std::vector<uint8_t> bandMatched;  // game colour of each distinct colour of the band
  std::array<std::vector<uint32_t>, 2> newColours, newNumbers;
  std::vector<uint8_t> nearest;
  for (std::size_t first = 0; first < count; first += kBandPixels) {
    const std::size_t pixels = std::min(kBandPixels, count - first);
    keys.resize(pixels);
    BandKeys(source, choice, exact, first, keys, indices);
    NumberDistinctKeys(keys, distinct, numbering);
    bandMatched.resize(distinct.size());
    if (oneBand && !choice.keepExact && source.glow.empty()) {
      // Every distinct colour new and ordinary: one search of them all.
      NearestColours(candidates[kOrdinaryPixel], choice.brightness, distinct, bandMatched);
      WriteBandIndices(keys, bandMatched, choice.seeThrough, std::span(indices).subspan(first, pixels));
      continue;
    }

    // Colours new to the picture: each of the band's, or those that the
    // table has not met; bandMatched is filled for them now, for the others below.
    std::size_t known = 0;
    if (!oneBand) {
      known = matched.size();
      earlierNumbers.resize(distinct.size());
      CountColours(earlier, distinct, earlierNumbers);
      matched.resize(earlier.colours.size());
    }
    for (auto& list : newColours) list.clear();
    for (auto& list : newNumbers) list.clear();
    for (std::size_t n = 0; n < distinct.size(); ++n) {
      if (!oneBand && earlierNumbers[n] < known) {
        bandMatched[n] = matched[earlierNumbers[n]];
        continue;
      }
      const uint32_t key = distinct[n];
      const int16_t kept = choice.keepExact ? KeptKey(exact, key) : int16_t{-1};
      if (kept >= 0) {
        bandMatched[n] = static_cast<uint8_t>(kept);
      } else {
        const int kind = (key & kGlowKeyBit) != 0 ? kGlowPixel : kOrdinaryPixel;
        newColours[kind].push_back(key & ~kGlowKeyBit);
        newNumbers[kind].push_back(static_cast<uint32_t>(n));
      }
    }
    for (const PixelKind kind : {kOrdinaryPixel, kGlowPixel}) {
      nearest.resize(newColours[kind].size());
      NearestColours(candidates[kind], choice.brightness, newColours[kind], nearest);
      for (std::size_t j = 0; j < nearest.size(); ++j) bandMatched[newNumbers[kind][j]] = nearest[j];
    }
    if (!oneBand) {
      for (std::size_t n = 0; n < distinct.size(); ++n) {
        if (earlierNumbers[n] >= known) matched[earlierNumbers[n]] = bandMatched[n];
      }
    }
    WriteBandIndices(keys, bandMatched, true, std::span(indices).subspan(first, pixels));
  }
  return indices;
}

double MeanColourError(const SourcePixels& source, std::span<const uint8_t> indices, const ColourChoice& choice,
                       ColourMetric metric) {
  const std::size_t count = PixelCount(source);
  assert(indices.size() >= count);
  std::array<MetricPoint, 256> gamePoints;
  for (int g = 0; g < 256; ++g) gamePoints[g] = PointOf(metric, choice.palette.rgb[g]);
  // Each distinct source colour turned into a point once.
  ColourTable table = MakeColourTable(count < kFirstColourGuess ? count : kFirstColourGuess);
  std::vector<MetricPoint> points;
  double total = 0;
  std::size_t counted = 0;
  for (std::size_t p = 0; p < count; ++p) {
    if (KindOf(source, choice, p) == kSeeThroughPixel) continue;
    const uint32_t number = CountColour(table, RgbAt(source, p));
    if (number == points.size()) points.push_back(PointOf(metric, table.colours[number]));
    total += ColourError(metric, points[number], gamePoints[indices[p]]);
    ++counted;
  }
  return counted == 0 ? 0.0 : total / static_cast<double>(counted);
}
