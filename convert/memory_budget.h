// The memory a batch may take for its pictures at once, shared by all its
// threads: a picture is admitted only when what its conversion costs fits
// what is left, and gives it back when done, so that -j never multiplies the
// peak. What stays until the run ends (a WAD file's textures, the one
// --glow mask) is held. Costs are counted from each picture's header, before
// any of its pixels is read.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "convert/conversion.h"
#include "image/image.h"

struct MemoryBudget {
  uint64_t total = 0;
  std::mutex lock;
  std::condition_variable released;
  uint64_t inUse = 0;  // admitted and held
  uint64_t held = 0;   // of it, kept until the run ends
  uint64_t peak = 0;   // the most in use at once
};

// The memory the process may use: the machine's, or less where a control
// group's limit or an address-space or data limit (ulimit -v, -d) says so.
uint64_t UsableMemory();
// The default budget: half of UsableMemory(), the other half left for the
// program itself, its threads and the allocator's slack.
uint64_t DefaultMemoryBudget();

// A size for --memory: a number (decimals allowed) with K, M, G or T
// (powers of 1024, an optional B or iB after it, any case), as 512M or 1.5G,
// or a percentage of UsableMemory(), as 25%. "" and bytes, or the problem.
std::string ParseMemorySize(std::string_view text, uint64_t& bytes);
// Bytes for a message: "1.5 GiB", "512 MiB", "900 KiB".
std::string FormatBytes(uint64_t bytes);

// What a picture's conversion takes at its most, from its header: the
// decoded picture, the bytes its decoder holds and uses, the game colours,
// the colour search's tables, the mask's, the mip levels', the preview
// sheet's; mask is the header of its own glow mask, or null.
struct ConversionCostInputs {
  const PictureHeader* picture = nullptr;
  const PictureHeader* mask = nullptr;  // a mask read for this picture alone
  bool withGlow = false;                // it has a mask (its own or the run's)
  ConversionSettings settings;
  bool preview = false;
  bool maskOnly = false;                // decoded only, into one glow byte a pixel (the run's mask)
};
uint64_t ConversionCost(const ConversionCostInputs& inputs);
// What a WAD file's texture of that size holds until the file is written:
// its four levels, their lump and their part of the file.
uint64_t WadTextureCost(uint32_t width, uint32_t height);

// Waits until cost fits what is left of the budget and takes it: true. False
// at once when it cannot fit even when everything not held is given back.
bool AdmitCost(MemoryBudget& budget, uint64_t cost);
// Gives back what was admitted.
void ReleaseCost(MemoryBudget& budget, uint64_t cost);
// Keeps that much of what was admitted until the run ends.
void HoldCost(MemoryBudget& budget, uint64_t cost);
