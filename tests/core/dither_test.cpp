// Dithering: never a colour the pixel's kind does not allow (over every
// preset, metric and method), the same result on every run and every search
// path, a smooth gradient nearer the source after a small blur than without
// dithering, and see-through and kept pixels that neither take nor pass on
// any error.
#include "core/dither.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/srgb.h"
#include "tests/core/colour_test_support.h"

namespace {

constexpr DitherMethod kMethods[] = {DitherMethod::FloydSteinberg, DitherMethod::Ordered};

const char* MethodName(DitherMethod method) { return method == DitherMethod::Ordered ? "ordered" : "floyd-steinberg"; }

// Colours of every kind: gradients, saturated and fullbright colours, noise,
// and see-through pixels on the left edge.
Image Mixed(uint32_t width, uint32_t height) {
  std::mt19937 random(8);
  return MakePicture(width, height, [&, width, height](uint32_t x, uint32_t y) -> uint32_t {
    if (x < 2) return 0x40000000 | (random() & 0xFFFFFF);
    switch ((x / 8 + y / 8) % 4) {
      case 0: return 0xFF000000 | PackRgb(static_cast<uint8_t>(x * 255 / width), static_cast<uint8_t>(y * 255 / height), 128);
      case 1: return 0xFF000000 | GameRgb(static_cast<int>(224 + (x + y) % 32));
      case 2: return 0xFF000000 | (random() & 0xFFFFFF);
      default: return 0xFFFFFFFF;
    }
  });
}

TEST(Dither, NeverUsesAColourTheKindOfPixelDoesNotAllow) {
  const Image picture = Mixed(48, 40);
  std::vector<uint8_t> glow(48 * 40);
  for (std::size_t p = 0; p < glow.size(); ++p) glow[p] = (p / 48) % 5 == 0;
  for (const NamedRows& preset : PresetRows()) {
    for (const ColourMetric metric : kAllMetrics) {
      for (const DitherMethod method : kMethods) {
        ColourChoice choice;
        choice.metric = metric;
        choice.brightness = 35;
        choice.allowed = preset.allowed;
        choice.glowAllowed = preset.allowed;
        for (int g = 224; g < 256; ++g) choice.glowAllowed[g] = 1;
        choice.seeThrough = true;
        const std::vector<uint8_t> indices = DitherPicture(SourceOf(picture, glow), choice, method);
        for (std::size_t p = 0; p < indices.size(); ++p) {
          const PixelKind kind = KindOf(SourceOf(picture, glow), choice, p);
          if (kind == kSeeThroughPixel) {
            ASSERT_EQ(indices[p], 255);
            continue;
          }
          ASSERT_NE(AllowedFor(choice, kind)[indices[p]], 0)
              << preset.name << " " << MetricName(metric) << " " << MethodName(method) << " pixel " << p << " gave "
              << int{indices[p]};
        }
      }
    }
  }
}

TEST(Dither, TheSameOnEveryRunAndEverySearchPath) {
  const Image picture = Mixed(40, 24);
  for (const ColourMetric metric : kAllMetrics) {
    for (const DitherMethod method : kMethods) {
      ColourChoice choice;
      choice.metric = metric;
      choice.allowed = PresetRows()[1].allowed;
      const std::vector<uint8_t> first = DitherPicture(SourceOf(picture), choice, method);
      EXPECT_EQ(DitherPicture(SourceOf(picture), choice, method), first);
      EXPECT_EQ(DitherPicture(SourceOf(picture), choice, method, EnginePath::Plain), first);
    }
  }
}

// Linear light of the picture's colours, or of the game colours of indices,
// blurred over 3 x 3 pixels (the edge repeated), three values a pixel.
std::vector<double> Blurred(uint32_t width, uint32_t height, const std::function<uint32_t(std::size_t)>& rgbAt) {
  std::vector<double> blurred(static_cast<std::size_t>(width) * height * 3, 0.0);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          const uint32_t sx = std::clamp<int>(static_cast<int>(x) + dx, 0, static_cast<int>(width) - 1);
          const uint32_t sy = std::clamp<int>(static_cast<int>(y) + dy, 0, static_cast<int>(height) - 1);
          const uint32_t rgb = rgbAt(static_cast<std::size_t>(sy) * width + sx);
          const uint8_t channels[] = {RedOf(rgb), GreenOf(rgb), BlueOf(rgb)};
          for (int k = 0; k < 3; ++k) blurred[3 * (static_cast<std::size_t>(y) * width + x) + k] += LinearFromSrgb(channels[k]) / 9;
        }
      }
    }
  }
  return blurred;
}

