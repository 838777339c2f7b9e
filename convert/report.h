// The report of a batch: what became of each picture, as one line of text
// or as JSON. The fields are listed once, in ReportFields, for both forms.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "core/game_palette.h"

struct PictureReport {
  std::string input;
  bool converted = false;
  std::string problem;  // not converted: the reason
  uint32_t width = 0;
  uint32_t height = 0;
  RowFlags rows{};
  std::string palette;  // the palette file matched against; "" for the game palette
  int fullbrights = kGameFullbrights;  // the palette's fullbright colours
  int brightness = 0;   // the brightness converted with: given, or chosen
  std::string output;   // the path written
  std::string lump;     // in a WAD file: the texture's name; else ""
  // The settings it was converted with.
  ConversionSettings settings;
  std::string glowMask;  // the mask picture used; "" for none
  std::string preview;  // the preview sheet's path; "" for none
  ConversionFigures figures;
  uint64_t memoryCost = 0;  // what it was counted at against the memory budget; 0 when refused before
};

// What the whole run reports besides its pictures.
struct RunFigures {
  uint64_t memoryBudget = 0;  // the memory the pictures in flight could take together
  uint64_t memoryPeak = 0;    // the most they were counted at together
};

// One field of a report entry: its JSON key, the word the text line puts
// before it ("" for none), and its value as text and as JSON.
struct ReportField {
  std::string key;
  std::string label;
  std::string text;
  std::string json;
};

// The fields of a converted picture's entry, in the order both forms give them.
std::vector<ReportField> ReportFields(const PictureReport& report);

// The text line of a converted picture, without its line break:
// "INPUT -> OUTPUT  WxH  rows LIST  brightness N  error E  fullbright F  shirt/pants S",
// with the fields of the options that are not at their defaults in between
// (lump, palette, fullbrights, auto, metric, dither, keep-exact, see-through,
// glow) and the mip levels' leak counts at the end. The JSON gives every
// field, the palette and its fullbrights only when not the game's.
std::string ReportLine(const PictureReport& report);

// The whole batch as JSON: the program, the memory budget and its peak, then every picture in input order,
// converted ones with their fields, refused ones with the reason. A path
// that is not UTF-8 has its bytes in hexadecimal beside it, under its key
// and "Bytes" (inputBytes, outputBytes, glowMaskBytes, previewBytes).
std::string ReportJson(const std::vector<PictureReport>& reports, const RunFigures& figures);

// The text as a JSON string, quotes included: invalid UTF-8 bytes become U+FFFD.
std::string JsonString(const std::string& text);
// A path's bytes as a JSON string of hexadecimal digits (two a byte), for a
// path that is not UTF-8; "" for one that is, which its string gives whole.
std::string JsonPathBytes(const std::string& path);

// A name as the text report and the error lines show it: as it stands, or
// in the shell's quotes when it holds a blank, a control character or a
// quote, so that it stays on its line and reads back as the same bytes:
// 'a b.png', 'it'\''s.png', 'line'$'\n''break.png'.
std::string QuotedName(const std::string& name);
