// The keyboard service: waits for and polls keys through the display module.
#include "pc/keyboard.h"

#include "host/display.h"

namespace {

// Set when the last poll found no key: a further empty poll may then wait a
// little for the next event, so that a polling loop does not spin the processor.
bool LastPollWasEmpty = false;

// How long a repeated empty poll waits for the next key event.
constexpr int kIdlePollMilliseconds = 10;

}  // namespace

Key WaitKeyPress() {
  PresentScreen();
  Key key{0, 0};
  while (!FetchKey(key, -1)) {
  }
  LastPollWasEmpty = false;
  return key;
}

char WaitKey() { return static_cast<char>(WaitKeyPress().character); }

std::string PollKey() {
  PresentScreen();
  Key key{0, 0};
  if (!FetchKey(key, LastPollWasEmpty ? kIdlePollMilliseconds : 0)) {
    LastPollWasEmpty = true;
    return "";
  }
  LastPollWasEmpty = false;
  if (key.character == 0) {
    return std::string{'\0', static_cast<char>(key.scanCode)};
  }
  return std::string(1, static_cast<char>(key.character));
}
