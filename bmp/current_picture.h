// The picture being processed: its name and its contents, how the reader
// takes it and where the writer saves it; shared by the reader, the editor,
// the writer and the error report.
#pragma once
#include <string>

#include "core/picture.h"

struct PictureJob {
  // The name of the picture being processed; keeps the last name after the loop.
  std::string CurrentPicture;
  // The name the reader opens it by: its name on disk, as the folder scan
  // found it; when empty, CurrentPicture.
  std::string CurrentPictureFile;
  // The one current picture, filled by AnalysePicture; each accepted file replaces it.
  Picture CurrentPictureData{};
  // Set by "-CRAZY": the reader accepts pictures larger than 320x200.
  bool CrazyMode = false;
  // The sub-folder of the current directory that receives the pictures; at
  // most 8 characters, upper case. Set by the output folder dialog before
  // the first picture.
  std::string OutputFolder;
  // The name of the version the last save wrote, or "" when it found no free name.
  std::string LastSavedVersion;
};
extern PictureJob TheJob;  // a test resets it with TheJob = {};
