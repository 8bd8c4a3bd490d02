/*
 * Brings reports from the file sources and from drive mounts to the main window and answers them
 * with tree rebuilds, list refreshes, status texts or dialogs. A source's report goes through the
 * shared notifier to the UI thread, where OnSourceMessage picks a handler by the source's kind,
 * and the handler's result travels back to the source. Mount changes are posted instead, and
 * nobody waits for them. Both paths look up the current command group only when they run on the UI
 * thread, so a report that comes after closing finds none and does nothing.
 */
#include "mainframeui/SourceEvents.h"

#include <algorithm>
#include <span>

#include "appcommon/AppText.h"
#include "mainframeui/CommandHost.h"
#include "platform/Volumes.h"
#include "platform/ui/Messages.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsZipSource.h"
#include "vfsui/ZipPasswordDialog.h"
#include "vfscatalog/VfsCatalogSource.h"
#include "vfscatalogui/CatalogTexts.h"
#include "vfscatalogui/CatalogDialogs.h"
#include "vfscatalog/DiscDrives.h"
#include "vfscamera/VfsCameraSource.h"
#include "appcore/Preferences.h"

namespace {

// Not an owner. It is set when the frame is created, not in the constructor, and cleared on
// closing, so Instance() can return null.
CSourceEventCommands* g_sourceEvents = nullptr;

}  // namespace

CSourceEventCommands::CSourceEventCommands(CCommandHost& frame, CFolderPaneOperations& folders)
    : CFrameCommands(frame), m_folders(folders) {
  // Handlers also post this command when the rebuild should run later, rather than inside the
  // report being handled.
  OnCommand(kCmdRebuildTree, [this] { RebuildTree(); });
}

CSourceEventCommands::~CSourceEventCommands() {
  // Repeats part of OnFrameClosing for a group destroyed without it. The comparison below keeps an
  // old group from clearing the pointer of a newer one.
  m_monitor.Stop();
  if (g_sourceEvents == this) g_sourceEvents = nullptr;
}

CSourceEventCommands* CSourceEventCommands::Instance() { return g_sourceEvents; }

CSourceNotifier& CSourceEventCommands::Notifier() {
  // Lives as long as the process: a worker may still report while the
  // window goes; its report then finds no window and is answered 0.
  static CSourceNotifier notifier(
      appcommon::LoadAppText(res::Vmb_Res::text::SearchResults),
      [](SOURCENOTIFY& record) {
        // This call has to wait for its result: the record is captured by reference and the source
        // needs the answer.
        return static_cast<int>(platform::ui::CallOnUiThread([&record]() -> LRESULT {
          CSourceEventCommands* group = Instance();
          return group ? group->OnSourceMessage(record) : 0;
        }));
      });
  return notifier;
}

int CSourceEventCommands::OnSourceNotify(int kind, int code, int value, CVfsSource* source) {
  // A camera's report names the device that came or went.
  return Notifier().Notify(kind, code, value, source, [](SOURCENOTIFY& record) {
    // A source that is null or not a camera fails the cast and leaves text4 alone. OnCameraReport
    // browses to this device when code 1 arrives.
    if (auto* camera = dynamic_cast<CVfsCameraSource*>(record.source)) record.text4 = camera->GetLastEventDevice();
  });
}

void CSourceEventCommands::OnFrameCreated() {
  // Set before the callback and the monitor are installed, so that the first report already finds
  // this group.
  g_sourceEvents = this;
  // Builds the static notifier now, so its text is loaded here and not during a worker's first
  // report.
  Notifier();
  CVfsManager::Instance().SetNotifyCallback(&CSourceEventCommands::OnSourceNotify);
  // The tree's edits switch the list's folder watch off while they run.
  m_folders.SetTreeWatchSwitch([this](bool on) { Session().EnableWatch(on); });
  // Drives present now, so that their removal is known by its kind.
  for (const platform::MountEntry& m : platform::DriveMounts(platform::ReadMountTable()))
    m_devices.Remember(m.mountPoint, GetDriveTypeA(m.mountPoint.c_str()));
  m_monitor.Start([](const platform::MountChange& change) {
    // The change is copied into the posted call because the reference may not outlive this
    // callback.
    platform::ui::PostToUiThread([change] {
      if (CSourceEventCommands* group = Instance()) group->OnMountChange(change);
    });
  });
}

void CSourceEventCommands::OnFrameClosing() {
  // The sources are cut off first, then the monitor; only then are waiting results dropped, so
  // that new reports don't fill the queue again.
  CVfsManager::Instance().SetNotifyCallback(nullptr);
  m_monitor.Stop();
  Notifier().ClearPending();
  if (g_sourceEvents == this) g_sourceEvents = nullptr;
}

