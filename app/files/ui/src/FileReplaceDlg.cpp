/*
 * Asks what to do when a file would replace another, showing both files' sizes, dates, picture
 * dimensions and, if wanted, previews. Run obtains real paths for both, shows the modal dialog and
 * returns the id of the button that ended it; a rename also writes the new name into the caller's
 * string. The previews load one after the other, source first and target once the source has
 * decoded, and the zoom buttons wait for both. Whether previews are shown and where the dialog
 * stands are kept in globals for the program's run.
 */
#include "filesui/FileReplaceDlg.h"

#include <wx/checkbox.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "Inview/Inview.h"
#include "appcore/AppResources.h"
#include "appcore/CompactPath.h"
#include "appdialogs/TextInputDlg.h"
#include "appcommon/AppText.h"
#include "appcommon/NameRules.h"
#include "files/FileOpHost.h"
#include "files/PathUtils.h"
#include "platform/ui/MessageTarget.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

namespace {

constexpr int kText = res::Vmb_Res::ReplaceDialog::ThisFolderAlreadyLabel;
constexpr int kTextWidth = 560;  // the question's width in the resource
constexpr int kSourcePath = res::Vmb_Res::ReplaceDialog::SourcePath,
              kTargetPath = res::Vmb_Res::ReplaceDialog::TargetPath;
constexpr int kSourcePreview = res::Vmb_Res::ReplaceDialog::SourcePreview,
              kTargetPreview = res::Vmb_Res::ReplaceDialog::TargetPreview;
constexpr int kSourcePixels = res::Vmb_Res::ReplaceDialog::SourcePixels,
              kSourceSize = res::Vmb_Res::ReplaceDialog::SourceSize,
              kSourceDate = res::Vmb_Res::ReplaceDialog::SourceDate;
constexpr int kTargetPixels = res::Vmb_Res::ReplaceDialog::TargetPixels,
              kTargetSize = res::Vmb_Res::ReplaceDialog::TargetSize,
              kTargetDate = res::Vmb_Res::ReplaceDialog::TargetDate;
constexpr int kSourceVsPixels = res::Vmb_Res::ReplaceDialog::SourceVsPixels,
              kSourceVsSize = res::Vmb_Res::ReplaceDialog::SourceVsSize,
              kSourceVsDate = res::Vmb_Res::ReplaceDialog::SourceVsDate;
constexpr int kTargetVsPixels = res::Vmb_Res::ReplaceDialog::TargetVsPixels,
              kTargetVsSize = res::Vmb_Res::ReplaceDialog::TargetVsSize,
              kTargetVsDate = res::Vmb_Res::ReplaceDialog::TargetVsDate;
constexpr int kShowPreviews = res::Vmb_Res::ReplaceDialog::ShowPreviews;
constexpr int kZoomIn = res::Vmb_Res::ReplaceDialog::ZoomIn, kZoomOut = res::Vmb_Res::ReplaceDialog::ZoomOut,
              kActual = res::Vmb_Res::ReplaceDialog::Actual, kFit = res::Vmb_Res::ReplaceDialog::Fit;
constexpr int kDeleteSource = res::Vmb_Res::ReplaceDialog::DeleteSource;
constexpr UINT kTextInputDialog = res::Vmb_Res::dialog::TextInputDialog;
constexpr UINT kTextRenameCaption = res::Vmb_Res::text::RenameCaption;  // "Rename"
constexpr UINT kMsgSecondPreview = 1025, kMsgPreviewsDone = 1026;
// The zoom count runs from 0 to 30. Actual and Fit put it back to 15, which leaves 15 steps in
// either direction.
constexpr int kZoomMax = 30, kZoomStart = 15;

// The program-run state of the dialog.
bool g_showPreviews = false;
bool g_firstOpen = true;
wxPoint g_lastPosition;

// A COLORREF keeps red in its lowest byte, so 0x0000FF becomes wxColour(255, 0, 0).
wxColour ToColour(COLORREF c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// A window that hosts one embedded view and tells the dialog when its
// decode ended.
class CPreviewHost : public wxPanel, public platform::ui::MessageTarget {
 public:
  CPreviewHost(wxWindow* parent, std::function<void()> decoded)
      : wxPanel(parent, wxID_ANY), MessageTarget("VMB_REPLACE_PREVIEW"), m_decoded(std::move(decoded)) {
    AttachWindow(this);
  }
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    // The callback runs inside the view's own message, so it should only queue work; the dialog's
    // callback does so with CallAfter.
    if (msg == INVIEW_MSG_DECODED && m_decoded) m_decoded();
    return MessageTarget::WindowProc(msg, wParam, lParam);
  }

 private:
  std::function<void()> m_decoded;
};

bool CFileReplaceDlg::PreviewsShown() { return g_showPreviews; }
// Sets the value for dialogs opened later. One that is already open changes only when
// ApplyPreviewLayout runs.
void CFileReplaceDlg::ShowPreviews(bool on) { g_showPreviews = on; }

CFileReplaceDlg::CFileReplaceDlg(wxWindow* parent, CVfsManager& vfs) : CDialog(kReplaceDialog, parent), m_vfs(vfs) {
  // The control's id doubles as the answer: EndDialog passes it to DoModal, and Run returns it to
  // the caller.
  for (int id : {kAnswerReplace, kAnswerReplaceAll, kAnswerSkipAll, kAnswerSkip})
    OnControl(id, BN_CLICKED, [this, id] { EndDialog(id); });
  // The name is asked once the click is handled, so that the input opens
  // from the dialog's own loop.
  OnControl(kAnswerRename, BN_CLICKED, [this] { CallAfter([this] { OnRename(); }); });
  OnControl(kDeleteSource, BN_CLICKED, [this] { OnDeleteSource(); });
  OnControl(kShowPreviews, BN_CLICKED, [this] {
    g_showPreviews = IsDlgButtonChecked(kShowPreviews) != 0;
    ApplyPreviewLayout();
  });
  for (int id : {kZoomIn, kZoomOut, kActual, kFit}) OnControl(id, BN_CLICKED, [this, id] { Zoom(id); });
  Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
    // Moves made before the dialog is visible are not recorded, so placing it during set-up does
    // not overwrite the remembered position.
    if (IsShown()) g_lastPosition = GetPosition();
    e.Skip();
  });
}

