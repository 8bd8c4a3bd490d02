#pragma once
// The host program's preference that decides whether a picture's EXIF image
// description replaces a non-ASCII description ("UseJFIFDescAsDefault").

#include "platform/WinTypes.h"

namespace vmbdesc {
int ReadUseJfifDescPreference(HINSTANCE host);
}
