/*
 * Shows a sheet of three pages that edit the upload settings. The pages share the sheet's own
 * m_settings; EditUploadOptions copies the caller's settings in, and copies them back after OK.
 * The account page keeps userNames, passwords and the drop-down list in step: entry 0 means no
 * account, and entry k belongs to index k - 1 of both vectors. m_lastUser tells whose password the
 * edit field holds, with -1 for nobody's.
 */
#include "print/UploadOptionsSheet.h"

#include <wx/combobox.h>

#include "appcommon/AppText.h"
#include "appcore/MessageBoxes.h"
#include "platform/MessageBoxCodes.h"
#include "prefs/InstalledPrograms.h"
#include "print/UploadFiles.h"
#include "platform/Passwords.h"

namespace {

wxComboBox* Combo(const CPropertyPage* page, int id) { return dynamic_cast<wxComboBox*>(page->GetDlgItem(id)); }

std::string ComboText(wxComboBox* c) { return c ? std::string(c->GetValue().utf8_str()) : std::string(); }

// The entry whose text is exactly `text`, -1 when none.
int FindExact(wxComboBox* c, const std::string& text) {
  if (!c) return -1;
  for (unsigned i = 0; i < c->GetCount(); ++i)
    if (std::string(c->GetString(i).utf8_str()) == text) return static_cast<int>(i);
  return -1;
}

HWND PageHwnd(CPropertyPage* page) { return page->GetSafeHwnd(); }

// The sheet keeps no Apply button: its changes count when OK is pressed.
void HideApply(CPropertyPage* page) {
  if (CPropertySheet* sheet = page->GetSheet())
    if (wxWindow* apply = sheet->FindWindow(ID_APPLY_NOW)) apply->Hide();
}

}  // namespace

// ---- accounts ----

CAccountPage::CAccountPage(UPLOADSETTINGS& settings) : CPropertyPage(kTemplate, "Account"), m_settings(settings) {
  OnControl(kUsers, CBN_SELCHANGE, [this] { OnUserSelected(); });
  OnControl(kUsers, CBN_EDITCHANGE, [this] { OnUserTyped(); });
  OnControl(kServicePage, BN_CLICKED, [this] { OpenServicePage(); });
}

BOOL CAccountPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  if (auto* users = Combo(this, kUsers)) {
    std::string none = appcommon::LoadAppText(upload::kTextNoAccount);
    users->Append(wxString::FromUTF8(none.empty() ? "(no account)" : none));
    for (const auto& name : m_settings.userNames) users->Append(wxString::FromUTF8(name));
    if (m_settings.userCount > 0 && m_settings.currentUser >= 0 &&
        m_settings.currentUser < static_cast<int>(m_settings.passwords.size())) {
      users->SetSelection(m_settings.currentUser + 1);
      SetDlgItemText(kPassword, m_settings.passwords[static_cast<size_t>(m_settings.currentUser)].c_str());
      m_lastUser = m_settings.currentUser;
    } else {
      users->SetSelection(0);
      EnableDlgItem(kPassword, FALSE);
    }
    // Leaving the field turns a typed name into an account. Skip passes the event on, which the
    // control needs for its own focus handling.
    users->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
      AddTypedUser();
      e.Skip();
    });
    users->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_DELETE && OnUserDeleteKey()) return;
      e.Skip();
    });
  }
  if (auto* servers = Combo(this, kServers)) {
    for (const auto& s : upload::ReadServerList()) servers->Append(wxString::FromUTF8(s.name));
    // An index outside the list means there is no entry to select, so the stored server is shown
    // as text instead.
    if (m_settings.serverIndex >= 0 && m_settings.serverIndex < static_cast<int>(servers->GetCount()))
      servers->SetSelection(m_settings.serverIndex);
    else
      servers->SetValue(wxString::FromUTF8(m_settings.server));
  }
  // Without a keyring the passwords last for this run only.
  if (auto* note = GetDlgItem(kKeyringNote)) note->Show(!platform::secrets::KeyringAvailable());
  return TRUE;
}

