// The palettes of the game's engine family as files: the game's own
// palette.lmp (768 bytes, red, green, blue a colour) or a WAD's palette
// lump, and the same 256 colours as modders' tools keep them, a JASC palette
// (.pal), a GIMP palette (.gpl) or an Adobe colour table (.act, 768 or 772
// bytes), or the colour table of an 8-bit picture the converter reads (BMP,
// PNG, PCX, ...). Pure: bytes in, the
// colours or the reason out; colours in, a file's bytes out.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/game_palette.h"

struct DecodedPalette {
  bool decoded = false;  // true: colours hold the palette; false: problem says why
  Palette colours{};     // blue, green, red of each colour, 0..255
  std::string problem;   // one line, e.g. "GIMP palette holds 16 colours, not 256"
};

// The palette the bytes hold, told by their content, never by a name: 768
// bytes are the colours themselves (palette.lmp, or an .act without its
// tail), 772 bytes an .act whose tail counts 256 colours (its see-through
// index is passed over); a longer file is a JASC or GIMP palette by its
// first line, a WAD2 file by its magic (its first whole palette lump, type
// 0x40), or any picture the converter reads whose colour table holds 256
// colours (their alpha passed over). Anything else, and a palette of any
// other number of colours, is refused.
DecodedPalette DecodePaletteFile(std::span<const uint8_t> bytes);

// The kinds of palette file that are written.
enum class PaletteFileKind {
  Lump,  // palette.lmp: 768 bytes
  Jasc,  // .pal: "JASC-PAL", "0100", "256", then "R G B" lines, CR LF each
  Gimp,  // .gpl: "GIMP Palette", a name, 16 columns, then "R G B<TAB>Index N" lines
  Act,   // .act: the same 768 bytes as the lump
};

// The kind a file name's extension asks for (.lmp, .pal, .gpl or .act, in
// any case); false for any other.
bool PaletteFileKindOf(std::string_view fileName, PaletteFileKind& kind);

// The file of the colours; name is the GIMP palette's name (its other kinds
// hold none).
std::vector<uint8_t> PaletteFileBytes(const Palette& colours, PaletteFileKind kind, std::string_view name);
