// Saves the current picture through ColourMap as the next free version in the output folder.
#pragma once
#include <string>

// The sub-folder of the current directory that receives the pictures; at
// most 8 characters, upper case. Set by the output folder dialog.
extern std::string OutputFolder;
// The name of the version the last call wrote, or "" when it found no free name.
extern std::string LastSavedVersion;

// Writes the converted picture as the first free version name in
// OutputFolder, with its five status lines; leaves the current directory as
// it found it. The version appears whole or not at all, and a name taken by
// any entry, in any case, is passed over, also one taken while the version
// was being written. When all 36 names are taken it writes nothing and says so.
void WriteNewFile();
