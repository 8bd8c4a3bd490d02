#pragma once
// The crop wizard as the crop tool runs it: the record it fills before the
// run and reads after Finish.

#include "k32Base/k32Base.h"
#include "platform/WinTypes.h"

class wxWindow;

namespace trimwiz {

struct CropWizardRecord {
  // In: not owned.
  HBUF32 source = nullptr;
  HBUF32 sourceMask = nullptr;
  int resolutionX = 96;
  int resolutionY = 96;
  int printSizePages = 1;
  double paperWidth = 8.27;
  double paperHeight = 11.69;
  int paperCode = 7;
  int paperSource = 0;
  float printScaleX = 1.0f;
  float printScaleY = 1.0f;
  // Out after Finish: the rectangle in picture pixels and the result
  // pictures, which become the caller's.
  RECT rect{0, 0, 0, 0};
  HBUF32 result = nullptr;
  HBUF32 resultMask = nullptr;
};

// Runs the wizard modally under `parent` (null: none); true when the user
// finished it and the results were made.
bool RunCropWizard(wxWindow* parent, CropWizardRecord& record);

}  // namespace trimwiz
