#include "mainframeui/CommandFacts.h"

#include <wx/window.h>

#include "appcore/FileKinds.h"
#include "appcore/MessageBoxes.h"
#include "appcore/Preferences.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"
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

std::string WithoutTrailingSlash(std::string path) {
  if (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool IsLeftPaneActive(CCommandHost& frame) {
  CTabContainer* tab = frame.GetTabContainer();
  if (!tab) return false;
  for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent()) {
    if (w == tab) return true;
  }
  return false;
}

std::string ContextPath(CCommandHost& frame, bool leftPaneActive) {
  std::string path;
  if (leftPaneActive) {
    if (CTabContainer* tab = frame.GetTabContainer(); tab && tab->GetTree()->GetContextPath(path) && !path.empty())
      return path;
  }
  if (CFolderModel* model = ShownModel(frame)) return model->GetFolderPath();
  return frame.Session().Folder();
}

CFolderModel* ShownModel(CCommandHost& frame) { return frame.Session().Model(); }

std::vector<int32_t> SelectedIndexes(CCommandHost& frame) { return frame.Session().SelectedIndexes(); }

bool CheckShownFolderWritable(CCommandHost& frame, CFolderModel& model) {
  CVfsManager& vfs = CVfsManager::Instance();
  std::string folder;
  const bool real = vfs.GetRealPath(model.GetFolderPath(), folder) != FALSE;
  const bool writable = real && files::IsFolderWritable(folder, TRUE);
  if (real) vfs.ReleaseRealPath(model.GetFolderPath(), FALSE, FALSE);
  if (!writable)
    appcore::ShowMessageBoxById(frame.WindowHandle(), kIdsFolderNotWritable, MB_OK | MB_ICONEXCLAMATION,
                                appcore::kMbNumber1, appcore::kMbNumber2, 0);
  return writable;
}

CommandFacts GatherFacts(CCommandHost& frame, UINT id) {
  CommandFacts f;
  CVfsManager& vfs = CVfsManager::Instance();
  CFileView* view = frame.GetFileView();
  CFolderModel* model = ShownModel(frame);
  f.hasActiveView = view != nullptr;
  f.leftPaneActive = IsLeftPaneActive(frame);
  const bool turn = TurnOperationOf(id).has_value();
  if (model) {
    f.browseMode = model->GetSourceType();
    f.folderReadOnly = model->IsReadOnly() != FALSE;
    f.folderOnline = model->IsOnline() != FALSE;
    const std::string folder = model->GetFolderPath();
    for (int32_t index : SelectedIndexes(frame)) {
      const BROWSERITEM* item = model->GetItemAt(index);
      if (!item) continue;
      ItemFacts facts;
      facts.name = item->szName;
      facts.kind = item->nKind;
      facts.flags = item->dwFlags;
      if ((id == kCut || id == kDelete) && facts.name != "..") facts.canDelete = vfs.CanDelete(folder + facts.name) != FALSE;
      if (turn && (facts.flags & kFlagRaw)) facts.rawExtension = appcore::GetRawFormatList().HasRawExtension(item->szName);
      if (turn && f.selected.empty()) f.firstSelectedReadOnly = vfs.IsReadOnly(folder + facts.name) != FALSE;
      f.selected.push_back(std::move(facts));
    }
  }
  if ((id == kDelete || id == kRename) && f.leftPaneActive) {
    if (CTabContainer* tab = frame.GetTabContainer()) {
      f.leftPaneCanDelete = tab->CanDeleteSelected();
      f.leftPaneCanRename = tab->CanRenameSelected();
    }
  }
  if (id == kRename) f.contextReadOnly = vfs.IsReadOnly(ContextPath(frame, f.leftPaneActive)) != FALSE;
  if (id == kCopy || id == kCut || id == kPaste) {
    f.contextPath = ContextPath(frame, f.leftPaneActive);
    if (f.leftPaneActive) vfs.GetShellAttributes(WithoutTrailingSlash(f.contextPath), f.contextShellAttributes);
    if (id == kPaste) {
      f.contextReadOnly = vfs.IsReadOnly(f.contextPath) != FALSE;
      std::vector<std::string> files;
      bool cut = false;
      f.clipboardHasFiles = !f.contextReadOnly && GetClipboardFileList(&files, &cut) && !files.empty();
    }
  }
  if (ThumbSizeOfCommand(id, {})) {
    f.customSize = CustomThumbSize();
    if (view) {
      const browserui::Size size = view->GetList()->GetThumbSize();
      f.thumbSize = {size.width, size.height};
    }
  }
  return f;
}

}  // namespace browsecmd
