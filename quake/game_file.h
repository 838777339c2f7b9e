// Which of the game's files some bytes are, by their content. Pure.
#pragma once
#include <cstdint>
#include <span>
#include <string_view>

enum class GameFileKind { Wad2, Bsp, Pak, Mdl, PictureLump, Palette, Unknown };

// The kind the file is, from its first bytes (at least 12, or all it has)
// and its whole size, so that an archive need not be read to be known:
// "WAD2", "PACK", "IDPO", "BSP2" and "2PSB" open their files; a picture lump
// is known only by its sizes (8 + width x height bytes in all), so a caller
// tries every picture format with a signature first; then a map opens with
// version 29 as an integer, and a file of exactly 768 bytes is a palette.
// Names play no part.
GameFileKind DetectGameFile(std::span<const uint8_t> start, uint64_t fileSize);

// "WAD2", "BSP", "PAK", "MDL", "LMP", "palette", "unknown": the kind as a listing names it.
std::string_view GameFileKindName(GameFileKind kind);
