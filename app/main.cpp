// The program's entry: answers the host's own options, or hands the command
// line and the display to the program flow.
#include <optional>

#include "app/host_options.h"
#include "app/program_flow.h"
#include "host/display.h"
#include "pc/process.h"

int main(int argc, char** argv) {
  StartProcess();
  SetCommandLine(argc, argv);
  if (const std::optional<int> status = AnswerHostOptions(CommandWords())) return *status;
  StartDisplay();
  Main();
}