CFileReplaceDlg::~CFileReplaceDlg() {
  // Set before the views are closed, so a decode message that arrives during the teardown does
  // nothing. The views are closed here because the host panels, children of the dialog's boxes,
  // still exist at this point.
  m_destroying = true;
  for (CPreviewHost* host : m_preview)
    if (host) DestroyEmbededView(host->GetSafeHwnd());
}

// Every real path obtained is released again: when the target's path fails, the source's is given
// back before returning. A path that cannot be had counts as Cancel. The dialog keeps only a
// pointer to name, so the string must live until Run returns. m_destroying and m_firstOpened are
// not reset afterwards, so use one object for one Run.
int CFileReplaceDlg::Run(const std::string& source, const std::string& target, std::string& name) {
  if (!m_vfs.GetRealPath(source, m_realSource, 1, FALSE, 1)) return kAnswerCancel;
  if (!m_vfs.GetRealPath(target, m_realTarget, 1, FALSE, 1)) {
    m_vfs.ReleaseRealPath(source, FALSE, TRUE);
    return kAnswerCancel;
  }
  m_source = source;
  m_target = target;
  m_pName = &name;
  const INT_PTR result = DoModal();
  // The views are closed before the real paths are released, because they were opened on those
  // paths.
  m_destroying = true;
  for (CPreviewHost*& host : m_preview)
    if (host) DestroyEmbededView(host->GetSafeHwnd());
  m_vfs.ReleaseRealPath(source, FALSE, TRUE);
  m_vfs.ReleaseRealPath(target, FALSE, TRUE);
  return result < 0 ? kAnswerCancel : static_cast<int>(result);
}

BOOL CFileReplaceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The question wraps within the width the resource gives it (the dialog
  // does not grow for it), and a name longer than a line is cut to one.
  const std::string format = GetDlgItemText(kText);
  std::string shownName = *m_pName;
  auto* text = dynamic_cast<wxStaticText*>(GetDlgItem(kText));
  const int width = FromDIP(kTextWidth);
  // Each round cuts the full name again, not the already shortened one, to seven eighths of the
  // last length: 100, 87, 76, 66 and so on. It stops when the quoted name fits the width or the
  // length is 8 or less; without the label there is nothing to measure and the name stays whole.
  for (size_t keep = shownName.size(); text && keep > 8 &&
                                       text->GetTextExtent(wxString::FromUTF8("\"" + shownName + "\". ")).GetWidth() > width;) {
    keep = keep * 7 / 8;
    shownName = *m_pName;
    appcore::CompactPath(shownName, keep);
  }
  SetDlgItemText(kText, appcommon::FormatText(format, {shownName}).c_str());
  if (text) text->Wrap(width);
  SetDlgItemText(kTargetPath, m_target.substr(0, 256).c_str());
  SetDlgItemText(kSourcePath, m_source.c_str());
  // These stay off until OnPreviewDecoded has seen both pictures and calls UpdateZoomButtons.
  for (int id : {kZoomIn, kZoomOut, kActual, kFit}) EnableDlgItem(id, FALSE);
  CheckDlgButton(kShowPreviews, g_showPreviews ? BST_CHECKED : BST_UNCHECKED);
  m_sourceInfo = ReadReplaceFileInfo(m_realSource);
  m_targetInfo = ReadReplaceFileInfo(m_realTarget);
  FillTexts();
  // The preview hosts fill the two boxes.
  const int boxes[2] = {kSourcePreview, kTargetPreview};
  // The hosts are created even when previews are hidden, so that switching them on later only has
  // to open the pictures. A missing box leaves its entry unset, which the other methods check for.
  for (int i = 0; i < 2; ++i) {
    wxWindow* box = GetDlgItem(boxes[i]);
    if (!box) continue;
    m_preview[i] = new CPreviewHost(box, [this, i] {
      if (m_destroying) return;
      // Deferred so that the next picture is opened after the first view's message has been
      // handled. OnPreviewDecoded tests m_destroying again, since the dialog may have ended in
      // between.
      CallAfter([this, i] { OnPreviewDecoded(i); });
    });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_preview[i], 1, wxEXPAND);
    box->SetSizer(sizer);
  }
  ApplyPreviewLayout();
  if (g_firstOpen) {
    CentreOnScreen();
    g_firstOpen = false;
  } else {
    Move(g_lastPosition);
  }
  return TRUE;
}

