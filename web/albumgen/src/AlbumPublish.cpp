/*
 * Uploads an album's files through the upload library and opens the web address that comes back.
 * PublishAlbumFiles binds the library, queues the files and runs CAlbumUploadDlg, which starts the
 * transfer and is then driven by the library's WM_UPLOAD_STATE messages. After login the dialog
 * settles on an album, asking through CAlbumServerChoiceDlg if need be, and then calls
 * kStartUpload. The record from GetUploadSettings is shared: the upload dialog holds it by
 * reference, and a confirmed choice overwrites it.
 */
#include "albumgen/AlbumPublish.h"

#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/utils.h>

#include <algorithm>
#include <memory>

#include "Albumsend/Albumsend.h"
#include "appcommon/AppText.h"
#include "platform/AddressPassword.h"
#include "platform/Process.h"
#include "platform/ResourceLibrary.h"
#include "platform/TextCodec.h"
#include "prefs/InstalledPrograms.h"
#include "print/UploadLibrary.h"
#include "print/UploadSettings.h"

using namespace albumpublish;

namespace {

// Set while the library is loaded until the user has once confirmed an album:
// the first album request of a load always asks.
bool g_firstAlbumRequest = true;

// Only web pages are opened in the browser.
bool IsWebPage(const std::string& address) {
  // Comparing four letters lets both http and https pass, in upper or lower case.
  return prefs::IsOpenableAddress(address) && platform::AsciiLower(std::string_view(address).substr(0, 4)) == "http";
}

std::string Text(HINSTANCE resources, UINT id) { return platform::LoadResourceString(resources, id); }

int Message(HINSTANCE resources, UINT id, UINT type) {
  const std::string text = Text(resources, id);
  return ::MessageBox(nullptr, text.c_str(), Text(resources, kTextCaption).c_str(), type);
}

}  // namespace

void albumpublish::ResetAlbumRequests() { g_firstAlbumRequest = true; }

BEGIN_MESSAGE_MAP(CAlbumUploadDlg, platform::ui::MessageTarget)
  ON_MESSAGE(WM_UPLOAD_STATE, OnUploadState)
END_MESSAGE_MAP()

CAlbumUploadDlg::CAlbumUploadDlg(wxWindow* parent, UploadLibrary& lib, UPLOADSETTINGS& settings,
                                 HINSTANCE resources)
    : CDialog(kTemplate, parent, resources), m_lib(lib), m_settings(settings), m_resources(resources) {}

// The transfer starts here, after the base call, because the library is given this window's handle
// to report to. OK stays disabled until OnUploadState receives an address.
BOOL CAlbumUploadDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int id : {kUnused1, kUnused2})
    if (wxWindow* w = GetDlgItem(id)) w->Hide();
  for (int id : {kServer, kStatus, kProgress})
    if (wxWindow* w = GetDlgItem(id)) w->Show();
  m_lib.kUploadFileStart(GetSafeHwnd(), m_settings.server.c_str(), m_settings.CurrentUserName().c_str(),
                         m_settings.CurrentPassword().c_str(), m_settings.installationId.c_str(), 0);
  // The address is shown without a password written into it.
  SetDlgItemText(kServer, appcommon::FormatText(GetDlgItemText(kServer),
                                                {platform::secrets::AddressWithoutPassword(m_settings.server)})
                              .c_str());
  EnableDlgItem(IDOK, FALSE);
  if (auto* gauge = dynamic_cast<wxGauge*>(GetDlgItem(kProgress))) {
    gauge->SetRange(100);
    gauge->SetValue(0);
  }
  Layout();
  CentreOnParent();
  return TRUE;
}

// The resource text is used as a printf format with one int, so it may hold at most one %d, and a
// percent sign meant as text must be doubled.
void CAlbumUploadDlg::SetStatus(unsigned id, int value) {
  const std::string format = Text(m_resources, id);
  char text[512];
  std::snprintf(text, sizeof text, format.c_str(), value);
  SetDlgItemText(kStatus, text);
}

void CAlbumUploadDlg::EndOfTransfer() {
  // The bar goes; the status text takes its room.
  wxWindow* bar = GetDlgItem(kProgress);
  wxWindow* status = GetDlgItem(kStatus);
  // A hidden bar means the room was already given away, so a second call changes nothing.
  if (!bar || !status || !bar->IsShown()) return;
  const wxRect b = bar->GetRect();
  const wxRect s = status->GetRect();
  bar->Hide();
  // The status grows down to the bar's lower edge: with the status at 100 and the bar covering 130
  // to 149, its height becomes 50.
  status->SetSize(s.x, s.y, s.width, b.GetBottom() - s.y + 1);
}

