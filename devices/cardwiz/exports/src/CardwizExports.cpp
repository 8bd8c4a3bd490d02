// The transfer library's entry points. Each builds its settings, profile
// list and windows on entry, works on the caller's thread and leaves only
// "Camera.Ini" (and the card a transfer chose) behind.

#include <strings.h>

#include <algorithm>
#include <exception>
#include <cstring>
#include <ctime>
#include <memory>

#include "Cardwiz/CardwizApi.h"
#include "cardwiz/CardTransfer.h"
#include "cardwiz/ClearSource.h"
#include "cardwiz/CardwizTexts.h"
#include "cardwiz/DownloadEngine.h"
#include "cardwiz/DriveMonitor.h"
#include "cardwiz/MediaKinds.h"
#include "cardwiz/SourceChoice.h"
#include "cardwizui/ClearConfirmDlg.h"
#include "cardwizui/DriveChoiceDlg.h"
#include "cardwizui/DriveSearch.h"
#include "cardwizui/FileExistsDlg.h"
#include "cardwizui/TransferProgressDlg.h"
#include "cardwizui/TransferWizardDlg.h"
#include "platform/Export.h"
#include "platform/Modules.h"
#include "platform/ui/Messages.h"
#include "platform/ui/MessageBox.h"
#include "vfscamera/VfsCameraSource.h"

using namespace cardwiz;

