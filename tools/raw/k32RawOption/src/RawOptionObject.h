#pragma once
// The options object behind the entry points, and what the dialog shares
// with them.

#include <string>

#include "k32RawOption/RawOption.h"

class wxWindow;

struct CRawOptionObject {
  std::string path;
  int width = 0, height = 0;
  int applyToAll = 0;
  int mode = 0;
  int temperature = 4750;
  int tint = -43;
  float exposure = 0;
  int brightness = 0;
  int saturation = 0;
  int shadow = 0;
  int sharpness = 5;
  int luminanceNoise = 0;
  int colorNoise = 0;
  int rotation = 0;
  int colorType = kRawColor24;
  int halfSize = 0;
  int quick = 1;
  int disableApplyToAll = 0;
  wxWindow* parent = nullptr;
  RAWDEMOSAICPROC callback = nullptr;
  int foveonWidth = 0, foveonHeight = 0;
};

// Every setting of the object handed to the development library.
void HandOverRawSettings(const CRawOptionObject& o);
// The dialog: 1 OK, 0 cancelled (in RawOptionDialog.cpp).
int RunRawOptionDialog(CRawOptionObject& o);
// Whether the dialog run last ended because the file could not be read (its
// preview did not decode), not because the user cancelled it.
bool RawOptionDialogCouldNotRead();
