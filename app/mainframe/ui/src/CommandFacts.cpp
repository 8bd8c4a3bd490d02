/*
 * Collects the state a browse command depends on into one CommandFacts value. GatherFacts takes
 * the command id and makes its file system queries only for the ids that use them, leaving the
 * other fields at their defaults. The active pane decides which folder a command works on, and
 * ContextPath resolves that. CheckShownFolderWritable stands apart: it tests the shown folder
 * itself and tells the user when the test fails.
 */
#include "mainframeui/CommandFacts.h"

#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "appcore/Preferences.h"
#include "browser/BrowserItem.h"
#include "browserui/FileClipboard.h"
#include "files/PathUtils.h"
#include "mainframeui/CommandHost.h"
#include "platform/MessageBoxCodes.h"
#include "settings/SettingsStore.h"
#include "vfs/VfsManager.h"

namespace browsecmd {

namespace {

constexpr int kThumbnailSizePage = 3;

ThumbSize CustomThumbSize() {
  CSettingsStore store;
  const std::string section = appcore::PreferenceSection(kThumbnailSizePage);
  return {appcore::ClampThumbnailSide(store.GetInt(section.c_str(), "Width", 80)),
          appcore::ClampThumbnailSide(store.GetInt(section.c_str(), "Height", 80))};
}

// The size check keeps the root: "/a/" becomes "/a", while "/" stays as it is. Only one slash is
// removed.
std::string WithoutTrailingSlash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool IsLeftPaneActive(CCommandHost& frame) { return frame.Session().IsTreeFocused(); }

// Tries the tree's path when the left pane is active, then the model's folder, and the session's
// folder only when there is no model. An empty tree path falls through to the next choice.
std::string ContextPath(CCommandHost& frame, bool leftPaneActive) {
  if (leftPaneActive) {
    if (std::string path = frame.Session().TreeContextPath(); !path.empty()) return path;
  }
  if (frame.Session().HasModel()) return frame.Session().ModelFolder();
  return frame.Session().Folder();
}

std::vector<int32_t> SelectedIndexes(CCommandHost& frame) { return frame.Session().SelectedIndexes(); }

bool CheckShownFolderWritable(CCommandHost& frame) {
  CVfsManager& vfs = CVfsManager::Instance();
  const std::string shown = frame.Session().ModelFolder();
  std::string folder;
  // A folder with no real path counts as not writable, so the message appears for it too. A
  // successful GetRealPath is paired with ReleaseRealPath, after the write test has used the path.
  const bool real = vfs.GetRealPath(shown, folder) != FALSE;
  const bool writable = real && files::IsFolderWritable(folder, TRUE);
  if (real) vfs.ReleaseRealPath(shown, FALSE, FALSE);
  if (!writable)
    appcore::ShowMessageBoxById(frame.WindowHandle(), kIdsFolderNotWritable, MB_OK | MB_ICONEXCLAMATION,
                                appcore::kMbNumber1, appcore::kMbNumber2, 0);
  return writable;
}

CommandFacts GatherFacts(CCommandHost& frame, UINT id) {
  CommandFacts f;
  CVfsManager& vfs = CVfsManager::Instance();
  const CBrowseSession& session = frame.Session();
  f.hasActiveView = session.HasList();
  f.leftPaneActive = IsLeftPaneActive(frame);
  const bool turn = TurnOperationOf(id).has_value();
  if (session.HasModel()) {
    f.browseMode = session.SourceType();
    f.folderReadOnly = session.IsReadOnly();
    f.folderOnline = session.IsOnline();
    // Item names are appended directly below, so the folder must end in a slash for the joined
    // paths to be right.
    const std::string folder = session.ModelFolder();
    for (const CBrowseSession::ItemFacts& item : session.SelectedItems()) {
      ItemFacts facts;
      facts.name = item.name;
      facts.kind = item.kind;
      facts.flags = item.flags;
      if ((id == kCut || id == kDelete) && facts.name != "..") facts.canDelete = vfs.CanDelete(folder + facts.name) != FALSE;
      if (turn && (facts.flags & kFlagRaw))
        facts.rawExtension = appcore::GetRawFormatList().HasRawExtension(item.name.c_str());
      // The list is empty only for the first item, because the push comes after this line, so the
      // query runs once however many files are selected.
      if (turn && f.selected.empty()) f.firstSelectedReadOnly = vfs.IsReadOnly(folder + facts.name) != FALSE;
      f.selected.push_back(std::move(facts));
    }
  }
  if ((id == kDelete || id == kRename) && f.leftPaneActive) {
    f.leftPaneCanDelete = session.CanDeleteInLeftPane();
    f.leftPaneCanRename = session.CanRenameInLeftPane();
  }
  if (id == kRename) f.contextReadOnly = vfs.IsReadOnly(ContextPath(frame, f.leftPaneActive)) != FALSE;
  if (id == kCopy || id == kCut || id == kPaste) {
    f.contextPath = ContextPath(frame, f.leftPaneActive);
    if (f.leftPaneActive) vfs.GetShellAttributes(WithoutTrailingSlash(f.contextPath), f.contextShellAttributes);
    if (id == kPaste) {
      f.contextReadOnly = vfs.IsReadOnly(f.contextPath) != FALSE;
      std::vector<std::string> files;
      bool cut = false;
      // The clipboard is read only when the target is not read-only, and an empty list counts as
      // no files.
      f.clipboardHasFiles = !f.contextReadOnly && GetClipboardFileList(&files, &cut) && !files.empty();
    }
  }
  // Only whether the id maps to a size matters here, so an empty custom size is enough.
  if (ThumbSizeOfCommand(id, {})) {
    f.customSize = CustomThumbSize();
    if (session.HasList()) {
      const CBrowseSession::CellSize size = session.ThumbSize();
      f.thumbSize = {size.width, size.height};
    }
  }
  return f;
}

}  // namespace browsecmd
