/*
 * Adds the loaded extensions to the browser and viewer menus and runs the chosen one on the
 * selection or on the shown picture. The list is loaded once, when the frame is created, and a
 * command id minus the first id of its range is the index into it, for both menus. The browser
 * items are inserted right after loading, the viewer's when viewer mode is first entered. The list
 * must therefore keep its order once the menus are built.
 */
#include "mainframeui/ExtensionCommands.h"

#include <wx/menu.h>

#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "viewerui/ViewerControl.h"

using extcmd::kMaxExtensionItems;

namespace {

constexpr UINT kLastBrowserId = extcmd::kFirstBrowserId + 30;
constexpr UINT kLastViewerId = extcmd::kFirstViewerId + 30;

std::string& HivePathInUse() {
  // A local static is built on first use, so the path can be set before any command object exists.
  static std::string path;
  return path;
}

}  // namespace

// Has an effect on objects constructed later, since the constructor copies the path. An empty path
// brings the machine's own hive back.
void CExtensionCommands::UseHivePath(std::string path) { HivePathInUse() = std::move(path); }

CExtensionCommands::CExtensionCommands(CCommandHost& frame, viewer::IViewerControl& viewer)
    : CFrameCommands(frame),
      m_viewer(viewer),
      m_hivePath(HivePathInUse().empty() ? extcmd::MachineHivePath() : HivePathInUse()) {
  OnCommandRange(extcmd::kFirstBrowserId, kLastBrowserId, [this](UINT id) { RunOnSelection(id); });
  OnUpdateCommandUIRange(extcmd::kFirstBrowserId, kLastBrowserId, [this](CCmdUI* ui) {
    const size_t at = ui->m_nID - extcmd::kFirstBrowserId;
    const std::vector<int32_t> selected = Session().SelectedIndexes();
    // The kind matters for a single item; with none or several selected the index asked for is -1.
    const CBrowseSession::ItemFacts single = Session().Item(selected.size() == 1 ? selected.front() : -1);
    // The range holds more ids than there may be extensions, so the index is tested before the
    // list is read.
    ui->Enable(at < m_list.size() && Session().HasModel() &&
                       extcmd::CanRunOnSelection(*m_list[at], static_cast<int>(selected.size()),
                                                 single.kind == piccmd::kKindImage)
                   ? TRUE
                   : FALSE);
  });
  OnCommandRange(extcmd::kFirstViewerId, kLastViewerId, [this](UINT id) { RunOnShownFile(id); });
}

void CExtensionCommands::OnFrameCreated() {
  if (!extcmd::LoadExtensionCommands(m_list, m_hivePath, Frame().WindowHandle())) return;
  InsertExtensionMenuItems(m_list, Frame().GetShownMenuBar(), extcmd::kBrowserInsertBefore, extcmd::kFirstBrowserId);
}

void CExtensionCommands::OnViewerModeChanged(bool viewer) {
  if (!viewer || m_viewerMenuDone) return;
  // The flag takes the result of the edit, so an edit that did not succeed is tried again at the
  // next switch to the viewer.
  m_viewerMenuDone = Frame().EditViewerMenuBar([this](wxMenuBar& bar) {
    InsertExtensionMenuItems(m_list, &bar, extcmd::kViewerInsertBefore, extcmd::kFirstViewerId);
  });
}

// Inserts the items in front of the command given by `before`, or at the end of a fallback menu,
// and returns how many were added.
int CExtensionCommands::InsertExtensionMenuItems(const extcmd::ExtensionList& list, wxMenuBar* bar, UINT before,
                                                 UINT firstId) {
  if (list.empty() || !bar) return 0;
  wxMenu* menu = nullptr;
  size_t pos = 0;
  if (bar->FindItem(static_cast<int>(before), &menu) && menu) {
    // FindItem gives the menu but not the position, so the position is searched for by id.
    for (pos = 0; pos < menu->GetMenuItemCount(); ++pos) {
      if (menu->FindItemByPosition(pos)->GetId() == static_cast<int>(before)) break;
    }
  } else {
    const int tools = bar->FindMenu("Tools");
    // Without that command the Tools menu is used, else the last menu of the bar; an empty bar
    // gets nothing.
    menu = tools != wxNOT_FOUND ? bar->GetMenu(static_cast<size_t>(tools)) : bar->GetMenuCount() ? bar->GetMenu(bar->GetMenuCount() - 1) : nullptr;
    if (!menu) return 0;
    menu->AppendSeparator();
    pos = menu->GetMenuItemCount();
  }
  int count = 0;
  for (const auto& ext : list) {
    if (count == kMaxExtensionItems) break;
    // Position and id advance together, so the items keep the list's order: from position 4, three
    // extensions take positions 4, 5 and 6 with ids firstId, firstId + 1 and firstId + 2.
    menu->Insert(pos++, static_cast<int>(firstId) + count, wxString::FromUTF8(ext->MenuText()));
    ++count;
  }
  // The position now stands on the item that followed the insertion point. At the end of the menu,
  // as in the fallback, there is nothing to divide off.
  if (pos < menu->GetMenuItemCount()) menu->InsertSeparator(pos);
  return count;
}

void CExtensionCommands::Report(int ok) {
  if (ok) return;
  piccmd::ShowText(Frame(), MB_OK, piccmd::AppText(extcmd::kTextRunFailed, "The extension could not be run."));
}

void CExtensionCommands::RunOnSelection(UINT id) {
  const size_t at = id - extcmd::kFirstBrowserId;
  if (at >= m_list.size() || !Session().HasModel()) return;
  std::vector<std::string> paths;
  // Every selected item is passed on, whatever its kind.
  for (const CBrowseSession::ItemFacts& item : Session().SelectedItems()) paths.push_back(item.path);
  if (paths.empty()) return;
  Report(m_list[at]->Run(Frame().WindowHandle(), paths));
}

void CExtensionCommands::RunOnShownFile(UINT id) {
  const size_t at = id - extcmd::kFirstViewerId;
  std::string path;
  if (at >= m_list.size() || !m_viewer.GetCurrentPath(&path)) return;
  // Held while the extension runs, so that the shown picture does not move on from the path handed
  // over.
  m_viewer.StopAutoAdvance();
  Report(m_list[at]->Run(m_viewer.DialogOwner(), {path}));
  m_viewer.StartAutoAdvance();
}
