// Reads and checks the picture named by CurrentPicture (opened by its name on
// disk, CurrentPictureFile, when the folder scan found it) into CurrentPictureData,
// larger than 320x200 only in CrazyMode.
#pragma once
#include "bmp/current_picture.h"

enum class Analysis { Accepted, Refused };

// Announces the picture, refuses a missing, too large or not 8-bit file with
// its message and a key wait, else loads it. Resets Brightness; AreaNumber is
// 30 while reading and 40 on acceptance. A header or palette cut short is
// error 5, a pixel store over 65,536 cells error 9.
Analysis AnalysePicture();