void CFileReplaceDlg::SetComparison(int id, const Comparison& c) {
  SetDlgItemText(id, appcore::LoadAppString(c.textId).c_str());
  if (wxWindow* w = GetDlgItem(id)) w->SetForegroundColour(ToColour(c.colour));
}

void CFileReplaceDlg::FillTexts() {
  const files::SizeUnits units{appcore::LoadAppString(kIdsUnitBytes), appcore::LoadAppString(kIdsUnitKilobytes),
                               appcore::LoadAppString(kIdsUnitMegabytes)};
  const std::string pixels = appcore::LoadAppString(kIdsPixelSize);
  const std::string dateFormat = appcore::LoadAppString(kIdsDateFormat);
  // The dimensions are written only for a file that was read as a picture; size and date are
  // written for any file.
  auto fill = [&](const ReplaceFileInfo& info, int pixelId, int sizeId, int dateId) {
    if (info.valid)
      SetDlgItemText(pixelId, appcommon::FormatText(pixels, {std::to_string(info.width), std::to_string(info.height),
                                                             std::to_string(info.bitDepth)})
                                  .c_str());
    SetDlgItemText(sizeId, files::FormatReplaceSize(info.size, units).c_str());
    SetDlgItemText(dateId, FormatReplaceDate(info.time, dateFormat).c_str());
  };
  fill(m_sourceInfo, kSourcePixels, kSourceSize, kSourceDate);
  fill(m_targetInfo, kTargetPixels, kTargetSize, kTargetDate);
  // Each comparison is made twice with the arguments swapped, so that each side's text and colour
  // speak of its own file. Dimensions need two readable pictures; the size and date lines depend
  // on the source's value not being negative, so an empty file of 0 bytes is still compared.
  if (m_sourceInfo.valid && m_targetInfo.valid) {
    SetComparison(kSourceVsPixels, ComparePixels(m_sourceInfo, m_targetInfo));
    SetComparison(kTargetVsPixels, ComparePixels(m_targetInfo, m_sourceInfo));
  }
  if (m_sourceInfo.size >= 0) {
    SetComparison(kSourceVsSize, CompareSizes(m_sourceInfo, m_targetInfo));
    SetComparison(kTargetVsSize, CompareSizes(m_targetInfo, m_sourceInfo));
  }
  if (m_sourceInfo.time >= 0) {
    SetComparison(kSourceVsDate, CompareTimes(m_sourceInfo, m_targetInfo));
    SetComparison(kTargetVsDate, CompareTimes(m_targetInfo, m_sourceInfo));
  }
}

// Hidden controls take no room in the sizers, so the dialog shrinks and grows with the previews.
// The old minimum size is dropped first, or it could hold the window at its larger size;
// SetSizeHints then fits the window and sets a new minimum. Hiding does not close views that are
// already open.
void CFileReplaceDlg::ApplyPreviewLayout() {
  for (int id : {kSourcePreview, kTargetPreview, kZoomIn, kZoomOut, kActual, kFit})
    if (wxWindow* w = GetDlgItem(id)) w->Show(g_showPreviews);
  SetMinSize(wxDefaultSize);
  Layout();
  if (wxSizer* top = GetSizer()) top->SetSizeHints(this);
  if (g_showPreviews) OpenFirstPreview();
}

