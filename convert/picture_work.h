// One picture of a batch, as far as it goes without the others: read,
// decoded, converted, encoded and written into files that have no name yet.
// Threads prepare pictures side by side; the batch names, links and reports
// them in input order.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "convert/inputs.h"
#include "convert/options.h"
#include "convert/picture_intake.h"
#include "convert/report.h"
#include "core/light_table.h"
#include "files/whole_file.h"
#include "quake/mip_texture.h"

enum class OutcomeKind {
  Skipped,      // a file of a folder that is no picture
  Refused,      // report.problem says why
  WriteFailed,  // converted, but its file could not be written: report.problem holds the system's reason
  Ready,        // converted and written into file, which still has no name (a WAD's texture: held in texture)
};

// A picture's glow mask, decoded: its size and one byte a pixel.
struct GlowMask {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> glow;
};

// Reads and decodes a mask picture: "" and the mask, or the problem.
std::string ReadGlowMask(const std::string& path, GlowMask& mask);

// What every picture of a run is made with, fixed before the threads start.
struct PictureWorkPlan {
  const ConvertOptions* options = nullptr;
  TargetPalette palette = kGameTargetPalette;  // the game colours: the game's palette or a mod's
  ConversionSettings settings;
  bool wad = false;              // one WAD file of every picture: each becomes a mip texture
  bool sharedMaskGiven = false;  // --glow: one mask for every picture
  GlowMask sharedMask;
  int outputFd = -1;             // the output folder
  int previewFd = -1;            // with --preview: the sheets' folder, as given in previewFolder
  std::string previewFolder;
  LightTable light;              // with --preview: the game's light the sheets show
  IntakeRules intake;            // how each picture is taken in under the run's memory budget
};

// A picture on its way: what became of it, and its files without a name.
struct PreparedPicture {
  OutcomeKind kind = OutcomeKind::Refused;
  PictureReport report;
  WholeFile file;
  MipTexture texture;     // for a WAD file: the levels, named when every picture is done
  WholeFile previewFile;  // with --preview: the sheet, written like the output
};

// The picture of the input, taken in under the memory budget (its header
// first), decoded, converted, encoded and written without a name (a WAD's
// texture held in memory, and its cost held in the budget until the run
// ends), or why not. Touches nothing the other pictures use but the budget.
void PreparePicture(const PictureWorkPlan& plan, const InputFile& input, PreparedPicture& picture);
// Marks the picture refused for the problem: it keeps no file that has no name yet.
void Refuse(PreparedPicture& picture, std::string problem);
