// The palette a run converts to and the game's light of it: the game
// palette, or the one read from --palette, with --fullbrights fullbright
// colours; the colour map made from it, or read from --colormap. And the
// runs that write those out instead of pictures (--format colormap and
// --format palette).
#pragma once
#include <string>

#include "convert/options.h"
#include "core/game_palette.h"
#include "core/light_table.h"

// The palette of the options: "" and the palette, or the problem with the
// --palette file (it cannot be read, or holds no palette).
std::string ReadRunPalette(const ConvertOptions& options, TargetPalette& palette);

// The light the preview sheets show: the colour map read from --colormap,
// or made from the palette. "" and the table, or the problem with the file.
std::string ReadRunLight(const ConvertOptions& options, const TargetPalette& palette, LightTable& table);

// --format colormap or palette: the palette's colour map or the palette
// itself written into the one file -o names (replaced only with --force),
// and a line saying so. The exit status: 0, 1 when the file could not be
// written, 2 when the palette file cannot be read, the folder cannot be
// used or the file exists without --force.
int RunPaletteOutput(const ConvertOptions& options);
