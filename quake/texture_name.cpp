// Texture names.
//
// The map tools read a texture name as one word of a map file and compare
// names without case, so names are lower case and hold no blank; names are
// cut at their end, which keeps the prefixes the engine acts on ('*', '+0',
// 'sky', '{'). Names made unique end in '~' and a number, so that they are
// told from the names given at a look.
#include "quake/texture_name.h"

#include <set>

#include "core/ascii_case.h"
#include "core/paths.h"

namespace {

}  // namespace

std::string TextureName(std::string_view path) {
  const std::string_view stem = StemOf(NameOf(path, kDosSeparators));
  std::string name;
  for (const char c : stem) {
    if (name.size() == kMaxTextureName) break;
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte < 0xC0) continue;  // the rest of a character already given its '_'
    if (byte <= ' ' || byte >= 0x7F) {
      name += '_';
    } else {
      name += LowerAscii(c);
    }
  }
  if (!name.empty() && name[0] == '#') name[0] = '*';
  if (name.empty()) name = kUnnamedTexture;
  return name;
}

std::vector<std::string> UniqueTextureNames(std::span<const std::string> paths) {
  std::vector<std::string> names;
  names.reserve(paths.size());
  for (const std::string& path : paths) names.push_back(TextureName(path));
  // Every name as given is taken first, so that a later file's own name is
  // never handed to an earlier duplicate.
  std::set<std::string> taken(names.begin(), names.end());
  std::set<std::string> used;
  for (std::string& name : names) {
    if (used.insert(name).second) continue;
    for (int number = 1;; ++number) {
      // Built piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) about a
      // literal + std::string.
      std::string suffix(1, '~');
      suffix += std::to_string(number);
      const std::string made = name.substr(0, kMaxTextureName - suffix.size()) + suffix;
      if (taken.insert(made).second) {
        used.insert(made);
        name = made;
        break;
      }
    }
  }
  return names;
}

bool IsSeeThroughName(std::string_view name) { return !name.empty() && name[0] == '{'; }
