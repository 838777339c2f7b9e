// The batch report in its two forms.
#include "convert/report.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "convert/options.h"

#ifndef HUESMITH_VERSION
// Stands in when the build passes no version. It must stay a string literal, because ReportJson
// joins it to its neighbours by literal concatenation, which a std::string or a bare token would
// break.
#define HUESMITH_VERSION "unknown"
#endif

namespace {

// Formats in fixed notation, never with an exponent, rounded to the given decimals: 1.23456 with 3
// gives "1.235". Text beyond 63 characters is cut off by snprintf.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Writes the indices of the nonzero flags, not the flags themselves: flags set at 0 and 3 give
// "[0, 3]", and none set gives "[]".
std::string RowsJson(const RowFlags& rows) {
  std::string json = "[";
  for (std::size_t row = 0; row < rows.size(); ++row) {
    if (rows[row] == 0) continue;
    // A size above 1 means a number already follows the bracket. Testing row > 0 instead would put
    // a comma first whenever row 0 is not flagged.
    if (json.size() > 1) json += ", ";
    json += std::to_string(row);
  }
  return json + "]";
}

std::string Flag(bool value) { return value ? "true" : "false"; }

// The counts of the smaller mip levels: "a/b/c" and "[a, b, c]".
std::string LevelsText(const std::array<uint64_t, kSmallerLevels>& counts) {
  std::string text;
  for (const uint64_t count : counts) {
    if (!text.empty()) text += '/';
    text += std::to_string(count);
  }
  return text;
}
std::string LevelsJson(const std::array<uint64_t, kSmallerLevels>& counts) {
  std::string json = "[";
  for (const uint64_t count : counts) {
    if (json.size() > 1) json += ", ";
    json += std::to_string(count);
  }
  return json + "]";
}

// The length of the valid UTF-8 sequence at text[i], or 0.
std::size_t Utf8Length(const std::string& text, std::size_t i) {
  // Goes through unsigned char because a plain char may be signed, and bytes from 0x80 up would
  // then compare as negative.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  uint32_t lowest = 0;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII. An ASCII
  // byte also falls through to 0, so callers must deal with bytes below 0x80 before asking.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, lowest = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, lowest = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, lowest = 0x10000;
  } else {
    return 0;
  }
  // Checked before any continuation byte is read, so a sequence cut short at the end of the text
  // gives 0 rather than a read past it.
  if (i + length > text.size()) return 0;
  // Keeps only the payload bits of the lead: 0x1F for two bytes, 0x0F for three, 0x07 for four. E2
  // 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
  uint32_t code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  // The lead byte alone does not rule out everything: E0 80 80 decodes to 0, below the 0x800 that
  // three bytes require, F4 90 80 80 lands above 0x10FFFF, and ED A0 80 is a surrogate.
  if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsUtf8(const std::string& text) {
  for (std::size_t i = 0; i < text.size();) {
    if (static_cast<unsigned char>(text[i]) < 0x80) {
      ++i;
      continue;
    }
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Bytes without control characters in single quotes, each quote as '\''.
std::string SingleQuoted(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // No escape works inside single quotes, so the quote is closed, an escaped one is written
      // and the quote is reopened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

// Control characters as the shell's $'...' writes them.
std::string DollarQuoted(std::string_view text) {
  std::string quoted = "$'";
  for (const char c : text) {
    switch (c) {
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      case '\r': quoted += "\\r"; break;
      default: {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
        quoted += escaped;
      }
    }
  }
  return quoted + "'";
}

}  // namespace

// Names without a space, quote, backslash or control character come back unchanged, and so does an
// empty name, which lets ReportLine drop its field.
std::string QuotedName(const std::string& name) {
  const auto needsQuotes = [](char c) {
    return c == ' ' || c == '\'' || c == '"' || c == '\\' || IsControl(static_cast<unsigned char>(c));
  };
  if (std::none_of(name.begin(), name.end(), needsQuotes)) return name;
  // Runs of control characters and runs of the rest, each quoted its own way.
  std::string quoted;
  // Each pass takes the longest run of one kind, at least one byte long, so the loop always
  // advances. The quoted runs are joined without a gap, which a shell reads as one word: a,
  // newline, b gives 'a'$'\n''b'.
  for (std::size_t start = 0; start < name.size();) {
    const bool control = IsControl(static_cast<unsigned char>(name[start]));
    std::size_t end = start;
    while (end < name.size() && IsControl(static_cast<unsigned char>(name[end])) == control) ++end;
    const std::string_view run = std::string_view(name).substr(start, end - start);
    quoted += control ? DollarQuoted(run) : SingleQuoted(run);
    start = end;
  }
  return quoted;
}

// JsonString replaces invalid bytes, so two different paths could look alike in the report. This
// keeps the exact bytes as a hex string, 61 FF giving "61ff", and returns nothing for valid UTF-8,
// where the ordinary string already suffices.
std::string JsonPathBytes(const std::string& path) {
  if (IsUtf8(path)) return "";
  std::string hex = "\"";
  for (const char c : path) {
    char digits[3];
    // Without the cast, a negative char would be widened to ffffffe9 and cut to "ff" by the
    // three-byte buffer.
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
    hex += digits;
  }
  return hex + "\"";
}

// Returns the text with its surrounding quotes, ready to paste into JSON. Valid UTF-8 is copied as
// it is.
std::string JsonString(const std::string& text) {
  std::string json = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t length = Utf8Length(text, i);
      if (length == 0) {
        json += "\\ufffd";
        ++i;
      } else {
        json.append(text, i, length);
        i += length;
      }
      continue;
    }
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      json += escaped;
    } else {
      json += static_cast<char>(c);
    }
    ++i;
  }
  return json + "\"";
}

