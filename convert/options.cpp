// The converter's command line. Every option is one row of kOptions; the
// parser and the help text both read that table, so a new option is one row
// and one case.
#include "convert/options.h"

#include <array>
#include <algorithm>
#include <charconv>
#include <cstddef>

#include "convert/memory_budget.h"
#include "core/ascii_case.h"
#include "core/paths.h"
#include "quake/palette_file.h"

#ifndef HUESMITH_VERSION
// A build that sets the version must define it as a string literal: ConvertVersionText joins it to
// its neighbours at compile time.
#define HUESMITH_VERSION "unknown"
#endif

namespace {

// Ties a row of kOptions to its case in ApplyOption. The order here carries no meaning, since rows
// are found by name and cases by value.
enum class OptionId {
  Output, Format, Preset, Rows, Palette, Fullbrights, Brightness, AutoBrightness, Metric, Dither, Transparent,
  KeyColour, KeepExact, Glow, SameName, Force, Report, Preview, ColourMap, Quiet, Jobs, Memory, Help, Version
};

// The views point at string literals, so a row, and a pointer to one, stays valid for the whole
// run.
struct OptionSpec {
  OptionId id;
  std::string_view shortName;  // "-o", or "" when there is none
  std::string_view longName;   // "--output"
  // Also steers the parser: when it is empty, the next word is left alone and an attached value is
  // refused; otherwise a value is required.
  std::string_view valueName;  // "DIR"; "" for an option that takes no value
  // Lines are parted by \n with none at the end; ConvertHelpText indents each of them by 26
  // columns, so their breaks have to be chosen for the width that remains.
  std::string_view help;       // one or more lines of the help text
};

// The count has to grow with the rows: one row too many does not compile, while one too few leaves
// an empty row that the help text would print. The help lists the options in this order.
constexpr std::array<OptionSpec, 24> kOptions = {{
    {OptionId::Output, "-o", "--output", "DIR",
     "write into DIR (default: the current folder); DIR is\n"
     "made when missing, its parent must exist; with\n"
     "--format wad, colormap or palette the one file to\n"
     "write"},
    {OptionId::Format, "", "--format", "bmp|png|lmp|wad|colormap|palette",
     "bmp: the editor's 8-bit BMP (default); png: an\n"
     "indexed PNG, each with the palette; lmp: the game's\n"
     "picture lump (width, height, pixels); wad: one WAD2\n"
     "file of mip textures (-o FILE.wad), each named after\n"
     "its picture, sides multiples of 16; colormap: the\n"
     "game's colour map of the palette (-o FILE, 64 light\n"
     "levels of 256 colours, 16384 bytes); palette: the\n"
     "palette itself (-o FILE.lmp, .gpl, .pal or .act);\n"
     "these two take no picture"},
    {OptionId::Preset, "", "--preset", "NAME",
     "the rows the match may use, as the editor's presets:\n"
     "texture (F5: rows 0-13, the default), skin (F6: as\n"
     "texture without the shirt row 1 and the pants row 6),\n"
     "shirt (F7: row 1), pants (F8: row 6), fire (F9: row\n"
     "14), all (rows 0-15)"},
    {OptionId::Rows, "", "--rows", "LIST",
     "the rows the match may use (0 to 15), e.g. 0-13 or\n"
     "0,2-5,9; the last of --preset and --rows counts"},
    {OptionId::Palette, "", "--palette", "FILE",
     "match against the palette in FILE instead of the\n"
     "game's (a mod's, or another game's of its engine):\n"
     "palette.lmp (768 bytes), a JASC .pal, a GIMP .gpl,\n"
     "an .act (768 or 772 bytes), a WAD2 file's palette\n"
     "lump, or an 8-bit picture whose colour table of 256\n"
     "colours is taken; the BMP and PNG files carry it"},
    {OptionId::Fullbrights, "", "--fullbrights", "N",
     "the last N colours of the palette are fullbright (0\n"
     "to 256; default 32, the rows 14 and 15): the colour\n"
     "map keeps them, the report and the preview count\n"
     "them, a --glow mask lets its pixels use them"},
    {OptionId::Brightness, "", "--brightness", "N",
     "shift every colour by N percent before matching, as\n"
     "the editor's arrow keys do (-995 to 995, default 0)"},
    {OptionId::AutoBrightness, "", "--auto-brightness", "",
     "choose each picture's brightness: the one of -95 to\n"
     "100 in steps of 5 whose colours, with the shift\n"
     "undone, lie nearest the picture's in the metric"},
    {OptionId::Metric, "", "--metric", "sum|rgb|perceptual",
     "the colour distance: sum of the differences (the\n"
     "editor's, default), squared RGB distance, or the\n"
     "distance in OKLab; the lowest game colour on ties"},
    {OptionId::Dither, "", "--dither", "METHOD",
     "none (default), floyd-steinberg (error diffusion,\n"
     "rows in turn each way) or ordered (a 4x4 pattern),\n"
     "over the allowed colours only"},
    {OptionId::Transparent, "", "--transparent", "",
     "pixels of alpha below 128 become the see-through\n"
     "colour 255, which no other pixel becomes; so does\n"
     "index 255 of a picture in the game palette; implied\n"
     "for WAD textures whose name begins with {"},
    {OptionId::KeyColour, "", "--key-colour", "RRGGBB",
     "in pictures without alpha, pixels of this colour\n"
     "(hex, e.g. 00ff00) are see-through; implies\n"
     "--transparent"},
    {OptionId::KeepExact, "", "--keep-exact", "",
     "a colour that is exactly an allowed game colour keeps\n"
     "it; a picture in the game palette keeps its indices"},
    {OptionId::Glow, "", "--glow", "MASK",
     "the pixels that are not black in the picture MASK\n"
     "(of the same size) may also use the fullbright rows\n"
     "14 and 15, no others; without it, NAME_glow.* beside\n"
     "a picture NAME.* is its mask (and is not converted\n"
     "itself)"},
    {OptionId::SameName, "", "--same-name", "",
     "name each file after its input (name.bmp, name.png,\n"
     "name.lmp) instead of the editor's versions; an\n"
     "existing file is refused"},
    {OptionId::Force, "", "--force", "",
     "with --same-name or --format wad, colormap or\n"
     "palette: replace an existing file"},
    {OptionId::Report, "", "--report", "FILE",
     "also write the report as JSON into FILE, whole or\n"
     "not at all; a plain file there is replaced, one of\n"
     "the run's own files, a link or a folder never"},
    {OptionId::Preview, "", "--preview", "DIR",
     "also write a preview sheet of each picture into DIR\n"
     "(made when missing): a PNG named as the outputs are\n"
     "named, showing the source, the conversion, its error,\n"
     "its fullbright and shirt/pants pixels and the game's\n"
     "light at full, 3/4, 1/2 and 1/4 (the colour map's\n"
     "levels 31, 39, 47 and 55)"},
    {OptionId::ColourMap, "", "--colormap", "FILE",
     "with --preview: the game's light drawn through the\n"
     "colour map in FILE (16384 or 16385 bytes) instead of\n"
     "the one made from the palette"},
    {OptionId::Quiet, "-q", "--quiet", "", "print nothing but errors"},
    {OptionId::Jobs, "-j", "--jobs", "N",
     "convert N pictures side by side (default: one per\n"
     "processor); files and report keep the input order"},
    {OptionId::Memory, "", "--memory", "SIZE",
     "the memory the pictures being converted may take\n"
     "together, as 512M, 4G or 25% (of the machine's, or\n"
     "of a lower limit the run is under); default 50%; a\n"
     "picture waits until its share fits, and one that\n"
     "alone needs more is refused"},
    {OptionId::Help, "-h", "--help", "", "print this help and end"},
    {OptionId::Version, "", "--version", "", "print the version and end"},
}};

struct PresetName {
  std::string_view name;
  int preset;  // index into kPresetRows; 0 stands for all 16 rows
};
// The numbers are positions in kPresetRows, so a change of order there must be followed here.
// "all" never reaches that table: ApplyOption sees the 0 and sets the rows itself.
constexpr std::array<PresetName, 6> kPresetNames = {{
    {"texture", 2}, {"skin", 3}, {"shirt", 4}, {"pants", 5}, {"fire", 6}, {"all", 0}}};

// A whole number within lowest..highest, with an optional sign.
bool ParseNumber(std::string_view text, int lowest, int highest, int& value) {
  // from_chars reads a minus sign but no plus sign, so a leading plus is dropped first.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  long long parsed = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, parsed);
  // Refuses text with something left over, such as 12a, as well as numbers out of range. Parsing
  // as long long lets the limits be compared before the value is narrowed to int, and value keeps
  // what it had on failure.
  if (error != std::errc() || stop != end || parsed < lowest || parsed > highest) return false;
  value = static_cast<int>(parsed);
  return true;
}

// The text in single quotes. Built by appending: GCC 12 at -O3 warns falsely
// (-Wrestrict) about a short literal + std::string.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  quoted += text;
  quoted += '\'';
  return quoted;
}

