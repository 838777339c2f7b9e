// The program area entered last, which the error report shows. Defined on its
// own so that the built-in tables, which set it, can be linked without the
// console and display behind the report (the sample generator uses them).
#include "app/error_trap.h"

// Nothing sets it back when a stage ends, so it always names the stage entered last.
int AreaNumber = 0;