LRESULT CAlbumUploadDlg::OnUploadState(WPARAM state, LPARAM datum) {
  switch (state) {
    case UPLOAD_STATE_ENDED: {
      const char* address = reinterpret_cast<const char*>(datum);
      m_address = address ? address : "";
      // A transfer can end without an address; OK then stays disabled and the status text says so.
      if (!m_address.empty()) {
        EnableDlgItem(IDOK, TRUE);
        SetStatus(kTextSent);
      } else {
        SetStatus(kTextSentNoAddress);
      }
      EndOfTransfer();
      break;
    }
    case UPLOAD_STATE_PROGRESS: {
      // The bar is held at 99 so that it does not look finished before the library reports the
      // end.
      const int percent = std::clamp(static_cast<int>(datum), 0, 99);
      if (auto* gauge = dynamic_cast<wxGauge*>(GetDlgItem(kProgress))) gauge->SetValue(percent);
      SetStatus(kTextPercent, percent);
      break;
    }
    case UPLOAD_STATE_STEP: SetStatus(kTextStep); break;
    case UPLOAD_STATE_LOGIN:
      // Only 1 and -1 are acted on; another login value leaves the dialog as it is.
      if (static_cast<int>(datum) == 1)
        ChooseAlbum();
      else if (static_cast<int>(datum) == -1)
        SetStatus(kTextFailed);
      break;
    case UPLOAD_STATE_CANNOT_GO_ON:
      SetStatus(kTextFailed);
      EndOfTransfer();
      break;
    default: break;
  }
  return TRUE;
}

void CAlbumUploadDlg::ChooseAlbum() {
  // The first request of a load asks even when the user asked not to be.
  if (!g_firstAlbumRequest && !m_settings.showAlbumDialog) {
    // Mode 0 is sent as an empty name, the other modes as the stored one.
    m_lib.kStartUpload(m_settings.albumMode != 0 ? m_settings.albumName.c_str() : "");
    return;
  }
  CAlbumServerChoiceDlg choice(this, m_lib, m_resources);
  // Cancelling the choice closes the upload dialog too. The first-request flag stays set, so the
  // next request asks again.
  if (choice.DoModal() != IDOK) {
    EndDialog(IDCANCEL);
    return;
  }
  g_firstAlbumRequest = false;
  m_lib.kStartUpload(choice.AlbumName().c_str());
}

void CAlbumUploadDlg::OnOK() { EndDialog(IDOK); }

void CAlbumUploadDlg::OnCancel() {
  m_lib.kUploadFileStop();
  EndDialog(IDCANCEL);
}

// The dialog edits a record of its own, so nothing the user changes reaches the shared settings
// before OnOK copies it there.
CAlbumServerChoiceDlg::CAlbumServerChoiceDlg(wxWindow* parent, UploadLibrary& lib, HINSTANCE resources)
    : CDialog(kTemplate, parent, resources), m_lib(lib), m_settings(std::make_unique<UPLOADSETTINGS>()) {
  m_settings->Load();
  OnControl(kDefault, BN_CLICKED, [this] { ApplyMode(0); });
  OnControl(kNew, BN_CLICKED, [this] { ApplyMode(1); });
  OnControl(kExisting, BN_CLICKED, [this] { ApplyMode(2); });
}

CAlbumServerChoiceDlg::~CAlbumServerChoiceDlg() = default;

const std::string& CAlbumServerChoiceDlg::AlbumName() const { return m_settings->albumName; }

BOOL CAlbumServerChoiceDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kAlbums));
  const int count = m_lib.kGetAlbumCount();
  for (int i = 0; list && i < count; ++i) {
    char name[UPLOAD_ALBUM_CHARS] = "";
    if (m_lib.kGetAlbumName(i, name)) list->Append(wxString::FromUTF8(name));
  }
  // With albums listed, one is selected at all times at the start: the stored one, or the first if
  // that is no longer there. With none listed, mode 2 cannot be offered and falls back to mode 0.
  if (list && list->GetCount() > 0) {
    const int found = list->FindString(wxString::FromUTF8(m_settings->albumName), true);
    list->SetSelection(found != wxNOT_FOUND ? found : 0);
  } else {
    EnableDlgItem(kExisting, FALSE);
    if (m_settings->albumMode == 2) m_settings->albumMode = 0;
  }
  const int mode = m_settings->albumMode >= 0 && m_settings->albumMode <= 2 ? m_settings->albumMode : 0;
  // The radio buttons need consecutive ids in the order of the modes, since OnOK subtracts
  // kDefault to get the mode back.
  CheckRadioButton(kDefault, kExisting, kDefault + mode);
  if (mode == 1) SetDlgItemText(kName, m_settings->albumName.c_str());
  CheckDlgButton(kDontAsk, m_settings->showAlbumDialog ? BST_UNCHECKED : BST_CHECKED);
  ApplyMode(mode);
  return TRUE;
}

