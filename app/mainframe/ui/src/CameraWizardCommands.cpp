/*
 * Runs the memory card library's wizard, download, clear and copy functions from menu commands.
 * Each run loads the library anew and frees it afterwards, and the camera source's notifications
 * are switched off in the meantime. A download can add its target to the album's watched folders
 * and then opens the folder the library gave back. Copying sends the real paths of the selected
 * items to the card. If the library or the function can't be found, the command does nothing.
 */
#include "mainframeui/CameraWizardCommands.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "Cardwiz/CardwizApi.h"
#include "appcore/FileKinds.h"
#include "browser/FileSelection.h"
#include "mainframeui/CommandFacts.h"
#include "mainframe/BrowseSession.h"
#include "mainframeui/CommandWindow.h"
#include "mainframeui/SourceEvents.h"
#include "platform/Modules.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsTypes.h"
#include "vfsalbum/VfsAlbumSource.h"
#include "vfsalbumui/ManageAlbumDialog.h"

namespace {

// Empty stands for the default library name. Being a local static, the string is created on first
// use, so it is ready however early UseLibraryPath is called.
std::string& LibraryPath() {
  static std::string path;
  return path;
}

// The kinds a card takes: pictures, videos and sounds.
constexpr DWORD kCardKinds = 1 | 2 | 4;

// The library for one call, freed when this goes.
class Library {
 public:
  Library() : m_module(LoadLibrary(LibraryPath().empty() ? cardwiz::kLibraryName : LibraryPath().c_str())) {}
  ~Library() {
    if (m_module) FreeLibrary(m_module);
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  template <class Fn>
  Fn Entry(const char* name) const {
    // Gives null both when the library didn't load and when it lacks the name, so callers need a
    // single test. The pointer is good only while this object lives.
    return m_module ? reinterpret_cast<Fn>(GetProcAddress(m_module, name)) : nullptr;
  }

 private:
  HMODULE m_module;
};

// The camera source hears nothing of its devices while the library works
// with them.
class CameraNotifyOff {
 public:
  CameraNotifyOff() : m_source(CVfsManager::Instance().GetSource(VFS_SOURCE_CAMERA)) {
    // The source may be absent, in which case both constructor and destructor do nothing.
    if (m_source) m_source->SetNotifyCallback(nullptr);
  }
  // The frame's handler of source events takes them again.
  ~CameraNotifyOff() {
    if (m_source) m_source->SetNotifyCallback(&CSourceEventCommands::OnSourceNotify);
  }
  CameraNotifyOff(const CameraNotifyOff&) = delete;
  CameraNotifyOff& operator=(const CameraNotifyOff&) = delete;

