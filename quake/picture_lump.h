// The game's plain picture lump (.lmp, qpic): width, height and the pixels.
// Pure.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

// The lump's bytes: width and height as 32-bit integers, then width x height
// game colours, rows from the top. pixels must hold that many.
std::vector<uint8_t> PictureLump(uint32_t width, uint32_t height, std::span<const uint8_t> pixels);