// A row number: digits only, 0 to 15.
bool ParseRow(std::string_view text, int& row) {
  // Signs are refused here because ParseNumber would take them. Two characters are enough for 15,
  // and a leading zero passes: 07 is row 7.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
  return ParseNumber(text, 0, 15, row);
}

// Matches whole names only, so an abbreviation such as --out finds nothing. The result points into
// kOptions, or is null for an unknown name.
const OptionSpec* FindOption(std::string_view name) {
  for (const OptionSpec& option : kOptions) {
    // Options without a short form hold "" there, which must not count as a name.
    if (name == option.longName || (!option.shortName.empty() && name == option.shortName)) return &option;
  }
  return nullptr;
}

// Options whose meaning depends on others, checked once all are read.
struct OptionsSeen {
  bool output = false;
  bool brightness = false;
};

// Holds the values alone; the spelling that --metric accepts comes from MetricName, so the two
// cannot drift apart.
constexpr std::array<ColourMetric, 3> kMetrics = {ColourMetric::Sum, ColourMetric::Rgb, ColourMetric::Perceptual};

struct NamedDither {
  std::string_view name;
  DitherMethod method;
};
// Read in both directions: ApplyOption goes from name to method, DitherName from method to name.
constexpr std::array<NamedDither, 3> kDitherNames = {{
    {"none", DitherMethod::None}, {"floyd-steinberg", DitherMethod::FloydSteinberg}, {"ordered", DitherMethod::Ordered}}};

