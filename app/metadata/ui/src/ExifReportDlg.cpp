/*
 * Lets the user tick report columns and pick CSV or text, then builds the EXIF report and writes
 * it to disk. OnOK does the work in order: it turns the controls into options, settles the target
 * path, loads the column headers, builds the whole report in memory and only then writes. m_paths
 * and m_folder have to be filled before the dialog is shown. A refusal or failure along the way
 * returns without EndDialog, so the choices stay on screen for another try. m_reportPath is set
 * only after the file has been written.
 */
#include "metadataui/ExifReportDlg.h"

#include <unistd.h>
#include <wx/datetime.h>
#include <wx/intl.h>

#include "VmbComm/FileDialogs.h"
#include "appcore/MessageBoxes.h"
#include "metadata/ExifReport.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ResourceLibrary.h"
#include "res/Vmb_Res.h"

using namespace metadata;

namespace {

// The column boxes are addressed as kFirstBox + i, so their control numbers must be consecutive
// and in the order of the report columns.
constexpr int kFirstBox = res::Vmb_Res::ExifReportDialog::FirstBox;
constexpr int kCsv = res::Vmb_Res::ExifReportDialog::Csv;
constexpr int kTxt = res::Vmb_Res::ExifReportDialog::Txt;
constexpr int kCheckAll = res::Vmb_Res::ExifReportDialog::CheckAll;
constexpr int kClearAll = res::Vmb_Res::ExifReportDialog::ClearAll;
constexpr UINT kTxtFilter = res::Vmb_Res::text::TextFilesTxtTxt;
constexpr UINT kCsvFilter = res::Vmb_Res::text::CommaSeparatedFilesCsvCsv;
constexpr UINT kWritten = 28391;
constexpr UINT kNotWritten = 28392;
constexpr UINT kReplace = 28393;

// The user's long date followed by the time without seconds.
std::string FileTimeText(std::time_t t) {
  wxString time = wxLocale::GetInfo(wxLOCALE_TIME_FMT);
  // "%I:%M:%S %p" becomes "%I:%M %p". The second pattern serves locales that put a dot before the
  // seconds.
  for (const char* seconds : {":%S", ".%S"}) time.Replace(seconds, "");
  // "%T" stands for hours, minutes and seconds in one, so there is no separate seconds part to cut
  // and the whole format is replaced.
  if (time == "%T") time = "%H:%M";
  const wxDateTime when(t);
  return (when.Format(wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT)) + " " + when.Format(time)).utf8_string();
}

}  // namespace

CExifReportDlg::CExifReportDlg(wxWindow* parent) : CDialog(res::Vmb_Res::dialog::ExifReportDialog, parent) {
  OnControl(kCheckAll, BN_CLICKED, [this] {
    for (int i = 0; i < kReportColumnCount; ++i) CheckDlgButton(kFirstBox + i, BST_CHECKED);
  });
  OnControl(kClearAll, BN_CLICKED, [this] {
    for (int i = 0; i < kReportColumnCount; ++i) CheckDlgButton(kFirstBox + i, BST_UNCHECKED);
  });
}

BOOL CExifReportDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int i = 0; i < kReportColumnCount; ++i) CheckDlgButton(kFirstBox + i, BST_UNCHECKED);
  CheckRadioButton(kCsv, kTxt, kCsv);
  return TRUE;
}

void CExifReportDlg::OnOK() {
  ExifReportOptions options;
  for (int i = 0; i < kReportColumnCount; ++i)
    options.columns[static_cast<size_t>(i)] = IsDlgButtonChecked(kFirstBox + i) == BST_CHECKED;
  // Anything but the text button counts as CSV, even when no button is checked.
  options.format = GetCheckedRadioButton(kCsv, kTxt) == kTxt ? ReportFormat::Txt : ReportFormat::Csv;
  const bool csv = options.format == ReportFormat::Csv;

  std::string target = ReportPathFor(m_folder, options.format);
  bool chosen = false;
  // The report normally goes straight into m_folder. If that folder can't be written to, the user
  // picks a place and the default path is only the suggestion.
  if (::access(m_folder.c_str(), W_OK) != 0) {
    std::string filter = platform::LoadResourceString(AfxGetResourceHandle(), csv ? kCsvFilter : kTxtFilter);
    // The chooser expects NUL-separated pairs of label and pattern, closed by an empty string.
    // "A|*.a" turns into "A", NUL, "*.a"; the pushed NUL and the one c_str() supplies then form
    // the closing pair.
    for (char& ch : filter)
      if (ch == '|') ch = '\0';
    filter.push_back('\0');
    char file[MAX_PATH] = {};
    // std::string::copy adds no terminator. The zeroed buffer and the limit of MAX_PATH - 1 keep
    // the last byte NUL, and a longer path is cut.
    target.copy(file, MAX_PATH - 1);
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetSafeHwnd();
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    ofn.lpstrInitialDir = m_folder.c_str();
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_PATHMUSTEXIST;
    ofn.lpstrDefExt = csv ? "csv" : "txt";
    if (!kGetSaveFileName(&ofn)) return;  // the report dialog stays open
    target = file;
    chosen = true;
  }

  // Header i is the string numbered kReportHeaderFirst + i, so the strings must keep the order of
  // the report cells.
  ReportCells headers;
  for (int i = 0; i < kReportCells; ++i)
    headers[static_cast<size_t>(i)] = platform::LoadResourceString(AfxGetResourceHandle(), kReportHeaderFirst + static_cast<UINT>(i));
  wxBusyCursor busy;
  const std::string report = BuildExifReport(m_paths, headers, options, AfxGetResourceHandle(), FileTimeText);
  std::error_code ec;
  const HWND owner = GetSafeHwnd();
  // The file chooser already asked about replacing a file it was given.
  const auto confirm = [&](const std::string& path) {
    // When chosen is true the test stops there and no second question appears.
    return chosen || appcore::FormatMessageBox(owner, kReplace, MB_YESNO | MB_ICONQUESTION, path.c_str()) == IDYES;
  };
  // A declined replacement needs no message, since the user has just answered. A failed write
  // names the target.
  switch (WriteExifReport(target, report, confirm, ec)) {
    case ReportWriteResult::Declined: return;
    case ReportWriteResult::Failed:
      appcore::FormatMessageBox(owner, kNotWritten, MB_OK | MB_ICONERROR, target.c_str());
      return;
    case ReportWriteResult::Written: break;
  }
  m_reportPath = target;
  appcore::FormatMessageBox(owner, kWritten, MB_OK | MB_ICONINFORMATION, target.c_str());
  EndDialog(IDOK);
}
