// The converter's command line: one table of options, the settings they
// make, and the help text written from the same table.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/colour_metric.h"
#include "core/dither.h"
#include "core/game_palette.h"

// bmp and png: one picture file each; lmp: the game's picture lump, one file
// each; wad: one WAD2 file of mip textures for all the pictures; colormap:
// the colour map of the palette, and palette: the palette itself, one file
// and no picture.
enum class OutputFormat { Bmp, Png, Wad, Lmp, ColourMap, PaletteFile };

struct ConvertOptions {
  std::vector<std::string> inputs;     // files and folders, in the order given
  std::string outputFolder = ".";      // wad, colormap, palette: the folder of the one file
  std::string outputFile;              // wad, colormap, palette: the one file's name in outputFolder
  OutputFormat format = OutputFormat::Bmp;
  RowFlags rows = kPresetRows[2];      // the texture preset, as the editor starts
  std::string paletteFile;             // the palette to match against; "": the game palette
  int fullbrights = kGameFullbrights;  // the colours at the top of the palette that are fullbright
  std::string colourMapFile;           // the preview's light read from this colour map; "": made from the palette
  int brightness = 0;                  // percent, -995..995
  bool autoBrightness = false;         // each picture's brightness chosen by its error
  ColourMetric metric = ColourMetric::Sum;  // the editor's
  DitherMethod dither = DitherMethod::None;
  bool seeThrough = false;             // --transparent: alpha below 128 becomes 255, which nothing else becomes
  bool keyColourGiven = false;         // pixels of keyColour in pictures without alpha are see-through
  uint32_t keyColour = 0;              // 0xRRGGBB
  bool keepExact = false;              // exact game colours keep their index
  std::string glowMask;                // one mask for every picture; "": NAME_glow.* beside each
  bool sameName = false;               // name.bmp after the input, not the editor's versions
  bool force = false;                  // with sameName, wad, colormap or palette: replace an existing file
  bool quiet = false;                  // errors only
  std::string reportPath;              // "" for none
  std::string previewFolder;           // where the preview sheets go; "" for none
  int jobs = 0;                        // pictures converted side by side; 0: one per processor
  uint64_t memoryBudget = 0;           // bytes the pictures in flight may take together; 0: the default
};

enum class CommandLineAction { Convert, Help, Version, UsageError };

struct ParsedCommandLine {
  CommandLineAction action = CommandLineAction::UsageError;
  ConvertOptions options;
  std::string problem;  // UsageError: what is wrong, one line
};

// Reads the words after the program's name. Touches no file.
ParsedCommandLine ParseConvertCommandLine(std::span<const std::string> words);

// The rows a list such as "0-13" or "0,2-5,9" names: "" and rows, or the problem.
std::string ParseRowList(std::string_view list, RowFlags& rows);
// The rows as the shortest such list, e.g. "0-13" or "0,2-5,9".
std::string FormatRowList(const RowFlags& rows);

// The name the options give a dithering method (core/colour_metric.h names the metrics).
std::string_view DitherName(DitherMethod method);

// The --help text and the --version line, each ending in a line break.
std::string ConvertHelpText();
std::string ConvertVersionText();
