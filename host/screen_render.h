// Turns the emulated screen into host pixels, the same way for the window
// and for the headless screenshots.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

#include "host/display.h"

constexpr int kTextPixelWidth = 640;   // 80 cells of 8 pixels
constexpr int kTextPixelHeight = 400;  // 25 cells of 16 pixels

// The 16 PC text colours as 0xRRGGBB.
extern const std::array<uint32_t, 16> kTextColours;

// The host intensity 0..255 of a 6-bit level: (255 * level + 31) / 63.
uint8_t HostLevel(uint8_t level);
// The frame's text screen as 640x400 pixels 0xRRGGBB; the cursor is drawn when showCursor is set.
std::vector<uint32_t> RenderTextScreen(const Frame& frame, bool showCursor);
// The frame's graphics screen as 320x200 pixels 0xRRGGBB through its colour registers.
std::vector<uint32_t> RenderGraphicsScreen(const Frame& frame);
