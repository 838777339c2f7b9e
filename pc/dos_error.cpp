// The DOS error of a failed platform operation.
#include "pc/dos_error.h"

void RaiseDosError(int number) { throw DosError{number}; }
