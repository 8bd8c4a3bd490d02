/*
 * Runs the dialog that accompanies an upload from login to the opened album. BeginTransfer starts
 * the library with the current account and this window's handle; from then on OnUploadState reacts
 * to state messages, choosing the album, showing progress and handling the end. Whether
 * m_albumAddress is set decides what OK means: open the album, or edit the settings and try again.
 * The library's partial failure flag keeps Stop from closing the dialog, so it must be cleared
 * before a stop that is meant to close.
 */
#include "print/UploadStatusDlg.h"

#include <wx/gauge.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>

#include "Albumsend/Albumsend.h"
#include "appcommon/AppText.h"
#include "appcore/CompactPath.h"
#include "prefs/InstalledPrograms.h"
#include "print/UploadDialogs.h"
#include "print/UploadFiles.h"
#include "print/UploadLibrary.h"
#include "print/UploadOptionsSheet.h"
#include "print/UploadSettings.h"

namespace {

uint64_t NowMs() {
  // The steady clock does not jump when the system time is changed, so differences stay right. A
  // single value has no meaning as a time of day.
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}

std::string Text(UINT id, const char* fallback) {
  std::string t = appcommon::LoadAppText(id);
  return t.empty() ? fallback : t;
}

std::string Format(UINT id, const char* fallback, std::initializer_list<int> values) {
  std::string format = Text(id, fallback);
  char buf[512];
  const int* v = values.begin();
  const size_t n = values.size();
  // The text serves as a printf format, so a translation may hold at most three placeholders, all
  // for int. Missing values are passed as 0, and surplus ones are ignored by snprintf. Longer
  // results are cut to fit the buffer.
  std::snprintf(buf, sizeof buf, format.c_str(), n > 0 ? v[0] : 0, n > 1 ? v[1] : 0, n > 2 ? v[2] : 0);
  return buf;
}

// Only web pages are opened in the browser.
bool IsWebAddress(const std::string& address) {
  auto starts = [&](const char* scheme) {
    const size_t n = std::strlen(scheme);
    if (address.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(address[i])) != scheme[i]) return false;
    return true;
  };
  return starts("http://") || starts("https://");
}

}  // namespace

namespace upload {

// Assumes the rest goes at the average speed so far. After 30000 ms at 25 percent the total is
// 120000 ms, so 90000 remain and the text says 1 min 30 s. Zero percent is caught first because it
// would divide by zero; above 100 the unsigned subtraction would wrap.
std::string RemainingTimeText(uint64_t elapsedMs, int percent) {
  if (percent <= 0) return Text(kTextEstimating, "Estimating the time left...");
  const uint64_t remaining = elapsedMs * 100 / static_cast<uint64_t>(percent) - elapsedMs;
  const int s = static_cast<int>(std::min<uint64_t>(remaining / 1000, INT_MAX));
  if (s < 60) return Format(kTextSeconds, "About %d seconds left", {s});
  if (s < 3600) return Format(kTextMinutes, "About %d min %d s left", {s / 60, s % 60});
  return Format(kTextHours, "About %d h %d min %d s left", {s / 3600, (s % 3600) / 60, s % 60});
}

}  // namespace upload

BEGIN_MESSAGE_MAP(CUploadStatusDlg, platform::ui::MessageTarget)
  ON_MESSAGE(WM_UPLOAD_STATE, OnUploadState)
END_MESSAGE_MAP()

CUploadStatusDlg::CUploadStatusDlg(wxWindow* parent, UploadLibrary& lib)
    : CDialog(kTemplate, parent), m_lib(lib), m_parent(parent) {
  // Stop and Close share one route, while Open acts as OK.
  OnControl(kStop, BN_CLICKED, [this] { Stop(); });
  OnControl(kClose, BN_CLICKED, [this] { Stop(); });
  OnControl(kOpen, BN_CLICKED, [this] { OnOK(); });
}

BOOL CUploadStatusDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  for (int id : {kRemaining, kStatus, kOpen, kClose})
    if (auto* w = GetDlgItem(id)) w->Hide();
  for (int id : {kPercent, kProgress})
    if (auto* w = GetDlgItem(id)) w->Show();
  if (auto* gauge = dynamic_cast<wxGauge*>(GetDlgItem(kProgress))) {
    gauge->SetRange(100);
    gauge->SetValue(0);
  }
  // An empty address marks that no album is ready, which OnOK relies on.
  m_albumAddress.clear();
  SetCaption(Text(upload::kTextPreparing, "Preparing the pictures..."));
  Layout();
  CentreOnParent();
  return TRUE;
}

void CUploadStatusDlg::SetCaption(const std::string& text) {
  SetDlgItemText(kCaption, text.c_str());
}

