/*
 * Runs the features kept in separate libraries: a web downloader and the video library's capture,
 * convert and trim dialogs. Entries are looked up by name at run time, so a feature whose library
 * is absent does not stop the program. The video library is loaded for one call and freed again,
 * while the downloader stays loaded in m_download until a second command, a notification that ends
 * it, or the closing of the frame. The enabled states of convert and trim are kept in m_cache and
 * marked dirty when the folder or the selection changes.
 */
#include "mainframeui/FeatureLibraryCommands.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "appcore/MessageBoxes.h"
#include "appcore/ProgramIds.h"
#include "browser/FileSelection.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PanePlaceholders.h"
#include "mainframeui/PictureCommandSupport.h"
#include "platform/Modules.h"
#include "platform/Paths.h"
#include "platform/ui/MessageBox.h"
#include "res/Vmb_Res.h"
#include "vfs/VfsManager.h"

namespace featurelib {
namespace {

constexpr UINT kTextNoLibrary = res::Vmb_Res::text::NoLibrary;
constexpr UINT kTextDownloadEnd = res::Vmb_Res::text::DownloadEnd;
constexpr UINT kTextDownloadFailure = res::Vmb_Res::text::DownloadFailure;  // 26501-26505 for codes 2 to 6
constexpr LPARAM kNoFilesFound = 9999;
constexpr size_t kPathBuffer = 260;

using StartDownloadFn = int (*)(HINSTANCE, HWND);
using StopDownloadFn = void (*)();
using GetDownloadFolderFn = int (*)(char*);
using GetDownloadFileNumFn = int (*)();
using CaptureFn = int (*)(HWND, const char* folder);
using SwitchPluginFn = int (*)(HWND);
using ConvertFn = int (*)(HWND, const char* path, int mail);
using TrimFn = int (*)(HWND, const char* path);

std::map<std::string, std::string>& LibraryPaths() {
  // Paths set through UseLibraryPath, by library name.
  static std::map<std::string, std::string> paths;
  return paths;
}

// Feature libraries are bound by their full path in the program folder.
HMODULE LoadFeature(const char* name) {
  // An empty path in the map counts as none, and the program folder is used.
  const auto it = LibraryPaths().find(name);
  const std::string path =
      it != LibraryPaths().end() && !it->second.empty() ? it->second : platform::ResolveModulePath(name).string();
  return LoadLibrary(path.c_str());
}

// A null module gives a null entry, so callers need to test just the result. The cast is
// unchecked: Fn must match the signature the library exports.
template <typename Fn>
Fn LibraryEntry(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr;
}

// Calls `fn` with the video library's entry `name`; the library is freed
// at once. The result of the call, or `missing` without library or entry.
template <typename Fn, typename Call>
int WithVideoEntry(const char* name, int missing, Call call) {
  HMODULE module = LoadFeature(kVideoLibrary);
  int result = missing;
  if (auto fn = LibraryEntry<Fn>(module, name)) result = call(fn);
  // The entry's code may be unmapped from here on, so `call` must not keep the pointer it was
  // given.
  if (module) FreeLibrary(module);
  return result;
}

// VideoCommand calls this before it enters the library, so that the session is not holding files
// the library is to work on.
void ClearPreview(CCommandHost& frame) { frame.Session().LetGoOfFiles(); }

// The first selected video's path: a shortcut's target, else the folder's
// path and the name.
std::string FirstVideoPath(CFileSelection& selection, const std::string& folder, bool materialise) {
  if (selection.GetCount() == 0) return {};
  const BrowserItemFacts item = selection.GetFacts(0);
  if (item.index < 0) return {};
  // Comes before the test of `materialise`: a shortcut's target is returned as it is, without a
  // real path being taken.
  if (item.IsShortcut()) return item.target;
  // A path taken here is given back by the caller through ReleaseRealPaths on the same selection.
  if (materialise) return selection.GetRealPath(0, 0);
  return platform::JoinPath(folder, item.name);
}

}  // namespace
}  // namespace featurelib

using namespace featurelib;

// Has an effect at the next load; a downloader that is already running keeps its library.
void CFeatureLibraryCommands::UseLibraryPath(const std::string& name, const std::string& path) {
  LibraryPaths()[name] = path;
}

