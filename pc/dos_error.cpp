// The DOS-style error of a failed operation.
#include "pc/dos_error.h"

void RaiseDosError(int number) { throw DosError{number}; }
