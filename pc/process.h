// The process: its command line and its end.
#pragma once
#include <string>
#include <string_view>

// Remembers the host's command line; called once by the program's entry.
void SetCommandLine(int argc, char** argv);
// The command line after the program name, leading blanks removed, letters as typed.
std::string CommandTail();
// Flushes the output and ends the process with the status:
// 0 after the goodbye line, 1 after the error report, 2 after "Terminated...",
// 3 when the headless key script runs out.
[[noreturn]] void EndProgram(int status);
