#pragma once
// The capture options: device, frame size, frame rate, automatic stop with
// its time limit and the working folder of the recording. The values reach
// the settings file when the capture manager stops.

#include <wx/dialog.h>

#include "vmbvideo/CveCaptureManager.h"

class wxChoice;
class wxCheckBox;
class wxTextCtrl;

namespace vmbvideo::ui {

enum : int {
  kIdAutoStop = 521,
  kIdLimit = 541,
  kIdWorkingFolder = 542,
  kIdBrowseFolder = 582,
  kIdOptionsHelp = 588,
  kIdDevice = 671,
  kIdFrameRate = 672,
  kIdFrameSize = 673,
};

class CveCaptureOptionsDialog : public wxDialog {
 public:
  CveCaptureOptionsDialog(wxWindow* parent, HWND owner, CveCaptureManager& manager);
  // Fills the controls; false (error recorded) when the lists cannot be read.
  bool Fill();

 private:
  bool FillSizes();
  bool Accept();
  bool RatesShown() const;

  HWND m_owner;
  CveCaptureManager& m_manager;
  wxChoice* m_device = nullptr;
  wxChoice* m_size = nullptr;
  wxChoice* m_rate = nullptr;
  wxCheckBox* m_autoStop = nullptr;
  wxTextCtrl* m_limit = nullptr;
  wxTextCtrl* m_folder = nullptr;
};

// Fills `list` with the distinct frame sizes of the driver's formats and
// selects the current one; a driver without a format list shows only its
// current size, disabled. False (error recorded) when the list cannot be read.
bool FillFrameSizes(wxChoice* list, CveCaptureManager& manager);
// Selects the size "<width>x<height>" chosen in `list`; false when refused.
bool SelectChosenSize(wxChoice* list, CveCaptureManager& manager);

// Runs the dialog on the manager; -1 when it cannot start.
int ShowCaptureOptions(wxWindow* parent, HWND owner, CveCaptureManager& manager);

}  // namespace vmbvideo::ui
