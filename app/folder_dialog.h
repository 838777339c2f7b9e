// The output folder dialog: the user names the sub-folder that receives the
// converted pictures, and creates, clears or reuses it, or stops the run.
#pragma once
#include <string_view>

// Returns only when OutputFolder names an existing folder; ends the program
// with "Terminated..." when the user cancels.
void ChooseOutputFolder();
// Deletes the plain files of the existing folder, only when it is the real
// folder of that name inside the current directory; the current directory stays.
void ClearFolder(std::string_view name);
