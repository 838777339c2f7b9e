// The reporter: the report lines on standard output, refusals, failures and
// the progress bar (one line rewritten after a carriage return) on standard error.
#include "convert/reporter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns a run's events into lines on two streams and a bar redrawn in place. StartReporter makes
// the Reporter that the calls during the run share. Its barOnScreen ties them together:
// ReportProgress sets it, and EraseBar, called before a line is written, clears it.
// FinishReporting comes last, since it tells whether standard output took the lines. PrintAnswer
// and ReportUsageError need no Reporter and return an exit status.
constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

// Rounds to the nearest second before splitting, so 59.6 gives "1:00" and not "0:60"; 3725 gives
// "1:02:05".
std::string Duration(double seconds) {
  const long whole = static_cast<long>(seconds + 0.5);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

// Erases the bar, so that a line can be written where it stood.
void EraseBar(Reporter& reporter) {
  if (!reporter.barOnScreen) return;
  // The carriage return goes back to the first column, and the escape sequence clears from there
  // to the end of the line.
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  reporter.barOnScreen = false;
}

void WriteError(Reporter& reporter, std::string_view first, std::string_view second) {
  EraseBar(reporter);
  std::fflush(stdout);
  const std::string line = std::string(first) + std::string(second) + "\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace

Reporter StartReporter(bool quiet, std::size_t total) {
  Reporter reporter;
  reporter.quiet = quiet;
  // The test for a total above 0 also guards ReportProgress, which divides by the total.
  reporter.barShown = !quiet && isatty(STDERR_FILENO) == 1 && total > 0;
  reporter.total = total;
  reporter.start = std::chrono::steady_clock::now();
  // Set back by one interval, so that the first call of ReportProgress draws at once.
  reporter.lastDrawn = reporter.start - kRedrawInterval;
  return reporter;
}

void ReportProgress(Reporter& reporter, std::size_t done) {
  if (!reporter.barShown) return;
  const auto now = std::chrono::steady_clock::now();
  if (done < reporter.total && now - reporter.lastDrawn < kRedrawInterval) return;
  reporter.lastDrawn = now;
  const double elapsed = std::chrono::duration<double>(now - reporter.start).count();
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
  // The division rounds down, so the bar fills only at the end: 7 of 20 gives 210 / 20 = 10 marks.
  // done must not exceed the total, or the count of dots below would be negative.
  const int filled = static_cast<int>(kBarWidth * done / reporter.total);
  std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
  char figures[128];
  // Without a rate there is no time left to work out, and the division below would be by zero.
  if (done == 0 || rate <= 0) {
    std::snprintf(figures, sizeof figures, "%zu/%zu pictures", done, reporter.total);
  } else {
    // With 20 of 50 done in 10 seconds, the rate is 2.0/s and the 30 left take 15 seconds: "0:15
    // left".
    std::snprintf(figures, sizeof figures, "%zu/%zu pictures  %.1f/s  %s left", done, reporter.total, rate,
                  Duration(static_cast<double>(reporter.total - done) / rate).c_str());
  }
  line += figures;
  // Clears what a longer line drawn before left behind, as when the time left loses a digit.
  line += "\033[K";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  reporter.barOnScreen = true;
}

void ReportConverted(Reporter& reporter, const PictureReport& report) { ReportWritten(reporter, ReportLine(report)); }

void ReportWritten(Reporter& reporter, std::string_view line) {
  EraseBar(reporter);
  if (reporter.quiet) return;
  std::fputs((std::string(line) + "\n").c_str(), stdout);
  std::fflush(stdout);
}

void ReportFailure(Reporter& reporter, std::string_view subject, std::string_view problem) {
  WriteError(reporter, QuotedName(std::string(subject)) + ": ", problem);
}

void ReportRunFailure(Reporter& reporter, std::string_view problem) {
  WriteError(reporter, "huesmith-convert: ", problem);
}

bool FinishReporting(Reporter& reporter) {
  EraseBar(reporter);
  // ferror remembers a report line that failed earlier, whose own flush went unchecked, even when
  // this last flush succeeds.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return true;
  const std::string problem = std::string("standard output: ") + std::strerror(errno);
  std::fputs(("huesmith-convert: " + problem + "\n").c_str(), stderr);
  return false;
}

int PrintAnswer(std::string_view text) {
  std::fputs(std::string(text).c_str(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

int ReportUsageError(std::string_view problem) {
  const std::string line =
      "huesmith-convert: " + std::string(problem) + "\nTry 'huesmith-convert --help' for more information.\n";
  std::fputs(line.c_str(), stderr);
  return 2;
}