// Six hexadecimal digits, RRGGBB.
bool ParseColour(std::string_view text, uint32_t& colour) {
  // With the length and the digits checked, from_chars cannot fail or overflow below, so its
  // result is not looked at. 00ff00 gives 0x00FF00, red in the highest of the three bytes.
  if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) return false;
  uint32_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value, 16);
  colour = value;
  return true;
}

// Applies one option with its value: "" or the problem.
std::string ApplyOption(OptionId id, std::string_view value, ParsedCommandLine& parsed, OptionsSeen& seen) {
  ConvertOptions& options = parsed.options;
  switch (id) {
    case OptionId::Output:
      // An empty value does get this far, from --output= or from an empty word after -o.
      if (value.empty()) return "-o needs a folder";
      options.outputFolder = value;
      seen.output = true;
      return "";
    case OptionId::Format:
      if (value == "bmp") {
        options.format = OutputFormat::Bmp;
      } else if (value == "png") {
        options.format = OutputFormat::Png;
      } else if (value == "wad") {
        options.format = OutputFormat::Wad;
      } else if (value == "lmp") {
        options.format = OutputFormat::Lmp;
      } else if (value == "colormap") {
        options.format = OutputFormat::ColourMap;
      } else if (value == "palette") {
        options.format = OutputFormat::PaletteFile;
      } else {
        return "--format takes bmp or png for pictures, wad or lmp for the game's files, colormap or palette for "
               "the palette's, not '" + std::string(value) + "'";
      }
      return "";
    case OptionId::Preset:
      for (const PresetName& preset : kPresetNames) {
        if (value != preset.name) continue;
        if (preset.preset == 0) {
          // Index 0 is the sign for every row, so all 16 flags are set without a look at the
          // table.
          options.rows.fill(1);
        } else {
          options.rows = kPresetRows[static_cast<std::size_t>(preset.preset)];
        }
        return "";
      }
      return "--preset takes texture, skin, shirt, pants, fire or all, not '" + std::string(value) + "'";
    case OptionId::Rows: {
      // Replaces the whole selection instead of adding to it, as --preset does, which is why the
      // last of the two counts. On a problem the rows stay as they were.
      const std::string problem = ParseRowList(value, options.rows);
      return problem.empty() ? "" : "--rows " + std::string(value) + ": " + problem;
    }
    case OptionId::Palette:
      if (value.empty()) return "--palette needs a palette file";
      options.paletteFile = value;
      return "";
    case OptionId::Fullbrights:
      if (!ParseNumber(value, 0, 256, options.fullbrights)) {
        return "--fullbrights takes a number of colours from 0 to 256, not '" + std::string(value) + "'";
      }
      return "";
    case OptionId::Brightness:
      if (!ParseNumber(value, -995, 995, options.brightness)) {
        return "--brightness takes a whole number from -995 to 995, not '" + std::string(value) + "'";
      }
      seen.brightness = true;
      return "";
    case OptionId::AutoBrightness: options.autoBrightness = true; return "";
    case OptionId::Metric:
      for (const ColourMetric metric : kMetrics) {
        if (value != MetricName(metric)) continue;
        options.metric = metric;
        return "";
      }
      return "--metric takes sum, rgb or perceptual, not '" + std::string(value) + "'";
    case OptionId::Dither:
      for (const NamedDither& dither : kDitherNames) {
        if (value != dither.name) continue;
        options.dither = dither.method;
        return "";
      }
      return "--dither takes none, floyd-steinberg or ordered, not '" + std::string(value) + "'";
    case OptionId::Transparent: options.seeThrough = true; return "";
    case OptionId::KeyColour:
      if (!ParseColour(value, options.keyColour)) {
        return "--key-colour takes a colour as six hexadecimal digits RRGGBB, not '" + std::string(value) + "'";
      }
      options.keyColourGiven = true;
      // The key colour only has a meaning with see-through pixels, so it switches them on by
      // itself.
      options.seeThrough = true;
      return "";
    case OptionId::KeepExact: options.keepExact = true; return "";
    case OptionId::Glow:
      if (value.empty()) return "--glow needs a mask picture";
      options.glowMask = value;
      return "";
    case OptionId::SameName: options.sameName = true; return "";
    case OptionId::Force: options.force = true; return "";
    case OptionId::Report:
      if (value.empty()) return "--report needs a file name";
      options.reportPath = value;
      return "";
    case OptionId::Preview:
      if (value.empty()) return "--preview needs a folder";
      options.previewFolder = value;
      return "";
    case OptionId::ColourMap:
      if (value.empty()) return "--colormap needs a colour map file";
      options.colourMapFile = value;
      return "";
    case OptionId::Quiet: options.quiet = true; return "";
    case OptionId::Jobs:
      if (!ParseNumber(value, 1, 1024, options.jobs)) {
        return "-j takes a number of pictures from 1 to 1024, not '" + std::string(value) + "'";
      }
      return "";
    // Its problem text goes to the user as it is, without the option's name put before it here.
    case OptionId::Memory: return ParseMemorySize(value, options.memoryBudget);
    // Parsing goes on after this, so a wrong option later on the line is still a usage error.
    case OptionId::Help: parsed.action = CommandLineAction::Help; return "";
    case OptionId::Version:
      // Help wins in either order: --help --version keeps Help here, and --version --help
      // overwrites Version in the case above.
      if (parsed.action != CommandLineAction::Help) parsed.action = CommandLineAction::Version;
      return "";
  }
  // Not reached by a listed option, as each case returns; it gives the function a result after the
  // switch.
  return "";
}

