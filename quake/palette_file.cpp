// The palette files.
//
// The text palettes are read line by line, a line ending in LF with or
// without a CR before it; blanks around numbers do not count. They are read
// only as far as 256 colours and one more, so a long file costs no more.
#include "quake/palette_file.h"

#include <charconv>
#include <optional>
#include <cstddef>

#include "core/ascii_case.h"
#include "core/paths.h"
#include "image/decode_image.h"
#include "quake/palette_lump.h"
#include "quake/wad2.h"
#include "quake/wad2_reader.h"

namespace {

constexpr std::size_t kColours = 256;
constexpr std::size_t kRawSize = kPaletteLumpSize;
constexpr std::size_t kActSize = kRawSize + 4;  // the colours, then the count and the see-through index (big-endian)
constexpr std::string_view kJascFirstLine = "JASC-PAL";
constexpr std::string_view kGimpFirstLine = "GIMP Palette";
constexpr std::string_view kWadMagic = "WAD2";

DecodedPalette Refused(std::string problem) {
  DecodedPalette palette;
  palette.problem = std::move(problem);
  return palette;
}

void PutColour(Palette& colours, std::size_t g, int red, int green, int blue) {
  colours[g] = {static_cast<int16_t>(blue), static_cast<int16_t>(green), static_cast<int16_t>(red)};
}

DecodedPalette LumpColours(const RgbPalette& lump) {
  DecodedPalette palette;
  for (std::size_t g = 0; g < kColours; ++g) PutColour(palette.colours, g, lump[g][0], lump[g][1], lump[g][2]);
  palette.decoded = true;
  return palette;
}

// The colours of 768 bytes of red, green and blue, as a palette lump holds them.
DecodedPalette RawColours(std::span<const uint8_t> bytes) {
  const PaletteRead lump = ReadPaletteLump(bytes);
  return lump.read ? LumpColours(lump.colours) : Refused(lump.problem);
}

// The first whole palette lump of a WAD2 file.
DecodedPalette WadColours(std::span<const uint8_t> bytes) {
  const WadDirectory directory = ReadWad2(bytes);
  if (!directory.read) return Refused(directory.problem);
  const std::optional<RgbPalette> lump = WadPalette(directory);
  if (!lump) return Refused("WAD file holds no palette lump");
  return LumpColours(*lump);
}

// The lines of a text, one at a time, without their line ends.
struct LineReader {
  std::string_view text;
  std::size_t number = 0;  // of the line last given, from 1

  bool Next(std::string_view& line) {
    if (text.empty()) return false;
    const std::size_t end = text.find('\n');
    line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    ++number;
    return true;
  }
};

constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The next whole number of the text after any blanks, taken off its front.
bool TakeNumber(std::string_view& text, int& value) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return false;
  text.remove_prefix(first);
  const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || stop == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(stop - text.data()));
  return text.empty() || kBlanks.find(text.front()) != std::string_view::npos;
}

// count numbers 0..255 at the front of the line; what follows is the rest.
bool TakeComponents(std::string_view& line, std::span<int> components) {
  for (int& component : components) {
    if (!TakeNumber(line, component) || component < 0 || component > 255) return false;
  }
  return true;
}

std::string LineProblem(std::string_view kind, std::size_t number, std::string_view what) {
  std::string problem(kind);
  problem += " palette line ";
  problem += std::to_string(number);
  problem += ": ";
  problem += what;
  return problem;
}

std::string CountProblem(std::string_view kind, std::size_t count) {
  std::string problem(kind);
  problem += " palette holds ";
  problem += count > kColours ? "more than 256" : std::to_string(count);
  problem += " colours, not 256";
  return problem;
}

// "JASC-PAL", a version line "0100", the count 256, then a line of red,
// green and blue (and, from some tools, alpha) for each colour.
DecodedPalette JascColours(std::string_view text) {
  LineReader lines{text};
  std::string_view line;
  lines.Next(line);
  if (!lines.Next(line) || Trimmed(line) != "0100") return Refused("JASC palette has no version line 0100");
  int declared = 0;
  if (!lines.Next(line) || !TakeNumber(line, declared) || !Trimmed(line).empty()) {
    return Refused("JASC palette has no count of colours on its third line");
  }
  if (declared != static_cast<int>(kColours)) return Refused("JASC palette counts " + std::to_string(declared) + " colours, not 256");
  DecodedPalette palette;
  std::size_t count = 0;
  while (lines.Next(line)) {
    if (Trimmed(line).empty()) continue;
    if (count == kColours) return Refused(CountProblem("JASC", count + 1));
    std::array<int, 3> rgb{};
    int alpha = 0;
    std::string_view rest = line;
    if (!TakeComponents(rest, rgb) || (!Trimmed(rest).empty() && (!TakeNumber(rest, alpha) || !Trimmed(rest).empty()))) {
      return Refused(LineProblem("JASC", lines.number, "not three numbers 0 to 255"));
    }
    PutColour(palette.colours, count++, rgb[0], rgb[1], rgb[2]);
  }
  if (count != kColours) return Refused(CountProblem("JASC", count));
  palette.decoded = true;
  return palette;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && SameNameIgnoringCase(text.substr(0, start.size()), start);
}

