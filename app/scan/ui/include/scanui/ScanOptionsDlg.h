#pragma once
// The current scan source's own options (mode, resolution, ...), one row
// each: a list where the device names its values, else a text field. OK
// hands the changed values to the scan library for the next scans.

#include <wx/dialog.h>

#include <vector>

#include "K32SCAN/K32SCAN.h"

class wxChoice;
class wxTextCtrl;

namespace scanui {

class CScanOptionsDlg : public wxDialog {
 public:
  explicit CScanOptionsDlg(wxWindow* parent, std::vector<K32SCANOPTION> options);
  // The options whose value the user changed, with the new values.
  std::vector<K32SCANOPTION> Changed() const;

 private:
  std::vector<K32SCANOPTION> options_;
  std::vector<wxChoice*> choices_;
  std::vector<wxTextCtrl*> fields_;
};

// Shows the current source's options and applies what changed; FALSE when
// there is no current source or the user cancelled.
BOOL ShowScanOptions(wxWindow* parent);

}  // namespace scanui
