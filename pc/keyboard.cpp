// The keyboard service: waits for and polls keys through the display module.
#include "pc/keyboard.h"

#include "host/display.h"
#include "pc/frame.h"
#include "pc/process.h"

namespace {

// Set when the last poll found no key: a further empty poll may then wait a
// little for the next event, so that a polling loop does not spin the processor.
bool LastPollWasEmpty = false;

// How long a repeated empty poll waits for the next key event. A key ends
// the wait at once, so this sets only how often an idle polling loop wakes:
// each wake of the window program costs about 0.1 ms of processor time
// under a virtual X server, and 10 ms waits kept the editor above 1 % idle.
constexpr int kIdlePollMilliseconds = 20;

// The host's next key within the wait; the run ends here when the host ends it.
std::optional<Key> FetchHostKey(const Frame& frame, int waitMilliseconds) {
  const HostInput input = FetchKey(frame, waitMilliseconds);
  switch (input.kind) {
    case HostInput::Kind::Key:
      return input.key;
    case HostInput::Kind::EndProgram:
      EndProgram(input.status);
    case HostInput::Kind::Nothing:
      break;
  }
  return std::nullopt;
}

}  // namespace

Key WaitKeyPress() {
  const Frame frame = CurrentFrame();
  PresentScreen(frame);
  std::optional<Key> key;
  while (!key) key = FetchHostKey(frame, -1);
  LastPollWasEmpty = false;
  return *key;
}

char WaitKey() { return static_cast<char>(WaitKeyPress().character); }

std::optional<Key> PollKey() {
  const Frame frame = CurrentFrame();
  PresentScreen(frame);
  const std::optional<Key> key = FetchHostKey(frame, LastPollWasEmpty ? kIdlePollMilliseconds : 0);
  LastPollWasEmpty = !key;
  return key;
}
