// The progress bar: one line on standard error, rewritten after a carriage return.
#include "convert/progress.h"

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);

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

}  // namespace

ProgressBar StartProgressBar(bool wanted, std::size_t total) {
  ProgressBar bar;
  bar.shown = wanted && isatty(STDERR_FILENO) == 1 && total > 0;
  bar.total = total;
  bar.start = std::chrono::steady_clock::now();
  bar.lastDrawn = bar.start - kRedrawInterval;
  return bar;
}

void DrawProgressBar(ProgressBar& bar, std::size_t done) {
  if (!bar.shown) return;
  const auto now = std::chrono::steady_clock::now();
  if (done < bar.total && now - bar.lastDrawn < kRedrawInterval) return;
  bar.lastDrawn = now;
  const double elapsed = std::chrono::duration<double>(now - bar.start).count();
  const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
  const int filled = static_cast<int>(kBarWidth * done / bar.total);
  std::string line = "\r[" + std::string(static_cast<std::size_t>(filled), '#') +
                     std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
  char figures[128];
  if (done == 0 || rate <= 0) {
    std::snprintf(figures, sizeof figures, "%zu/%zu pictures", done, bar.total);
  } else {
    std::snprintf(figures, sizeof figures, "%zu/%zu pictures  %.1f/s  %s left", done, bar.total, rate,
                  Duration(static_cast<double>(bar.total - done) / rate).c_str());
  }
  line += figures;
  line += "\033[K";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  bar.onScreen = true;
}

void EraseProgressBar(ProgressBar& bar) {
  if (!bar.onScreen) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  bar.onScreen = false;
}
