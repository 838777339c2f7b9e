// Helpers the tests and the benchmarks share: the program's state put back,
// fresh folders, files made in memory, and runs of the headless program as
// a subprocess. Nothing here needs GoogleTest.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// True in a build with AddressSanitizer: it keeps freed memory aside and
// reserves far more address space than the program itself uses, so figures
// of memory say nothing there.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif
#else
inline constexpr bool kSanitizedBuild = false;
#endif

// Puts the emulated PC and every table and run state back as a test starts
// from: text mode, a blank screen in light grey on black with the cursor at
// the top, the font, presets and game palette loaded, no row marked or
// allowed, brightness 0, normal mode, an empty picture and no names, area 0,
// no transcript, no injected fault.
void ResetProgramState();

// How often part occurs in text, overlapping occurrences counted.
int CountOf(std::string_view text, std::string_view part);

// A fresh empty folder under the system's temporary folder, removed with everything in it at the end.
struct TempFolder {
  std::string path;
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Join(const std::string& name) const { return path + "/" + name; }
};

struct RunResult {
  int status;          // exit status, or 128 + signal number
  std::string output;  // standard output (the transcript)
  std::string errors;  // standard error
  long peakKilobytes;  // the largest resident size the run reached
};

struct RunOptions {
  // Run as the unprivileged user "nobody" (through setpriv), so that permissions count.
  bool asNobody = false;
  // Largest file the program may write (RLIMIT_FSIZE); below 0 no limit.
  long long fileSizeLimit = -1;
  // The program to run in place of huesmith-headless (same words and script), when not empty.
  std::string program;
  // Ends the run with SIGALRM (status 128 + 14) after this many seconds; 0 waits for ever.
  unsigned timeoutSeconds = 0;
  // The folder the program runs in, when not the folder that holds its key script.
  std::string workingFolder;
  // Sends this signal to the program that many microseconds after it started; 0 sends none.
  int signal = 0;
  unsigned signalAfterMicroseconds = 0;
  // Closes the reading end of standard output once that many bytes have come; below 0 never.
  long closeOutputAfterBytes = -1;
  // The program's standard input in place of the key script when not empty
  // (a path, "/dev/zero"), and its standard output in place of the pipe the
  // transcript is read from; "-" starts the program without that stream.
  std::string input;
  std::string output;
};

// Runs huesmith-headless in folder with the words and the key script on
// standard input. Several runs may share a folder at once.
RunResult RunHeadless(const std::string& folder, const std::vector<std::string>& words,
                      const std::string& script, const RunOptions& options = {});

// Makes the keys of a key script the next keys of the program in this process
// (headless display); a script that does not parse throws std::invalid_argument.
void TypeKeys(const std::string& script);

std::vector<uint8_t> ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::string ReadFileText(const std::string& path);
bool FileExists(const std::string& path);

// An 8-bit BMP as the writer lays it out: the given palette (blue, green, red
// per entry) and pixels row by row from the top, index y * width + x.
std::vector<uint8_t> MakeBmp(uint32_t width, uint32_t height,
                             const std::vector<std::array<uint8_t, 3>>& palette,
                             const std::vector<uint8_t>& topDownPixels);
// The screen of a graphics-mode screenshot: 64,000 indices and 256 RGB colours.
struct IndexedShot {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
  std::vector<std::array<uint8_t, 3>> palette;  // red, green, blue
};
IndexedShot ReadIndexedPng(const std::string& path);
// A text-mode screenshot: 720x400 pixels 0xRRGGBB.
std::vector<uint32_t> ReadRgbPng(const std::string& path, uint32_t& width, uint32_t& height);
