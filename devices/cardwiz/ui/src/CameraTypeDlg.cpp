/*
 * Lets the user pick a camera profile from a list and follows cameras that arrive or leave while
 * the window is open. The camera source calls OnCameraNotify on its own thread; that queues the
 * event under g_lock and posts kMsgCameraEvent, and WindowProc empties the queue on the window's
 * thread, where the list may be changed. The globals connect the static callback to the listening
 * dialog, so StopCameraEvents has to run before the dialog goes away: OK, Cancel, the source link
 * and the destructor call it.
 */
#include "cardwizui/CameraTypeDlg.h"

#include <strings.h>

#include <wx/choice.h>

#include <deque>
#include <mutex>
#include <utility>

#include "cardwiz/CameraSettings.h"
#include "cardwiz/CardwizTexts.h"
#include "platform/ui/Messages.h"
#include "res/Cardwiz_Res.h"
#include "vfs/VfsSource.h"
#include "vfs/VfsTypes.h"

namespace {
constexpr UINT kTypeCameraTypeTemplate = res::Cardwiz_Res::dialog::CameraTypeDialog;
constexpr int kTypeProfiles = res::Cardwiz_Res::CameraTypeDialog::Profiles;
// A camera event handed from the camera source's thread to the window.
constexpr UINT kMsgCameraEvent = WM_APP + 0x109;
constexpr int kDeviceArrived = 1, kDeviceRemoved = 2;

// The open dialog the camera source's events go to (one at a time), and the
// events on their way to it with their device names.
std::mutex g_lock;
CCameraTypeDlg* g_open = nullptr;
HWND g_openWindow = nullptr;
// Called on the camera source's thread with g_lock held, so it must not wait for the window.
std::function<std::string()> g_lastDevice;
std::deque<std::pair<int, std::string>> g_events;
}  // namespace

CCameraTypeDlg::CCameraTypeDlg(wxWindow* parent) : CDialog(kTypeCameraTypeTemplate, parent, cardwiz::ResourceInstance()) {
  OnControl(kTypeProfiles, CBN_SELCHANGE, [this] { TakeChosen(); });
  OnCommand(kSourceLink, [this] {
    StopCameraEvents();
    EndDialog(kSourceLink);
  });
}

CCameraTypeDlg::~CCameraTypeDlg() { StopCameraEvents(); }

BOOL CCameraTypeDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  FillList();
  if (cameraSource) {
    {
      // The globals are filled before the callback is set, so that the first event already finds
      // its window. Events left from an earlier dialog are dropped.
      std::lock_guard lock(g_lock);
      g_open = this;
      g_openWindow = GetSafeHwnd();
      g_lastDevice = lastCameraEvent;
      g_events.clear();
    }
    cameraSource->SetNotifyCallback(&CCameraTypeDlg::OnCameraNotify);
    m_listening = true;
  }
  return TRUE;
}

void CCameraTypeDlg::FillList() {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kTypeProfiles));
  if (!list) return;
  list->Clear();
  const auto& profiles = cardwiz::CameraProfileList();
  for (size_t i = 0; i < profiles.size(); ++i) {
    // Each entry keeps its profile's index: removals take entries out.
    list->Append(wxString::FromUTF8(profiles[i]->displayName), reinterpret_cast<void*>(i));
    // If several profiles share the type, the last one wins. If none matches, nothing is selected
    // here and profileIndex and bitmapFile keep their values.
    if (profiles[i]->cameraType == cameraType) {
      list->SetSelection(static_cast<int>(i));
      profileIndex = static_cast<int>(i);
      bitmapFile = profiles[i]->bitmapFile;
    }
  }
}

void CCameraTypeDlg::TakeChosen() {
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kTypeProfiles));
  const auto& profiles = cardwiz::CameraProfileList();
  const int chosen = list ? list->GetSelection() : -1;
  if (chosen < 0) return;
  // Row and profile index part once a row is deleted: with profiles 0, 1, 2 and the first row
  // gone, row 0 carries index 1.
  const size_t index = reinterpret_cast<size_t>(list->GetClientData(static_cast<unsigned>(chosen)));
  if (index >= profiles.size()) return;
  profileIndex = static_cast<int>(index);
  cameraType = profiles[index]->cameraType;
  bitmapFile = profiles[index]->bitmapFile;
}

// On the camera source's thread: the device is named now, before a later
// event renames it, and the window takes it over on its own thread.
int CCameraTypeDlg::OnCameraNotify(int kind, int code, int, CVfsSource*) {
  if (kind != VFS_SOURCE_CAMERA || (code != kDeviceArrived && code != kDeviceRemoved)) return 0;
  std::lock_guard lock(g_lock);
  if (!g_open) return 0;
  g_events.emplace_back(code, g_lastDevice ? g_lastDevice() : std::string());
  ::PostMessage(g_openWindow, kMsgCameraEvent, 0, 0);
  return 0;
}

LRESULT CCameraTypeDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg != kMsgCameraEvent) return CDialog::WindowProc(msg, wParam, lParam);
  std::deque<std::pair<int, std::string>> events;
  {
    std::lock_guard lock(g_lock);
    // A message posted before StopCameraEvents can still arrive after it; by then g_open is no
    // longer this dialog.
    if (g_open != this) return 0;
    // Taking the whole queue frees the lock before the list is rebuilt. A later message may find
    // the queue empty, which does no harm.
    events.swap(g_events);
  }
  for (const auto& [code, device] : events) OnCameraEvent(code, device);
  return 0;
}

void CCameraTypeDlg::OnCameraEvent(int code, const std::string& device) {
  if (code == kDeviceArrived) {
    std::string folder = cardwiz::CameraProfileFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    cardwiz::BuildCameraProfileList(folder, cameraNames);
    // Set before FillList, which selects the profile of this type. A nameless device leaves the
    // earlier type in place.
    if (!device.empty()) cameraType = "WIA_" + device;
    FillList();
    return;
  }
  auto* list = dynamic_cast<wxChoice*>(GetDlgItem(kTypeProfiles));
  if (device.empty() || !list) return;
  for (unsigned i = 0; i < list->GetCount(); ++i) {
    const std::string text = list->GetString(i).utf8_string();
    // The device name only has to start the row's text, in any case: "cam a" removes "CAM A
    // (USB)". Just the first such row goes, and the profile list itself is untouched.
    if (text.size() >= device.size() && strncasecmp(text.c_str(), device.c_str(), device.size()) == 0) {
      list->Delete(i);
      return;
    }
  }
}

void CCameraTypeDlg::StopCameraEvents() {
  if (!m_listening) return;
  m_listening = false;
  // Waits for an event in delivery; none comes after.
  cameraSource->SetNotifyCallback(nullptr);
  // Taken only after the callback is cleared: OnCameraNotify needs this lock to finish, so holding
  // it while waiting for a delivery would deadlock.
  std::lock_guard lock(g_lock);
  if (g_open == this) {
    g_open = nullptr;
    g_openWindow = nullptr;
    g_lastDevice = nullptr;
    g_events.clear();
  }
}

void CCameraTypeDlg::OnOK() {
  StopCameraEvents();
  CDialog::OnOK();
}

void CCameraTypeDlg::OnCancel() {
  StopCameraEvents();
  CDialog::OnCancel();
}