double BlurredError(const Image& picture, const std::vector<uint8_t>& indices) {
  const auto source = Blurred(picture.width, picture.height, [&](std::size_t p) {
    return PackRgb(picture.rgba[4 * p], picture.rgba[4 * p + 1], picture.rgba[4 * p + 2]);
  });
  const auto shown = Blurred(picture.width, picture.height, [&](std::size_t p) { return GameRgb(indices[p]); });
  double total = 0;
  for (std::size_t i = 0; i < source.size(); ++i) total += (source[i] - shown[i]) * (source[i] - shown[i]);
  return total / static_cast<double>(source.size());
}

// 256 pixels across, from one game colour to another, in sRGB levels.
Image Gradient(int from, int to) {
  const uint32_t a = GameRgb(from);
  const uint32_t b = GameRgb(to);
  const auto between = [](int x, uint8_t first, uint8_t last) {
    return static_cast<uint8_t>(first + (last - first) * x / 255);
  };
  return MakePicture(256, 24, [&](uint32_t x, uint32_t) {
    const int at = static_cast<int>(x);
    return 0xFF000000 |
           PackRgb(between(at, RedOf(a), RedOf(b)), between(at, GreenOf(a), GreenOf(b)), between(at, BlueOf(a), BlueOf(b)));
  });
}

TEST(Dither, SmoothGradientsAreNearerTheSourceAfterABlur) {
  // Between two allowed colours every colour can be made of allowed ones:
  // the grey ramp, the saturated ramp of the pants row, and dark teal to
  // olive across rows.
  const std::pair<int, int> ends[] = {{0, 15}, {96, 111}, {40, 200}};
  for (const auto& [from, to] : ends) {
    const Image picture = Gradient(from, to);
    for (const ColourMetric metric : kAllMetrics) {
      ColourChoice choice;
      choice.metric = metric;
      choice.allowed = PresetRows()[0].allowed;
      const double plain = BlurredError(picture, MatchPicture(SourceOf(picture), choice));
      for (const DitherMethod method : kMethods) {
        const double dithered = BlurredError(picture, DitherPicture(SourceOf(picture), choice, method));
        EXPECT_LT(dithered, 0.8 * plain) << from << " to " << to << " " << MetricName(metric) << " " << MethodName(method);
      }
    }
  }
}

TEST(Dither, SeeThroughAndKeptPixelsNeitherTakeNorPassOnError) {
  // Two ramps parted by a column that does not take part: see-through, or
  // exact game colours kept. Diffusion reaches only the next pixel of a row
  // and the three below, so each side must come out as it does alone.
  const auto ramp = [](uint32_t x, uint32_t y) {
    return 0xFF000000 | PackRgb(static_cast<uint8_t>(40 + 9 * x + y), static_cast<uint8_t>(30 + 5 * x), 20);
  };
  const Image left = MakePicture(13, 9, ramp);
  const Image right = MakePicture(11, 9, [&](uint32_t x, uint32_t y) { return ramp(x + 5, y + 3); });
  for (const bool seeThrough : {true, false}) {
    const Image joined = MakePicture(25, 9, [&](uint32_t x, uint32_t y) -> uint32_t {
      if (x < 13) return ramp(x, y);
      if (x == 13) return seeThrough ? 0x00FFFFFF : 0xFF000000 | GameRgb(100);
      return ramp(x - 14 + 5, y + 3);
    });
    ColourChoice choice;
    choice.allowed = PresetRows()[0].allowed;
    choice.seeThrough = seeThrough;
    choice.keepExact = !seeThrough;
    for (const ColourMetric metric : kAllMetrics) {
      choice.metric = metric;
      const std::vector<uint8_t> whole = DitherPicture(SourceOf(joined), choice, DitherMethod::FloydSteinberg);
      const std::vector<uint8_t> leftAlone = DitherPicture(SourceOf(left), choice, DitherMethod::FloydSteinberg);
      const std::vector<uint8_t> rightAlone = DitherPicture(SourceOf(right), choice, DitherMethod::FloydSteinberg);
      for (uint32_t y = 0; y < 9; ++y) {
        for (uint32_t x = 0; x < 25; ++x) {
          const uint8_t expected = x < 13 ? leftAlone[y * 13 + x] : x == 13 ? (seeThrough ? 255 : 100) : rightAlone[y * 11 + x - 14];
          ASSERT_EQ(whole[y * 25 + x], expected) << (seeThrough ? "see-through" : "kept") << " " << MetricName(metric)
                                                 << " at " << x << "," << y;
        }
      }
    }
  }
}

}  // namespace