// Builds the one table that both report forms are made from, each entry holding key, label, text
// and JSON value. An empty text keeps a field out of ReportLine and an empty JSON value keeps it
// out of ReportJson, so the order and the omissions are decided here.
std::vector<ReportField> ReportFields(const PictureReport& report) {
  const ConversionSettings& settings = report.settings;
  const ConversionFigures& figures = report.figures;
  const std::string width = std::to_string(report.width);
  const std::string height = std::to_string(report.height);
  // Appended: GCC 12 at -O3 warns falsely (-Wrestrict) about a short literal + std::string.
  std::string brightness = report.brightness > 0 ? "+" : "";
  // Negative numbers bring their own sign and zero gets none: "+5", "0", "-5". The JSON value is
  // formatted separately, since JSON allows no leading plus.
  brightness += std::to_string(report.brightness);
  std::string brightnessText = brightness;
  if (settings.autoBrightness) brightnessText += " (auto)";
  const std::string fullbright = std::to_string(figures.fullbrightPixels);
  const std::string shirtPants = std::to_string(figures.shirtPantsPixels);
  const std::string seeThrough = std::to_string(figures.seeThroughPixels);
  std::string glowText;
  if (!report.glowMask.empty()) {
    glowText = std::to_string(figures.glowPixels);
    glowText += " (";
    glowText += QuotedName(report.glowMask);
    glowText += ')';
  }
  const bool mips = settings.mipLevels;
  // Left empty at the game's own count, which drops the field from both forms.
  const std::string fullbrights =
      report.fullbrights != kGameFullbrights ? std::to_string(report.fullbrights) : std::string();
  const std::string metric(MetricName(settings.metric));
  const std::string dither(DitherName(settings.dither));
  // Settings at their defaults, such as the Sum metric or no dither, are blank in the line but
  // still written to the JSON. An absent glow mask is an explicit null there, whereas an absent
  // lump, palette or preview is omitted.
  return {
      {"input", "", QuotedName(report.input), JsonString(report.input)},
      {"inputBytes", "", "", JsonPathBytes(report.input)},
      {"output", "->", QuotedName(report.output), JsonString(report.output)},
      {"outputBytes", "", "", JsonPathBytes(report.output)},
      {"lump", "lump", report.lump, report.lump.empty() ? "" : JsonString(report.lump)},
      {"width", "", "", width},
      {"height", "", "", height},
      {"size", "", width + "x" + height, ""},
      {"palette", "palette", report.palette, report.palette.empty() ? "" : JsonString(report.palette)},
      {"fullbrights", "fullbrights", fullbrights, fullbrights},
      {"rows", "rows", FormatRowList(report.rows), RowsJson(report.rows)},
      {"brightness", "brightness", brightnessText, std::to_string(report.brightness)},
      {"autoBrightness", "", "", Flag(settings.autoBrightness)},
      {"metric", "metric", settings.metric == ColourMetric::Sum ? "" : metric, JsonString(metric)},
      {"dither", "dither", settings.dither == DitherMethod::None ? "" : dither, JsonString(dither)},
      {"keepExact", "", settings.keepExact ? "keep-exact" : "", Flag(settings.keepExact)},
      {"transparent", "", "", Flag(settings.seeThrough)},
      {"seeThroughPixels", "see-through", settings.seeThrough ? seeThrough : "", seeThrough},
      {"glowMask", "", "", report.glowMask.empty() ? "null" : JsonString(report.glowMask)},
      {"glowMaskBytes", "", "", JsonPathBytes(report.glowMask)},
      {"glowPixels", "glow", glowText, std::to_string(figures.glowPixels)},
      {"meanError", "error", Fixed(figures.meanError, 3), Fixed(figures.meanError, 6)},
      {"fullbrightPixels", "fullbright", fullbright, fullbright},
      {"shirtPantsPixels", "shirt/pants", shirtPants, shirtPants},
      {"mipFullbrightPixels", "mips fullbright", mips ? LevelsText(figures.mipFullbrightPixels) : "",
       mips ? LevelsJson(figures.mipFullbrightPixels) : ""},
      {"mipShirtPantsPixels", "mips shirt/pants", mips ? LevelsText(figures.mipShirtPantsPixels) : "",
       mips ? LevelsJson(figures.mipShirtPantsPixels) : ""},
      {"preview", "preview", QuotedName(report.preview), report.preview.empty() ? "" : JsonString(report.preview)},
      {"memoryCost", "", "", std::to_string(report.memoryCost)},
      {"previewBytes", "", "", JsonPathBytes(report.preview)},
  };
}

