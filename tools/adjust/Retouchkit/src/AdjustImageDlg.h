#pragma once
// The Adjust Image dialog: nine tabs, one panel each, over one session
// (the working image, its mask, the preview and the history).

#include <array>
#include <string>

#include <wx/dialog.h>

#include "Retouchkit/AdjustSession.h"
#include "platform/MessageBoxCodes.h"
#include "platform/WinTypes.h"
#include "platform/ui/MessageTarget.h"

class wxNotebook;
class wxBookCtrlEvent;
class wxImageList;

namespace retouch {

// A text of the editing tools' resource library.
std::string ToolText(UINT id);
// A message box with text `id` and the tool's caption; 0 when the text is
// missing.
int ShowMessage(wxWindow* owner, UINT id, UINT type = MB_OK | MB_ICONEXCLAMATION);
int ShowFormattedMessage(wxWindow* owner, UINT id, int a, int b, UINT type = MB_OK | MB_ICONEXCLAMATION);

// Runs the dialog modally on the session; true for OK.
bool RunAdjustImageDialog(wxWindow* parent, AdjustSession& session);

class CAdjustPanel;

class CAdjustImageDlg : public wxDialog, public platform::ui::MessageTarget {
 public:
  static constexpr int kTabControlId = 1000;
  static constexpr int kResetId = 1014;
  static constexpr int kHelpId = 1421;

  CAdjustImageDlg(wxWindow* parent, AdjustSession& session);
  ~CAdjustImageDlg() override;

  // Reads "StartTab", runs the dialog and keeps the tab on OK.
  int RunModal();

  AdjustSession& Session() { return m_session; }
  void EnableReset(bool enable);
  CAdjustPanel* Panel(int tab) const { return m_panels[size_t(tab)]; }
  int CurrentTab() const { return m_session.currentTab; }
  wxWindow* Book() const;

 private:
  wxSize ScreenRoom(wxWindow* parent);
  int TabStripWidth(const wxFont& font, wxImageList* icons);
  void OnPageChanging(wxBookCtrlEvent& event);
  void OnPageChanged(wxBookCtrlEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnReset(wxCommandEvent& event);
  static void ShowHelp();

  AdjustSession& m_session;
  wxNotebook* m_tabs = nullptr;
  std::array<CAdjustPanel*, kTabCount> m_panels{};
  bool m_toolsMissing = false;
};

}  // namespace retouch
