// The game's light: how the game draws a colour of its palette under less
// than full light, as a table from each game colour to the one drawn. Built
// from the game palette by our own rule. Pure.
#pragma once
#include <array>
#include <cstdint>

// For each game colour, the game colour drawn in its place.
using LightMap = std::array<uint8_t, 256>;

// The levels the preview shows, brightest first, in quarters of full light:
// full, 3/4, 1/2, 1/4.
constexpr std::array<int, 4> kLightQuarters = {4, 3, 2, 1};

// The map at quarters / 4 of full light (1 to 4). A colour of rows 0 to 13
// becomes the nearest colour of rows 0 to 13 to it scaled toward black; a
// fullbright colour (rows 14 and 15) stays itself at every level.
LightMap LightMapAt(int quarters);
