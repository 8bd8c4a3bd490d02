#include "mainframeui/PictureCommandSupport.h"

#include <wx/window.h>

#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "browser/FolderModel.h"
#include "mainframeui/CommandHost.h"
#include "platform/Paths.h"

namespace piccmd {

namespace {
bool FocusWithin(const wxWindow* window) {
  if (!window) return false;
  for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
    if (w == window) return true;
  return false;
}
}  // namespace

bool IsListFocused(CCommandHost& frame) {
  CFileView* view = frame.GetFileView();
  return view && FocusWithin(view->GetList());
}

std::string TreeContextPath(CCommandHost& frame) {
  std::string path;
  CTabContainer* tab = frame.GetTabContainer();
  if (!tab || !tab->GetTree()->GetContextPath(path)) return {};
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string ItemPath(CFolderModel& model, int32_t index) {
  const BROWSERITEM* item = model.GetItemAt(index);
  if (!item) return {};
  if ((item->dwFlags & 0x8) && item->szTarget[0]) return item->szTarget;
  return platform::JoinPath(model.GetFolderPath(), item->szName);
}

std::string AppText(UINT id, const char* fallback) { return appcore::LoadAppStringOr(id, fallback); }

void RefreshShownItem(CCommandHost& frame, const std::string& name) {
  CFolderModel* model = ShownModel(frame);
  if (!model || name.empty()) return;
  const int32_t index = model->FindItem(name.c_str());
  if (BROWSERITEM* item = index >= 0 ? model->GetItemAt(index) : nullptr) model->RefreshItemIfChanged(item);
}

int ShowText(CCommandHost& frame, UINT style, const std::string& text) {
  return appcore::ShowMessageBoxText(frame.GetSafeHwnd(), style, text.c_str());
}

}  // namespace piccmd
