// The converter's one voice: everything it writes to standard output (the
// report lines, the help) and to standard error (each refusal and failure,
// the progress bar) goes through here. The bar is taken away before any line
// is written where it stood, and standard output is flushed before each line
// of standard error, so that the two streams keep their order on a terminal.
#pragma once
#include <chrono>
#include <cstddef>
#include <string_view>

#include "convert/report.h"

struct Reporter {
  bool quiet = false;  // errors only: no report lines and no bar
  // The progress bar: shown when standard error is a terminal, the run is
  // not quiet and it has pictures.
  bool barShown = false;
  std::size_t total = 0;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point lastDrawn;
  bool barOnScreen = false;  // the bar stands on the last line of the terminal
};

// The reporter of a run of total pictures.
Reporter StartReporter(bool quiet, std::size_t total);
// Draws the bar for done pictures of all: pictures done, the rate and the
// time left, redrawn in place at most ten times a second unless all are done.
void ReportProgress(Reporter& reporter, std::size_t done);
// A picture converted: its report line (ReportLine) on standard output, unless quiet.
void ReportConverted(Reporter& reporter, const PictureReport& report);
// A file written that is no picture's (a colour map, a palette): its line on
// standard output, unless quiet.
void ReportWritten(Reporter& reporter, std::string_view line);
// What failed and why: "subject: problem" on standard error, the subject (a
// file's name) quoted as the report quotes names.
void ReportFailure(Reporter& reporter, std::string_view subject, std::string_view problem);
// What stops or spoils the whole run: "huesmith-convert: problem" on standard error.
void ReportRunFailure(Reporter& reporter, std::string_view problem);
// The end of the run's output: the bar erased and standard output flushed.
// False, after saying so on standard error, when standard output could not
// be written.
bool FinishReporting(Reporter& reporter);

// The answer to --help or --version on standard output: 0, or 1 when it cannot be written.
int PrintAnswer(std::string_view text);
// A usage error and the hint to --help on standard error: 2.
int ReportUsageError(std::string_view problem);
