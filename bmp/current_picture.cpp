// The picture being processed.
#include "bmp/current_picture.h"

PictureJob TheJob;
