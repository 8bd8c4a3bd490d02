// The entry points of the batch rename library.

#include <wx/utils.h>

#include "platform/ui/Messages.h"
#include "platform/ui/MessageBox.h"
#include "renamer/BatchRenameDlg.h"
#include "renamer/RenamerApi.h"
#include "renamer/RuleSheet.h"

using namespace renamer;

namespace {

// Runs the dialog over `paths`; on IDOK renames on disk and, when asked,
// reports each file's name back by its position.
int Run(HWND parent, std::vector<std::string>& paths, const char* folder, bool writeBack) {
  if (!RenamerResources()) {
    ::MessageBox(parent, "Load Renamer_Res.dll fail!", nullptr, MB_OK);
    return -1;
  }
  CBatchRenameDlg dlg(platform::ui::GetHandleWindow(parent), folder ? folder : "");
  for (size_t i = 0; i < paths.size(); ++i) dlg.Session().AddPath(paths[i], i);
  const int result = int(dlg.DoModal());
  if (result != IDOK) return result;
  {
    wxBusyCursor wait;
    dlg.Session().RenameFilesOnDisk();
  }
  if (writeBack) paths = dlg.Session().ResultNames(paths);
  return result;
}

}  // namespace

int AutoReEx(HWND parent, std::vector<std::string>& paths, const char* folder, int allItemsAreFolders,
             int metadataSourcesAllowed) {
  Switches().allItemsAreFolders = allItemsAreFolders;
  Switches().metadataSourcesAllowed = allItemsAreFolders ? 0 : metadataSourcesAllowed;
  if (paths.empty()) return IDCANCEL;
  return Run(parent, paths, folder, true);
}

extern "C" int AutoRe(HWND parent, const char* list, const char* folder) {
  if (!list) return IDCANCEL;
  std::vector<std::string> paths = CRenameSession::SplitList(list);
  if (paths.empty()) return IDCANCEL;
  return Run(parent, paths, folder, false);
}