void CAccountPage::DoDataExchange(CDataExchange* pDX) { DDX_Radio(pDX, kSpeed, m_settings.speed); }

// Stores the edit field under the account it was shown for. It has to run before the field gets
// another account's password, otherwise the typed text is lost. With m_lastUser at -1 nothing is
// stored.
void CAccountPage::SavePasswordEdit() {
  if (m_lastUser >= 0 && m_lastUser < static_cast<int>(m_settings.passwords.size()))
    m_settings.passwords[static_cast<size_t>(m_lastUser)] = GetDlgItemText(kPassword);
}

// Switches the password field to the chosen account. The old text is saved first; then entry 2,
// say, loads passwords[1] and sets m_lastUser to 1. Entry 0, or an entry without a password slot,
// empties and locks the field.
void CAccountPage::OnUserSelected() {
  auto* users = Combo(this, kUsers);
  if (!users) return;
  SavePasswordEdit();
  const int entry = users->GetSelection();
  if (entry <= 0 || entry - 1 >= static_cast<int>(m_settings.passwords.size())) {
    SetDlgItemText(kPassword, "");
    EnableDlgItem(kPassword, FALSE);
    m_lastUser = -1;
    return;
  }
  SetDlgItemText(kPassword, m_settings.passwords[static_cast<size_t>(entry - 1)].c_str());
  EnableDlgItem(kPassword, TRUE);
  m_lastUser = entry - 1;
}

void CAccountPage::OnUserTyped() {
  auto* users = Combo(this, kUsers);
  if (!users) return;
  SavePasswordEdit();
  const std::string text = ComboText(users);
  const int entry = FindExact(users, text);
  // An unlisted name may become a new account, so its password can be typed at once. m_lastUser
  // goes to -1 so that this password isn't saved under the account shown before.
  if (entry < 0 && !text.empty()) {
    SetDlgItemText(kPassword, "");
    EnableDlgItem(kPassword, TRUE);
    m_lastUser = -1;
  } else if (entry < 0) {
    users->SetSelection(0);
    EnableDlgItem(kPassword, FALSE);
  } else if (entry == 0) {
    EnableDlgItem(kPassword, FALSE);
    m_lastUser = -1;
  } else if (entry - 1 < static_cast<int>(m_settings.passwords.size())) {
    EnableDlgItem(kPassword, TRUE);
    SetDlgItemText(kPassword, m_settings.passwords[static_cast<size_t>(entry - 1)].c_str());
    m_lastUser = entry - 1;
  }
}

// Makes an account of a typed name, on focus loss and again on OK. Empty text and names already
// listed, entry 0 included, add nothing, so the second call creates no duplicate.
void CAccountPage::AddTypedUser() {
  auto* users = Combo(this, kUsers);
  if (!users) return;
  const std::string text = ComboText(users);
  if (text.empty() || FindExact(users, text) >= 0) return;
  // The account exists before the list shows it: changing the list's text
  // notifies at once.
  m_settings.userNames.push_back(text);
  m_settings.passwords.emplace_back(GetDlgItemText(kPassword));
  m_settings.userCount = static_cast<int>(m_settings.userNames.size());
  // With two accounts before, the new one has index 2 and so has m_lastUser. A password typed
  // after the name field was left therefore still reaches the new account, through
  // SavePasswordEdit or OnOK.
  m_lastUser = m_settings.userCount - 1;
  users->Append(wxString::FromUTF8(text));
  users->SetValue(wxString::FromUTF8(text));
}