CFeatureLibraryCommands::CFeatureLibraryCommands(CCommandHost& frame, CListOperations& list)
    : CFrameCommands(frame), m_list(list) {
  OnCommand(kCmdWebDownload, [this] { WebDownload(); });
  // Each handler captures its id by value, as the loop variable is gone when the command arrives.
  for (UINT id : {kCmdVideoCapture, kCmdStillCapture, kCmdCapturePlugin, kCmdConvertVideo, kCmdConvertVideoMail,
                  kCmdTrimVideo, kCmdTrimVideoClips})
    OnCommand(id, [this, id] { VideoCommand(id); });
  for (UINT id : {kCmdConvertVideo, kCmdConvertVideoMail})
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateConvert(ui); });
  for (UINT id : {kCmdTrimVideo, kCmdTrimVideoClips}) OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateTrim(ui); });
}

// Harmless after the frame has closed, since m_download is null by then.
CFeatureLibraryCommands::~CFeatureLibraryCommands() { OnFrameClosing(); }

// Without this the update handlers could go on showing the state found for the former folder or
// selection.
void CFeatureLibraryCommands::OnFolderShown(const std::string&) { m_cache.SetAllDirty(TRUE); }
void CFeatureLibraryCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

void CFeatureLibraryCommands::OnFrameClosing() {
  // A download still running ends with the window.
  if (!m_download) return;
  // The download is stopped before its library is freed, so that no code of it is left running in
  // an unloaded module.
  if (auto stop = LibraryEntry<StopDownloadFn>(m_download, "StopDownload")) stop();
  FreeLibrary(m_download);
  m_download = nullptr;
}

// Works as a switch: the first call loads the library and starts the download, the next one stops
// it and shows the download folder. m_download tells which of the two is due.
void CFeatureLibraryCommands::WebDownload() {
  CCommandHost& frame = Frame();
  piccmd::Bracket bracket(frame.Session());
  if (!m_download) {
    m_download = LoadFeature(kDownloadLibrary);
    if (!m_download) {
      appcore::FormatMessageBox(frame.WindowHandle(), kTextNoLibrary, MB_OK | MB_ICONEXCLAMATION, kDownloadLibrary);
      return;
    }
    auto start = LibraryEntry<StartDownloadFn>(m_download, "StartDownload");
    if (!start) {
      FreeLibrary(m_download);
      m_download = nullptr;
      return;
    }
    // The downloader's own windows are the only ones the user works with
    // while it runs.
    frame.Window()->Enable(false);
    // A result of 0 means that nothing was started, so the library and the disabled window are
    // both put back.
    if (start(GetModuleHandle(nullptr), frame.WindowHandle()) == 0) {
      FreeLibrary(m_download);
      m_download = nullptr;
      frame.Window()->Enable(true);
    }
    // Leaves the library loaded and the window disabled while the download runs.
    return;
  }
  if (auto stop = LibraryEntry<StopDownloadFn>(m_download, "StopDownload")) {
    stop();
    if (auto folderOf = LibraryEntry<GetDownloadFolderFn>(m_download, "GetDownloadFolder")) {
      char folder[kPathBuffer] = {};
      // The session is sent there when the library names a folder that exists; otherwise it stays
      // where it is.
      if (folderOf(folder) && CVfsManager::Instance().IsFolder(folder)) frame.Session().RequestBrowse(folder);
    }
  }
  FreeLibrary(m_download);
  m_download = nullptr;
  frame.Window()->Enable(true);
}

// The end of a download reported by the downloader itself. It can be called with nothing loaded:
// the window is enabled and a refresh asked for in either case.
void CFeatureLibraryCommands::StopDownloadSteps() {
  CCommandHost& frame = Frame();
  if (m_download) {
    if (auto stop = LibraryEntry<StopDownloadFn>(m_download, "StopDownload")) stop();
    FreeLibrary(m_download);
    m_download = nullptr;
  }
  frame.Window()->Enable(true);
  frame.Session().RequestRefresh();
}

