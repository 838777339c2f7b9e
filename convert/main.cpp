// huesmith-convert: the batch converter's entry. Usage errors end the run
// before any file is touched.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "convert/batch.h"
#include "convert/memory_reuse.h"
#include "convert/options.h"

int main(int argc, char** argv) {
  // A closed pipe is a write error and a file-size limit a full disk, not an end.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  const std::vector<std::string> words(argv + 1, argv + argc);
  const ParsedCommandLine parsed = ParseConvertCommandLine(words);
  switch (parsed.action) {
    case CommandLineAction::Help:
      std::fputs(ConvertHelpText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLineAction::Version:
      std::fputs(ConvertVersionText().c_str(), stdout);
      return std::fflush(stdout) == 0 ? 0 : 1;
    case CommandLineAction::UsageError:
      std::fprintf(stderr, "huesmith-convert: %s\nTry 'huesmith-convert --help' for more information.\n",
                   parsed.problem.c_str());
      return 2;
    case CommandLineAction::Convert:
      break;
  }
  KeepFreedMemoryForReuse();
  return RunBatch(parsed.options);
}