int CSourceEventCommands::OnSourceMessage(SOURCENOTIFY& record) {
  ++m_handled;
  switch (record.kind) {
    case VFS_SOURCE_CAMERA: return OnCameraReport(record);
    case VFS_SOURCE_SEARCH: return OnSearchReport(record);
    case VFS_SOURCE_ZIP: return OnZipReport(record);
    case VFS_SOURCE_CATALOG: {
      // A catalogued disc is needed: the user is asked to insert it.
      auto* catalog = dynamic_cast<CVfsCatalogSource*>(record.source);
      return catalog && record.value == 1 ? AskInsertDisc(*catalog, Frame().WindowHandle()) : 0;
    }
    default: return 0;
  }
}

int CSourceEventCommands::OnCameraReport(const SOURCENOTIFY& record) {
  CVfsManager& vfs = CVfsManager::Instance();
  const std::string& folder = Frame().Session().Folder();
  // Whether the list shows a folder of a camera that is still there.
  const auto onDevice = [&] {
    return !folder.empty() && vfs.FindSourceIndex(folder) == VFS_SOURCE_CAMERA && vfs.IsFolder(folder);
  };
  switch (record.code) {
    case 1:
      // The tree is rebuilt first so that it can hold the new device before it is asked to browse
      // there.
      RebuildTree();
      if (!record.text4.empty()) {
        m_folders.BrowseTreeTo(record.text4);
      }
      break;
    case 2:
      if (onDevice()) {
        Frame().Session().RequestRefresh();
      } else {
        // Posted, so the source gets its answer without waiting for the rebuild.
        Frame().PostCommand(kCmdRebuildTree);
      }
      break;
    case 3:
    case 4:
      if (onDevice()) Frame().Session().RequestRefresh();
      break;
    default: break;
  }
  return 0;
}

int CSourceEventCommands::OnSearchReport(const SOURCENOTIFY& record) {
  CVfsManager& vfs = CVfsManager::Instance();
  const std::string& folder = Frame().Session().Folder();
  const auto showsResults = [&] {
    if (folder.empty() || vfs.FindSourceIndex(folder) != VFS_SOURCE_SEARCH) return false;
    const DWORD attributes = vfs.GetFileAttributes(folder);
    // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so it must be ruled out
    // before that bit is tested.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
  };
  // The waiting results join the list in one refresh.
  const auto appendPending = [&] {
    // Taking the results empties the queue; their content is not used, as the refresh reads the
    // folder again. If ten results wait, the first report that gets here causes one refresh, and
    // later ones that find the queue empty cause none.
    if (Notifier().TakePending().empty()) return;
    Frame().Session().Busy().Begin();
    Frame().Session().RequestRefresh();
    Frame().Session().Busy().End();
  };
  if (record.code == kSearchFound || record.code == kSearchDeleted) {
    // When the list shows another folder the results stay queued, until a later report takes them
    // or the end of the search clears them.
    if (showsResults()) appendPending();
    return 0;
  }
  if (!Session().HasLeftPane()) return 0;
  // From here the record's value decides, not its code.
  switch (record.value) {
    case kSearchStarts:
      Frame().Session().Busy().Begin();
      Frame().Session().RequestRefresh();
      Frame().Session().Busy().End();
      break;
    case kSearchFolder:
      if (record.source) {
        const std::string text = appcommon::FormatText(appcommon::LoadAppText(kSearchingFolderText), {record.text1});
        Session().ShowStatus(CBrowseSession::StatusPart::Passing, text);
      }
      break;
    case kSearchEnds:
    case 4:
      if (showsResults()) {
        appendPending();
      } else {
        // Nobody is looking at the results, so they are dropped and don't mix with those of the
        // next search.
        Notifier().ClearPending();
      }
      Frame().UpdateStatusTexts();
      break;
    default: break;
  }
  return 0;
}