// With --format wad, colormap or palette, -o names the one file: its folder
// and name go apart. "" or the problem.
std::string SplitOutputFile(ConvertOptions& options) {
  // A copy, because outputFolder is overwritten at the end while the path is still needed for that
  // and for the messages.
  const std::string path = options.outputFolder;
  std::string name(NameOf(path));
  if (options.format == OutputFormat::Wad) {
    // Needs more than four characters, so that something stands before the extension:
    // maps/BASE.WAD passes in any case of letters, while a file called just .wad gives "" and is
    // refused.
    const std::string extension = LowerCase(name.size() > 4 ? name.substr(name.size() - 4) : "");
    if (extension != ".wad") return "--format wad writes one file: -o FILE.wad, not '" + path + "'";
  } else if (options.format == OutputFormat::PaletteFile) {
    // Only whether the name has a known kind matters here; the kind itself is dropped.
    PaletteFileKind kind;
    if (!PaletteFileKindOf(name, kind)) {
      return "--format palette writes one file: -o FILE.lmp, FILE.gpl, FILE.pal or FILE.act, not '" + path + "'";
    }
  } else if (name.empty() || name == "." || name == "..") {
    return "--format colormap writes one file: -o FILE (colormap.lmp), not '" + path + "'";
  }
  options.outputFile = std::move(name);
  options.outputFolder = FolderOf(path);
  return "";
}

