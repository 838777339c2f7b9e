// The program's run from start to end: start-up, the picture list, the
// output folder, the per-picture loop and the goodbye line.
#pragma once
#include <array>
#include <string>
#include <string_view>

constexpr int kMaxPictures = 255;

// Picture file names in processing order, upper case, positions 1..255 (0 unused).
extern std::array<std::string, kMaxPictures + 1> PictureList;
// Number of names in PictureList.
extern int PictureCount;
// Names that did not fit in the list and were left out. The list never
// grows past 255; the start-up says how many were left out, on a line of its
// own under the count ("Init:" or "DirCheck:", N, "more BMP-File(s) left out:
// the list holds 255").
extern int PicturesLeftOut;
// Set by "-CRAZY": the reader accepts pictures larger than 320x200.
extern bool CrazyMode;
// The sub-folder of the current directory that receives the pictures; at most 8 characters, upper case.
extern std::string OutputFolder;
// The name of the picture being processed; keeps the last name after the loop.
extern std::string CurrentPicture;
// The contact address of the goodbye line and of the error report.
extern const std::string_view kContactAddress;

// Runs the whole program on the command tail; never returns.
[[noreturn]] void Main();
// The text with its ASCII letters in upper case; other bytes stay as they are.
std::string UpperCase(std::string_view text);
// Prints "Terminated..." and ends the program with status 2: nothing to do, or the user stopped.
[[noreturn]] void StopRun();
// Fills PictureList and PictureCount from the command tail and sets CrazyMode; prints nothing.
void ParseCommandLine(std::string_view tail);
// Appends the current directory's plain files matching "*.BMP", upper case; prints nothing.
void ScanCurrentDirectory();
