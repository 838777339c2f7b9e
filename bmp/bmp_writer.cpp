// Writes the converted current picture as the next free numbered version in
// the output folder: the game palette, every pixel translated through ColourMap.
#include "bmp/bmp_writer.h"

#include <cstdint>
#include <string>

#include "bmp/current_picture.h"
#include "bmp/saved_file.h"
#include "palette/palette_engine.h"
#include "pc/area.h"
#include "pc/console.h"
#include "pc/dos_files.h"

// Set by the output folder dialog before the first picture.
std::string OutputFolder;
// The name of the version the last save wrote, or "" when no name was free.
std::string LastSavedVersion;

namespace {

// The first version name that no plain file of the current directory holds, or "".
std::string FirstFreeVersion(const std::string& base) {
  for (const char version : kVersionCharacters) {
    std::string name = VersionName(base, version);
    if (FindFirstFile(name, kPlainFiles).empty()) return name;
  }
  return "";
}

}  // namespace

void WriteNewFile() {
  // On a failure the error trap reports from inside the output folder, where
  // it happened, so the way back is taken only on the paths that end normally.
  const DirectoryMark start = MarkCurrentDirectory();
  ChangeDirectory(OutputFolder);

  const std::string name = FirstFreeVersion(VersionBase(CurrentPicture));
  if (name.empty()) {
    ReturnToDirectory(start);
    PrintText("NewFile: All 36 versions exist, nothing saved");
    EndLine();
    LastSavedVersion.clear();
    return;
  }

  AreaNumber = Area::NewFileOpen;
  CreateBinaryFile(name);
  AreaNumber = Area::NewFileWrite;

  const Picture& picture = CurrentPictureData;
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

  WriteBytes(SavedFileBytes(picture, ColourMap));

  PrintText("OldFileSize:       ");
  PrintNumber(picture.fileLength);
  PrintNumber(picture.declaredFileSize);
  EndLine();
  PrintText("NewFileSize:       ");
  PrintNumber(static_cast<long long>(newFileLength));
  PrintNumber(FileLength());
  EndLine();

  CloseFile();
  ReturnToDirectory(start);
  LastSavedVersion = name;
}
