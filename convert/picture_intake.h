// A picture of a batch taken in under the batch's memory budget: its file
// read as far as its header (and its own glow mask's header), the cost of
// its conversion counted from them and admitted, and only then its pixels
// decoded. A file that is no picture costs its first block, a picture that
// cannot be converted is refused before its pixels are read, and one that
// alone needs more than the budget is refused with both figures.
#pragma once
#include <cstdint>
#include <string>

#include "convert/conversion.h"
#include "convert/inputs.h"
#include "convert/memory_budget.h"
#include "image/image.h"

// What every picture of a run is taken in with.
struct IntakeRules {
  MemoryBudget* budget = nullptr;
  ConversionSettings settings;   // mipLevels: a WAD file's texture, held until the run ends
  bool preview = false;          // a preview sheet is drawn
  bool maskOnly = false;         // the picture is the run's mask: decoded only
  bool sharedMask = false;       // --glow: one mask of this size for every picture
  std::string sharedMaskPath;
  uint32_t sharedMaskWidth = 0;
  uint32_t sharedMaskHeight = 0;
};

struct PictureIntake {
  bool skipped = false;      // a file of a folder that is no picture: nothing to report
  std::string problem;       // not "": refused, and why
  DecodeResult decoded;      // else the picture
  uint64_t admitted = 0;     // taken from the budget
};

// Takes the input in: skipped, refused, or decoded with its cost admitted
// (waiting until it fits the budget). Whatever became of it, the caller
// gives the cost back with ReleaseIntake.
void TakeInPicture(const IntakeRules& rules, const InputFile& input, PictureIntake& intake);

// Gives the picture's cost back to the budget, all but kept, which stays
// held until the run ends (a WAD file's texture).
void ReleaseIntake(MemoryBudget& budget, PictureIntake& intake, uint64_t kept = 0);
