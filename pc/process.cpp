// The process: the command line it was started with, and its end.
#include "pc/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "host/display.h"
#include "pc/frame.h"

namespace {

// The host's arguments after the program name, each kept whole.
std::vector<std::string> Words;

}  // namespace

void StartProcess() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // Input opened for writing only, output for reading only.
  const int kModes[] = {O_WRONLY, O_RDONLY, O_RDONLY};
  for (int fd = 0; fd < 3; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = open("/dev/null", kModes[fd]);
    if (held >= 0 && held != fd) {
      dup2(held, fd);
      close(held);
    }
  }
}

void SetCommandLine(int argc, char** argv) {
  Words.clear();
  for (int i = 1; i < argc; ++i) Words.emplace_back(argv[i]);
}

const std::vector<std::string>& CommandWords() { return Words; }

void EndProgram(int status) {
  std::exit(StopDisplay(CurrentFrame(), status));
}