std::string ReportLine(const PictureReport& report) {
  std::string line;
  for (const ReportField& field : ReportFields(report)) {
    if (field.text.empty()) continue;
    // Two spaces separate fields, since a label and its value are already parted by one: "a.png
    // -> b.png  64x32".
    if (!line.empty()) line += "  ";
    if (!field.label.empty()) line += field.label + " ";
    line += field.text;
  }
  return line;
}

std::string ReportJson(const std::vector<PictureReport>& reports, const RunFigures& figures) {
  std::string json = "{\n  \"program\": \"huesmith-convert\",\n  \"version\": \"" HUESMITH_VERSION "\",\n";
  json += "  \"memoryBudget\": " + std::to_string(figures.memoryBudget) + ",\n";
  json += "  \"memoryPeak\": " + std::to_string(figures.memoryPeak) + ",\n";
  json += "  \"pictures\": [";
  for (std::size_t i = 0; i < reports.size(); ++i) {
    const PictureReport& report = reports[i];
    json += i == 0 ? "\n    {" : ",\n    {";
    if (report.converted) {
      // Written first and unconditionally, so every field after it can begin with a comma.
      json += "\"converted\": true";
      for (const ReportField& field : ReportFields(report)) {
        // The value goes in raw, so ReportFields must supply finished JSON, with strings already
        // quoted and escaped.
        if (!field.json.empty()) json += ", " + JsonString(field.key) + ": " + field.json;
      }
    } else {
      // A picture that failed gets only its input and the problem; its figures and settings are
      // not reported.
      json += "\"converted\": false, \"input\": " + JsonString(report.input);
      const std::string bytes = JsonPathBytes(report.input);
      if (!bytes.empty()) json += ", \"inputBytes\": " + bytes;
      json += ", \"error\": " + JsonString(report.problem);
    }
    json += "}";
  }
  // With no pictures the bracket closes on the same line, giving "pictures": [].
  json += reports.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return json;
}
