// The sRGB transfer rule of 8-bit picture intensities: to linear light and
// back. Pure; the tables are made once, on first use.
#pragma once
#include <cstdint>

// Linear light (0..1) of an 8-bit sRGB intensity.
double LinearFromSrgb(uint8_t value);

// The 8-bit sRGB intensity whose encoded value is nearest to that of the
// linear light (values outside 0..1 count as the nearer end). Exactly half
// way between two intensities goes to the higher one.
uint8_t SrgbFromLinear(double linear);
