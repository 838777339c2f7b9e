// Turns the emulated screen into host pixels, the same way for the window
// and for the headless screenshots.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/display.h"

// Text cells are 9 pixels wide, as the PC's text mode showed them, and as high
// as the text font's glyphs.
constexpr int kTextCellWidth = 9;
constexpr int kTextCellHeight = 16;
constexpr int kTextPixelWidth = kTextColumns * kTextCellWidth;  // 720
constexpr int kTextPixelHeight = kTextRows * kTextCellHeight;   // 400

// The 16 PC text colours as 0xRRGGBB.
extern const std::array<uint32_t, 16> kTextColours;

// The host intensity 0..255 of a 6-bit level: (255 * level + 31) / 63.
uint8_t HostLevel(uint8_t level);
// The frame's text screen as 720x400 pixels 0xRRGGBB in the text font; the
// cursor is drawn when showCursor is set.
std::vector<uint32_t> RenderTextScreen(const Frame& frame, bool showCursor);
// The 256 colour registers as host colours 0xRRGGBB.
std::array<uint32_t, 256> HostColours(std::span<const DacColour, 256> registers);
// The frame's graphics screen as 320x200 pixels 0xRRGGBB through its colour registers.
std::vector<uint32_t> RenderGraphicsScreen(const Frame& frame);
