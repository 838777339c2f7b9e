// What the converter writes: the file's bytes in the chosen format
// (convert/naming.h gives their names).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/options.h"

// The file of a converted picture: the editor's saved-file layout (8-bit BMP,
// game palette, rows bottom first), an 8-bit indexed PNG with the game
// palette, or the game's picture lump. "" and the bytes, or the reason they
// could not be made. Not for WAD files, which hold many pictures.
std::string EncodeOutput(const ConvertedPicture& picture, OutputFormat format, std::vector<uint8_t>& bytes);
