// The names of textures in the game's WAD files, made from picture file
// names. Pure.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A lump name holds at most this many characters (and a NUL).
constexpr std::size_t kMaxTextureName = 15;
// The name given when a file name leaves nothing.
constexpr std::string_view kUnnamedTexture = "unnamed";

// The texture name of a picture file: its name without folder (either
// separator) and without its extension (from the last dot, unless the dot
// begins the name), in lower case, with a leading '#' made the '*' of liquid
// textures; blanks, control characters and every character beyond ASCII
// each become one '_'; cut to kMaxTextureName characters; kUnnamedTexture if
// nothing is left.
std::string TextureName(std::string_view path);

// The texture names of the files, in order, each once: a name that an
// earlier file already has (or that another file's name is) becomes the
// name cut short enough to end in "~1", else "~2", and so on, the first that
// no file takes. Names that are unique stay as TextureName gives them.
std::vector<std::string> UniqueTextureNames(std::span<const std::string> paths);

// True when the name asks for see-through pixels (index 255): a leading '{'.
bool IsSeeThroughName(std::string_view name);
