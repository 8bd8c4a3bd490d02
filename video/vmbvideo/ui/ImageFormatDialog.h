#pragma once
// The still capture's settings: device, file format, frame size, file name
// prefix and the interval of automatic runs.

#include <wx/dialog.h>

#include "vmbvideo/CaptureImageSettings.h"
#include "vmbvideo/CveCaptureManager.h"

class wxChoice;
class wxTextCtrl;

namespace vmbvideo::ui {

enum : int {
  kIdStillInterval = 541,
  kIdStillPrefix = 542,
  kIdStillDevice = 671,
  kIdStillFormat = 672,
  kIdStillSize = 673,
  kIdStillUnit = 674,
  kIdStillSaveOptions = 582,
  kIdStillSettingsHelp = 585,
};

class CveImageFormatDialog : public wxDialog {
 public:
  CveImageFormatDialog(wxWindow* parent, HWND owner, CveCaptureManager& manager, CveCaptureImageSettings& settings);
  bool Fill();

 private:
  bool Accept();
  // The file library's save options of the chosen file format.
  void ShowSaveOptions();

  HWND m_owner;
  CveCaptureManager& m_manager;
  CveCaptureImageSettings& m_settings;
  std::vector<int> m_formats;    // the format of each entry of the format list
  std::vector<int> m_formatIds;  // and its id in the file library
  wxChoice* m_device = nullptr;
  wxChoice* m_format = nullptr;
  wxChoice* m_size = nullptr;
  wxChoice* m_unit = nullptr;
  wxTextCtrl* m_interval = nullptr;
  wxTextCtrl* m_prefix = nullptr;
};

// Runs the dialog; -1 when it cannot start, else its result.
int ShowImageFormatDialog(wxWindow* parent, HWND owner, CveCaptureManager& manager,
                          CveCaptureImageSettings& settings);

}  // namespace vmbvideo::ui
