// A whole run of the converter: every input read, converted and written, side
// by side on several threads, with the report and the files in input order.
#pragma once
#include "convert/options.h"

// Converts every input of the options and writes the report; the exit
// status: 0 when every input converted, 1 when any was refused or failed
// (then a WAD file is not written at all), 2 when the --glow mask, the
// --palette or the --colormap file cannot be read, the output or preview
// folder cannot be used or the WAD file exists without --force (then no
// picture is read).
int RunBatch(const ConvertOptions& options);
