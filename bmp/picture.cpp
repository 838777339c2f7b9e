// The one current picture, shared by the reader, the engine, the editor and the writer.
#include "bmp/picture.h"

// Filled by AnalysePicture; each accepted file replaces it.
Picture CurrentPictureData{};
