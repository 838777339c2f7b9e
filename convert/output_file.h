// What the converter writes: the file's bytes in the chosen format and the
// names it may take.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/conversion.h"
#include "convert/options.h"

// The file of a converted picture: the editor's saved-file layout (8-bit BMP,
// game palette, rows bottom first), an 8-bit indexed PNG with the game
// palette, or the game's picture lump. "" and the bytes, or the reason they
// could not be made. Not for WAD files, which hold many pictures.
std::string EncodeOutput(const ConvertedPicture& picture, OutputFormat format, std::vector<uint8_t>& bytes);

// The editor's version names for an input, in the order they are tried:
// base _0 ... _Z with .BMP, .PNG or .LMP, the base as the editor forms it
// from the upper-case name.
std::vector<std::string> VersionNamesFor(std::string_view inputPath, OutputFormat format);
// --same-name: the input's file name without its last extension, then .bmp, .png or .lmp.
std::string SameNameFor(std::string_view inputPath, OutputFormat format);

// The name with ASCII letters in upper case: names that differ only so are one name.
std::string FoldCase(std::string_view name);