void CFileReplaceDlg::OpenFirstPreview() {
  // Opens the source once per dialog; hiding and showing the previews again finds the flag set and
  // does not load it a second time.
  if (m_firstOpened || !m_preview[0]) return;
  m_firstOpened = true;
  const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  EmbededView(m_preview[0]->GetSafeHwnd(), m_realSource.c_str(), RGB(face.Red(), face.Green(), face.Blue()), 1, 0, 0,
              1, nullptr);
}

// Runs once for each decoded picture. The source's turn only starts the target and returns; the
// target's turn enables the buttons and fits both views. Without a target host the source's turn
// does the final part itself.
void CFileReplaceDlg::OnPreviewDecoded(int which) {
  if (m_destroying) return;
  if (which == 0 && m_preview[1]) {
    // The second picture opens only now: a new open would stop the first decode.
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    EmbededView(m_preview[1]->GetSafeHwnd(), m_realTarget.c_str(), RGB(face.Red(), face.Green(), face.Blue()), 1, 0,
                0, 1, nullptr);
    return;
  }
  UpdateZoomButtons();
  CheckDlgButton(kFit, BST_CHECKED);
  for (CPreviewHost* host : m_preview) {
    INVIEWSTATE s{};
    // Fit is sent only to a view that reports its state and is not fitted yet.
    if (host && InviewCommand(host->GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0) && !s.bFit)
      InviewCommand(host->GetSafeHwnd(), INVIEW_CMD_FIT, 0, 0);
  }
  if (m_preview[0]) m_preview[0]->Refresh();
}

// The buttons work on both pictures together, so one missing host, unanswered state request or
// width of 0 turns all four off. At a count of 30 only zooming in is off, at 0 only zooming out.
void CFileReplaceDlg::UpdateZoomButtons() {
  bool both = true;
  for (CPreviewHost* host : m_preview) {
    INVIEWSTATE s{};
    if (!host || !InviewCommand(host->GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0) ||
        s.nWidth <= 0)
      both = false;
  }
  EnableDlgItem(kZoomIn, both && m_nZoom < kZoomMax);
  EnableDlgItem(kZoomOut, both && m_nZoom > 0);
  EnableDlgItem(kActual, both);
  EnableDlgItem(kFit, both);
}

void CFileReplaceDlg::Zoom(int button) {
  auto both = [&](int code) {
    for (CPreviewHost* host : m_preview)
      if (host) InviewCommand(host->GetSafeHwnd(), code, 0, 0);
  };
  switch (button) {
    case kZoomIn:
      if (m_nZoom >= kZoomMax) return;
      ++m_nZoom;
      both(INVIEW_CMD_ZOOMIN);
      break;
    case kZoomOut:
      if (m_nZoom <= 0) return;
      --m_nZoom;
      both(INVIEW_CMD_ZOOMOUT);
      break;
    case kActual:
      m_nZoom = kZoomStart;
      both(INVIEW_CMD_ACTUAL);
      break;
    // Fit works as a switch, and the first view's state decides for both so that they stay alike.
    // This case returns early because it has set the check box itself; the other buttons go on to
    // clear it below.
    case kFit: {
      m_nZoom = kZoomStart;
      INVIEWSTATE s{};
      if (m_preview[0] && InviewCommand(m_preview[0]->GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0) &&
          s.bFit) {
        both(INVIEW_CMD_ACTUAL);
        CheckDlgButton(kFit, BST_UNCHECKED);
      } else {
        both(INVIEW_CMD_FIT);
        CheckDlgButton(kFit, BST_CHECKED);
      }
      UpdateZoomButtons();
      return;
    }
  }
  CheckDlgButton(kFit, BST_UNCHECKED);
  UpdateZoomButtons();
}

// Edits a copy, so cancelling the input leaves the caller's name unchanged. An empty name starts
// again from the current one, while a name with a forbidden character is reported and offered
// again as typed. Only an accepted name is stored and ends the dialog.
void CFileReplaceDlg::OnRename() {
  std::string name = *m_pName;
  for (;;) {
    CTextInputDlg input(kTextInputDialog, this);
    input.SetCaption(kTextRenameCaption);
    if (input.DoModal(&name) != IDOK) return;
    if (name.empty()) {
      name = *m_pName;  // asked again with the current name
      continue;
    }
    if (appcommon::HasForbiddenNameChar(name)) {
      appcommon::ShowAppText(GetSafeHwnd(), appcore::kIdsBadFileName, MB_OK | MB_ICONEXCLAMATION);
      continue;
    }
    *m_pName = name;
    EndDialog(kAnswerRename);
    return;
  }
}

void CFileReplaceDlg::OnDeleteSource() {
  // Once the source is deleted nothing is left to copy, so the answer is Skip. If no handler is
  // set or the deletion fails, the dialog stays open.
  if (m_deleteSource && m_deleteSource(m_source)) EndDialog(kAnswerSkip);
}
