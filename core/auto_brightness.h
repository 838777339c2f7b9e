// Chooses the brightness shift for a picture: every shift from -95 to 100
// percent in steps of 5 is tried, and the one whose conversion, with the
// shift undone, lies nearest the picture as given is kept. Pure.
#pragma once
#include "core/picture_match.h"

constexpr int kLowestAutoBrightness = -95;  // -100 makes every colour black, which nothing undoes
constexpr int kHighestAutoBrightness = 100;
constexpr int kAutoBrightnessStep = 5;

struct BrightnessChoice {
  int brightness = 0;
  double meanError = 0;  // the mean undone error of the conversion at that brightness
};

// The error of a pixel at brightness b, in errorMetric's units
// (core/colour_metric.h): between its colour as given and the game colour
// it becomes with each component scaled by 100 / (100 + b), on the 0..255
// scale the shift works on. The shift is a change of the whole picture that
// the eye adapts to; what counts is how well the game colours render the
// picture once it is undone. Kept pixels are not shifted and count 0;
// see-through pixels do not count. For each brightness tried, the picture is
// converted as MatchPicture converts it with that brightness (the choice's
// own is not used) and its mean error over the counted pixels taken. The
// lowest wins; among equal ones the brightness nearest 0, then the lower.
BrightnessChoice ChooseBrightness(const SourcePixels& source, const ColourChoice& choice, ColourMetric errorMetric,
                                  EnginePath path = EnginePath::Automatic);
