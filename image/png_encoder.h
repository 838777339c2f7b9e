// PNG encoder for indexed pictures, through libpng: what the converter writes
// when asked for PNG. Pure: pixels in, file bytes out.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// An 8-bit indexed PNG of width x height pixels: one index a pixel, rows from
// the top, and its palette (red, green, blue; 1 to 256 entries). "" and the
// file in png, or the reason it could not be made (png is empty then).
std::string EncodeIndexedPng(uint32_t width, uint32_t height, std::span<const uint8_t> indices,
                             std::span<const std::array<uint8_t, 3>> palette, std::vector<uint8_t>& png);