// Code 0 reports the end of the download, 1 carries a buffer to free, and 2 to 6 are failures.
// Codes that leave the switch by a break go on to StopDownloadSteps.
LRESULT CFeatureLibraryCommands::OnDownloadNotify(WPARAM code, LPARAM value) {
  CCommandHost& frame = Frame();
  switch (code) {
    case 0: {
      if (value != 0) {
        // The value 9999 is shown as 0 files and 12 as 12 files, while a value of 0 shows no
        // message.
        const int files = value == kNoFilesFound ? 0 : static_cast<int>(value);
        appcore::FormatMessageBox(frame.WindowHandle(), kTextDownloadEnd, MB_OK | MB_ICONINFORMATION, files);
      }
      if (!m_download) break;
      auto folderOf = LibraryEntry<GetDownloadFolderFn>(m_download, "GetDownloadFolder");
      auto fileNum = LibraryEntry<GetDownloadFileNumFn>(m_download, "GetDownloadFileNum");
      if (!folderOf || !fileNum) return 0;
      char folder[kPathBuffer] = {};
      // The folder and the count have to be asked for here, because StopDownloadSteps frees the
      // library they come from.
      if (folderOf(folder) && CVfsManager::Instance().IsFolder(folder) && fileNum() > 0) frame.Session().RequestBrowse(folder);
      break;
    }
    case 1:
      // The path buffer is ours to free.
      std::free(reinterpret_cast<void*>(value));
      wxBell();
      // Returns past StopDownloadSteps, so the download goes on.
      return 0;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      // Code 2 takes the first failure text and code 6 the fifth; code 4 gives 26501 + 2 = 26503.
      appcore::FormatMessageBox(frame.WindowHandle(), kTextDownloadFailure + static_cast<UINT>(code) - 2,
                                MB_OK | MB_ICONEXCLAMATION);
      break;
    default: break;
  }
  StopDownloadSteps();
  return 0;
}

// Opens one video library dialog for the command. Cases that break reach the refresh at the end;
// those that return have asked for their own update or have nothing to show.
void CFeatureLibraryCommands::VideoCommand(UINT command) {
  CCommandHost& frame = Frame();
  const bool model = frame.Session().HasModel();
  const HWND parent = frame.WindowHandle();
  auto captureFolder = [&] {
    // Without a model, in a read-only source, a search or an album there is no folder to save
    // into, so the current directory is used.
    if (!model || frame.Session().IsReadOnly() || frame.Session().SourceType() == VFS_SOURCE_SEARCH ||
        frame.Session().SourceType() == VFS_SOURCE_ALBUM) {
      // The overload with an error code does not throw; on failure the path is empty.
      std::error_code ec;
      return platform::AddTrailingSeparator(std::filesystem::current_path(ec).string());
    }
    return frame.Session().ModelFolder();
  };
  switch (command) {
    case kCmdVideoCapture: {
      // Ends with this case's block, before the refresh is requested below.
      piccmd::Bracket bracket(frame.Session());
      ClearPreview(frame);
      const std::string folder = captureFolder();
      WithVideoEntry<CaptureFn>("kfnShowVideoCaptureDB", 0, [&](CaptureFn fn) { return fn(parent, folder.c_str()); });
      break;
    }
    case kCmdStillCapture:
    case kCmdCapturePlugin: {
      // The busy bracket only: the folder watch sees the new pictures.
      frame.Session().Busy().Begin();
      ClearPreview(frame);
      if (command == kCmdStillCapture) {
        const std::string folder = captureFolder();
        WithVideoEntry<CaptureFn>("kfnShowImageCaptureDB", 0, [&](CaptureFn fn) { return fn(parent, folder.c_str()); });
      } else {
        WithVideoEntry<SwitchPluginFn>("kfnShowSwitchPluginDB", 0, [&](SwitchPluginFn fn) { return fn(parent); });
      }
      frame.Session().Busy().End();
      if (command == kCmdStillCapture) frame.Session().RequestRefresh();
      // The first argument tells the two commands apart: 1 after a still capture, 0 after the
      // plugin dialog.
      frame.PostToFrame(appcore::kMsgSelectionChanged, command == kCmdStillCapture ? 1 : 0, 0);
      return;
    }
    case kCmdConvertVideo:
    case kCmdConvertVideoMail: {
      if (!model) return;
      const bool mail = command == kCmdConvertVideoMail;
      // Declared outside the inner block because it must outlive the conversion: the real paths
      // are released through it afterwards.
      const auto selection = frame.Session().Selection(SELECT_SELECTED, piccmd::kKindVideo, true);
      {
        piccmd::Bracket bracket(frame.Session());
        // For mail the plain path is passed: folder /v and name a.avi give /v/a.avi. Otherwise the
        // real path is taken.
        const std::string path = FirstVideoPath(*selection, frame.Session().ModelFolder(), !mail);
        if (!path.empty()) {
          ClearPreview(frame);
          WithVideoEntry<ConvertFn>("kfnShowConvertVideoDB", 0,
                                    [&](ConvertFn fn) { return fn(parent, path.c_str(), mail ? 1 : 0); });
        }
      }
      // Matches the choice above: with mail no real path was taken.
      if (!mail) selection->ReleaseRealPaths(TRUE);
      break;
    }
    case kCmdTrimVideo:
    case kCmdTrimVideoClips: {
      if (!model) return;
      piccmd::Bracket bracket(frame.Session());
      const auto selection = frame.Session().Selection(SELECT_SELECTED, piccmd::kKindVideo, true);
      // The plain path is wanted here because it is the key for both GetRealPath and
      // ReleaseRealPath.
      const std::string path = FirstVideoPath(*selection, frame.Session().ModelFolder(), false);
      std::string real;
      // Nothing has been taken at this point, so there is nothing to release.
      if (path.empty() || !CVfsManager::Instance().GetRealPath(path, real, 0, FALSE, TRUE)) return;
      ClearPreview(frame);
      const char* entry = command == kCmdTrimVideo ? "kfnShowTrimVideoDB" : "kfnShowTrimVideoDBEx";
      // A missing library or entry also gives 0, so the file is then released as unchanged.
      const int result = WithVideoEntry<TrimFn>(entry, 0, [&](TrimFn fn) { return fn(parent, real.c_str()); });
      // A non-zero result asks for the changed file to be written back.
      CVfsManager::Instance().ReleaseRealPath(path, result != 0 ? TRUE : FALSE, TRUE);
      // The clips saved join the list and a trimmed file gets its new
      // thumbnail; every other item keeps the one it shows.
      if (frame.Session().HasList()) {
        // The list is refreshed in place, and the return skips the general refresh below.
        m_list.RefreshFolder();
        frame.PostToFrame(appcore::kMsgSelectionChanged, 0, 0);
        return;
      }
      break;
    }
    default: return;
  }
  frame.Session().RequestRefresh();
}

