// The window's icon: the game palette's 256 colours as a 16x16 grid of
// swatches, made by the build from the palette itself.
#pragma once
#include <array>
#include <cstdint>

constexpr int kWindowIconSize = 64;

// Pixels row by row from the top, 0xAARRGGBB; the gaps between the swatches are transparent.
extern const std::array<uint32_t, kWindowIconSize * kWindowIconSize> kWindowIcon;
