/*
 * Edits the descriptions of a list of files, one at a time, with a preview of the current one.
 * DoModalForFiles keeps the arguments, OnInitDialog builds the session from them, and ShowCurrent
 * fills the controls from the session. Typed text lives in the edit until Move, ApplySelection or
 * a save hands it to the session, so each of these reads the edit first. Saving goes through the
 * caller's CvmbDescList, or through a temporary one when none was given.
 */
#include "metadataui/DescriptionDlg.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/textctrl.h>

#include "appcore/MessageBoxes.h"
#include "metadataui/DescriptionEditMenu.h"
#include "platform/uiframe/DialogControls.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ResourceLibrary.h"
#include "res/Vmb_Res.h"
#include "vmbDesc/CvmbDescList.h"
#include "vmbDesc/vmbDesc.h"
#include "platform/ui/ImageHandlers.h"

using namespace metadata;

namespace {
constexpr int kDescEdit = res::Vmb_Res::DescriptionDialog::Edit;
constexpr int kPathLine = res::Vmb_Res::DescriptionDialog::PathLine;
constexpr int kDescPreview = res::Vmb_Res::DescriptionDialog::Preview;
constexpr int kDescSaveAll = res::Vmb_Res::DescriptionDialog::SaveAll;
constexpr int kDescApplyAll = res::Vmb_Res::DescriptionDialog::ApplyAll;
constexpr int kDescRevert = res::Vmb_Res::DescriptionDialog::Revert;
constexpr int kFirstItem = res::Vmb_Res::DescriptionDialog::FirstItem,
              kPreviousItem = res::Vmb_Res::DescriptionDialog::PreviousItem,
              kNextItem = res::Vmb_Res::DescriptionDialog::NextItem,
              kLastItem = res::Vmb_Res::DescriptionDialog::LastItem;
constexpr UINT kMsgApplyAll = res::Vmb_Res::text::ApplyAll;
constexpr UINT kMsgMakeWritable = res::Vmb_Res::text::MakeWritable;
}  // namespace

// The handlers use m_session, which does not exist until OnInitDialog has run; here they are only
// registered.
CDescriptionDlg::CDescriptionDlg(wxWindow* parent) : CDialog(res::Vmb_Res::dialog::DescriptionDialog, parent) {
  OnControl(kFirstItem, BN_CLICKED, [this] { Move(0); });
  // The index is unsigned, so stepping back from 0 has to be stopped here; it would wrap to a huge
  // number.
  OnControl(kPreviousItem, BN_CLICKED, [this] { Move(m_session->Current() > 0 ? m_session->Current() - 1 : 0); });
  OnControl(kNextItem, BN_CLICKED, [this] { Move(m_session->Current() + 1); });
  // With no files, Count() - 1 becomes a huge index, which Move rejects.
  OnControl(kLastItem, BN_CLICKED, [this] { Move(m_session->Count() - 1); });
  OnControl(kDescApplyAll, BN_CLICKED, [this] {
    if (appcore::MessageBoxByIdEx(GetSafeHwnd(), kMsgApplyAll, MB_YESNO | MB_ICONQUESTION, appcore::kMbNumber1,
                                  appcore::kMbNumber2, 0, FALSE) == IDYES)
      m_session->ApplyToAll(EditText());
  });
  OnControl(kDescRevert, BN_CLICKED, [this] {
    if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kDescEdit))) edit->ChangeValue(wxString::FromUTF8(m_session->Revert()));
  });
  OnControl(kDescSaveAll, BN_CLICKED, [this] { OnSaveAll(); });
}

CDescriptionDlg::~CDescriptionDlg() = default;

// The paths are copied but the list is kept as a pointer, so it must outlive the modal run. A
// negative current starts at the first file.
INT_PTR CDescriptionDlg::DoModalForFiles(const std::vector<std::string>& paths, CvmbDescList* list, int current) {
  m_paths = paths;
  m_list = list;
  m_start = current > 0 ? static_cast<size_t>(current) : 0;
  return DoModal();
}

BOOL CDescriptionDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CvmbDescList* list = m_list;
  const HINSTANCE host = AfxGetResourceHandle();
  m_session = std::make_unique<CDescriptionSession>(m_paths, m_start, [list, host](const std::string& path) {
    std::string text;
    // An entry in the caller's list wins over the stored description; without a list, or without
    // an entry for the path, the text is loaded for the file itself.
    const int i = list ? list->fnFindItem(path.c_str(), 0) : -1;
    if (i >= 0) list->fnGetAt(i, 1)->fnGetItemText(text);
    else vmbDesc_LoadDesc(host, path.c_str(), text);
    return text;
  });
  platform::LimitEditText(GetDlgItem(kDescEdit), kDescriptionLimit);
  AttachDescriptionMenu(dynamic_cast<wxTextCtrl*>(GetDlgItem(kDescEdit)), [this] { return m_session->CanApplyToAll(); },
                        [this](int id) {
                          if (id == kCmdApplySelection) ApplySelection();
                          else if (id == kCmdSaveThisOne) SaveThisOne();
                        });
  EnableDlgItem(kDescApplyAll, m_session->CanApplyToAll());
  if (wxWindow* area = GetDlgItem(kDescPreview)) area->Bind(wxEVT_PAINT, [this, area](wxPaintEvent&) { PaintPreview(area); });
  // An empty session has no current path or text to show.
  if (m_session->Count() > 0) ShowCurrent();
  if (wxWindow* edit = GetDlgItem(kDescEdit)) edit->SetFocus();
  return TRUE;
}

