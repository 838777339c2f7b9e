// Saves the current picture through ColourMap as the next free version in the output folder.
#pragma once
#include "bmp/current_picture.h"

// Writes the converted picture as the first free version name in
// OutputFolder, with its five status lines; leaves the current directory as
// it found it. The version appears whole or not at all, and a name taken by
// any entry, in any case, is passed over, also one taken while the version
// was being written. When all 36 names are taken it writes nothing and says so. Sets LastSavedVersion.
void WriteNewFile();