void CUploadStatusDlg::SetProgress(int percent, const std::string& path) {
  // CompactPath shortens the string in place, so it works on a copy.
  std::string shortPath = path;
  appcore::CompactPath(shortPath, 30);
  SetDlgItemText(kFileName, shortPath.c_str());
  // Only the gauge is held to its range of 0 to 100; the text below shows the number as given.
  if (auto* gauge = dynamic_cast<wxGauge*>(GetDlgItem(kProgress))) gauge->SetValue(std::clamp(percent, 0, 100));
  SetDlgItemText(kPercent, Format(upload::kTextPercent, "%d%%", {percent}).c_str());
}

// Also used to start again after failed files or changed settings. Returns false when the user
// refuses to send the password in clear text; by then the file list is emptied and the dialog
// ended, so the caller must not go on with it.
bool CUploadStatusDlg::StartWithCurrentAccount() {
  const UPLOADSETTINGS& s = GetUploadSettings();
  const std::string user = s.CurrentUserName();
  const std::string password = s.CurrentPassword();
  const bool goOn = upload::ConfirmClearLogin(s.server, user, password, [this](const std::string& server) {
    // The second button, No, is the default, so pressing Enter without reading refuses.
    return appcommon::ShowAppText(GetSafeHwnd(), upload::kTextClearLogin,
                                  MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2, {server});
  });
  if (!goOn) {
    m_lib.kRemoveAllUploadFile();
    Finish(IDCANCEL);
    return false;
  }
  m_lib.kUploadFileStart(GetSafeHwnd(), s.server.c_str(), user.c_str(), password.c_str(), s.installationId.c_str(),
                         0);
  return true;
}

void CUploadStatusDlg::BeginTransfer() {
  m_albumAddress.clear();
  // After a refusal the dialog has already ended, so its controls are left alone.
  if (!StartWithCurrentAccount()) return;
  SetCaption(Text(upload::kTextConnecting, "Sending the pictures"));
  SetDlgItemText(kStatus, Text(upload::kTextConnecting, "Connecting to the server...").c_str());
  for (int id : {kStop, kStatus}) GetDlgItem(id)->Show();
  for (int id : {kPercent, kFileName, kProgress}) GetDlgItem(id)->Hide();
  Layout();
  Refresh();
}

// Every way of closing in this code passes through here, so that m_done is set along with the
// result.
void CUploadStatusDlg::Finish(int result) {
  EndDialog(result);
  m_done = true;
}

void CUploadStatusDlg::Stop() {
  m_lib.kUploadFileStop();
  // With a partial failure the dialog stays open and the list is kept, since ShowFailedFiles needs
  // both to offer another attempt. Callers that want to close regardless clear the flag first.
  if (m_lib.kIsPartialFail()) return;
  m_lib.kRemoveAllUploadFile();
  Finish(IDCANCEL);
}

// Cancelling must stop the transfer too, so it takes the same route as the Stop button.
void CUploadStatusDlg::OnCancel() { Stop(); }

void CUploadStatusDlg::OnOK() {
  m_lib.kUploadFileStop();
  // An address is present only after a finished upload. The list is then emptied, the album opened
  // if it is a web page, and the dialog closed with IDOK.
  if (!m_albumAddress.empty()) {
    m_lib.kRemoveAllUploadFile();
    if (IsWebAddress(m_albumAddress)) {
      // If the parent is missing or is not a message target, the cast gives null and this dialog's
      // own handle is used.
      auto* owner = dynamic_cast<platform::ui::MessageTarget*>(m_parent);
      prefs::OpenUrl(owner ? owner->GetSafeHwnd() : GetSafeHwnd(), m_albumAddress.c_str());
    }
    Finish(IDOK);
    m_lib.kUploadFileEnd();
    return;
  }
  // No album yet: the buttons return to their running state before the options appear, because
  // accepting them starts the upload again in this same dialog.
  GetDlgItem(kStop)->Show();
  GetDlgItem(kOpen)->Hide();
  GetDlgItem(kClose)->Hide();
  Layout();
  if (EditUploadOptions(this, GetUploadSettings())) {
    StartWithCurrentAccount();
    return;
  }
  m_lib.kRemoveAllUploadFile();
  Finish(IDCANCEL);
  m_lib.kUploadFileEnd();
}

void CUploadStatusDlg::ShowFailedFiles() {
  std::vector<std::string> names;
  const int n = m_lib.kGetUploadFileCount();
  for (int i = 0; i < n; ++i) {
    char path[UPLOAD_PATH_CHARS] = "";
    // Status 0 marks a file to list as failed. Starting from -1 keeps an entry from being listed
    // unless the library really reports 0.
    int status = -1;
    if (m_lib.kGetUploadStatus(i, path, &status) && status == 0)
      names.push_back(std::filesystem::path(path).filename().string());
  }
  CFailedFilesDlg dlg(this, names);
  if (dlg.DoModal() == IDOK) {
    // The files that arrived are taken off the list first, so that the new attempt sends only the
    // others.
    m_lib.kRemoveSucessUploadFile();
    StartWithCurrentAccount();
  } else {
    // Stop would return early while this flag is set and leave the dialog open.
    m_lib.kSetPartialFail(FALSE);
    Stop();
  }
}

