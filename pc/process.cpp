// The process: the command line it was started with, and its end.
#include "pc/process.h"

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
}

void SetCommandLine(int argc, char** argv) {
  Words.clear();
  for (int i = 1; i < argc; ++i) Words.emplace_back(argv[i]);
}

const std::vector<std::string>& CommandWords() { return Words; }

void EndProgram(int status) {
  std::fflush(stdout);
  StopDisplay(CurrentFrame(), status);
  std::exit(status);
}
