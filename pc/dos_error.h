// The DOS-style error a failed operation raises (a file or directory
// operation, or a check of the reader). The program's error trap catches it
// and shows its number; nothing else handles it.
#pragma once

struct DosError {
  int number;  // the DOS-style error number the report shows
};

// Ends the current operation with the given error number (throws DosError).
[[noreturn]] void RaiseDosError(int number);
