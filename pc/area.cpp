// The area entered last, set by each stage and read by the error report.
#include "pc/area.h"

// Nothing sets it back when a stage ends, so it always names the stage entered last.
Area AreaNumber = Area::Start;
