// Changing an existing WAD2 file: lumps added, or replaced by name, with
// everything else kept as it was. Pure: the file's bytes and the lumps in,
// the new file's bytes out.
#pragma once
#include <cstdint>
#include <span>

#include "quake/built_file.h"
#include "quake/wad2.h"

// A copy of the WAD with each lump replacing the lump of its name (ASCII
// case ignored; its data and type taken, its directory entry otherwise kept)
// or, where it has none, added after the others. When every lump replaces
// one of the same size, lying apart from every other, the copy is the file
// with those bytes overwritten and their types set: nothing else changes.
// Otherwise the lumps are laid out again in directory order, each from a
// 4-byte boundary, every lump's data and every entry's other bytes as they
// were, then the directory. Refused when the file cannot be read as a WAD2,
// a lump's name is empty, holds a NUL or is longer than 15 characters, two
// lumps given share a name, the WAD holds a name twice that a lump replaces,
// or the file would pass the format's 2 GiB.
BuiltFile UpdateWad2(std::span<const uint8_t> file, std::span<const WadLump> lumps);