std::string CDescriptionDlg::EditText() const { return GetDlgItemText(kDescEdit); }

// Refreshes the buttons, path, text and preview for the session's current file. It overwrites the
// edit, so the typed text must have been handed over before, as Move does through GoTo.
void CDescriptionDlg::ShowCurrent() {
  EnableDlgItem(kFirstItem, m_session->CanGoBack());
  EnableDlgItem(kPreviousItem, m_session->CanGoBack());
  EnableDlgItem(kNextItem, m_session->CanGoForward());
  EnableDlgItem(kLastItem, m_session->CanGoForward());
  SetDlgItemText(kPathLine, m_session->CurrentPath().c_str());
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kDescEdit))) {
    edit->ChangeValue(wxString::FromUTF8(m_session->CurrentText()));
    edit->DiscardEdits();
  }
  // The old picture is dropped first, so a file that fails to load does not keep the previous
  // file's preview.
  m_preview = wxBitmap();
  wxImage image;
  wxWindow* area = GetDlgItem(kDescPreview);
  // A file that is no picture simply shows no preview.
  platform::ui::EnsureImageHandlers();
  // Silences the toolkit's own load errors until the method returns.
  wxLogNull quiet;
  if (area && image.LoadFile(wxString::FromUTF8(m_session->CurrentPath()))) {
    const wxSize box = area->GetClientSize() - wxSize(8, 8);
    if (image.GetWidth() > box.x || image.GetHeight() > box.y) {
      // The larger ratio makes both sides fit: 800x600 in a 200x200 box gives max(4, 3) = 4, hence
      // 200x150. Pictures that already fit are not enlarged, and the lower bound of 1 keeps very
      // thin ones valid.
      const double scale = std::max(static_cast<double>(image.GetWidth()) / box.x, static_cast<double>(image.GetHeight()) / box.y);
      image.Rescale(std::max(1, static_cast<int>(image.GetWidth() / scale)),
                    std::max(1, static_cast<int>(image.GetHeight() / scale)), wxIMAGE_QUALITY_HIGH);
    }
    m_preview = wxBitmap(image);
  }
  if (area) area->Refresh();
}

void CDescriptionDlg::Move(size_t index) {
  if (index >= m_session->Count()) return;
  m_session->GoTo(index, EditText());
  ShowCurrent();
}

void CDescriptionDlg::OnSaveAll() {
  // Stands in for the caller's list during this call, so SaveAll and vmbSaveDescList work on the
  // same entries in either case.
  CvmbDescList fallback;
  CvmbDescList& list = m_list ? *m_list : fallback;
  const HWND owner = GetSafeHwnd();
  m_session->SaveAll(EditText(), list, [owner](const std::string& name) {
    return appcore::FormatMessageBox(owner, kMsgMakeWritable, MB_YESNO | MB_ICONQUESTION, name.c_str()) == IDYES;
  });
  vmbSaveDescList(AfxGetResourceHandle(), &list, DESCLIST_DESC);
  EndDialog(IDOK);
}

void CDescriptionDlg::ApplySelection() {
  if (auto* edit = dynamic_cast<wxTextCtrl*>(GetDlgItem(kDescEdit))) {
    // The current text is stored before the selected part is appended to the other files' texts.
    m_session->Store(EditText());
    m_session->AppendToOthers(edit->GetStringSelection().utf8_string());
  }
}

// Saves the current file without closing the dialog. The text is read once, so the session, the
// list and the folder's store receive the same string.
void CDescriptionDlg::SaveThisOne() {
  CvmbDescList fallback;
  CvmbDescList& list = m_list ? *m_list : fallback;
  const HWND owner = GetSafeHwnd();
  const std::string text = EditText();
  m_session->Store(text);
  const std::string& path = m_session->CurrentPath();
  SaveDescription(path, text, list, [owner](const std::string& name) {
    return appcore::FormatMessageBox(owner, kMsgMakeWritable, MB_YESNO | MB_ICONQUESTION, name.c_str()) == IDYES;
  });
  // The files came as a list: the folder's own store takes the text too.
  vmbDesc_SaveDesc(AfxGetResourceHandle(), path.c_str(), text.c_str());
  m_bSaved = true;
}

void CDescriptionDlg::PaintPreview(wxWindow* area) {
  // A paint handler has to create its wxPaintDC even when there is nothing to draw; on some
  // platforms the area would otherwise be painted again and again.
  wxPaintDC dc(area);
  if (!m_preview.IsOk()) return;
  const wxSize size = area->GetClientSize();
  // Centres the bitmap; one scaled to the full box width leaves 4 pixels on either side, from the
  // 8 that ShowCurrent took off.
  dc.DrawBitmap(m_preview, (size.x - m_preview.GetWidth()) / 2, (size.y - m_preview.GetHeight()) / 2);
}
