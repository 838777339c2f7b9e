// The picture being processed: its name and its contents, shared by the
// reader, the editor, the writer and the error report.
#pragma once
#include <string>

#include "bmp/picture.h"

// The name of the picture being processed; keeps the last name after the loop.
extern std::string CurrentPicture;
// The one current picture, filled by AnalysePicture.
extern Picture CurrentPictureData;
