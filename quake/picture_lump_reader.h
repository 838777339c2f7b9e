// Reading the game's picture lump (.lmp, a WAD's qpic): width, height and
// the pixels, checked against the lump's length. Pure.
#pragma once
#include <cstdint>
#include <span>
#include <string>

struct PictureLumpView {
  bool read = false;    // true: the fields below hold the picture; false: problem says why
  uint32_t width = 0;
  uint32_t height = 0;
  std::span<const uint8_t> pixels;  // width x height indices, rows from the top: a view into the lump
  std::string problem;
};

// The picture of a lump: refused when its sizes are not positive or its
// pixels need more bytes than follow them; bytes after them are left alone.
PictureLumpView ReadPictureLump(std::span<const uint8_t> lump);

// True when the bytes are exactly one picture lump: positive sizes whose
// pixels end the file. (A file has no other mark of being one.)
bool LooksLikePictureLump(std::span<const uint8_t> bytes);
