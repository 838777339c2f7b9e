/*
 * Gives the decoder tests their files, reference pictures and comparisons. A typical test writes a
 * picture's bytes into a TempFolder, decodes them with DecodeFile, has ImageMagick turn the same
 * file into raw RGBA through MagickRgba, and hands both results to ExpectSamePixels. Failures are
 * reported to GoogleTest from inside these helpers, and an ASSERT here leaves only the helper, so
 * the calling test runs on. MatchesReason stands apart: it compares text and reports nothing
 * itself.
 */
#include "tests/image/image_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "image/decode_image.h"
#include "image/read_file.h"

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "huesmith-image-XXXXXX").string();
  // mkdtemp overwrites the six X's in place, so it needs the string's own writable buffer; path is
  // set only once the folder exists.
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path = pattern;
}

TempFolder::~TempFolder() {
  // With an error_code the removal reports failure without throwing, which would end the program
  // from a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened is recorded as a failure and then read as empty.
  EXPECT_TRUE(in.good()) << path;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

DecodeResult DecodeFile(const std::string& path) {
  PictureFile file;
  const std::string problem = OpenPictureFile(path, file);
  if (!problem.empty()) return RefuseImage(problem);
  DecodeResult result = DecodePicture(file.source);
  ClosePictureFile(file);
  return result;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

int RunMagick(const std::string& words) {
  const std::string command = std::string(HUESMITH_CONVERT_PATH) + " " + words;
  const int status = std::system(command.c_str());
  // A run ended by a signal gives 128 plus its number, as shells do: signal 11 gives 139.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<uint8_t> MagickRgba(const std::string& path, const std::string& scratch) {
  // ImageMagick keeps a TGA's origin aside as its orientation: -auto-orient
  // applies it. [0]: an animation's first frame.
  EXPECT_EQ(RunMagick(path + "[0] -auto-orient -depth 8 RGBA:" + scratch), 0) << path;
  return ReadBytes(scratch);
}

void ExpectSamePixels(const Image& image, const std::vector<uint8_t>& expected, const std::string& what) {
  // The loop below indexes both buffers by expected's size, so unequal sizes must stop here.
  ASSERT_EQ(image.rgba.size(), expected.size()) << what;
  std::size_t differing = 0;
  std::size_t first = 0;
  for (std::size_t i = 0; i < expected.size(); i += 4) {
    if (std::equal(expected.begin() + i, expected.begin() + i + 4, image.rgba.begin() + i)) continue;
    if (differing++ == 0) first = i / 4;
  }
  if (differing == 0) return;
  const auto colour = [](const std::vector<uint8_t>& rgba, std::size_t pixel) {
    char text[32];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", rgba[pixel * 4], rgba[pixel * 4 + 1], rgba[pixel * 4 + 2],
                  rgba[pixel * 4 + 3]);
    return std::string(text);
  };
  ADD_FAILURE() << differing << " pixels differ from " << what << "; the first, (" << first % image.width << ", "
                << first / image.width << "), is " << colour(image.rgba, first) << " for " << colour(expected, first);
}

void ExpectIndicesConsistent(const Image& image) {
  if (image.indices.empty()) {
    EXPECT_TRUE(image.palette.empty());
    return;
  }
  ASSERT_EQ(image.indices.size() * 4, image.rgba.size());
  for (std::size_t i = 0; i < image.indices.size(); ++i) {
    // The index must be checked before it is used as a subscript on the next line.
    ASSERT_LT(image.indices[i], image.palette.size()) << "pixel " << i;
    const auto& colour = image.palette[image.indices[i]];
    ASSERT_TRUE(std::equal(colour.begin(), colour.end(), image.rgba.begin() + static_cast<std::ptrdiff_t>(i * 4)))
        << "pixel " << i << " is not its palette colour";
  }
}

bool MatchesReason(const std::string& refusal, const std::string& reason) {
  std::vector<std::string> pieces;
  for (std::size_t from = 0;;) {
    const std::size_t gap = reason.find("...", from);
    pieces.push_back(reason.substr(from, gap == std::string::npos ? std::string::npos : gap - from));
    if (gap == std::string::npos) break;
    from = gap + 3;
  }
  if (pieces.size() == 1) return refusal == reason;
  if (!refusal.starts_with(pieces.front())) return false;
  // Each gap holds at least one character; the leftmost place of each piece
  // leaves the most room for the rest.
  std::size_t at = pieces.front().size();
  // For "a 1 b 22 c" against "a ... b ... c", at starts at 2, " b " is sought from 3 and found
  // there, and at becomes 6.
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    const std::size_t found = refusal.find(pieces[i], at + 1);
    if (found == std::string::npos) return false;
    at = found + pieces[i].size();
  }
  // The length test keeps the last piece from overlapping text already matched; when the reason
  // ends in "...", that piece is empty and one character must still follow.
  return refusal.size() >= at + 1 + pieces.back().size() && refusal.ends_with(pieces.back());
}
