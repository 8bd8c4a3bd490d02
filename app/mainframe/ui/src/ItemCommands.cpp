/*
 * Carries out the commands on the chosen items: copy image, delete, rename, shot information and
 * the file information dialogs. It also fits the File menu and the list's context menu to the
 * selection, adding or removing the information items by kind just before a menu shows. Enabled
 * states that are costly to work out are kept in m_cache, with m_entries mapping a command to its
 * cache entry, and every change of folder or selection marks them all dirty. Commands act on the
 * folder pane or the list, depending on which is active.
 */
#include "mainframeui/ItemCommands.h"

#include <filesystem>

#include <wx/menu.h>
#include <wx/utils.h>
#include <wx/window.h>

#include "K32VIDEO/K32Video.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "appcommon/AppText.h"
#include "browser/FileSelection.h"
#include "browserui/BrowserList.h"
#include "mainframeui/AutoEnhanceCommands.h"
#include "mainframe/AutoEnhanceRules.h"
#include "mainframe/BrowseCommandRules.h"
#include "mainframeui/CommandFacts.h"
#include "mainframeui/DibClipboard.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PreviewControl.h"
#include "k32File/FormatInfo.h"
#include "k32File/k32File.h"
#include "platform/ResourceLibrary.h"
#include "platform/ui/Messages.h"
#include "platform/ui/ToolkitIds.h"