namespace {

constexpr UINT kClearCaptionText = 29;

// The card chosen by the last transfer, and the source chosen last for a
// download or a clear, while the library stays loaded.
std::string g_transferCard;
std::string g_lastSource;

// The library's windows and texts come from its resource library, which its
// start-up loads: without it the library does not load at all.
bool ResourcesLoaded(HWND) { return ResourceInstance() != nullptr; }

using LauncherSetInitMsgStringFn = void (*)(HINSTANCE);

// Start-up: the resource library, then the module handed to the common
// library's launcher hook when that library offers one.
BOOL Start(HINSTANCE self) {
  if (!ResourceInstance()) {
    MessageBox(nullptr, "Load Cardwiz_Res.dll fail!", nullptr, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  if (HMODULE common = LoadLibrary("k32Comm.dll")) {
    if (auto fn = reinterpret_cast<LauncherSetInitMsgStringFn>(GetProcAddress(common, "LauncherSetInitMsgString")))
      fn(self);
    FreeLibrary(common);
  }
  return TRUE;
}

wxWindow* WindowOf(HWND parent) { return parent ? platform::ui::GetHandleWindow(parent) : nullptr; }

void ShowLastError(HWND parent) {
  const std::string text = GetLastErrorText();
  DiscardLastError();
  if (!text.empty()) MessageBox(parent, text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
}

void Message(HWND parent, unsigned id, UINT type = MB_OK) {
  MessageBox(parent, LoadText(id).c_str(), nullptr, type);
}

// The camera source of this library, opened when a camera is asked for.
class Cameras {
 public:
  CVfsCameraSource& Source() {
    if (!m_source) {
      m_source = std::make_unique<CVfsCameraSource>(MakeProgramCameraBackend());
      // The transfer engine flushes a folder's copies once, before any of
      // their pictures leaves the camera.
      m_source->SetFlushCopies(false);
    }
    return *m_source;
  }
  std::vector<std::string> Names() { return RefreshWiaDeviceNames(Source()); }

 private:
  std::unique_ptr<CVfsCameraSource> m_source;
};

// What every entry point does first: the profiles and the saved settings.
struct Prepared {
  CCameraSettings settings;
  std::string iniPath = CameraIniPath();
  // `cameras` (may be empty) lists the attached cameras, which then lead
  // the profile list.
  explicit Prepared(const CameraNamesFn& cameras = {}) {
    std::string folder = CameraProfileFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    BuildCameraProfileList(folder, cameras);
    settings.Load(iniPath);
  }
};

// Own progress window unless the caller gave one.
struct ProgressChoice {
  std::unique_ptr<CTransferProgressDlg> own;
  CDSCWProgress* use;
  ProgressChoice(HWND parent, void* given, UINT caption) {
    if (given) {
      use = static_cast<CDSCWProgress*>(given);
    } else {
      own = std::make_unique<CTransferProgressDlg>(WindowOf(parent), caption);
      use = own.get();
    }
  }
};

// Asks for the source when there is more than one; with none, offers to
// look again (Retry) or give up. False when the user gave up or cancelled.
bool ChooseSource(HWND parent, Cameras& cameras, SourceCandidate& chosen, bool* cancelled) {
  *cancelled = false;
  std::vector<SourceCandidate> all;
  while ((all = ListSources(CardRoots(), cameras.Names())).empty()) {
    if (MessageBox(parent, LoadText(kTextCardNotReady).c_str(), nullptr, MB_RETRYCANCEL | MB_ICONWARNING) != IDRETRY) {
      *cancelled = true;
      return false;
    }
  }
  if (all.size() == 1) {
    chosen = all.front();
  } else {
    CDriveChoiceDlg dialog(WindowOf(parent));
    for (size_t i = 0; i < all.size(); ++i) {
      dialog.texts.push_back(all[i].cardRoot.empty() ? all[i].label : cardwizui::DriveShownName(all[i].cardRoot));
      if (all[i].label == g_lastSource) dialog.chosen = static_cast<int>(i);
    }
    if (dialog.DoModal() != IDOK || dialog.chosen < 0 || static_cast<size_t>(dialog.chosen) >= all.size()) {
      *cancelled = true;
      return false;
    }
    chosen = all[static_cast<size_t>(dialog.chosen)];
  }
  g_lastSource = chosen.label;
  return true;
}

void UseSource(CCameraSettings& s, const SourceCandidate& c) {
  s.sourceFolderSelection = 0;
  if (!c.cameraType.empty()) {
    s.cameraType = c.cameraType;
    return;
  }
  const std::vector<std::string> roots = CardRoots();
  const auto it = std::find(roots.begin(), roots.end(), c.cardRoot);
  s.drive = static_cast<int>(it - roots.begin());
  // The card's profile: the camera whose folders it holds, else the generic card.
  s.cameraType = c.profileKey.empty() ? LoadText(kTextGenericCamera) : c.profileKey;
}

std::string CardOfDrive(int drive) {
  const std::vector<std::string> roots = CardRoots();
  return drive >= 0 && static_cast<size_t>(drive) < roots.size() ? roots[static_cast<size_t>(drive)] : std::string();
}

std::tm Now() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  return now;
}

bool Download(HWND parent, CCameraSettings& settings, CDSCWProgress* progress, Cameras& cameras) {
  TransferContext ctx;
  ctx.options = settings;
  ctx.parent = parent;
  ctx.progress = progress;
  ctx.showSummary = [parent](const std::string& text) { MessageBox(parent, text.c_str(), nullptr, MB_OK | MB_ICONINFORMATION); };
  ctx.askYesNo = [parent](const std::string& question) {
    return MessageBox(parent, question.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
  };
  ctx.askExisting = [parent](const std::string& destination) {
    CFileExistsDlg dialog(WindowOf(parent));
    dialog.text = destination;
    const INT_PTR answer = dialog.DoModal();
    return answer == CFileExistsDlg::kOverwrite || answer == CFileExistsDlg::kOverwriteAll ? static_cast<int>(answer)
                                                                                          : kAnswerKeepExisting;
  };
  DownloadSource source;
  source.cardRoot = CardOfDrive(settings.drive);
  if (settings.cameraType.rfind("WIA_", 0) == 0 && settings.sourceFolderSelection == 0) source.camera = &cameras.Source();
  const bool ok = DownloadToDestination(ctx, source, Now());
  settings.previousFolder = ctx.options.previousFolder;
  settings.lastDcfFolderName = ctx.options.lastDcfFolderName;
  return ok;
}

void Finish(const CCameraSettings& s, DSCWSTATUS* status) {
  if (!status) return;
  status->addToAlbum = s.downloadToAlbum;
  std::memset(status->folder, 0, sizeof status->folder);
  std::strncpy(status->folder, s.previousFolder.c_str(), sizeof status->folder - 1);
}

void Succeeded(const Prepared& p, char* folder, size_t folderSize) {
  p.settings.SavePreviousFolder(p.iniPath);
  p.settings.SaveLastDcfNames(p.iniPath);
  if (folder && folderSize > 0) {
    std::strncpy(folder, p.settings.previousFolder.c_str(), folderSize - 1);
    folder[folderSize - 1] = '\0';
  }
}

std::string Text(const char* folder, size_t size) {
  return folder ? std::string(folder, strnlen(folder, size)) : std::string();
}

}  // namespace

extern "C" {

// Called by the module loader (platform/Modules.h) when the library is first
// loaded and when it is let go.
VMB_EXPORT BOOL DllMain(HINSTANCE self, DWORD reason, void*) {
  if (reason == 1) return Start(self);
  if (reason == 0) ReleaseResourceInstance();
  return TRUE;
}

int dscwCreateWizard(HWND parent, char* folder, size_t folderSize, void* progress, const char*, DSCWSTATUS* status) {
  if (!ResourcesLoaded(parent)) return 0;
  LoadExtraExtensions(status);
  // The attached cameras are offered with the camera profiles.
  Cameras cameras;
  Prepared p([&cameras] { return cameras.Names(); });
  ProgressChoice bar(parent, progress, 0);
  p.settings.LoadPreviousFolder(p.iniPath);
  CTransferWizardDlg wizard(WindowOf(parent));
  wizard.settings = p.settings;
  wizard.settings.currentFolder = Text(folder, folderSize);
  wizard.cameraSource = &cameras.Source();
  wizard.lastCameraEvent = [&cameras] { return cameras.Source().GetLastEventDevice(); };
  wizard.cameraNames = [&cameras] { return cameras.Names(); };
  const INT_PTR answer = wizard.DoModal();
  p.settings = wizard.settings;
  p.settings.Save(p.iniPath);
  int result = 0;
  if (answer == IDOK) {
    bool cancelled = false;
    SourceCandidate chosen;
    bool go = true;
    // A card or camera source with nothing chosen yet: find it now.
    if (p.settings.sourceFolderSelection == 0 && p.settings.cameraType.rfind("WIA_", 0) != 0 &&
        CardOfDrive(p.settings.drive).empty()) {
      go = ChooseSource(parent, cameras, chosen, &cancelled);
      if (go) UseSource(p.settings, chosen);
    }
    if (go && Download(parent, p.settings, bar.use, cameras)) {
      Succeeded(p, folder, folderSize);
      result = 1;
    } else if (!cancelled) {
      ShowLastError(parent);
    }
  }
  Finish(p.settings, status);
  return result;
}

int dscwDownloadFromMemorycard(HWND parent, char* folder, size_t folderSize, void* progress, const char*,
                               DSCWSTATUS* status) {
  if (!ResourcesLoaded(parent)) return 0;
  LoadExtraExtensions(status);
  Prepared p;
  ProgressChoice bar(parent, progress, 0);
  p.settings.currentFolder = Text(folder, folderSize);
  Cameras cameras;
  SourceCandidate chosen;
  bool cancelled = false;
  if (!ChooseSource(parent, cameras, chosen, &cancelled)) {
    if (!cancelled) ShowLastError(parent);
    return 0;
  }
  UseSource(p.settings, chosen);
  p.settings.Save(p.iniPath);
  p.settings.LoadPreviousFolder(p.iniPath);
  int result = 0;
  if (Download(parent, p.settings, bar.use, cameras)) {
    Succeeded(p, folder, folderSize);
    result = 1;
  } else {
    ShowLastError(parent);
  }
  Finish(p.settings, status);
  return result;
}

int dscwClear(HWND parent, void* progress) {
  if (!ResourcesLoaded(parent)) return 0;
  Prepared p;
  ProgressChoice bar(parent, progress, kClearCaptionText);
  Cameras cameras;
  SourceCandidate chosen;
  bool cancelled = false;
  if (!ChooseSource(parent, cameras, chosen, &cancelled)) {
    if (!cancelled) ShowLastError(parent);
    return 0;
  }
  UseSource(p.settings, chosen);
  p.settings.sourceFolderSelection = 0;
  CClearConfirmDlg confirm(WindowOf(parent), [](int drive) { return CardOfDrive(drive); });
  confirm.settings = p.settings;
  const INT_PTR answer = confirm.DoModal();
  // The source may have been changed in the confirmation: it is what is
  // saved and what is cleared.
  p.settings = confirm.settings;
  p.settings.Save(p.iniPath);
  if (answer != IDOK) return 0;
  TransferContext ctx;
  ctx.options = p.settings;
  ctx.parent = parent;
  ctx.progress = bar.use;
  const bool camera = strncasecmp(p.settings.cameraType.c_str(), "WIA_", 4) == 0;
  const bool ok = ClearSource(ctx, camera ? std::string() : CardOfDrive(p.settings.drive), camera ? &cameras.Source() : nullptr);
  if (!ok) {
    ShowLastError(parent);
    return 0;
  }
  return 1;
}

int dscwTransferToMemorycard(HWND parent, char** paths, int32_t* count, uint32_t sizeLow, uint32_t sizeHigh,
                             void* progress, int companions) {
  if (!ResourcesLoaded(parent)) return 0;
  if (!paths || !count || *count <= 0) return 0;
  CCameraSettings settings;
  const std::string ini = CameraIniPath();
  settings.Load(ini);
  settings.LoadLastDcfNames(ini);
  {
    std::string folder = CameraProfileFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    BuildCameraProfileList(folder, {});
  }
  std::vector<std::string> cards;
  for (const std::string& root : CardRoots())
    if (GetDriveFreeBytes(root) != ~uint64_t{0}) cards.push_back(root);
  if (cards.empty()) {
    Message(parent, kTextNoCard);
    return 0;
  }
  std::string card;
  if (cards.size() == 1) {
    card = cards.front();
  } else {
    CDriveChoiceDlg dialog(WindowOf(parent));
    for (const std::string& root : cards) dialog.texts.push_back(cardwizui::DriveShownName(root));
    for (size_t i = 0; i < cards.size(); ++i)
      if (cards[i] == g_transferCard) dialog.chosen = static_cast<int>(i);
    if (dialog.DoModal() != IDOK || dialog.chosen < 0 || static_cast<size_t>(dialog.chosen) >= cards.size()) return 0;
    card = cards[static_cast<size_t>(dialog.chosen)];
  }
  g_transferCard = card;
  const uint64_t total = (uint64_t{sizeHigh} << 32) | sizeLow;
  if (GetDriveFreeBytes(card) < total) {
    Message(parent, kTextNoRoomOnCard);
    return 0;
  }
  std::vector<std::string> list(paths, paths + *count);
  ProgressChoice bar(parent, progress, 0);
  TransferContext ctx;
  ctx.options = settings;
  ctx.parent = parent;
  ctx.progress = bar.use;
  const bool ok = TransferFilesToCard(ctx, card, list, companions != 0);
  // The caller's array takes the new order; the strings it owns are reused,
  // so only the pointers move.
  std::vector<char*> reordered;
  for (const std::string& kept : list)
    for (int32_t i = 0; i < *count; ++i)
      if (paths[i] && kept == paths[i] &&
          std::find(reordered.begin(), reordered.end(), paths[i]) == reordered.end()) {
        reordered.push_back(paths[i]);
        break;
      }
  std::copy(reordered.begin(), reordered.end(), paths);
  *count = static_cast<int32_t>(reordered.size());
  if (!ok) ShowLastError(parent);
  return ok ? 1 : 0;
}

int dscwRegisterCallBack(DSCW_CARD_CALLBACK callback, int32_t value) {
  try {
    CardMonitor().Register(callback, value);
  } catch (const std::exception&) {
    return 0;  // the polling thread could not be started
  }
  return 1;
}

int32_t dscwGetCallBack(DSCW_CARD_CALLBACK* callback, int32_t* value) {
  const int32_t stored = CardMonitor().GetValue();
  if (callback) *callback = CardMonitor().GetCallback();
  if (value) *value = stored;
  return stored;
}

}  // extern "C"
