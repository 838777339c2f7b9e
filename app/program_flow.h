// The program's run from start to end: start-up, the picture list, the
// output folder, the per-picture loop and the goodbye line.
#pragma once
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

constexpr int kMaxPictures = 255;

// The pictures to convert, collected once at start-up.
struct ProgramRun {
  // Picture file names in processing order, upper case, positions 1..255 (0 unused).
  std::array<std::string, kMaxPictures + 1> PictureList;
  // The name each picture is opened by, at the same positions: the name on
  // disk as the folder scan found it, or the name as the command line gave it.
  // So two files whose names differ only in case are each converted once.
  std::array<std::string, kMaxPictures + 1> PictureFiles;
  // Number of names in PictureList.
  int PictureCount = 0;
  // Names that did not fit in the list and were left out. The list never
  // grows past 255; the start-up says how many were left out, on a line of its
  // own under the count ("Init:" or "DirCheck:", N, "more BMP-File(s) left out:
  // the list holds 255").
  int PicturesLeftOut = 0;
};
extern ProgramRun TheRun;  // a test resets it with TheRun = {};

// Runs the whole program on the command line's words; never returns.
[[noreturn]] void Main();
// Fills PictureList and PictureCount from the command line's words and sets
// CrazyMode; prints nothing. Each word, upper-cased, is the option "-CRAZY",
// a picture name when it ends in ".BMP", or else ignored.
void ParseCommandLine(std::span<const std::string> words);
// Appends the current directory's plain files matching "*.BMP", upper case; prints nothing.
void ScanCurrentDirectory();
// The host paths of the pictures the start-up will list for these words:
// those the command line names, or else those of the current directory.
// Changes nothing of the run's state and raises nothing.
std::vector<std::string> RunPictureFiles(std::span<const std::string> words);
