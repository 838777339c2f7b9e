// The process: its command line and its end.
#pragma once
#include <string>
#include <vector>

// Readies the process before anything else runs: a closed pipe and a file
// size limit become write errors (SIGPIPE and SIGXFSZ ignored) rather than
// an end without a word, and a standard stream the program was started
// without is held by /dev/null opened the wrong way, so that it still fails
// as a closed one does and no file the program opens can take its place.
// It also sets memory aside, so that running out of memory later still ends
// in the error report (a std::bad_alloc the trap catches) rather than an
// abort; when even that much is not there, it ends as EndOutOfMemory does.
void StartProcess();
// Ends a run that ran out of memory before its screen was set up: one line
// on standard error and status 1.
[[noreturn]] void EndOutOfMemory();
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
