// Chooses the brightness shift for a picture: every shift from -100 to 100
// percent in steps of 5 is tried, and the one whose conversion lies nearest
// the picture as given is kept. Pure.
#pragma once
#include "palette/picture_match.h"

constexpr int kLowestAutoBrightness = -100;
constexpr int kHighestAutoBrightness = 100;
constexpr int kAutoBrightnessStep = 5;

struct BrightnessChoice {
  int brightness = 0;
  double meanError = 0;  // MeanColourError of the conversion at that brightness
};

// For each brightness tried, the picture is converted as MatchPicture
// converts it with that brightness (the choice's own is not used), and its
// MeanColourError in errorMetric is taken. The lowest wins; among equal ones
// the brightness nearest 0, then the lower.
BrightnessChoice ChooseBrightness(const SourcePixels& source, const ColourChoice& choice, ColourMetric errorMetric, EnginePath path = EnginePath::Automatic);
