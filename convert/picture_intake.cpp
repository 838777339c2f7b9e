// A picture taken in: header first, then the admission of its cost, then
// its pixels.
#include "convert/picture_intake.h"

#include <algorithm>
#include <mutex>
#include <new>
#include <string>

#include "image/decode_image.h"
#include "image/read_file.h"
#include "quake/mip_texture.h"

namespace {

std::string SizeText(uint32_t width, uint32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

// Why a picture is refused before its pixels are read, or "": its size
// against a WAD file's rules and against its mask's.
std::string CheckBeforePixels(const IntakeRules& rules, const InputFile& input, const PictureHeader& picture,
                              PictureHeader& ownMask) {
  // Only a run that makes mip levels is bound by the texture size rules, and they are checked
  // first because they need no second file.
  if (rules.settings.mipLevels) {
    const std::string problem = CheckMipTextureSize(picture.width, picture.height);
    if (!problem.empty()) return problem;
  }
  uint32_t maskWidth = rules.sharedMaskWidth;
  uint32_t maskHeight = rules.sharedMaskHeight;
  std::string maskPath = rules.sharedMaskPath;
  // The shared mask's size is already in the rules, so only a picture's own mask has to be opened
  // here. The caller later looks at ownMask.read to count that mask's cost; it stays unset when
  // the mask is shared or there is none.
  if (!rules.sharedMask) {
    if (input.glowMask.empty()) return "";
    maskPath = input.glowMask;
    PictureFile file;
    std::string problem = OpenPictureFile(maskPath, file);
    if (problem.empty()) {
      ownMask = ReadPictureHeader(file.source);
      if (!ownMask.read) problem = ownMask.problem;
    }
    // The close comes before the problem is looked at, so a mask whose header cannot be read
    // leaves no file open.
    ClosePictureFile(file);
    if (!problem.empty()) return "glow mask " + maskPath + ": " + problem;
    maskWidth = ownMask.width;
    maskHeight = ownMask.height;
  }
  if (maskWidth != picture.width || maskHeight != picture.height) {
    return "glow mask " + maskPath + " is " + SizeText(maskWidth, maskHeight) + ", the picture " +
           SizeText(picture.width, picture.height);
  }
  return "";
}

// Why a cost the budget cannot take is refused.
std::string TooLarge(const MemoryBudget& budget, const PictureHeader& picture, uint64_t cost) {
  // Reads budget.held, which other threads change, so the caller holds the budget's lock. With a
  // total of 512 MB, a cost of 600 MB gets the first reason. A refused cost of 300 MB would fit an
  // empty budget, so it gets the second, which names what the textures hold.
  const std::string needs = "the " + SizeText(picture.width, picture.height) + " picture needs about " +
                            FormatBytes(cost) + " of memory to convert";
  if (cost > budget.total) return needs + ", more than the memory budget of " + FormatBytes(budget.total) + " (--memory)";
  return needs + ", and the WAD file's textures hold " + FormatBytes(budget.held) + " of the memory budget of " +
         FormatBytes(budget.total) + " (--memory) until it is written";
}

}  // namespace

void TakeInPicture(const IntakeRules& rules, const InputFile& input, PictureIntake& intake) {
  // A fresh intake has nothing admitted, so ReleaseIntake gives nothing back for a picture skipped
  // or refused before its admission.
  intake = PictureIntake{};
  PictureFile file;
  try {
    intake.problem = OpenPictureFile(input.path, file);
    if (!intake.problem.empty()) return;
    // Only a file found in a folder is passed over in silence. One the user named goes on to the
    // header, whose problem is then reported.
    if (input.fromFolder && DetectImageFormat(file.source) == ImageFormat::Unknown) {
      ClosePictureFile(file);
      intake.skipped = true;
      return;
    }
    const PictureHeader header = ReadPictureHeader(file.source);
    PictureHeader ownMask;
    intake.problem = header.read ? CheckBeforePixels(rules, input, header, ownMask) : header.problem;
    if (!intake.problem.empty()) {
      ClosePictureFile(file);
      return;
    }
    ConversionCostInputs inputs;
    inputs.picture = &header;
    // A shared mask is not charged to the picture as a file to decode, so this stays null for it,
    // while withGlow is still set because the conversion uses its glow.
    inputs.mask = ownMask.read ? &ownMask : nullptr;
    inputs.withGlow = rules.sharedMask || !input.glowMask.empty();
    inputs.settings = rules.settings;
    inputs.preview = rules.preview;
    inputs.maskOnly = rules.maskOnly;
    uint64_t cost = ConversionCost(inputs);
    // The finished texture is part of the admitted cost from the start, so ReleaseIntake can later
    // keep that share held without asking the budget for more.
    if (rules.settings.mipLevels) cost += WadTextureCost(header.width, header.height);
    if (!AdmitCost(*rules.budget, cost)) {
      const std::lock_guard<std::mutex> guard(rules.budget->lock);
      intake.problem = TooLarge(*rules.budget, header, cost);
      ClosePictureFile(file);
      return;
    }
    // Noted before the decoding: if that runs out of memory, the catch below leaves the figure in
    // place and ReleaseIntake still returns the cost.
    intake.admitted = cost;
    intake.decoded = DecodePicture(file.source);
    ClosePictureFile(file);
    if (!intake.decoded.decoded) intake.problem = intake.decoded.problem;
  } catch (const std::bad_alloc&) {
    ClosePictureFile(file);
    intake.problem = "not enough memory to read the picture";
  }
}

void ReleaseIntake(MemoryBudget& budget, PictureIntake& intake, uint64_t kept) {
  // The cap keeps the unsigned subtraction below from wrapping. With 100 admitted and 30 kept, 30
  // stay held and 70 are released; with 20 admitted and 30 kept, all 20 stay held and 0 are
  // released.
  kept = std::min(kept, intake.admitted);
  if (kept > 0) HoldCost(budget, kept);
  ReleaseCost(budget, intake.admitted - kept);
  // A second call then finds nothing to give back, so no cost is returned twice.
  intake.admitted = 0;
}