namespace {

// One selected item, a video, in a folder that can be written.
bool OneVideo(CCommandHost& frame, CFileSelection*& out, std::unique_ptr<CFileSelection>& holder) {
  // On success `out` is borrowed from `holder` and is valid as long as the holder lives.
  if (frame.Session().IsReadOnly()) return false;
  // All kinds are asked for so that the count covers the whole selection. A video and a picture
  // give 2 and are refused, where a selection of videos alone would count 1.
  holder = frame.Session().Selection(SELECT_SELECTED, kSelectAllKinds, true);
  out = holder.get();
  if (!holder || holder->GetCount() != 1) return false;
  return holder->GetFacts(0).kind == static_cast<int32_t>(piccmd::kKindVideo);
}

}  // namespace

void CFeatureLibraryCommands::UpdateConvert(CCmdUI* ui) {
  int entry = -1;
  // `entry` receives the cache slot that the result is stored in below. When Lookup returns false
  // the selection is not examined.
  if (!m_cache.Lookup(ui, &entry)) return;
  std::unique_ptr<CFileSelection> holder;
  CFileSelection* selection = nullptr;
  const BOOL on = OneVideo(Frame(), selection, holder) ? TRUE : FALSE;
  ui->Enable(on);
  m_cache.SetEnabled(entry, on);
}

// Adds a look into the file to the test used for convert, which makes the cached result worth more
// here.
void CFeatureLibraryCommands::UpdateTrim(CCmdUI* ui) {
  int entry = -1;
  if (!m_cache.Lookup(ui, &entry)) return;
  std::unique_ptr<CFileSelection> holder;
  CFileSelection* selection = nullptr;
  BOOL on = OneVideo(Frame(), selection, holder) ? TRUE : FALSE;
  if (on) {
    // A file the video library reads as holding no picture stream cannot
    // be trimmed; one it cannot read stays enabled.
    const std::string real = selection->GetRealPath(0, 0);
    // Zeroed, so a field the library does not set reads as 0.
    alignas(KVIDEOFILEINFO) unsigned char record[424] = {};
    auto* info = reinterpret_cast<KVIDEOFILEINFO*>(record);
    // A path longer than the field is cut, and the text is still terminated.
    std::snprintf(info->szFileName, sizeof info->szFileName, "%s", real.c_str());
    if (!real.empty() && kVideoGetFileInfo(info) == 1) {
      if (info->bHasVideo == 0) on = FALSE;
      // The record is freed just when reading it succeeded.
      kVideoFreeFileInfo(info);
    }
    // Stands outside the test above, so the real path is given back for an unreadable file too.
    selection->ReleaseRealPaths(TRUE);
  }
  ui->Enable(on);
  m_cache.SetEnabled(entry, on);
}

// Returns the first group of this type, or null when the frame has none, so callers must test the
// result.
CFeatureLibraryCommands* FindFeatureLibraryCommands(CCommandHost& frame) {
  for (const auto& group : frame.CommandGroups())
    if (auto* commands = dynamic_cast<CFeatureLibraryCommands*>(group.get())) return commands;
  return nullptr;
}

// The downloader's notification to the window given to StartDownload.
