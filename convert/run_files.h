// The run's own files, known before anything is read or written: every
// input, every glow mask, the palette and colour map read, every name an
// output or a preview sheet may take, the one file of a WAD, a colour map or
// a palette, and the report; and the check that no file the run may write
// is another of them, by its path or through links (a link, a hard link, a
// folder reached twice).
#pragma once
#include <span>
#include <string>

#include "convert/inputs.h"
#include "convert/options.h"

// "" when every file the run may write (an output or a preview sheet under
// the input's own name, the WAD, colour map or palette file, the report) is
// apart from every input, mask, palette and colour map read and every other of them, and the report takes no name
// an output or a sheet of the editor's versions may take (NAME_0.BMP ...)
// and is a plain file or none. Else one line naming the two files, for a
// usage error. Looks at names only: reads no picture and makes nothing.
std::string CheckRunFiles(const ConvertOptions& options, std::span<const InputFile> inputs);