// --format colormap and palette write what the palette makes, and read no
// picture: "" or the problem with what else the command line asks for.
std::string CheckPaletteOutput(const ConvertOptions& options, const OptionsSeen& seen) {
  const std::string format = options.format == OutputFormat::ColourMap ? "--format colormap" : "--format palette";
  if (!options.inputs.empty()) return format + " writes one file from the palette and takes no picture or folder";
  if (!seen.output) return format + " writes one file: name it with -o FILE";
  if (options.sameName || !options.previewFolder.empty() || !options.reportPath.empty()) {
    return format + " writes one file and no pictures: --same-name, --preview and --report go with pictures";
  }
  if (!options.colourMapFile.empty()) return format + " takes no --colormap: it writes from the palette";
  return "";
}

// Starts from a new ParsedCommandLine, so no option read before the mistake reaches the caller:
// only the action and the problem are set.
ParsedCommandLine UsageError(std::string problem) {
  ParsedCommandLine parsed;
  parsed.action = CommandLineAction::UsageError;
  parsed.problem = std::move(problem);
  return parsed;
}

}  // namespace

// Works in two stages. The loop reads the words from left to right, sorting them into inputs and
// options and handing each option to ApplyOption; the checks after it look at combinations, which
// can be judged only when everything is read, since options may come in any order and after
// inputs. The first word already counts as an argument, so the caller leaves out the program's
// name.
ParsedCommandLine ParseConvertCommandLine(std::span<const std::string> words) {
  ParsedCommandLine parsed;
  parsed.action = CommandLineAction::Convert;
  OptionsSeen seen;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string_view word = words[i];
    // A lone - and an empty word are too short to be options and become inputs. After -- every
    // word is an input, which is how a picture whose name begins with a dash can be given.
    if (optionsEnded || word.size() < 2 || word.front() != '-') {
      parsed.options.inputs.emplace_back(word);
      continue;
    }
    // Only the first -- is swallowed; a second one is caught by the test above and taken as an
    // input.
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // --name=VALUE, -xVALUE, or the value in the next word.
    std::string_view name = word;
    std::string_view value;
    bool valueAttached = false;
    const OptionSpec* option = nullptr;
    if (word.starts_with("--")) {
      // Splits at the first equals sign, so the value may hold more of them: --output=a=b gives
      // a=b. Without one, name stays the whole word.
      const std::size_t equals = word.find('=');
      if (equals != std::string_view::npos) {
        name = word.substr(0, equals);
        value = word.substr(equals + 1);
        valueAttached = true;
      }
      option = FindOption(name);
    } else {
      // Two characters make the short name and the rest is its value, with nothing between them:
      // -j8 gives 8, but -o=DIR gives =DIR. Short options cannot be bundled, so -qh is refused as
      // a value for -q.
      option = FindOption(word.substr(0, 2));
      if (option != nullptr && word.size() > 2) {
        name = word.substr(0, 2);
        value = word.substr(2);
        valueAttached = true;
      }
    }
    if (option == nullptr) return UsageError("unknown option '" + std::string(word) + "'");
    // Tests whether a value was attached, not whether it is empty, so --quiet= is refused as well,
    // and --output= does not go on to take the next word.
    if (option->valueName.empty()) {
      if (valueAttached) return UsageError(std::string(name) + " takes no value");
    } else if (!valueAttached) {
      if (i + 1 >= words.size()) return UsageError(std::string(name) + " needs " + std::string(option->valueName));
      // Takes the next word whatever it looks like, which lets --brightness -20 work; the step of
      // i keeps the loop from reading that word again as an option or input.
      value = words[++i];
    }
    const std::string problem = ApplyOption(option->id, value, parsed, seen);
    if (!problem.empty()) return UsageError(problem);
  }
  // Help and version need no input, so they leave before the checks that would ask for one.
  if (parsed.action != CommandLineAction::Convert) return parsed;
  ConvertOptions& options = parsed.options;
  // These formats take no picture, so they are settled before the test for missing inputs. The
  // check comes before the split, and the options below this block are not looked at for them.
  if (options.format == OutputFormat::ColourMap || options.format == OutputFormat::PaletteFile) {
    std::string problem = CheckPaletteOutput(options, seen);
    if (problem.empty()) problem = SplitOutputFile(options);
    if (!problem.empty()) return UsageError(problem);
    return parsed;
  }
  if (options.inputs.empty()) return UsageError("no picture or folder to convert");
  // Needs both options known, so it cannot be made while either is read: --preview may follow
  // --colormap.
  if (!options.colourMapFile.empty() && options.previewFolder.empty()) {
    return UsageError("--colormap gives the light the preview sheets show: it goes with --preview");
  }
  if (options.format == OutputFormat::Wad) {
    // Must come before the split, which would otherwise work on the default folder.
    if (!seen.output) return UsageError("--format wad writes one file: name it with -o FILE.wad");
    if (options.sameName) return UsageError("--same-name names picture files, and --format wad writes one file");
    const std::string problem = SplitOutputFile(options);
    if (!problem.empty()) return UsageError(problem);
  } else if (options.force && !options.sameName) {
    return UsageError(
        "--force goes with --same-name or --format wad, colormap or palette: the editor's versions never replace a "
        "file");
  }
  // Any --brightness clashes, even --brightness 0, because seen records that it was given and not
  // its number.
  if (options.autoBrightness && seen.brightness) {
    return UsageError("--auto-brightness chooses the brightness: leave out --brightness");
  }
  return parsed;
}

