// The program's entry: answers the host's own options, or hands the command
// line and the display to the program flow.
#include <new>
#include <optional>

#include "app/host_options.h"
#include "app/program_flow.h"
#include "host/display.h"
#include "pc/process.h"

int main(int argc, char** argv) {
  StartProcess();
  try {
    SetCommandLine(argc, argv);
    if (const std::optional<int> status = AnswerHostOptions(CommandWords())) return *status;
    StartDisplay(RunPictureFiles(CommandWords()));
  } catch (const std::bad_alloc&) {
    EndOutOfMemory();
  }
  Main();
}
