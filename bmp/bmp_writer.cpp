// Writes the converted current picture as the next free numbered version in
// the output folder: the game palette, every pixel translated through ColourMap.
#include "bmp/bmp_writer.h"

#include <cstdint>
#include <string>

#include "bmp/current_picture.h"
#include "core/ascii_case.h"
#include "core/saved_file.h"
#include "palette/palette_engine.h"
#include "pc/area.h"
#include "pc/console.h"
#include "pc/dos_files.h"

namespace {

// The version characters of base whose names no entry of the current
// directory holds, in any case and of any kind, in the order they are
// taken; learnt from one listing of the folder.
std::string FreeVersions(const std::string& base) {
  const std::string pattern = VersionName(base, '?');
  std::string taken;
  for (std::string name = FindFirstFile(pattern, kEveryEntry); !name.empty(); name = FindNextFile()) {
    // The base may hold wildcards of its own: only true version names count.
    if (name.size() != pattern.size()) continue;
    const char version = name[base.size() + 1];
    const char upper = UpperAscii(version);
    if (SameNameIgnoringCase(name, VersionName(base, upper))) taken += upper;
  }
  std::string free;
  for (const char version : kVersionCharacters) {
    if (taken.find(version) == std::string::npos) free += version;
  }
  return free;
}

void SayAllVersionsExist() {
  PrintText("NewFile: All 36 versions exist, nothing saved");
  EndLine();
  TheJob.LastSavedVersion.clear();
}

}  // namespace

void WriteNewFile() {
  // On a failure the error trap reports from inside the output folder, where
  // it happened, so the way back is taken only on the paths that end normally.
  const DirectoryMark start = MarkCurrentDirectory();
  ChangeDirectory(TheJob.OutputFolder);

  const std::string base = VersionBase(TheJob.CurrentPicture);
  const std::string free = FreeVersions(base);
  if (free.empty()) {
    ReturnToDirectory(start);
    SayAllVersionsExist();
    return;
  }

  // The version is written unnamed and gets its name only when complete, so
  // nothing cut short ever stands under a version name.
  AreaNumber = Area::NewFileOpen;
  CreateNewFile();
  AreaNumber = Area::NewFileWrite;

  const Picture& picture = TheJob.CurrentPictureData;
  const uint64_t newFileLength = SavedFileLength(picture.width, picture.height);

  PrintText("OldPicSize X/Y: ");
  PrintNumber(picture.width);
  PrintText("x");
  PrintNumber(picture.height);
  EndLine();
  PrintText("NewPicSize X/Y: ");
  PrintNumber(picture.width);
  PrintText("x");
  PrintNumber(picture.height);
  EndLine();
  PrintText("NewFile: NewFileLength =");
  PrintNumber(static_cast<long long>(newFileLength));
  EndLine();

  WriteBytes(SavedFileBytes(picture, TheSelection.ColourMap));

  PrintText("OldFileSize:       ");
  PrintNumber(picture.fileLength);
  PrintNumber(picture.declaredFileSize);
  EndLine();
  PrintText("NewFileSize:       ");
  PrintNumber(static_cast<long long>(newFileLength));
  PrintNumber(FileLength());
  EndLine();

  // A name another program took since the listing moves the save on to the
  // next free one; only when every name is taken is nothing saved.
  std::string name;
  for (const char version : free) {
    if (CloseNewFile(VersionName(base, version))) {
      name = VersionName(base, version);
      break;
    }
  }
  if (name.empty()) CloseFile();
  ReturnToDirectory(start);
  if (name.empty()) {
    SayAllVersionsExist();
    return;
  }
  TheJob.LastSavedVersion = name;
}
