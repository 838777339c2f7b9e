// The error trap: every failure the program does not handle itself ends here,
// in a report of the picture, the error number and the program area.
#pragma once

// Switches to the text screen, shows the report with the error number and
// AreaNumber, and ends the program with status 1.
[[noreturn]] void ReportError(int errorNumber);
