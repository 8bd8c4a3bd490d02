#pragma once
// The Adjust Image tool "VMB85.BasicEditing": an in-process component of
// the edit-tool interface (IAdjustTool) whose DoWizard runs the Adjust
// Image dialog on a picture and whose DoWizardEx with showUI 0 replays the
// adjustments of the last confirmed dialog (the history file) without any
// window.

#include "Retouchkit/AdjustCore.h"
#include "trimwiz/IAdjustTool.h"

namespace retouch {

constexpr CLSID CLSID_BasicEditing = platform::GuidFromText("{A9A58CC0-5092-4CF4-A049-49DF39A7A4FF}");
constexpr IID DIID_BasicEditing = platform::GuidFromText("{7534617F-2E56-46B2-8F79-955B23A6C783}");

// The methods that follow slot 21 on this tool.
struct IBasicEditing : IAdjustTool {
  static constexpr IID Iid() { return IAdjustTool::Iid(); }
  virtual BOOL DoAutoAdjust(HBUF32 src, HBUF32 mask, HBUF32* dst) = 0;                            // 22
  virtual void EnableGamma(LONG flag) = 0;                                                         // 23
  virtual BSTR GetHelpString() = 0;                                                                // 24
  virtual LONG DoWizardEx(HBUF32 src, HBUF32 srcMask, HBUF32* dst, HBUF32* dstMask, LONG showUI) = 0;  // 25

 protected:
  ~IBasicEditing() = default;
};

}  // namespace retouch

// Registers the program folder's modules "Retouchkit", "Trimwiz" (the crop
// tool) and "Adjtools" (the rotate, brightness and colour balance tools)
// when their classes are not registered yet. S_OK when both are registered (now or before).
HRESULT RegisterAdjustToolsIfMissing();
