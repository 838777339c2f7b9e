// The brightness shift of colour components, rounded as 80-bit extended
// reals round it. Pure.
#pragma once
#include <array>
#include <cstdint>

// Component c (0..255; others count as the nearer end) after the brightness
// shift, rounded as 80-bit extended reals round it, clamped to 0..255.
int ShiftedComponent(int component, int brightness);
// shifted[c] = ShiftedComponent(c, brightness) for every c from 0 to 255.
void ShiftEveryLevel(int brightness, std::array<int16_t, 256>& shifted);
