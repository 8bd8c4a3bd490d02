#pragma once
// Command routing by number. A command (a menu item, a toolbar button, an
// accelerator: WM_COMMAND with an id) goes to the frame, which offers it to
// its active view, the view to its document, then the frame takes it, then
// the application's command target. The same route answers update requests:
// a CCmdUI for one command id, whose handler enables, checks or renames it.
//
// Handlers are registered per target (the command maps):
//   OnCommand(10251, [this] { OnFileOpen(); });
//   OnUpdateCommandUI(10251, [this](CCmdUI* ui) { ui->Enable(HaveFolder()); });
// This layer needs no display: routing and update handlers are plain C++.

#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

// The request of one OnCmdMsg call.
constexpr int CN_COMMAND = 0;             // run the command
constexpr int CN_UPDATE_COMMAND_UI = -1;  // ask the update handler (pCmdUI given)
constexpr int CN_QUERY_COMMAND = -2;      // only ask whether some target handles the id

// What an update handler tells about one command. The frame applies what was
// set to the menu item or toolbar button; what was not set stays as it is.
class CCmdUI {
 public:
  explicit CCmdUI(UINT id = 0) : m_nID(id) {}
  virtual ~CCmdUI() = default;

  virtual void Enable(BOOL on = TRUE);
  // 0 unchecked, 1 checked, 2 indeterminate.
  virtual void SetCheck(int check = 1);
  virtual void SetRadio(BOOL on = TRUE) { SetCheck(on ? 1 : 0); }
  virtual void SetText(LPCSTR text);

  UINT m_nID;
  // Set by the handler (read by the frame and by tests).
  bool m_bEnableChanged = false;
  bool m_bEnabled = true;
  bool m_bCheckChanged = false;
  int m_nCheck = 0;
  bool m_bTextChanged = false;
  std::string m_strText;
};

class CCmdTarget {
 public:
  CCmdTarget() = default;
  virtual ~CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  using CommandHandler = std::function<void(UINT id)>;
  using UpdateHandler = std::function<void(CCmdUI* pCmdUI)>;

  // Command map entries; a later entry for the same id wins.
  void OnCommand(UINT id, std::function<void()> fn);
  void OnCommandRange(UINT first, UINT last, CommandHandler fn);
  void OnUpdateCommandUI(UINT id, UpdateHandler fn);
  void OnUpdateCommandUIRange(UINT first, UINT last, UpdateHandler fn);

  // Routes one request (CN_COMMAND, CN_UPDATE_COMMAND_UI with pCmdUI,
  // CN_QUERY_COMMAND); TRUE when a target took it. The base looks at this
  // target's own maps; documents, views and frames route further.
  virtual BOOL OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI);

  // Runs the route for an update request like the frame does: the update
  // handler when one exists, otherwise (with autoDisable) the command is
  // disabled unless some target handles it. TRUE when an update handler ran.
  BOOL DoUpdate(CCmdUI& ui, BOOL autoDisable);

 protected:
  // This target's own maps only.
  BOOL DispatchOwn(UINT nID, int nCode, CCmdUI* pCmdUI);

 private:
  struct Entry {
    UINT first;
    UINT last;
    CommandHandler command;
    UpdateHandler update;
  };
  std::vector<Entry> entries_;
};

namespace platform {
// The application's command target: last stop of every route (null: none).
void SetAppCmdTarget(CCmdTarget* target);
CCmdTarget* GetAppCmdTarget();
}  // namespace platform
