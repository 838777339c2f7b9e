// The process: the command line it was started with, and its end.
#include "pc/process.h"

#include <cstdio>
#include <cstdlib>

#include "host/display.h"
#include "pc/frame.h"

namespace {

// The words after the program name, joined by single blanks.
std::string CommandLineTail;

}  // namespace

void SetCommandLine(int argc, char** argv) {
  CommandLineTail.clear();
  for (int i = 1; i < argc; ++i) {
    if (i > 1) {
      CommandLineTail += ' ';
    }
    CommandLineTail += argv[i];
  }
}

std::string CommandTail() {
  const auto start = CommandLineTail.find_first_not_of(' ');
  return start == std::string::npos ? std::string() : CommandLineTail.substr(start);
}

void EndProgram(int status) {
  std::fflush(stdout);
  StopDisplay(CurrentFrame(), status);
  std::exit(status);
}
