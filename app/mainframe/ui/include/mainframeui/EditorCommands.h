#pragma once
// The external editors of the preferences: their menu items ("Edit with
// ...", 10436 to 10438, one per enabled editor) and the commands that start
// an editor with the chosen pictures (10435 the first enabled editor). An
// editor is started with an argument vector: the program, then each file.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "mainframe/DesktopCommandLogic.h"
#include "mainframeui/FrameCommands.h"

class wxMenu;
class wxMenuEvent;

class CEditorCommands : public CFrameCommands {
 public:
  using EditorTable = std::array<appcore::EDITORENTRY, desktopcmd::kEditorCount>;

  explicit CEditorCommands(CCommandHost& frame);

  void OnFrameCreated() override;

  // Replaces items 10436-10438 of `menu` by one item per enabled editor at
  // `position` on.
  void InsertEditorMenuItems(wxMenu* menu, int position);
  // The same with the editors read from their source first (a menu of
  // its own, such as the viewer's context menu).
  void InsertCurrentEditors(wxMenu* menu, int position) {
    ReadEditors();
    InsertEditorMenuItems(menu, position);
  }
  void RunEditor(UINT id);

  // Where the editor table comes from (the preferences by default); read
  // again when a menu opens and before a command runs.
  std::function<EditorTable()> m_editorSource;
  // In the viewer: the file it shows (empty: none); the viewer's own by
  // default.
  std::function<std::string()> m_viewerFile;
  // The process ids of the editors started (for tests and the record).
  std::vector<DWORD> m_started;

 private:
  void ReadEditors();
  void OnMenuOpen(wxMenuEvent& event);
  int SelectedImages();

  appcore::EDITORENTRY m_editors[desktopcmd::kEditorCount] = {};
};
