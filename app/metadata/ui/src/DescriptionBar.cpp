/*
 * Shows the description of one file in a bar with an edit, and stores it again on request.
 * ShowFile loads the text; Save hands the edited text to SaveBarDescription, then either calls
 * m_onSaved or reloads what is stored. Both reach the file through LocalFile, which holds a local
 * path from the file system manager for the length of one block. m_path ties them together: Save
 * does nothing while it is empty, and ShowFile skips a path that is already shown.
 */
#include "metadataui/DescriptionBar.h"

#include <wx/textctrl.h>

#include "appcore/MessageBoxes.h"
#include "metadata/DescriptionEdit.h"
#include "metadataui/DescriptionEditMenu.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"
#include "vmbDesc/vmbDesc.h"

using namespace metadata;

namespace {
constexpr UINT kBarAskWritable = 25301;
constexpr UINT kMsgKeywordFileNotWritable = res::Vmb_Res::text::KeywordFileNotWritable;
constexpr char kKeywordFile[] = "keyword.bas";

// A file of the file system manager as a local file for one job.
class LocalFile {
 public:
  explicit LocalFile(const std::string& path) : m_path(path) {
    m_ok = !path.empty() && CVfsManager::Instance().GetRealPath(path, m_local, 1, TRUE) && !m_local.empty();
  }
  // The release carries the modified flag, so SetModified has to be called before the object
  // leaves its block.
  ~LocalFile() {
    if (m_ok) CVfsManager::Instance().ReleaseRealPath(m_path, m_modified, FALSE);
  }
  // A copy would release the same path a second time.
  LocalFile(const LocalFile&) = delete;
  LocalFile& operator=(const LocalFile&) = delete;
  bool ok() const { return m_ok; }
  const std::string& local() const { return m_local; }
  void SetModified() { m_modified = TRUE; }

 private:
  std::string m_path, m_local;
  bool m_ok = false;
  BOOL m_modified = FALSE;
};
}  // namespace

CDescriptionBar::CDescriptionBar(wxWindow* parent, wxWindowID id) {
  // Without the template the bar is a bare window with no controls, which is why the other methods
  // test their pointers or m_initialised first.
  if (!platform::LoadPanelTemplate(AfxGetResourceHandle(), kIdBar, this, parent)) {
    Create(parent, id);
    return;
  }
  SetId(id);
  SetName("CDescriptionBar");
  m_label = FindWindow(kIdLabel);
  m_edit = dynamic_cast<wxTextCtrl*>(FindWindow(kIdEdit));
  m_save = FindWindow(kIdSave);
  m_dialog = FindWindow(kIdDialog);
  if (!m_label || !m_edit || !m_save || !m_dialog) return;
  // The bar places its controls itself: no sizer of the template's.
  SetSizer(nullptr, false);
  if (m_label) m_label->SetSize(m_label->GetBestSize());
  // The width is left open with -1; the height is the tallest control plus 4, so heights of 24, 26
  // and 25 give 30.
  SetMinSize(wxSize(-1, std::max({m_edit->GetBestSize().y, m_save->GetBestSize().y, m_dialog->GetBestSize().y}) + 4));
  m_initialised = true;
  m_edit->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});  // Enter is swallowed
  m_save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Save(); });
  m_dialog->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
    if (m_onDialog) m_onDialog();
  });
  // The bar holds a single file, so the menu is told there are no others to apply a selection to.
  AttachDescriptionMenu(m_edit, [] { return false; }, [this](int id) {
    if (id == kCmdSaveThisOne) Save();
  });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    LayOut();
    e.Skip();
  });
  SetEditable(TRUE);
}

void CDescriptionBar::LayOut() {
  if (!m_initialised) return;
  const wxSize size = GetClientSize();
  const wxSize label = m_label->GetBestSize(), save = m_save->GetBestSize(), dialog = m_dialog->GetBestSize();
  const DescriptionBarLayout l = LayOutDescriptionBar(size.x, label.x + 4, save.x, dialog.x);
  // Centres a control vertically: a height of 24 in a bar of 30 gives 3, and a control taller than
  // the bar starts at 0.
  const auto middle = [&](int h) { return std::max(0, (size.y - h) / 2); };
  m_label->SetSize(2, middle(label.y), label.x, label.y);
  const int editHeight = m_edit->GetBestSize().y;
  m_edit->SetSize(l.editLeft, middle(editHeight), std::max(0, l.editWidth - 4), editHeight);  // a gap before the buttons
  m_save->SetSize(l.saveLeft, middle(save.y), save.x, save.y);
  m_save->Show(l.saveShown);
  m_dialog->SetSize(l.dialogLeft, middle(dialog.y), dialog.x, dialog.y);
  m_dialog->Show(l.dialogShown);
}

// Returns FALSE when no local file can be had, and the edit is then emptied. The path already
// shown returns at once, so text being typed is not overwritten.
BOOL CDescriptionBar::ShowFile(const std::string& path) {
  if (path == m_path) return TRUE;
  m_path = path;
  std::string text;
  BOOL shown = FALSE;
  {
    LocalFile file(path);
    if (file.ok()) {
      vmbDesc_LoadDesc(AfxGetResourceHandle(), file.local().c_str(), text);
      shown = TRUE;
    }
  }
  if (m_edit) {
    // ChangeValue sends no text event, and DiscardEdits marks the loaded text as unmodified.
    m_edit->ChangeValue(wxString::FromUTF8(text));
    m_edit->DiscardEdits();
  }
  return shown;
}

void CDescriptionBar::Reload() {
  // The path is copied and m_path cleared first, because ShowFile would otherwise take it for the
  // file already shown and load nothing.
  const std::string path = m_path;
  m_path.clear();
  ShowFile(path);
}

void CDescriptionBar::SetEditable(BOOL editable) {
  m_editable = editable;
  for (wxWindow* w : {m_label, static_cast<wxWindow*>(m_edit), m_save, m_dialog})
    if (w) w->Enable(editable != FALSE);
}

void CDescriptionBar::Save() {
  if (!m_edit || !m_editable || m_path.empty()) return;
  const std::string text = m_edit->GetValue().utf8_string();
  // Declared outside the block so that the local file is released before Reload asks for it again
  // or m_onSaved runs.
  BarSaveResult result;
  {
    LocalFile file(m_path);
    if (!file.ok()) return;  // nothing local to save to
    const HWND owner = nullptr;  // the boxes sit over the active window
    result = SaveBarDescription(AfxGetResourceHandle(), file.local(), text, [owner](const std::string& name) {
      return appcore::FormatMessageBox(owner, kBarAskWritable, MB_YESNO | MB_ICONQUESTION, name.c_str()) == IDYES;
    });
    if (result == BarSaveResult::Saved) file.SetModified();
    if (result == BarSaveResult::Failed) {
      // The keyword file is named beside the local file: "/a/b.jpg" gives "/a/keyword.bas", and a
      // path without a slash gives the bare name.
      const size_t slash = file.local().rfind('/');
      const std::string keywords = file.local().substr(0, slash == std::string::npos ? 0 : slash + 1) + kKeywordFile;
      appcore::FormatMessageBox(owner, kMsgKeywordFileNotWritable, MB_OK | MB_ICONEXCLAMATION, keywords.c_str());
    }
  }
  if (result != BarSaveResult::Saved) {
    Reload();  // the stored description again
    return;
  }
  m_edit->DiscardEdits();
  if (m_onSaved) m_onSaved(m_path, text);
}