void CAlbumServerChoiceDlg::ApplyMode(int mode) {
  EnableDlgItem(kName, mode == 1);
  EnableDlgItem(kAlbums, mode == 2);
}

void CAlbumServerChoiceDlg::OnOK() {
  int mode = GetCheckedRadioButton(kDefault, kExisting) - kDefault;
  // No checked button gives a number outside the modes and counts as mode 0.
  if (mode < 0 || mode > 2) mode = 0;
  UPLOADSETTINGS& s = *m_settings;
  s.albumMode = mode;
  // The box says "don't ask", the setting says "show", so the value is turned round both here and
  // in OnInitDialog.
  s.showAlbumDialog = IsDlgButtonChecked(kDontAsk) == BST_CHECKED ? FALSE : TRUE;
  if (mode == 1) {
    s.albumName = GetDlgItemText(kName);
  } else if (mode == 2) {
    auto* list = dynamic_cast<wxListBox*>(GetDlgItem(kAlbums));
    const int sel = list ? list->GetSelection() : wxNOT_FOUND;
    s.albumName = sel != wxNOT_FOUND ? list->GetString(static_cast<unsigned>(sel)).utf8_string() : std::string();
  } else {
    s.albumName.clear();
  }
  s.Save();
  // The upload's own record follows, so that it is not saved back over this.
  GetUploadSettings() = s;
  EndDialog(IDOK);
}

// Ran is returned for a finished upload and for a cancelled one alike, so it tells the caller only
// that the process got past the library and account steps.
PublishResult PublishAlbumFiles(wxWindow* parent, const std::vector<std::string>& files, HINSTANCE resources) {
  wxBusyCursor busy;
  UploadLibrary lib;
  // Binding loads the upload settings; unbinding saves them back.
  struct Unbind {
    UploadLibrary& lib;
    ~Unbind() { UnbindUploadLibrary(lib); }
  } unbind{lib};
  // The guard is already in place, so unbinding also runs when binding fails. Being declared after
  // lib, it is destroyed first, while lib still exists.
  if (!BindUploadLibrary(lib)) return PublishResult::NoLibrary;
  UPLOADSETTINGS& settings = GetUploadSettings();
  if (settings.userNames.empty()) {
    // Without an account the drop-target program, when installed, sets one up.
    std::string program;
    if (prefs::FindInstalledProgram(kDropTargetKey, "Path", kDropTargetProgram, FALSE, nullptr, nullptr,
                                    program)) {
      if (Message(resources, kTextStartDropTarget, MB_OK | MB_ICONINFORMATION) == IDOK) {
        const std::string argv[] = {program};
        // Nothing here waits for the program, so its handle is closed at once.
        if (HANDLE process = platform::SpawnProcess(argv)) CloseHandle(process);
      }
      return PublishResult::DropTargetShown;
    }
  }
  // A password that would cross the network unencrypted: the user decides
  // once per server.
  const bool goOn = upload::ConfirmClearLogin(
      settings.server, settings.CurrentUserName(), settings.CurrentPassword(), [&](const std::string& server) {
        const std::string text = appcommon::FormatText(Text(resources, kTextClearLogin), {server});
        return ::MessageBox(nullptr, text.c_str(), Text(resources, kTextCaption).c_str(),
                            MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2);
      });
  if (!goOn) return PublishResult::Ran;
  // The list is emptied first so that only the files of this call are queued.
  lib.kRemoveAllUploadFile();
  for (const std::string& path : files) lib.kAddFileToUpload(path.c_str(), FALSE, "");
  std::string address;
  INT_PTR answer = IDCANCEL;
  {
    CAlbumUploadDlg dlg(parent, lib, settings, resources);
    answer = dlg.DoModal();
    // The address must be copied out before the block ends and the dialog is destroyed.
    address = dlg.AlbumAddress();
  }
  // This also covers a cancelled album choice, which closes the dialog without stopping the
  // library itself.
  if (answer != IDOK) {
    // The library's worker must be stopped before the library goes.
    lib.kUploadFileStop();
    lib.kUploadFileEnd();
    return PublishResult::Ran;
  }
  lib.kUploadFileEnd();
  if (IsWebPage(address) && !prefs::OpenUrl(nullptr, address.c_str()))
    Message(resources, kTextNoBrowser, MB_OK | MB_ICONEXCLAMATION);
  return PublishResult::Ran;
}