int CSourceEventCommands::OnZipReport(const SOURCENOTIFY& record) {
  auto* zip = dynamic_cast<CVfsZipSource*>(record.source);
  if (!zip) return 0;
  if (record.value == VFS_ZIP_ERROR) {
    ShowZipError(*zip, Frame().WindowHandle());
    return 0;
  }
  if (record.value != VFS_ZIP_PASSWORD_NEEDED) return 0;
  // The password goes back through this buffer, which belongs to the source; the return value only
  // says whether one was entered.
  char* buffer = zip->GetAnswerBuffer();
  const int size = zip->GetAnswerSize();
  if (!buffer || size <= 0) return VFS_ANSWER_PASSWORD_CANCELLED;  // nowhere to put one
  const std::string entry = zip->GetPasswordEntry();
  // A password that does not fit the source's buffer is asked again, never
  // reported as given.
  for (;;) {
    std::string typed;
    bool ok;
    // A handler set here takes the place of the dialog.
    if (m_askPassword) {
      ok = m_askPassword(entry, typed);
    } else {
      CZipPasswordDialog dlg(Frame().Window());
      dlg.m_entry = entry;
      ok = dlg.DoModal() == IDOK;
      // Swapped rather than copied, so the dialog is left with the empty string and the text
      // exists only in `typed`.
      typed.swap(dlg.m_password);
    }
    // A step that is neither Given nor Cancelled goes round the loop and asks again.
    const PasswordStep step = TakeZipPassword(ok, typed, std::span<char>(buffer, static_cast<size_t>(size)));
    // Overwritten on every pass, before any return, so the string does not release its memory with
    // the password still in it.
    std::fill(typed.begin(), typed.end(), '\0');
    if (step == PasswordStep::Given) return VFS_ANSWER_PASSWORD_ENTERED;
    if (step == PasswordStep::Cancelled) return VFS_ANSWER_PASSWORD_CANCELLED;
  }
}

void CSourceEventCommands::OnMountChange(const platform::MountChange& change) {
  const bool arrival = change.kind == platform::MountChange::Kind::Added;
  // A removed drive is gone: the kind remembered at its arrival decides.
  OnDriveChange(arrival, change.mountPoint, arrival ? GetDriveTypeA(change.mountPoint.c_str()) : DRIVE_UNKNOWN);
}

void CSourceEventCommands::OnDriveChange(bool arrival, const std::string& root, UINT driveType) {
  // The window's state is gathered first and m_devices decides from it; the lines after OnEvent
  // only carry out its answer.
  DeviceContext ctx;
  ctx.idle = Frame().Session().Busy().IsIdle();
  ctx.rootSelected = m_folders.TreeRootSelected();
  ctx.returnFlag = m_folders.TreeLostDrive();
  ctx.autoDetectCd = Frame().Preferences().AutoDetectCDInsertedforScanCD == 1;
  ctx.catalogExists = dynamic_cast<CVfsCatalogSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_CATALOG));
  const DeviceActions actions =
      m_devices.OnEvent(arrival ? DeviceEvent::Arrival : DeviceEvent::Removal, root, driveType, ctx);
  if (actions.refreshDriveItem) m_folders.TreeDriveArrived(root);
  if (actions.treeRemoval) m_folders.TreeDeviceChanged(root);
  // The count comes from the decision: 2 posts the command twice, 0 not at all.
  for (int i = 0; i < actions.rebuildPosts; ++i) Frame().PostCommand(kCmdRebuildTree);
  // Last, because the question is modal and the tree should be up to date before it opens.
  if (actions.askCatalog) OfferToCatalog(root);
}

void CSourceEventCommands::OfferToCatalog(const std::string& root) {
  auto* catalog = dynamic_cast<CVfsCatalogSource*>(CVfsManager::Instance().GetSource(VFS_SOURCE_CATALOG));
  VOLUMEINFO volume{};
  if (!catalog || !CDiscDrives::Current().ReadVolume(root, &volume)) return;
  // Done before the lookup, so that the drive's serial number is also set for a disc that is
  // already in the catalog.
  catalog->SetDriveSerial(root, volume.SerialNumber);
  std::string name;
  if (catalog->FindDiscBySerial(volume.SerialNumber, &name)) return;  // catalogued already
  CAddDiscPromptDlg prompt(Frame().Window());
  const INT_PTR answer = prompt.DoModal();
  // Stored whatever the answer, so ticking the box and then cancelling still turns the question
  // off. OnDriveChange passes the setting on as true only when it is 1.
  Frame().Preferences().AutoDetectCDInsertedforScanCD = prompt.m_doNotAskAgain ? 0 : 1;
  if (answer != IDOK) return;
  // The service is optional; without it, accepting has no further effect.
  if (Frame().Services().addDiscToCatalog) Frame().Services().addDiscToCatalog(1, root);
}

void CSourceEventCommands::RebuildTree() {
  if (!Session().HasLeftPane()) return;
  // Begin and End are paired by hand, so a return added between them would leave the session busy.
  Frame().Session().Busy().Begin();
  // The place kept through the rebuild stays in sight.
  m_folders.RebuildTree(true);
  Frame().Session().Busy().End();
}