// The result tells the key handler whether to swallow the Delete key. FALSE, for text that matches
// no entry, allows ordinary editing; a listed name is either removed as a whole or left as it is.
BOOL CAccountPage::OnUserDeleteKey() {
  auto* users = Combo(this, kUsers);
  if (!users) return FALSE;
  const std::string text = ComboText(users);
  const int entry = FindExact(users, text);
  if (entry < 0) return FALSE;
  if (entry == 0) return TRUE;
  long from = 0, to = 0;
  // This overload gives the marked range of the text, not the chosen entry. The question is asked
  // only when the whole name is marked.
  users->GetSelection(&from, &to);
  if (from != 0 || to != static_cast<long>(users->GetValue().length())) return TRUE;
  if (appcore::ShowMessageBoxById(PageHwnd(this), upload::kTextDeleteAccount, MB_YESNO, 0, 0, 0) == IDNO)
    return TRUE;
  const auto index = static_cast<size_t>(entry - 1);
  // The password is forgotten by name, so this comes before the name is erased. Both vectors then
  // lose the same index to stay in step.
  platform::secrets::ForgetPassword(m_settings.userNames[index]);
  m_settings.userNames.erase(m_settings.userNames.begin() + static_cast<std::ptrdiff_t>(index));
  m_settings.passwords.erase(m_settings.passwords.begin() + static_cast<std::ptrdiff_t>(index));
  m_settings.userCount = static_cast<int>(m_settings.userNames.size());
  users->Delete(static_cast<unsigned>(entry));
  users->SetSelection(0);
  SetDlgItemText(kPassword, "");
  EnableDlgItem(kPassword, FALSE);
  // Indexes behind the erased account have moved down by one, so an old value could store the
  // field under the wrong name.
  m_lastUser = -1;
  return TRUE;
}

void CAccountPage::OpenServicePage() {
  auto* servers = Combo(this, kServers);
  const int sel = servers ? servers->GetSelection() : -1;
  const auto list = upload::ReadServerList();
  // sel can index this list because the drop-down was filled from the same function. With nothing
  // selected the stored server is used.
  std::string address = sel >= 0 && sel < static_cast<int>(list.size()) ? list[static_cast<size_t>(sel)].address
                                                                         : m_settings.server;
  address += appcommon::LoadAppText(upload::kTextServicePage);
  prefs::OpenUrl(PageHwnd(this), address.c_str());
}

BOOL CAccountPage::OnKillActive() { return CPropertyPage::OnKillActive(); }

void CAccountPage::OnOK() {
  // A name still being typed is added first, so that the lookup below can find it.
  AddTypedUser();
  UpdateData(TRUE);
  auto* users = Combo(this, kUsers);
  if (users) {
    m_settings.userCount = static_cast<int>(users->GetCount()) - 1;
    const int sel = users->GetSelection();
    // Typed text may have no selection, so the name is looked up: entry 3 gives currentUser 2,
    // while entry 0 or no match gives -1.
    if (sel == wxNOT_FOUND) {
      const int entry = FindExact(users, ComboText(users));
      m_settings.currentUser = entry >= 1 ? entry - 1 : -1;
    } else {
      m_settings.currentUser = sel - 1;
    }
    if (m_settings.currentUser >= 0 && m_settings.currentUser < static_cast<int>(m_settings.passwords.size()))
      m_settings.passwords[static_cast<size_t>(m_settings.currentUser)] = GetDlgItemText(kPassword);
  }
  if (auto* servers = Combo(this, kServers)) {
    const auto list = upload::ReadServerList();
    m_settings.serverIndex = servers->GetSelection();
    if (m_settings.serverIndex >= 0 && m_settings.serverIndex < static_cast<int>(list.size())) {
      m_settings.server = list[static_cast<size_t>(m_settings.serverIndex)].address;
    } else {
      // A server not in the list is given by its address.
      m_settings.serverIndex = -1;
      m_settings.server = ComboText(servers);
    }
  }
}

// ---- transfer sizes ----

CTranferPage::CTranferPage(UPLOADSETTINGS& settings) : CPropertyPage(kTemplate, "Transfer"), m_settings(settings) {
  for (int id : {kSizeMode, kSizeMode + 1, kSizeMode + 2, kUseMaxWidth, kUseMaxSize})
    OnControl(static_cast<UINT>(id), BN_CLICKED, [this] { UpdateEnabling(true); });
}

BOOL CTranferPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  // Four characters are enough for both upper bounds, 2000 for the file size and 9999 for the
  // width.
  platform::LimitEditText(GetDlgItem(kWidth), 4);
  platform::LimitEditText(GetDlgItem(kFileSize), 4);
  UpdateEnabling(false);
  return TRUE;
}

void CTranferPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Radio(pDX, kSizeMode, m_settings.sizeMode);
  DDX_Check(pDX, kUseMaxWidth, m_settings.useMaxWidth);
  DDX_Check(pDX, kUseMaxSize, m_settings.useMaxSize);
  DDX_Text(pDX, kWidth, m_settings.width);
  DDX_Text(pDX, kFileSize, m_settings.fileSize);
}

// The boxes are open only in size mode 2, and each number also needs its own box checked. Click
// handlers pass true because m_settings must first take over the new state of the controls;
// OnInitDialog passes false, as the settings are the source then.
void CTranferPage::UpdateEnabling(bool readBack) {
  if (readBack && !UpdateData(TRUE)) return;
  const bool custom = m_settings.sizeMode == 2;
  EnableDlgItem(kUseMaxWidth, custom);
  EnableDlgItem(kUseMaxSize, custom);
  EnableDlgItem(kWidth, custom && m_settings.useMaxWidth);
  EnableDlgItem(kFileSize, custom && m_settings.useMaxSize);
}

// Returning FALSE keeps the page in front, with the focus moved to the refused field. The bounds
// are inclusive: a file size of 2000 passes and 2001 is refused. Size mode 0 leaves both numbers
// unchecked.
BOOL CTranferPage::OnKillActive() {
  if (!UpdateData(TRUE)) return FALSE;
  if (m_settings.sizeMode == 0) return TRUE;
  if (m_settings.useMaxSize && (m_settings.fileSize < 1 || m_settings.fileSize > 2000)) {
    appcore::ShowMessageBoxById(GetSafeHwnd(), upload::kTextFileSizeRange, 0, 16313, 1, 1);
    GotoDlgCtrl(kFileSize);
    return FALSE;
  }
  if (m_settings.useMaxWidth && (m_settings.width < 100 || m_settings.width > 9999)) {
    appcore::ShowMessageBoxById(GetSafeHwnd(), upload::kTextWidthRange, 0, 16313, 1, 2);
    GotoDlgCtrl(kWidth);
    return FALSE;
  }
  return TRUE;
}

// ---- messages ----

CMiscPage::CMiscPage(UPLOADSETTINGS& settings) : CPropertyPage(kTemplate, "Messages"), m_settings(settings) {}

BOOL CMiscPage::OnSetActive() {
  // The other pages do the same on activation, since firstPage decides which of them is shown
  // first.
  HideApply(this);
  return TRUE;
}

BOOL CAccountPage::OnSetActive() {
  HideApply(this);
  return TRUE;
}

BOOL CTranferPage::OnSetActive() {
  HideApply(this);
  return TRUE;
}

void CMiscPage::DoDataExchange(CDataExchange* pDX) {
  DDX_Check(pDX, kShowMessages, m_settings.showMessages);
  DDX_Check(pDX, kShowAlbumDialog, m_settings.showAlbumDialog);
}

// ---- the sheet ----

namespace {
std::string Caption(UINT id) {
  std::string t = appcommon::LoadAppText(id);
  return t.empty() ? "Upload Options" : t;
}
}  // namespace

// The pages are members of the sheet and are bound to its m_settings before that holds the
// caller's values. EditUploadOptions assigns them before DoModal, so the pages find them when
// their controls are set up.
CUploadOptionsSheet::CUploadOptionsSheet(UINT captionId, wxWindow* parent, UINT firstPage)
    : CPropertySheet(Caption(captionId).c_str(), parent, firstPage),
      m_account(m_settings),
      m_transfer(m_settings),
      m_misc(m_settings) {
  AddPage(&m_account);
  AddPage(&m_transfer);
  AddPage(&m_misc);
}

bool EditUploadOptions(wxWindow* parent, UPLOADSETTINGS& settings) {
  CUploadOptionsSheet sheet(upload::kTextOptionsCaption, parent, 0);
  sheet.m_settings = settings;
  sheet.m_settings.installationId = settings.installationId;
  if (sheet.DoModal() != IDOK) return false;
  // Any result but OK has returned by now, so the caller's settings change only after OK.
  settings = sheet.m_settings;
  settings.Save();
  return true;
}
