// The process: the command line it was started with, and its end.
#include "pc/process.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/display.h"
#include "pc/frame.h"

namespace {

// The host's arguments after the program name, each kept whole.
std::vector<std::string> Words;

// Memory set aside at the start and given back when an allocation first
// fails: the exception that reports it, and the error report, need some.
void* MemoryReserve = nullptr;
constexpr std::size_t kMemoryReserveBytes = 256 * 1024;

// Called when an allocation fails: gives the reserve back, then fails the
// allocation with std::bad_alloc as usual.
void OnOutOfMemory() {
  if (MemoryReserve != nullptr) {
    std::free(MemoryReserve);
    MemoryReserve = nullptr;
  }
  throw std::bad_alloc();
}

}  // namespace

void EndOutOfMemory() {
  // Built without allocating: there may be nothing left to allocate.
  static const char kMessage[] = ": out of memory\n";
  const char* name = program_invocation_short_name;
  if (write(STDERR_FILENO, name, std::strlen(name)) >= 0) {
    static_cast<void>(write(STDERR_FILENO, kMessage, sizeof kMessage - 1));
  }
  std::_Exit(1);
}

void StartProcess() {
  MemoryReserve = std::malloc(kMemoryReserveBytes);
  if (MemoryReserve == nullptr) EndOutOfMemory();
  // Touched, so that the pages are really there to give back.
  std::memset(MemoryReserve, 0, kMemoryReserveBytes);
  std::set_new_handler(OnOutOfMemory);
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
