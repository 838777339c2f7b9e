// Pictures of the game's files, as their readers list them.
#include "quake/game_picture.h"

#include <algorithm>
#include <cassert>

#include "core/ascii_case.h"
#include "quake/name_field.h"

// Finds, checks and decodes the pictures that the file readers list. CheckPutBack looks a picture
// up through FindGamePicture and answers with an empty string when the replacement may go ahead. A
// picture whose absent is not empty is refused both for replacing and for decoding, with that text
// as the reason.
std::string_view GamePictureKindName(GamePictureKind kind) {
  switch (kind) {
    case GamePictureKind::MipTexture: return "miptex";
    case GamePictureKind::Picture: return "qpic";
    case GamePictureKind::Font: return "font";
    case GamePictureKind::Skin: return "skin";
  }
  return "picture";
}

const GamePicture* FindGamePicture(std::span<const GamePicture> pictures, std::string_view name) {
  // The first of several pictures with the same name wins. The pointer returned leads into the
  // caller's list and lasts no longer than it does.
  const auto found = std::find_if(pictures.begin(), pictures.end(),
                                  [name](const GamePicture& picture) { return SameNameIgnoringCase(picture.name, name); });
  return found == pictures.end() ? nullptr : &*found;
}

std::string CheckPutBack(std::span<const GamePicture> pictures, std::string_view name, uint32_t width, uint32_t height) {
  const GamePicture* picture = FindGamePicture(pictures, name);
  const std::string quoted = ShownName(name);
  if (picture == nullptr) return "the file holds no picture named " + quoted;
  // Tested before the size, since a picture without pixels may be listed as 0 x 0 and the reason
  // says more.
  if (!picture->absent.empty()) return quoted + " cannot be replaced: " + picture->absent;
  if (picture->width != width || picture->height != height) {
    return quoted + " is " + std::to_string(picture->width) + " x " + std::to_string(picture->height) +
           " in the file, not " + std::to_string(width) + " x " + std::to_string(height);
  }
  return "";
}

DecodeResult DecodeGamePicture(const GamePicture& picture, const RgbPalette& palette) {
  if (!picture.absent.empty()) return RefuseImage(picture.absent);
  const std::string sizeProblem = CheckImageSize(picture.width, picture.height);
  if (!sizeProblem.empty()) return RefuseImage(sizeProblem);
  DecodeResult result;
  Image& image = result.image;
  AllocateImage(image, picture.width, picture.height, true);
  // Only level 0 is decoded. The reader that listed the picture must supply at least as many bytes
  // as the image has indices; the copy takes just that many.
  assert(picture.levels[0].size() >= image.indices.size());
  std::copy(picture.levels[0].begin(), picture.levels[0].begin() + static_cast<std::ptrdiff_t>(image.indices.size()),
            image.indices.begin());
  for (const auto& colour : palette) image.palette.push_back({colour[0], colour[1], colour[2], 255});
  // Every byte is an index of a 256-colour palette: painting cannot fail.
  PaintIndexedImage(image);
  result.decoded = true;
  return result;
}
