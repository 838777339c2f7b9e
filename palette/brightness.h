// The brightness shift of every component value at once, for the engine.
#pragma once
#include <array>
#include <cstdint>

// shifted[c] = ShiftedComponent(c, brightness) for every c from 0 to 255.
void ShiftEveryLevel(int brightness, std::array<int16_t, 256>& shifted);
