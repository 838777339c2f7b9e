// One picture's work in a batch.
#include "convert/picture_work.h"

#include <algorithm>
#include <new>
#include <span>
#include <utility>

#include "convert/memory_budget.h"
#include "convert/memory_reuse.h"
#include "convert/output_file.h"
#include "convert/preview_sheet.h"
#include "convert/write_output.h"
#include "core/picture_match.h"
#include "image/decode_image.h"
#include "image/read_file.h"
#include "quake/texture_name.h"

namespace {

// The glow bytes of a picture: "" and glow (empty when it has no mask), or
// why the picture cannot be converted.
std::string GlowOf(const PictureWorkPlan& plan, const InputFile& input, const Image& image, GlowMask& own,
                   std::span<const uint8_t>& glow) {
  // The shared mask goes before the picture's own. The glow handed back is a view into
  // plan.sharedMask or own, not a copy, so own must live as long as glow is used.
  const GlowMask* mask = nullptr;
  std::string path;
  if (plan.sharedMaskGiven) {
    mask = &plan.sharedMask;
    path = plan.options->glowMask;
  } else if (!input.glowMask.empty()) {
    path = input.glowMask;
    const std::string problem = ReadGlowMask(path, own);
    if (!problem.empty()) return "glow mask " + path + ": " + problem;
    mask = &own;
  }
  if (mask == nullptr) return "";
  // The intake compared the sizes in the headers; this compares the decoded ones, since the
  // conversion pairs the mask's bytes with the picture's pixels.
  if (mask->width != image.width || mask->height != image.height) {
    return "glow mask " + path + " is " + std::to_string(mask->width) + " x " + std::to_string(mask->height) +
           ", the picture " + std::to_string(image.width) + " x " + std::to_string(image.height);
  }
  glow = mask->glow;
  return "";
}

// Converts, encodes and writes the decoded picture (which it may empty).
void ConvertDecoded(const PictureWorkPlan& plan, const InputFile& input, DecodeResult& decoded, PreparedPicture& picture) {
  try {
    std::vector<uint8_t> bytes;
    // A copy, because the plan is shared by all threads and a see-through name below changes the
    // settings for this picture alone.
    ConversionSettings settings = plan.settings;
    if (plan.wad) {
      const std::string sizeProblem = CheckMipTextureSize(decoded.image.width, decoded.image.height);
      if (!sizeProblem.empty()) return Refuse(picture, sizeProblem);
      // The engine draws index 255 of a texture named {... as see-through.
      if (IsSeeThroughName(TextureName(input.path))) settings.seeThrough = true;
    }
    GlowMask ownMask;
    std::span<const uint8_t> glow;
    const std::string glowProblem = GlowOf(plan, input, decoded.image, ownMask, glow);
    if (!glowProblem.empty()) return Refuse(picture, glowProblem);
    ConvertedPicture converted = ConvertPicture(decoded.image, glow, plan.palette, settings);
    // The sheet shows the source beside the result, so it has to be drawn before the decoded
    // picture is emptied below.
    if (plan.previewFd >= 0) {
      // Colour indices run from 0 to 255, so -1 matches no pixel and nothing is drawn as
      // see-through.
      const int seeThrough = settings.seeThrough ? kSeeThroughIndex : -1;
      const std::string previewProblem = EncodePreviewSheet(decoded.image, converted, settings.metric, plan.palette, plan.light,
                                                             bytes, seeThrough);
      if (!previewProblem.empty()) return Refuse(picture, "preview: " + previewProblem);
      const std::string writeProblem = StartOutputFile(plan.previewFd, bytes, picture.previewFile);
      if (!writeProblem.empty()) return Refuse(picture, "could not write a preview into " + plan.previewFolder + ": " + writeProblem);
    }
    // Frees the source pixels before the output is encoded, which lowers the peak of memory. From
    // here on the size must come from converted.
    decoded = {};
    PictureReport& report = picture.report;
    report.width = converted.width;
    report.height = converted.height;
    report.rows = plan.options->rows;
    report.brightness = converted.figures.brightness;
    report.settings = settings;
    report.palette = plan.options->paletteFile;
    report.fullbrights = plan.palette.fullbrights;
    if (!glow.empty()) report.glowMask = plan.sharedMaskGiven ? plan.options->glowMask : input.glowMask;
    report.figures = converted.figures;
    if (plan.wad) {
      // Named once every picture is known: names are made unique over all of them.
      picture.texture.width = converted.width;
      picture.texture.height = converted.height;
      // The pixels are moved out, not copied, so converted has no colours after this; its size and
      // figures were taken above.
      picture.texture.levels[0] = std::move(converted.colours);
      // mipLevels starts at the first reduced level, so levels[1] comes from mipLevels[0].
      for (int k = 1; k < kMipLevels; ++k) picture.texture.levels[k] = std::move(converted.mipLevels[k - 1]);
      report.converted = true;
      picture.kind = OutcomeKind::Ready;
      return;
    }
    const std::string encodeProblem = EncodeOutput(converted, plan.options->format, plan.palette, bytes);
    if (!encodeProblem.empty()) return Refuse(picture, encodeProblem);
    report.converted = true;
    const std::string writeProblem = StartOutputFile(plan.outputFd, bytes, picture.file);
    // A failed write does not go through Refuse: the report still says converted, and a preview
    // already written is kept.
    picture.kind = writeProblem.empty() ? OutcomeKind::Ready : OutcomeKind::WriteFailed;
    if (!writeProblem.empty()) picture.report.problem = writeProblem;
  } catch (const std::bad_alloc&) {
    Refuse(picture, "not enough memory to convert the picture");
  }
}

}  // namespace

