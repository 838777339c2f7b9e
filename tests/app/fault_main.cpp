// The headless program with one counted fault in its file services, for the
// tests that make every file operation of a session fail in turn:
//
//   huesmith-headless-faults POSITION ERRNO [words ...] < SCRIPT
//
// The file operation counted POSITION fails as if its host call had failed
// with the host error number ERRNO; the other words are the program's command
// line, and everything else is as in huesmith-headless. When the program ends,
// one last line on standard error names the operation the fault hit
// ("fault hit: WriteBytes") or says that no operation reached the position
// ("fault not reached").
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "app/program_flow.h"
#include "host/display.h"
#include "pc/file_faults.h"
#include "pc/process.h"

namespace {

void NameFaultedOperation() {
  if (TheFileFaults.FaultedOperation == nullptr) {
    std::fputs("fault not reached\n", stderr);
    return;
  }
  const std::string line = "fault hit: " + std::string(TheFileFaults.FaultedOperation) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

bool ParseNumber(const char* text, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 10);
  return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
  StartProcess();
  long position = 0;
  long hostErrno = 0;
  if (argc < 3 || !ParseNumber(argv[1], position) || !ParseNumber(argv[2], hostErrno) || position < 1) {
    std::fputs("usage: huesmith-headless-faults POSITION ERRNO [words ...] < SCRIPT\n", stderr);
    return 64;
  }
  TheFileFaults.FileFaultAt = position;
  TheFileFaults.FileFaultErrno = static_cast<int>(hostErrno);
  std::atexit(NameFaultedOperation);
  // The program sees its own name followed by the remaining words.
  argv[2] = argv[0];
  try {
    SetCommandLine(argc - 2, argv + 2);
    StartDisplay(RunPictureFiles(CommandWords()));
  } catch (const std::bad_alloc&) {
    EndOutOfMemory();
  }
  Main();
}
