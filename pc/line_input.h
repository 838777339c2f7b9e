// Line input on the console, as the output folder dialog reads its answer.
#pragma once
#include <string>
#include <string_view>

// Prints the prompt, echoes what is typed (at most 255 characters; Backspace
// and Left Arrow erase the last one, Esc all of them), ends at Enter with the
// cursor on the next line, and returns the first field of the line: leading
// blanks, tabs and line feeds dropped, then the text between a leading double
// quote and the next one, or else the text up to the first comma.
std::string ReadLine(std::string_view prompt);
// The first field of a typed line, as ReadLine returns it.
std::string FirstField(std::string_view line);
