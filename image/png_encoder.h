// PNG encoder through libpng, the project's one: the converter's indexed
// output, the headless screenshots and the preview sheets. Pure: pixels in,
// file bytes out.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// How hard zlib works: libpng's own default (the files users keep and the
// screenshots the tests compare), or its quickest level (the preview sheets,
// which are looked at once).
enum class PngCompression { Default, Fast };

// An 8-bit indexed PNG of width x height pixels: one index a pixel, rows from
// the top, and its palette (red, green, blue; 1 to 256 entries). "" and the
// file in png, or the reason it could not be made (png is empty then).
std::string EncodeIndexedPng(uint32_t width, uint32_t height, std::span<const uint8_t> indices,
                             std::span<const std::array<uint8_t, 3>> palette, std::vector<uint8_t>& png);

// An 8-bit RGB PNG of width x height pixels: red, green, blue a pixel, rows
// from the top, no padding. "" and the file in png, or the reason.
std::string EncodeRgbPng(uint32_t width, uint32_t height, std::span<const uint8_t> rgb, std::vector<uint8_t>& png,
                         PngCompression compression = PngCompression::Default);
