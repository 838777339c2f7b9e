// Saves the current picture through ColourMap as the next free version in the output folder.
#pragma once
#include <string>
#include <string_view>

// The version names tried in order: base "_" 0..9, A..Z ".BMP", where base is
// the file name after its last separator, before the next dot, cut to 6 characters.
std::string VersionBase(std::string_view pictureName);

// Writes the converted picture as the first free version name, with its five
// status lines; leaves the current directory as it found it. When all 36
// names exist it writes nothing and says so.
void WriteNewFile();

// The name of the version the last call wrote, or "" when it found no free name.
extern std::string LastSavedVersion;
