// The WAD file of a run, assembled from its textures.
#include "convert/wad_assembly.h"

#include <string>

#include "quake/texture_name.h"

// Names all the textures in one call, then empties each as its lump is made; each entry's report
// number must be an index into reports.
WadFile AssembleWad(std::vector<WadTexture>& textures, std::vector<PictureReport>& reports) {
  std::vector<std::string> inputs;
  // Keeps the order of textures, so that names[i] belongs to textures[i].
  for (const WadTexture& entry : textures) inputs.push_back(reports[entry.report].input);
  const std::vector<std::string> names = UniqueTextureNames(inputs);
  std::vector<WadLump> lumps;
  for (std::size_t i = 0; i < textures.size(); ++i) {
    MipTexture& texture = textures[i].texture;
    texture.name = names[i];
    lumps.push_back({names[i], kMipTextureLump, MipTextureLump(texture)});
    texture = MipTexture{};
    reports[textures[i].report].lump = names[i];
  }
  return BuildWad2(lumps);
}
