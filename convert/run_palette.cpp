// The run's palette and light, and the runs that write them.
#include "convert/run_palette.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <span>
#include <vector>

#include "convert/naming.h"
#include "convert/reporter.h"
#include "convert/run_files.h"
#include "convert/write_output.h"
#include "core/paths.h"
#include "image/read_file.h"
#include "quake/colour_map_file.h"
#include "quake/palette_file.h"

// Settles which colours and light a run uses, and writes them out as a file when that is the whole
// job. ReadRunPalette comes first, because its palette is what a light table is made from. Both
// readers return "" on success, and on a problem leave the caller's palette or table as it was.
// RunPaletteOutput checks for collisions, reads the palette and builds all the bytes before it
// opens the output folder, so a bad palette file ends the run before that folder is touched.
std::string ReadRunPalette(const ConvertOptions& options, TargetPalette& palette) {
  Palette colours = kGamePalette;
  if (!options.paletteFile.empty()) {
    std::vector<uint8_t> bytes;
    const std::string readProblem = ReadWholeFile(options.paletteFile, bytes);
    if (!readProblem.empty()) return readProblem;
    const DecodedPalette decoded = DecodePaletteFile(bytes);
    if (!decoded.decoded) return decoded.problem;
    colours = decoded.colours;
  }
  palette = MakeTargetPalette(colours, options.fullbrights);
  return "";
}

// A colour map file is taken as it stands: the palette then plays no part in the table.
std::string ReadRunLight(const ConvertOptions& options, const TargetPalette& palette, LightTable& table) {
  if (options.colourMapFile.empty()) {
    table = MakeLightTable(palette);
    return "";
  }
  std::vector<uint8_t> bytes;
  const std::string readProblem = ReadWholeFile(options.colourMapFile, bytes);
  if (!readProblem.empty()) return readProblem;
  const DecodedColourMap decoded = DecodeColourMapFile(bytes);
  if (!decoded.decoded) return decoded.problem;
  table = decoded.table;
  return "";
}

int RunPaletteOutput(const ConvertOptions& options) {
  // A total of 0 keeps the bar off, as there are no pictures to count.
  Reporter reporter = StartReporter(options.quiet, 0);
  // The file written may not be the palette read (--force would replace it).
  const std::string collision = CheckRunFiles(options, {});
  if (!collision.empty()) {
    ReportRunFailure(reporter, collision);
    return 2;
  }
  TargetPalette palette;
  const std::string paletteProblem = ReadRunPalette(options, palette);
  if (!paletteProblem.empty()) {
    ReportRunFailure(reporter, "palette " + options.paletteFile + ": " + paletteProblem);
    return 2;
  }
  // What the line after the file's name says: "colour map of mod.lmp
  // fullbrights 32", "palette of mod.gpl", "the game palette".
  const std::string source = options.paletteFile.empty() ? "the game palette" : options.paletteFile;
  std::vector<uint8_t> bytes;
  std::string what;
  // The map is made from the palette just read; the file in options.colourMapFile is not read
  // here, though CheckRunFiles compares its path.
  if (options.format == OutputFormat::ColourMap) {
    bytes = ColourMapFileBytes(MakeLightTable(palette));
    what = "colour map of " + source + "  fullbrights " + std::to_string(palette.fullbrights);
  } else {
    // Lump stands unless PaletteFileKindOf sets another kind from the output's name.
    PaletteFileKind kind = PaletteFileKind::Lump;
    PaletteFileKindOf(options.outputFile, kind);
    bytes = PaletteFileBytes(palette.colours, kind, StemOf(options.outputFile));
    what = options.paletteFile.empty() ? source : "palette of " + source;
  }

  std::string problem;
  // The descriptor is owned here: every path after a successful open must reach the close below,
  // so the failures that follow set status instead of returning.
  const int folderFd = OpenOutputFolder(options.outputFolder, problem);
  if (folderFd < 0) {
    ReportRunFailure(reporter, "output folder " + options.outputFolder + ": " + problem);
    return 2;
  }
  const std::string path = PathIn(options.outputFolder, options.outputFile);
  const OutputResult written =
      WriteOutputFile(folderFd, options.outputFile, bytes, options.force ? OutputMode::Replace : OutputMode::NewName);
  int status = 0;
  if (written.outcome == OutputOutcome::NameExists) {
    ReportRunFailure(reporter, path + " exists (--force replaces it)");
    status = 2;
  } else if (written.outcome == OutputOutcome::Failed) {
    ReportFailure(reporter, path, "not written: " + written.problem);
    status = 1;
  } else {
    // The span shows the single name as a list of one. The file has been written by now, but a
    // failed sync still makes the status 1 and holds back the closing line.
    const std::string syncProblem = SyncOutputs(folderFd, std::span(&options.outputFile, 1));
    if (!syncProblem.empty()) {
      ReportFailure(reporter, path, "could not sync it to the disk: " + syncProblem);
      status = 1;
    }
  }
  close(folderFd);
  if (status == 0) ReportWritten(reporter, "-> " + path + "  " + what);
  // FinishReporting stands first in the condition so that it runs whatever the status; a status of
  // 1 or 2 set earlier is kept.
  if (!FinishReporting(reporter) && status == 0) status = 1;
  return status;
}