// "GIMP Palette", then header lines (Name:, Columns:, Channels:), comments
// (#) and a line for each colour: red, green, blue (and alpha where the
// channels say RGBA), then its name.
DecodedPalette GimpColours(std::string_view text) {
  LineReader lines{text};
  std::string_view line;
  lines.Next(line);
  DecodedPalette palette;
  std::size_t count = 0;
  bool withAlpha = false;
  while (lines.Next(line)) {
    const std::string_view trimmed = Trimmed(line);
    if (trimmed.empty() || trimmed.front() == '#' || StartsWithIgnoringCase(trimmed, "Name:") ||
        StartsWithIgnoringCase(trimmed, "Columns:")) {
      continue;
    }
    if (StartsWithIgnoringCase(trimmed, "Channels:")) {
      withAlpha = SameNameIgnoringCase(Trimmed(trimmed.substr(9)), "RGBA");
      continue;
    }
    if (count == kColours) return Refused(CountProblem("GIMP", count + 1));
    std::array<int, 4> components{};
    std::string_view rest = trimmed;
    if (!TakeComponents(rest, std::span<int>(components.data(), withAlpha ? 4 : 3))) {
      return Refused(LineProblem("GIMP", lines.number, withAlpha ? "not four numbers 0 to 255" : "not three numbers 0 to 255"));
    }
    PutColour(palette.colours, count++, components[0], components[1], components[2]);
  }
  if (count != kColours) return Refused(CountProblem("GIMP", count));
  palette.decoded = true;
  return palette;
}

DecodedPalette PictureColours(std::span<const uint8_t> bytes) {
  const DecodeResult decoded = DecodeImage(bytes);
  if (!decoded.decoded) return Refused(decoded.problem);
  const std::size_t entries = decoded.image.palette.size();
  if (entries == 0) return Refused("picture has no colour table to take a palette from");
  if (entries != kColours) return Refused("picture's colour table holds " + std::to_string(entries) + " colours, not 256");
  DecodedPalette palette;
  for (std::size_t g = 0; g < kColours; ++g) {
    const auto& entry = decoded.image.palette[g];
    PutColour(palette.colours, g, entry[0], entry[1], entry[2]);
  }
  palette.decoded = true;
  return palette;
}

std::string_view TextOf(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Red, green and blue of colour g in decimal, apart by blanks, each right-aligned to width.
std::string ComponentsText(const Colour& colour, int width) {
  std::string text;
  for (const int component : {colour[kRed], colour[kGreen], colour[kBlue]}) {
    std::string number = std::to_string(component);
    if (!text.empty()) text += ' ';
    text.append(static_cast<std::size_t>(width) > number.size() ? static_cast<std::size_t>(width) - number.size() : 0, ' ');
    text += number;
  }
  return text;
}

}  // namespace

DecodedPalette DecodePaletteFile(std::span<const uint8_t> bytes) {
  // The sizes first: colours may begin like anything, and no other kind of
  // file holding 256 colours is as short.
  if (bytes.size() == kRawSize) return RawColours(bytes);
  if (bytes.size() == kActSize) {
    const unsigned count = static_cast<unsigned>(bytes[kRawSize]) << 8 | bytes[kRawSize + 1];
    if (count != kColours) return Refused("colour table (.act) counts " + std::to_string(count) + " colours, not 256");
    return RawColours(bytes.first(kRawSize));
  }
  const std::string_view text = TextOf(bytes);
  if (text.starts_with(kJascFirstLine)) return JascColours(text);
  if (text.starts_with(kGimpFirstLine)) return GimpColours(text);
  if (text.starts_with(kWadMagic)) return WadColours(bytes);
  if (DetectImageFormat(bytes) != ImageFormat::Unknown) return PictureColours(bytes);
  return Refused("is no palette: neither 768 or 772 bytes of colours, a JASC or GIMP palette, a WAD, nor a picture");
}

bool PaletteFileKindOf(std::string_view fileName, PaletteFileKind& kind) {
  const std::string_view name = NameOf(fileName);
  const std::string extension = LowerCase(name.substr(StemOf(name).size()));
  if (extension == ".lmp") {
    kind = PaletteFileKind::Lump;
  } else if (extension == ".pal") {
    kind = PaletteFileKind::Jasc;
  } else if (extension == ".gpl") {
    kind = PaletteFileKind::Gimp;
  } else if (extension == ".act") {
    kind = PaletteFileKind::Act;
  } else {
    return false;
  }
  return true;
}

std::vector<uint8_t> PaletteFileBytes(const Palette& colours, PaletteFileKind kind, std::string_view name) {
  if (kind == PaletteFileKind::Lump || kind == PaletteFileKind::Act) return PaletteLump(colours);
  std::string text;
  if (kind == PaletteFileKind::Jasc) {
    text = "JASC-PAL\r\n0100\r\n256\r\n";
    for (const Colour& colour : colours) text += ComponentsText(colour, 0) + "\r\n";
  } else {
    text = "GIMP Palette\nName: ";
    // One line: a control character of the name would end it.
    for (const char c : name) text += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '_' : c;
    text += "\nColumns: 16\n#\n";
    for (std::size_t g = 0; g < colours.size(); ++g) text += ComponentsText(colours[g], 3) + "\tIndex " + std::to_string(g) + "\n";
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}
