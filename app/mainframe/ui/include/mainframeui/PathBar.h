#pragma once
// The address bar at the top of the file view: a label and an editable
// drop-down box that shows the folder being browsed and remembers the
// folders typed into it (newest first, kept in the settings store).

#include <functional>
#include <string>

#include <wx/combobox.h>
#include <wx/panel.h>

#include "mainframe/PathHistory.h"
#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"

constexpr int kIdPathCombo = 11404;
constexpr UINT kTextPathBarLabel = res::Vmb_Res::text::PathBarLabel;
constexpr UINT kTextNoSuchFolder = res::Vmb_Res::text::FolderNotFound;

class CPathBar : public wxPanel {
 public:
  explicit CPathBar(wxWindow* parent);
  ~CPathBar() override;

  // The one path bar of the program (null when there is none).
  static CPathBar* GetPathBar();

  // Shows the path as the box's text; the history is not touched.
  void SetPath(const std::string& path);
  wxComboBox* GetCombo() const { return m_combo; }
  const CPathHistory& History() const { return m_history; }
  // Empties the drop-down list of typed folders (the history is cleared).
  void ClearHistory();

  // Where a typed folder is browsed to (the main frame's browsing), and the
  // right-button menu (the frame's bars menu).
  std::function<bool(const std::string&)> m_browse;
  std::function<void(wxWindow*, int, int)> m_contextMenu;

  // What Enter does with the box's text: the folder is checked, entered in
  // the history and browsed to. False (with the message shown) when it is
  // not a folder.
  bool EnterTypedPath(const std::string& text);
  // What Escape does: back to the newest entry.
  void Revert();

 private:
  void FillHistoryList();
  void OnPaint(wxPaintEvent& event);

  wxComboBox* m_combo = nullptr;
  std::string m_label;
  int m_labelWidth = 0;
  CPathHistory m_history;
};
