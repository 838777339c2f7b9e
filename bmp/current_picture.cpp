// The picture being processed.
#include "bmp/current_picture.h"

// Set by the picture loop for each name of the list.
std::string CurrentPicture;
std::string CurrentPictureFile;
// Filled by AnalysePicture; each accepted file replaces it.
Picture CurrentPictureData{};
