// The end of a run with nothing to do, or stopped by the user.
#include "app/run_end.h"

#include "pc/console.h"
#include "pc/process.h"

void StopRun() {
  PrintText("Terminated...");
  EndLine();
  EndProgram(2);
}