namespace {

// The text of the shot-information item, kept from the first menu that
// loses it, for the menus that get it back.
std::string& ItemMenuSavedShotText() {
  static std::string text;
  return text;
}


// The position of Properties among the menu's items; the end without it.
size_t ItemMenuInsertPosition(const wxMenu& menu) {
  const wxMenuItemList& items = menu.GetMenuItems();
  size_t at = 0;
  for (const wxMenuItem* item : items) {
    if (item->GetId() == static_cast<int>(itemcmd::kProperties)) return at;
    ++at;
  }
  // Inserting at the count appends, so a menu without Properties gets the new item at its end.
  return items.GetCount();
}

void ItemMenuInsert(wxMenu& menu, UINT id, const std::string& text) {
  // Makes repeated fitting harmless: an item already present is neither doubled nor moved.
  if (menu.FindChildItem(static_cast<int>(id))) return;
  menu.Insert(ItemMenuInsertPosition(menu), static_cast<int>(id), wxString::FromUTF8(text));
}

void ItemMenuRemove(wxMenu& menu, UINT id) {
  if (wxMenuItem* item = menu.FindChildItem(static_cast<int>(id))) menu.Destroy(item);
}

void ItemMenuDropShotInfo(wxMenu& menu) {
  wxMenuItem* item = menu.FindChildItem(static_cast<int>(browsecmd::kShotInfo));
  if (!item) return;
  // The label has to be read before the item is destroyed. Only the first one found is kept, so
  // later menus get the same text back.
  if (ItemMenuSavedShotText().empty()) ItemMenuSavedShotText() = item->GetItemLabel().utf8_string();
  menu.Destroy(item);
}

std::string ItemFolderWithSlash(const CBrowseSession& session) {
  std::string folder = session.ModelFolder();
  // An empty folder stays empty, as a lone slash would make a bare name look like a path from the
  // root.
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

}  // namespace

void AdjustItemMenuFor(CCommandHost& frame, wxMenu* menu) {
  if (!menu) return;
  // Stays 0 unless exactly one item is selected, so an empty or multiple choice takes the last
  // branch and loses all three information items.
  int kind = 0;
  const std::vector<int32_t> selected = frame.Session().SelectedIndexes();
  if (selected.size() == 1) kind = frame.Session().Item(selected.front()).kind;
  if (kind == browsecmd::kKindImage) {
    std::string shotInfo = ItemMenuSavedShotText();
    // Used when no label has been saved so far, as when the first menu fitted lacks the item.
    if (shotInfo.empty()) shotInfo = "Shot &Information";
    // Each insertion goes directly before Properties, so the order of the calls is the order in
    // the menu: shot information, then image file information. Swapping the two lines would swap
    // the items when both are new.
    ItemMenuInsert(*menu, browsecmd::kShotInfo, shotInfo);
    ItemMenuInsert(*menu, itemcmd::kImageInfo, appcore::LoadAppStringOr(itemcmd::kIdsImageInfo, "Image &File Information"));
    ItemMenuRemove(*menu, itemcmd::kMediaInfo);
  } else if (kind == BI_KIND_VIDEO || kind == BI_KIND_AUDIO) {
    ItemMenuInsert(*menu, itemcmd::kMediaInfo, appcore::LoadAppStringOr(itemcmd::kIdsMediaInfo, "Media &File Information"));
    ItemMenuRemove(*menu, itemcmd::kImageInfo);
    ItemMenuDropShotInfo(*menu);
  } else {
    ItemMenuRemove(*menu, itemcmd::kMediaInfo);
    ItemMenuRemove(*menu, itemcmd::kImageInfo);
    ItemMenuDropShotInfo(*menu);
  }
}

CItemCommands::CItemCommands(CCommandHost& frame, const PaneOperations& panes, CPreviewControl& preview)
    : CFrameCommands(frame), m_list(panes.list), m_folders(panes.folders), m_preview(preview) {
  OnCommand(browsecmd::kCopyImage, [this] { CopyImage(); });
  OnCommand(browsecmd::kDelete, [this] { DeleteItems(); });
  OnCommand(browsecmd::kRename, [this] { RenameItems(); });
  OnCommand(browsecmd::kShotInfo, [this] { ShowShotInfo(); });
  for (UINT id : {browsecmd::kCopyImage, browsecmd::kDelete, browsecmd::kRename, browsecmd::kShotInfo})
    OnUpdateCommandUI(id, [this](CCmdUI* ui) { UpdateCommand(ui); });
  OnCommand(itemcmd::kImageInfo, [this] { ShowImageFileInfo(); });
  OnCommand(itemcmd::kMediaInfo, [this] { ShowMediaFileInfo(); });
  OnUpdateCommandUI(itemcmd::kImageInfo, [this](CCmdUI* ui) { ui->Enable(OneChosenOf(BI_KIND_IMAGE) ? TRUE : FALSE); });
  OnUpdateCommandUI(itemcmd::kMediaInfo,
                    [this](CCmdUI* ui) { ui->Enable(OneChosenOf(BI_KIND_VIDEO | BI_KIND_AUDIO) ? TRUE : FALSE); });
  // The bar's copy works while the bar shows EXIF data.
  OnUpdateCommandUI(itemcmd::kShotInfoCopy, [this](CCmdUI* ui) { ui->Enable(Frame().CameraInfoShowsExif()); });
}

void CItemCommands::OnFrameCreated() {
  // This binding and the context menu hook below both lead back to this object; OnFrameClosing
  // undoes the two of them.
  Frame().Window()->Bind(wxEVT_MENU_OPEN, &CItemCommands::OnMenuOpen, this);
  // The File menu starts fitted to an empty choice; each opening fits it to
  // the choice of the moment.
  if (wxMenuBar* bar = Frame().GetShownMenuBar(); bar && bar->GetMenuCount() > 0 && !Frame().IsViewerMode())
    Frame().AdjustItemMenu(bar->GetMenu(0));
  m_list.SetContextMenuHook([this](wxMenu& menu) { CompleteContextMenu(menu); });
}

void CItemCommands::OnFrameClosing() {
  Frame().Window()->Unbind(wxEVT_MENU_OPEN, &CItemCommands::OnMenuOpen, this);
  m_list.SetContextMenuHook({});
}

// The cached states depend on the folder's rights and on the chosen items, so either kind of
// change makes all of them out of date.
void CItemCommands::OnFolderShown(const std::string&) { m_cache.SetAllDirty(TRUE); }

void CItemCommands::OnSelectionChanged() { m_cache.SetAllDirty(TRUE); }

void CItemCommands::OnMenuOpen(wxMenuEvent& event) {
  // Lets other handlers of the same event see it too, whichever way this one returns.
  event.Skip();
  // The frame hears of the opening before the menu is sized, so what is
  // added here shows whole.
  wxMenuBar* bar = Frame().GetShownMenuBar();
  if (!bar || Frame().IsViewerMode() || bar->GetMenuCount() == 0) return;
  if (event.GetMenu() == bar->GetMenu(0)) Frame().AdjustItemMenu(event.GetMenu());
}

void CItemCommands::CompleteContextMenu(wxMenu& menu) {
  // Comes before the search below because it can add and remove items, which would shift a
  // position counted earlier.
  Frame().AdjustItemMenu(&menu);
  bool picture = false;
  for (const CBrowseSession::ItemFacts& item : Session().SelectedItems()) {
    if (item.kind == browsecmd::kKindImage) picture = true;
  }
  // The editors follow the picture commands (after Batch Resize and Convert).
  int editorsAt = -1;
  int at = 0;
  for (const wxMenuItem* item : menu.GetMenuItems()) {
    // Counted up before the comparison, so the result is the position after the match: with Batch
    // Convert at index 4, editorsAt is 5. It stays -1 without that item, and then no editors are
    // inserted.
    ++at;
    if (platform::ui::ProgramId(item->GetId()) == browsecmd::kBatchConvert) editorsAt = at;
  }
  const CCommandServices& services = Frame().Services();
  if (services.autoEnhanceMenuCopy) services.autoEnhanceMenuCopy(menu, autoenhcmd::kAutoEnhanceMenu);
  if (services.insertEditors && picture && editorsAt >= 0) services.insertEditors(&menu, editorsAt);
}

void CItemCommands::UpdateCommand(CCmdUI* ui) {
  const UINT id = ui->m_nID;
  // The branches that look at the file system for every chosen item are
  // answered from the cache until the selection or the folder changes; the
  // others decide at once and leave the entry to be computed again.
  const bool leftPane = browsecmd::IsLeftPaneActive(Frame());
  const bool shown = Session().HasModel();
  bool cached = true;
  // Delete is cached only for the list in a folder that can change, and rename only for the list.
  // Shot information is cached without a model or when the session is online, and copy image in
  // every case.
  if (id == browsecmd::kDelete) cached = !leftPane && !Session().IsReadOnly();
  if (id == browsecmd::kRename) cached = !leftPane;
  if (id == browsecmd::kShotInfo) cached = !shown || Session().IsOnline();
  const auto entry = m_entries.find(id);
  if (cached) {
    // A command seen for the first time goes in with -1. Lookup may set the index, which is stored
    // for later calls; when it returns false there is nothing left to compute.
    int index = entry == m_entries.end() ? -1 : entry->second;
    if (!m_cache.Lookup(ui, &index)) return;
    m_entries[id] = index;
  } else if (entry != m_entries.end()) {
    // Without this, a state stored earlier could be taken as current once the command returns to a
    // cached branch, for instance when the list becomes active again.
    m_cache.SetDirty(entry->second, TRUE);
  }
  const browsecmd::CommandFacts facts = browsecmd::GatherFacts(Frame(), id);
  // A rename in a folder that cannot change is refused before the cache.
  if (id == browsecmd::kRename && cached && facts.contextReadOnly) {
    // The entry exists here, since the cached branch above has just stored it. Clearing the flag
    // keeps the refusal from being written to the cache at the end.
    m_cache.SetDirty(m_entries[id], TRUE);
    cached = false;
  }
  const std::optional<browsecmd::CommandState> state = browsecmd::CommandStateOf(id, facts);
  // With no state for the command, both the menu item and the cache entry are left as they are.
  if (!state) return;
  ui->Enable(state->enabled ? TRUE : FALSE);
  if (cached) m_cache.SetEnabled(m_entries[id], state->enabled ? TRUE : FALSE);
}

void CItemCommands::CopyImage() {
  // The bracket spans the whole command and closes on every return below, including the early
  // ones.
  CBrowseSession::CommandBracket bracket(Frame().Session());
  const auto selection = Frame().Session().Selection(SELECT_SELECTED, browsecmd::kKindImage, true);
  if (!selection) return;
  if (selection->GetCount() != 1) return;
  // The picture is decoded only when a program asks for it; its copy on
  // disk stays until then (released without being discarded).
  const std::string real = selection->GetRealPath(0);
  // With an error code, exists reports a failed check as false and does not throw.
  std::error_code ec;
  if (!real.empty() && std::filesystem::exists(real, ec)) PutPictureOnClipboard(real);
  selection->ReleaseRealPaths(FALSE);
}

void CItemCommands::DeleteItems() {
  if (!Session().HasList()) return;
  const bool leftPane = browsecmd::IsLeftPaneActive(Frame());
  {
    CBrowseSession::CommandBracket bracket(Frame().Session());
    // Empties the preview before anything is deleted, so that it no longer shows an item about to
    // go.
    m_preview.ShowItem(std::string());
    // Each pane deletes its own choice; for the list, the state of the Shift key at this moment is
    // passed on.
    if (leftPane) m_folders.DeleteInPane();
    else m_list.DeleteSelected(wxGetKeyState(WXK_SHIFT));
  }
  // Runs after the inner block has closed the bracket. The deletion reports no result here, so
  // both panes are refreshed whatever came of it.
  Frame().Session().RequestRefresh();
  Frame().PostCommand(browsecmd::kRefreshLeftPane);
}

void CItemCommands::RenameItems() {
  if (!Session().HasList()) return;
  CBrowseSession::CommandBracket bracket(Frame().Session());
  if (browsecmd::IsLeftPaneActive(Frame())) {
    m_folders.RenameInPane();
    return;
  }
  // None or one selected renames the focused item in place; from two on, the frame is sent the
  // batch rename command.
  if (Session().SelectedIndexes().size() < 2) {
    m_list.RenameFocused();
  } else {
    Frame().SendToFrame(WM_COMMAND, browsecmd::kBatchRename, 0);
  }
}

void CItemCommands::ShowShotInfo() {
  // The list shows the model: a model shown means a list to focus in.
  if (!Session().HasModel()) return;
  CBrowseSession::CommandBracket bracket(Session());
  std::string path;
  // With no focused item, or with ".." in focus, the path stays empty; the bar is then given null
  // but is shown all the same.
  if (const CBrowseSession::ItemFacts item = Session().FocusedItem(); item.index >= 0 && item.name != "..") {
    // A shortcut gives the path of its target, provided both the flag and IsShortcut agree. Any
    // other item is joined to the folder: "/photos" and "a.jpg" make "/photos/a.jpg".
    path = (item.flags & browsecmd::kFlagShortcut) && item.IsShortcut() ? item.target
                                                                        : ItemFolderWithSlash(Session()) + item.name;
  }
  Frame().UpdateCameraInfoBar(path.empty() ? nullptr : path.c_str());
  Frame().ShowCameraInfoBar(TRUE);
}

bool CItemCommands::OneChosenOf(DWORD kindMask) {
  if (!Session().HasModel() || Frame().IsViewerMode()) return false;
  const std::vector<int32_t> selected = Session().SelectedIndexes();
  if (selected.size() != 1) return false;
  const CBrowseSession::ItemFacts item = Session().Item(selected.front());
  // One shared bit with the mask is enough, so video and audio joined together accept either kind.
  // A negative index means there is no such item, and the parent entry ".." never counts.
  return item.index >= 0 && (static_cast<DWORD>(item.kind) & kindMask) != 0 && item.name != "..";
}

// The file-format library's own dialog on what it reads of the picture.
void CItemCommands::ShowImageFileInfo() {
  if (!OneChosenOf(BI_KIND_IMAGE)) return;
  CBrowseSession::CommandBracket bracket(Frame().Session());
  const auto selection = Session().Selection(SELECT_SELECTED, BI_KIND_IMAGE, true);
  // The selection is built separately from the check above and filtered by kind, so its count is
  // tested again before the first path is used.
  if (!selection || selection->GetCount() != 1) return;
  const std::string real = selection->GetRealPath(0);
  if (real.empty()) return;
  wxBusyCursor busy;
  HGLOBAL data = kfFileGetFileData(real.c_str(), nullptr);
  if (!data) return;
  kfFileShowDlgFileData(AfxGetResourceHandle(), Frame().WindowHandle(), data, 1);
  // Released only after the dialog call returns, as the dialog works on this data.
  k32FileFreeFileData(data);
}

// What the video library finds in a video or sound file.
void CItemCommands::ShowMediaFileInfo() {
  if (!OneChosenOf(BI_KIND_VIDEO | BI_KIND_AUDIO)) return;
  CBrowseSession::CommandBracket bracket(Frame().Session());
  const auto selection = Session().Selection(SELECT_SELECTED, BI_KIND_VIDEO | BI_KIND_AUDIO, true);
  if (!selection || selection->GetCount() != 1) return;
  const std::string real = selection->GetRealPath(0);
  if (real.empty()) return;
  alignas(KVIDEOFILEINFO) unsigned char space[424] = {};
  auto* info = reinterpret_cast<KVIDEOFILEINFO*>(space);
  std::snprintf(info->szFileName, sizeof info->szFileName, "%s", real.c_str());
  // The length test comes first because snprintf cuts a long name silently: a path that does not
  // fit with its terminator never reaches the library. A file the library cannot read, or one with
  // neither picture nor sound, also ends at the message below.
  if (real.size() < sizeof info->szFileName && kVideoGetFileInfo(info) == 1 && (info->bHasVideo || info->bHasAudio)) {
    kVideoShowFileInfo(Frame().WindowHandle(), info);
    kVideoFreeFileInfo(info);
    return;
  }
  appcore::FormatMessageBox(Frame().WindowHandle(), itemcmd::kIdsNoMediaInfo, 0);
}
