// The contact address the run's last screens give, and the end of a run
// that has nothing to do or that the user stopped.
#pragma once
#include <string_view>

// The contact address of the goodbye line and of the error report.
inline constexpr std::string_view kContactAddress = "huesmith@example.org";

// Prints "Terminated..." and ends the program with status 2: nothing to do, or the user stopped.
[[noreturn]] void StopRun();
