// huesmith-convert: the batch converter's entry. Usage errors end the run
// before any file is touched.
#include <csignal>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "convert/memory_reuse.h"
#include "convert/options.h"
#include "convert/reporter.h"
#include "convert/run_palette.h"

int main(int argc, char** argv) {
  // A closed pipe is a write error and a file-size limit a full disk, not an end.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> words(argv + 1, argv + argc);
  const ParsedCommandLine parsed = ParseConvertCommandLine(words);
  switch (parsed.action) {
    case CommandLineAction::Help: return PrintAnswer(ConvertHelpText());
    case CommandLineAction::Version: return PrintAnswer(ConvertVersionText());
    case CommandLineAction::UsageError: return ReportUsageError(parsed.problem);
    case CommandLineAction::Convert:
      break;
  }
  if (parsed.options.format == OutputFormat::ColourMap || parsed.options.format == OutputFormat::PaletteFile) {
    return RunPaletteOutput(parsed.options);
  }
  KeepFreedMemoryForReuse();
  return RunBatch(parsed.options);
}
