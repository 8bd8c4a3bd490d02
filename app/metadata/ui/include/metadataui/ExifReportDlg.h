#pragma once
// The EXIF report dialog (315): the columns (check boxes 521-532, 581 checks
// all, 582 clears all) and the format (501 comma-separated, 502
// tab-separated). OK writes the report of the pictures into the shown
// folder, or where the user chooses when that folder cannot be written.

#include <string>
#include <vector>

#include "platform/uiframe/Dialog.h"

class CExifReportDlg : public CDialog {
 public:
  explicit CExifReportDlg(wxWindow* parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;

  // The pictures, in report order, and the folder the browser shows.
  std::vector<std::string> m_paths;
  std::string m_folder;
  // Where the last report went (empty when none was written).
  std::string m_reportPath;
};
