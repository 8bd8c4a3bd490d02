/*
 * Starts the user's external editor programs on the selected pictures or on the viewer's file, and
 * builds their menu items. The editor table comes from the preferences through m_editorSource and
 * is copied into m_editors when the frame is created, before the menu items are built on opening,
 * and before a run. The desktopcmd helpers turn that table into menu entries and argument lists,
 * while this class gathers the files, starts the process and gives the real paths back.
 */
#include "mainframeui/EditorCommands.h"

#include <wx/menu.h>

#include "appcommon/AppText.h"
#include "browser/FileSelection.h"
#include "mainframeui/CommandHost.h"
#include "mainframeui/PictureCommandSupport.h"
#include "platform/Paths.h"
#include "platform/Process.h"
#include "vfs/VfsManager.h"

CEditorCommands::CEditorCommands(CCommandHost& frame) : CFrameCommands(frame) {
  frame.Services().insertEditors = [this](wxMenu* menu, int position) { InsertCurrentEditors(menu, position); };
  m_editorSource = [] {
    appcore::CPreferences prefs;
    prefs.Load(nullptr);
    EditorTable table{};
    std::copy(std::begin(prefs.Editors), std::end(prefs.Editors), table.begin());
    return table;
  };
  m_viewerFile = [this] { return Session().ViewerPath(); };
  OnCommandRange(desktopcmd::kCmdFirstEditor, desktopcmd::kCmdEditor2, [this](UINT id) { RunEditor(id); });
  // Uses the table as last read; the preferences are not loaded again for each update.
  OnUpdateCommandUIRange(desktopcmd::kCmdFirstEditor, desktopcmd::kCmdEditor2, [this](CCmdUI* ui) {
    const bool online = Session().IsOnline();
    ui->Enable(desktopcmd::CanRunEditor(online, desktopcmd::AnyEditorEnabled(m_editors), Frame().IsViewerMode() != FALSE,
                                        SelectedImages()));
  });
}

void CEditorCommands::OnFrameCreated() {
  ReadEditors();
  Frame().Window()->Bind(wxEVT_MENU_OPEN, &CEditorCommands::OnMenuOpen, this);
}

void CEditorCommands::ReadEditors() {
  // Without a source the table keeps what it held.
  if (!m_editorSource) return;
  const EditorTable table = m_editorSource();
  std::copy(table.begin(), table.end(), std::begin(m_editors));
}

int CEditorCommands::SelectedImages() {
  int n = 0;
  for (const CBrowseSession::ItemFacts& item : Session().SelectedItems()) {
    // Shortcuts do not count: two pictures and one picture shortcut give 2.
    if (static_cast<DWORD>(item.kind) == piccmd::kKindImage && !(item.flags & piccmd::kShortcutFlag)) ++n;
  }
  return n;
}

void CEditorCommands::OnMenuOpen(wxMenuEvent& event) {
  // Lets the other handlers of this event run too; the favourites menu binds the same one on this
  // window.
  event.Skip();
  wxMenuBar* bar = Frame().GetShownMenuBar();
  if (!bar) return;
  const bool viewer = Frame().IsViewerMode() != FALSE;
  const int popup = viewer ? desktopcmd::kFavoritesPopup : desktopcmd::kEditorsPopup;
  // The count is tested first because GetMenu needs a position that exists in the bar.
  if (static_cast<int>(bar->GetMenuCount()) <= popup || event.GetMenu() != bar->GetMenu(popup)) return;
  // The menu is then left as it is, with items from an earlier opening still in it.
  if (!viewer && SelectedImages() == 0) return;
  ReadEditors();
  InsertEditorMenuItems(event.GetMenu(), desktopcmd::kEditorsMenuPosition);
}

void CEditorCommands::InsertEditorMenuItems(wxMenu* menu, int position) {
  if (!menu) return;
  // The old items go first, or each opening of the menu would add them again.
  for (UINT id = desktopcmd::kCmdEditor0; id <= desktopcmd::kCmdEditor2; ++id) {
    if (wxMenuItem* item = menu->FindChildItem(static_cast<int>(id))) menu->Destroy(item);
  }
  const std::string format = piccmd::AppText(desktopcmd::kTextEditWith, "Edit with %s");
  size_t at = static_cast<size_t>(std::max(position, 0));
  for (const desktopcmd::MenuEntry& entry : desktopcmd::EditorMenuItems(m_editors, format)) {
    // Insert accepts no position past the end. In a menu of 3 items a wanted position 5 becomes 3,
    // and the next entry goes to 4.
    at = std::min(at, menu->GetMenuItemCount());
    menu->Insert(at++, static_cast<int>(entry.id), wxString::FromUTF8(entry.label));
  }
}

void CEditorCommands::RunEditor(UINT id) {
  CCommandHost& frame = Frame();
  // Read again so that a change in the preferences since the menu was built takes effect; the id
  // is then matched against the fresh table.
  ReadEditors();
  const int editor = desktopcmd::EditorOfCommand(id, m_editors);
  if (editor < 0) return;
  std::vector<std::string> files;
  std::unique_ptr<CFileSelection> selection;
  CVfsManager& vfs = CVfsManager::Instance();
  std::string viewerFile;  // the viewer's file, materialised for the editor
  if (frame.IsViewerMode()) {
    std::string real;
    if (m_viewerFile) viewerFile = m_viewerFile();
    if (!viewerFile.empty() && vfs.GetRealPath(viewerFile, real) && !real.empty()) {
      files.push_back(real);
    } else {
      // Cleared so that the release at the end is skipped for a file that gave no real path.
      viewerFile.clear();
    }
  } else if ((selection = frame.Session().Selection(SELECT_SELECTED, piccmd::kKindImage, false))) {
    for (int32_t i = 0; i < selection->GetCount(); ++i) {
      const std::string real = selection->GetRealPath(i);
      // Items without a real path are left out, and the others still go to the editor.
      if (!real.empty()) files.push_back(real);
    }
  }
  const std::vector<std::string> argv = desktopcmd::EditorArguments(m_editors[editor], files);
  if (!argv.empty()) {
    DWORD pid = 0;
    HANDLE process = platform::SpawnProcess(argv, std::string(platform::PathFolder(argv[0])), &pid);
    if (process) {
      m_started.push_back(pid);
      // Closing the handle does not end the editor; its process id stays in m_started.
      CloseHandle(process);
    } else {
      // The message names the program, so the user knows which setting to mend.
      piccmd::ShowText(frame, MB_OK | MB_ICONEXCLAMATION,
                       appcommon::FormatText(piccmd::AppText(desktopcmd::kTextEditorFailed,
                                                             "The editor program \"%s\" could not be started."),
                                             {argv[0]}));
    }
  }
  // The real paths are given back whether or not the program started.
  if (selection) selection->ReleaseRealPaths(TRUE);
  if (!viewerFile.empty()) vfs.ReleaseRealPath(viewerFile, FALSE, TRUE);
}