// The view points at a literal and needs no owner; a method that is not in the table gives "".
std::string_view DitherName(DitherMethod method) {
  for (const NamedDither& named : kDitherNames) {
    if (named.method == method) return named.name;
  }
  return "";
}

// Rows are gathered in chosen and copied to rows only when the whole list is good, so a caller's
// selection survives a bad list. Items may overlap or repeat and come in any order: 4,2-5 sets
// rows 2 to 5 once.
std::string ParseRowList(std::string_view list, RowFlags& rows) {
  RowFlags chosen{};
  // Caught before the loop, which would otherwise report an empty item in quotes.
  if (list.empty()) return "names no row";
  std::size_t start = 0;
  // The end itself counts as a start, so that a trailing comma is noticed: in "1," the second item
  // starts at 2, the list's size, is empty and is refused. For "1" the next start is 2, past the
  // size of 1, and the loop ends.
  while (start <= list.size()) {
    // The last item has no comma after it; min turns find's npos into the list's end.
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view item = list.substr(start, comma - start);
    const std::size_t dash = item.find('-');
    // Without a dash both texts are the whole item, so 9 becomes the range 9 to 9. A dash at
    // either end leaves one text empty, and in 1-2-3 the second text is 2-3; ParseRow refuses
    // both.
    const std::string_view firstText = item.substr(0, dash);
    const std::string_view lastText = dash == std::string_view::npos ? item : item.substr(dash + 1);
    int first = 0;
    int last = 0;
    if (!ParseRow(firstText, first) || !ParseRow(lastText, last)) {
      return Quoted(item) + " is not a row 0 to 15 or a range such as 2-5";
    }
    if (first > last) return "range " + Quoted(item) + " runs backwards";
    for (int row = first; row <= last; ++row) chosen[static_cast<std::size_t>(row)] = 1;
    start = comma + 1;
  }
  rows = chosen;
  return "";
}

