// What the converter writes: the file's bytes in the chosen format
// (convert/naming.h gives their names).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/options.h"

// The file of a converted picture: the editor's saved-file layout (8-bit BMP,
// rows bottom first) or an 8-bit indexed PNG, each with the palette's
// colours (the game palette's file is the editor's), or the game's picture
// lump. "" and the bytes, or the reason they could not be made. Not for WAD
// files, which hold many pictures.
std::string EncodeOutput(const ConvertedPicture& picture, OutputFormat format, const TargetPalette& palette,
                         std::vector<uint8_t>& bytes);
