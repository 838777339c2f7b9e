// The progress bar on a terminal's standard error: pictures done of all,
// the rate and the time left, redrawn in place.
#pragma once
#include <chrono>
#include <cstddef>

struct ProgressBar {
  bool shown = false;  // standard error is a terminal and the run is not quiet
  std::size_t total = 0;
  std::chrono::steady_clock::time_point start;
  std::chrono::steady_clock::time_point lastDrawn;
  bool onScreen = false;  // the bar stands on the last line of the terminal
};

ProgressBar StartProgressBar(bool wanted, std::size_t total);
// Draws the bar for done pictures; at most ten times a second unless the batch is done.
void DrawProgressBar(ProgressBar& bar, std::size_t done);
// Erases the bar, so that a line can be written where it stood.
void EraseProgressBar(ProgressBar& bar);