 private:
  CVfsSource* m_source;
};

// Adds the destination to the album's watched folders and reads it in,
// unless the album watches it already.
void WatchInAlbum(CCommandWindow& frame, const std::string& folder) {
  CVfsAlbumSource* album = GetProgramAlbumSource();
  if (!album || folder.empty()) return;
  // The stored list is loaded first, so that the comparison and the later save work on the full
  // set.
  album->LoadWatchedFolders();
  // Trailing slashes don't make a different folder: "/photos/" and "/photos" compare equal. The
  // size test keeps the root "/" from shrinking to nothing.
  const auto trimmed = [](std::string_view p) {
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    return p;
  };
  for (int i = 0; i < album->GetWatchedFolderCount(); ++i)
    if (trimmed(album->GetWatchedFolder(i).szPath) == trimmed(folder)) return;
  if (!album->AddWatchedFolder(folder, TRUE)) return;
  album->SaveWatchedFolders();
  album->SyncWatchedFolders(TRUE, {folder}, nullptr, nullptr);
  (void)frame;
}

// The pointers borrow from the strings passed in. That vector must outlive the result and stay
// unchanged, so don't pass a temporary.
std::vector<const char*> Pointers(const std::vector<std::string>& texts) {
  std::vector<const char*> out;
  for (const std::string& t : texts) out.push_back(t.c_str());
  return out;
}

}  // namespace

// Takes effect with the next command, since the path is read whenever a Library is made.
void CCameraWizardCommands::UseLibraryPath(const std::string& path) { LibraryPath() = path; }

CCameraWizardCommands::CCameraWizardCommands(CBrowseSession& session, CCommandWindow& window) : CFrameCommands(session, window) {
  OnCommand(cardwiz_cmd::kCameraWizard, [this] { RunDownload(cardwiz::kCreateWizard); });
  OnCommand(cardwiz_cmd::kDownloadFromCard, [this] { RunDownload(cardwiz::kDownloadFromMemorycard); });
  OnCommand(cardwiz_cmd::kClearCard, [this] { ClearCard(); });
  OnCommand(cardwiz_cmd::kCopyToCard, [this] { CopyToCard(); });
  for (UINT id : {cardwiz_cmd::kCameraWizard, cardwiz_cmd::kClearCard})
    OnUpdateCommandUI(id, [](CCmdUI* ui) { ui->Enable(TRUE); });
  OnUpdateCommandUI(cardwiz_cmd::kDownloadFromCard, [this](CCmdUI* ui) { UpdateDownload(ui); });
  OnUpdateCommandUI(cardwiz_cmd::kCopyToCard, [this](CCmdUI* ui) { UpdateCopyToCard(ui); });
}

std::string CCameraWizardCommands::FolderPath() { return Session().Folder(); }

// Files are downloaded into the shown folder, so there has to be one and it must be writable.
void CCameraWizardCommands::UpdateDownload(CCmdUI* ui) {
  const std::string folder = FolderPath();
  ui->Enable(!folder.empty() && !CVfsManager::Instance().IsReadOnly(folder) ? TRUE : FALSE);
}

void CCameraWizardCommands::UpdateCopyToCard(CCmdUI* ui) {
  bool on = false;
  if (const auto selection = Session().Selection(SELECT_SELECTED, kSelectAllKinds, true)) {
    on = selection->GetCount() > 0;
    for (int32_t i = 0; on && i < selection->GetCount(); ++i) {
      const CBrowseSession::ItemFacts item = selection->GetFacts(i);
      // One unsuitable item disables the command and ends the loop. The kinds are bits: kind 2 & 7
      // gives 2 and passes, kind 8 & 7 gives 0 and fails.
      on = item.index >= 0 && (static_cast<DWORD>(item.kind) & kCardKinds) != 0 && !selection->ContainsParentEntry();
    }
  }
  ui->Enable(on ? TRUE : FALSE);
}

// Serves both the wizard and the plain download, which differ only in the entry name. The folder
// buffer goes in with the shown folder and comes back with the one to open.
void CCameraWizardCommands::RunDownload(const char* entry) {
  CCommandWindow& frame = Owner();
  std::string destination;
  int result = 0;
  {
    const CameraNotifyOff notifyOff;
    const Library library;
    auto run = library.Entry<PFN_DSCWCREATEWIZARD>(entry);
    if (!run) return;
    std::vector<std::string> images, videos, sounds;
    appcore::GetMediaExtensionLists(images, videos, sounds);
    // Named variables keep these arrays alive throughout the call, as status holds bare pointers
    // to them.
    const std::vector<const char*> imagePtrs = Pointers(images), videoPtrs = Pointers(videos),
                                   soundPtrs = Pointers(sounds);
    DSCWSTATUS status{};
    status.imageExtensions = imagePtrs.data();
    status.imageCount = static_cast<int32_t>(imagePtrs.size());
    status.videoExtensions = videoPtrs.data();
    status.videoCount = static_cast<int32_t>(videoPtrs.size());
    status.audioExtensions = soundPtrs.data();
    status.audioCount = static_cast<int32_t>(soundPtrs.size());
    char folder[sizeof status.folder] = {};
    const std::string shown = Session().Folder();
    // The buffer starts zeroed and its last byte is never written, so a longer path is cut but
    // still terminated.
    std::strncpy(folder, shown.c_str(), sizeof folder - 1);
    result = run(frame.WindowHandle(), folder, sizeof folder, nullptr, "", &status);
    // Both buffers are ended again after the call, because the code below reads them as strings
    // whatever the library wrote.
    status.folder[sizeof status.folder - 1] = '\0';
    folder[sizeof folder - 1] = '\0';
    if (result && status.addToAlbum) {
      CBrowseSession::CommandBracket bracket(Session());
      WatchInAlbum(frame, status.folder);
    }
    if (result) destination = folder;
  }
  if (result && !destination.empty()) Session().RequestBrowse(destination);
}

void CCameraWizardCommands::ClearCard() {
  const CameraNotifyOff notifyOff;
  const Library library;
  if (auto clear = library.Entry<PFN_DSCWCLEAR>(cardwiz::kClear)) clear(Owner().WindowHandle(), nullptr);
}

void CCameraWizardCommands::CopyToCard() {
  CCommandWindow& frame = Owner();
  const CameraNotifyOff notifyOff;
  CBrowseSession::CommandBracket bracket(Session());
  const auto selection = Session().Selection(SELECT_SELECTED, kSelectAllKinds, true);
  if (!selection) return;
  std::vector<std::string> paths;
  uint64_t total = 0;
  for (int32_t i = 0; i < selection->GetCount(); ++i) {
    const CBrowseSession::ItemFacts item = selection->GetFacts(i);
    const std::string path = selection->GetRealPath(i);
    // Items without a valid index or a real path are left out, and their size isn't counted
    // either.
    if (item.index < 0 || path.empty()) continue;
    paths.push_back(path);
    total += item.size;
  }
  if (paths.empty()) return;
  std::vector<char*> pointers;
  // Pointers are taken only once paths is complete; a later push_back could move the strings and
  // leave them dangling.
  for (std::string& p : paths) pointers.push_back(p.data());
  int32_t count = static_cast<int32_t>(pointers.size());
  const Library library;
  // The byte total travels as two 32-bit halves: 5368709120 bytes (5 GiB) go as low 1073741824 and
  // high 1.
  if (auto transfer = library.Entry<PFN_DSCWTRANSFERTOMEMORYCARD>(cardwiz::kTransferToMemorycard))
    transfer(frame.WindowHandle(), pointers.data(), &count, static_cast<uint32_t>(total),
             static_cast<uint32_t>(total >> 32), nullptr, 1);
  // Comes after the transfer, which still needs the files behind those paths.
  selection->ReleaseRealPaths(FALSE);
}
