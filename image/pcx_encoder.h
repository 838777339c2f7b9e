// PCX encoder: the 8-bit RLE picture with its 256-colour palette at the end
// that the game's QuakeWorld skins are. Pure: indices in, file bytes out.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

// An 8-bit PCX (version 5, RLE) of width x height pixels: one index a pixel,
// rows from the top, and its palette (red, green, blue; 1 to 256 entries,
// the rest written black). Each line is padded to an even length with its
// last pixel and coded alone, runs of at most 63. "" and the file in pcx, or
// the reason it could not be made (a side beyond 65535; pcx is empty then).
std::string EncodePcx(uint32_t width, uint32_t height, std::span<const uint8_t> indices,
                      std::span<const std::array<uint8_t, 3>> palette, std::vector<uint8_t>& pcx);
