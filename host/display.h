// The display interface: shows the emulated PC's screen on the host and
// brings the host's keys in. Linked once per program (a window, or a key
// script). The PC hands over everything the host needs in a Frame, so the
// host drivers know nothing of the PC's modules.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "host/key.h"

constexpr int kScreenWidth = 320;
constexpr int kScreenHeight = 200;
constexpr int kTextColumns = 80;
constexpr int kTextRows = 25;

enum class VideoMode { Text, Graphics };

// One colour register: three 6-bit levels 0..63.
struct DacColour {
  uint8_t red;
  uint8_t green;
  uint8_t blue;
};

// One character cell: the character code and its attribute (background * 16 + foreground).
struct TextCell {
  uint8_t character;
  uint8_t attribute;
};

// The screen as it stands, seen through the PC's own state; valid while
// that state is not changed.
struct Frame {
  VideoMode mode;
  // Pixel (x, y) of the graphics screen at 320 * y + x, and the colour registers.
  std::span<const uint8_t, kScreenWidth * kScreenHeight> graphics;
  std::span<const DacColour, 256> colours;
  // Row r, column c of the text screen at 80 * (r - 1) + c - 1; the host
  // draws its characters in its own text-mode font.
  std::span<const TextCell, kTextColumns * kTextRows> text;
  int cursorRow;     // 1..25
  int cursorColumn;  // 1..80
  bool cursorVisible;
  // What the window title shows besides the program's name (picture, mode,
  // brightness, last save).
  std::string_view caption;
};

// What the host's keyboard gave.
struct HostInput {
  enum class Kind { Key, Nothing, EndProgram };
  Kind kind;
  Key key;     // for Key
  int status;  // for EndProgram: the exit status the host asks for
};

// How the user calls the program linked with this display, for its usage
// summary: its name, what follows the words on its command line, and a line
// on where its keys come from.
struct HostUsage {
  std::string_view program;
  std::string_view input;
  std::string_view keys;
};
extern const HostUsage kHostUsage;

// Makes the display ready; called once before anything is drawn.
// pictureFiles are the host paths of the pictures the run converts: any
// file the display writes of its own never replaces one of them.
void StartDisplay(std::span<const std::string> pictureFiles = {});
// Shows the frame (text or graphics) as it stands now.
void PresentScreen(const Frame& frame);
// The next key from the host, with the frame on show meanwhile.
// waitMilliseconds < 0 waits for one; otherwise Nothing comes when none
// arrives within that time (a key loop's poll). EndProgram comes when the
// host ends the run: the window was closed (0), the key script ran out (3).
HostInput FetchKey(const Frame& frame, int waitMilliseconds);
// One character the console writes, '\n' where the cursor moves to a new
// line; the headless display passes them to standard output.
void Transcribe(char character);
// Called by EndProgram just before the process ends with this status;
// returns the status to end with: the same, or the display's own when
// output it owed could not be written.
int StopDisplay(const Frame& frame, int status);