// Can be called at any stage, even after the preview was written or the report marked converted,
// as when memory runs out late. So it discards both files and takes the mark back.
void Refuse(PreparedPicture& picture, std::string problem) {
  DiscardWholeFile(picture.file);
  DiscardWholeFile(picture.previewFile);
  picture.kind = OutcomeKind::Refused;
  picture.report.converted = false;
  picture.report.problem = std::move(problem);
}

std::string ReadGlowMask(const std::string& path, GlowMask& mask) {
  PictureFile file;
  const std::string readProblem = OpenPictureFile(path, file);
  if (!readProblem.empty()) return readProblem;
  // The mask is filled only once the decoding has succeeded, so on a problem it keeps what it held
  // before.
  const DecodeResult decoded = DecodePicture(file.source);
  ClosePictureFile(file);
  if (!decoded.decoded) return decoded.problem;
  mask.width = decoded.image.width;
  mask.height = decoded.image.height;
  mask.glow = GlowFromMask(decoded.image.rgba);
  return "";
}

void PreparePicture(const PictureWorkPlan& plan, const InputFile& input, PreparedPicture& picture) {
  picture.report.input = input.path;
  // An input that already has a problem returns before the intake, so it takes nothing from the
  // budget and has nothing to release.
  if (!input.problem.empty()) return Refuse(picture, input.problem);
  PictureIntake intake;
  TakeInPicture(plan.intake, input, intake);
  // Copied now because ReleaseIntake sets the admitted cost to zero. It is 0 for a picture skipped
  // or refused before admission.
  picture.report.memoryCost = intake.admitted;
  if (intake.skipped) {
    picture.kind = OutcomeKind::Skipped;
  } else if (!intake.problem.empty()) {
    Refuse(picture, intake.problem);
  } else {
    ConvertDecoded(plan, input, intake.decoded, picture);
  }
  // What this thread keeps for its next picture is handed back first, while
  // its cost is still counted, when the process could pass the budget once
  // another picture takes that cost anew.
  intake.decoded = DecodeResult{};
  MemoryBudget& budget = *plan.intake.budget;
  // With a budget of 512 MB and 200 MB admitted, the limit is 312 MB, which leaves room for the
  // next picture to take the 200 MB. The minimum keeps the unsigned subtraction from going below
  // zero.
  HandBackKeptMemoryAbove(budget.total - std::min(budget.total, intake.admitted));
  // Only a texture that is really waiting for the WAD file keeps its share of the budget; a
  // refused picture gives back its whole cost.
  const bool textureKept = plan.wad && picture.kind == OutcomeKind::Ready;
  ReleaseIntake(budget, intake, textureKept ? WadTextureCost(picture.texture.width, picture.texture.height) : 0);
}