// The reverse of ParseRowList, in its shortest form: rows 0, 2, 3, 4, 5 and 9 give 0,2-5,9, and
// the list 3,2 comes back as 2-3. An empty selection gives "none", which ParseRowList does not
// read.
std::string FormatRowList(const RowFlags& rows) {
  std::string list;
  for (int row = 0; row < 16;) {
    if (rows[static_cast<std::size_t>(row)] == 0) {
      ++row;
      continue;
    }
    // Stretches the run to its last set row, testing the bound first so that index 16 is never
    // read.
    int last = row;
    while (last + 1 < 16 && rows[static_cast<std::size_t>(last + 1)] != 0) ++last;
    if (!list.empty()) list += ',';
    list += std::to_string(row);
    if (last > row) list += '-' + std::to_string(last);
    // Row last + 1 is either unset or past the end, so two runs never touch.
    row = last + 1;
  }
  return list.empty() ? "none" : list;
}

// Puts the fixed text around a list made from kOptions, so a new row shows up by itself. Defaults
// and limits told in the fixed text are not tied to the code and have to be changed along with it.
std::string ConvertHelpText() {
  std::string text =
      "Usage: huesmith-convert [OPTION]... INPUT...\n"
      "Converts pictures to the game's 256-colour palette the way the huesmith\n"
      "editor does: every colour shifted by the brightness, then matched to the\n"
      "nearest game colour of the allowed rows by the sum of its blue, green\n"
      "and red differences (the lowest game colour among equally near ones).\n"
      "The options below choose another distance, dithering, see-through\n"
      "pixels, kept colours, glowing parts, the brightness, another palette of\n"
      "the engine's family (a mod's), and the game's own files: picture lumps,\n"
      "WAD2 files of mip textures, the colour map and the palette.\n"
      "INPUT is a picture (BMP, PNG, TGA or JPEG, told apart by content) or a\n"
      "folder, which stands for the pictures directly in it, in byte order of\n"
      "their names (files that are no picture and hidden files are passed over).\n"
      "\n"
      "Options:\n";
  for (const OptionSpec& option : kOptions) {
    // Four blanks take the place of a short name such as "-o, ", so the long names line up.
    std::string names = option.shortName.empty() ? "    " : std::string(option.shortName) + ", ";
    names += option.longName;
    if (!option.valueName.empty()) {
      names += ' ';
      names += option.valueName;
    }
    std::string line = "  " + names;
    std::string_view help = option.help;
    bool first = true;
    while (!help.empty()) {
      const std::size_t end = std::min(help.find('\n'), help.size());
      // A short name leaves room for the help beside it: "  -o, --output DIR" has 18 characters
      // and is padded to 26. From 25 on too little gap would remain, so the names are printed
      // alone and the help starts on the next line. Later help lines always take the other branch,
      // which prints the line before.
      if (first && line.size() < 25) {
        line.resize(26, ' ');
      } else {
        text += line + "\n";
        line.assign(26, ' ');
      }
      line += help.substr(0, end);
      // The last piece has no \n after it, so end + 1 would pass the end, which remove_prefix does
      // not allow.
      help.remove_prefix(std::min(end + 1, help.size()));
      first = false;
    }
    // The loop prints a line only when it starts the next one, so the last is still waiting here.
    text += line + "\n";
  }
  text +=
      "\n"
      "Output names: by default the editor's versions, the input's name up to\n"
      "its first dot cut to 6 characters in upper case, then _0 ... _9, _A ...\n"
      "_Z: the first name free in the output folder (ignoring case); nothing is\n"
      "ever overwritten. Every file is written under no name and linked in only\n"
      "when complete. The run's own files are known before anything is read:\n"
      "an output, preview sheet, WAD file or report that would be an input, a\n"
      "mask, another of them or a folder of the run (by name or through links),\n"
      "or a report under a name a version may take, is a usage error. A mask\n"
      "named as an input is refused; one in a folder is passed over.\n"
      "\n"
      "Memory: each picture is counted, from its header, at what converting it\n"
      "takes (its decoded size, its decoder's, the colour search's, its mask's,\n"
      "its mip levels' and its sheet's), and waits until that fits what the\n"
      "pictures being converted leave of the budget (--memory, default half of\n"
      "the machine's memory or of a lower limit the run is under); -j never\n"
      "takes more. A file is read only as far as its picture's data: one that\n"
      "is no picture costs its first 4 KiB.\n"
      "\n"
      "Report: one line per picture on standard output,\n"
      "  INPUT  -> OUTPUT  WxH  rows LIST  brightness N  error E  fullbright F\n"
      "  shirt/pants S  [preview SHEET]\n"
      "(all on one line), and the same as JSON with --report. Options not at\n"
      "their defaults add their fields: lump NAME (in a WAD), palette FILE,\n"
      "fullbrights N, brightness N (auto), metric, dither, keep-exact,\n"
      "see-through P (pixels that became 255), glow G (MASK) (pixels the mask\n"
      "lets glow), and for a WAD's smaller mip levels 1, 2 and 3 mips\n"
      "fullbright a/b/c and mips shirt/pants a/b/c.\n"
      "error: the mean over all pixels (see-through ones aside) of the editor's\n"
      "  distance between the pixel's colour as read (before the brightness\n"
      "  shift) and the game colour it became, whatever the metric:\n"
      "  (|blue difference| + |green difference| + |red difference|) / 3,\n"
      "  0 to 255, with 3 decimals.\n"
      "fullbright: pixels that became a fullbright colour of the palette (the\n"
      "  rows 14 and 15, game colours 224 to 255, unless --fullbrights says\n"
      "  otherwise), which glow in the game.\n"
      "shirt/pants: pixels that became a colour of the shirt row 1 or the pants\n"
      "  row 6 (game colours 16 to 31 and 96 to 111), which the game recolours on\n"
      "  player skins.\n"
      "Names holding blanks, control characters or quotes are quoted as the\n"
      "shell reads them back ('a b.png', 'a'$'\\n''b.png'); the JSON gives a path\n"
      "that is not UTF-8 also as its bytes in hexadecimal (inputBytes, ...),\n"
      "and the memory budget, its peak and each picture's cost.\n"
      "On a terminal a progress bar on standard error shows the pictures done,\n"
      "the rate and the time left.\n"
      "\n"
      "Exit status: 0 when every input converted; 1 when any was refused or\n"
      "failed (one line 'INPUT: reason' each on standard error; the others are\n"
      "still converted; a WAD file is then not written at all); 2 for a usage\n"
      "error, files of the run that would be one, an output, preview or report\n"
      "folder that cannot be used, a --glow mask, --palette or --colormap file\n"
      "that cannot be read or a WAD, colour map or palette file that exists\n"
      "without --force, before any picture is read and with nothing written.\n";
  return text;
}

std::string ConvertVersionText() { return "huesmith-convert " HUESMITH_VERSION "\n"; }