// The meaning of lParam depends on the state in wParam: an album address, a percentage, a login
// result or a file path.
LRESULT CUploadStatusDlg::OnUploadState(WPARAM wParam, LPARAM lParam) {
  UPLOADSETTINGS& settings = GetUploadSettings();
  switch (wParam) {
    case UPLOAD_STATE_ENDED: {
      const char* address = reinterpret_cast<const char*>(lParam);
      const std::string where = address ? address : "";
      if (where.empty()) SetDlgItemText(kStatus, Text(upload::kTextNothingArrived, "No picture arrived.").c_str());
      // Partial failure is checked before the empty address, so failed files are offered again
      // even when there is no album to show.
      if (m_lib.kIsPartialFail()) {
        ShowFailedFiles();
        break;
      }
      if (where.empty()) break;
      SetCaption(Text(upload::kTextEndedCaption, "The pictures have been sent"));
      GetDlgItem(kStatus)->Show();
      for (int id : {kPercent, kRemaining, kProgress, kFileName, kStop}) GetDlgItem(id)->Hide();
      for (int id : {kOpen, kClose}) GetDlgItem(id)->Show();
      SetDlgItemText(kStatus, Text(upload::kTextDone, "Done. Press OK to see the album.").c_str());
      // Must be set before the OnOK call below, which would otherwise open the settings instead of
      // the album.
      m_albumAddress = where;
      Layout();
      if (!settings.showMessages) OnOK();
      break;
    }
    case UPLOAD_STATE_BEGIN:
      GetDlgItem(kStatus)->Hide();
      for (int id : {kPercent, kRemaining, kProgress, kFileName}) GetDlgItem(id)->Show();
      SetDlgItemText(kFileName, "");
      if (auto* gauge = dynamic_cast<wxGauge*>(GetDlgItem(kProgress))) gauge->SetValue(0);
      SetDlgItemText(kRemaining, Text(upload::kTextEstimating, "Estimating the time left...").c_str());
      // Progress messages measure the elapsed time from here.
      m_startTime = NowMs();
      Layout();
      break;
    case UPLOAD_STATE_PROGRESS: {
      // Progress stops at 99, since only the ended state means completion: a reported 100 is shown
      // as 99. The range also suits RemainingTimeText.
      const int p = std::clamp(static_cast<int>(lParam), 0, 99);
      if (auto* gauge = dynamic_cast<wxGauge*>(GetDlgItem(kProgress))) gauge->SetValue(p);
      SetDlgItemText(kRemaining, upload::RemainingTimeText(NowMs() - m_startTime, p).c_str());
      SetDlgItemText(kPercent, Format(upload::kTextPercent, "%d%%", {p}).c_str());
      break;
    }
    case UPLOAD_STATE_STEP:
      SetDlgItemText(kStatus, Text(upload::kTextStep, "Please wait...").c_str());
      break;
    case UPLOAD_STATE_LOGIN:
      if (static_cast<int>(lParam) == -1) {
        Finish(IDCANCEL);
        break;
      }
      if (settings.showAlbumDialog) {
        std::vector<std::string> albums;
        char name[UPLOAD_ALBUM_CHARS];
        for (int i = 0; i < m_lib.kGetAlbumCount(); ++i)
          if (m_lib.kGetAlbumName(i, name)) albums.emplace_back(name);
        CAlbumChoiceDlg dlg(this, albums);
        // The dialog edits a copy, so cancelling leaves the shared settings as they were.
        dlg.m_settings = settings;
        if (dlg.DoModal() == IDOK) {
          settings = dlg.m_settings;
          m_lib.kStartUpload(settings.albumName.c_str());
        } else {
          // As with failed files, the flag is cleared so that Stop really closes the dialog.
          m_lib.kSetPartialFail(FALSE);
          Stop();
        }
      } else {
        m_lib.kStartUpload(settings.albumName.c_str());
      }
      break;
    // OK is offered here without an album address, so OnOK leads to the upload options.
    case UPLOAD_STATE_CANNOT_GO_ON:
      GetDlgItem(kStop)->Hide();
      for (int id : {kOpen, kClose, kStatus}) GetDlgItem(id)->Show();
      SetDlgItemText(kStatus,
                     Text(upload::kTextCannotGoOn, "The upload cannot go on. Press OK to check the settings.").c_str());
      Layout();
      Refresh();
      break;
    case UPLOAD_STATE_FILE: {
      const char* path = reinterpret_cast<const char*>(lParam);
      // The temporary string behind c_str() lives until the call has returned. A null path clears
      // the field.
      SetDlgItemText(kFileName, path ? std::filesystem::path(path).filename().string().c_str() : "");
      break;
    }
    default:
      break;
  }
  return 0;
}
