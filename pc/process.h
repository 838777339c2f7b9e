// The process: its command line and its end.
#pragma once
#include <string>
#include <vector>

// Readies the process before anything else runs: a closed pipe and a file
// size limit become write errors (SIGPIPE and SIGXFSZ ignored) rather than
// an end without a word, and a standard stream the program was started
// without is held by /dev/null opened the wrong way, so that it still fails
// as a closed one does and no file the program opens can take its place.
void StartProcess();
// Remembers the host's command line; called once by the program's entry.
void SetCommandLine(int argc, char** argv);
// The words after the program name, one for each host argument, as typed:
// a word may hold blanks (a picture name with blanks is one word).
const std::vector<std::string>& CommandWords();
// Ends the process with the status: 0 after the goodbye line, 1 after the
// error report, 2 after "Terminated...", 3 when the headless key script runs
// out; the display may put its own in place of 0 (the headless program's
// 74 when output it owed was lost).
[[noreturn]] void EndProgram(int status);
