// The picture being processed: its name and its contents, shared by the
// reader, the editor, the writer and the error report.
#pragma once
#include <string>

#include "core/picture.h"

// The name of the picture being processed; keeps the last name after the loop.
extern std::string CurrentPicture;
// The name the reader opens it by: its name on disk, as the folder scan
// found it; when empty, CurrentPicture.
extern std::string CurrentPictureFile;
// The one current picture, filled by AnalysePicture.
extern Picture CurrentPictureData;
