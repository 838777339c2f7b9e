// The program's entry: hands the command line and the display to the program flow.
#include "app/program_flow.h"
#include "host/display.h"
#include "pc/process.h"

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  StartDisplay();
  Main();
}
