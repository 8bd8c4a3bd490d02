/*
 * Keeps a target's command and update handlers in one list and picks one by command number.
 * Requests enter at the virtual OnCmdMsg, which a subclass can override to route further; DoUpdate
 * starts there too, so state requests follow the same path as commands. CCmdUI carries the answers
 * back, with flags for those actually given.
 */
#include "platform/uiframe/CmdTarget.h"

void CCmdUI::Enable(BOOL on) {
  m_bEnableChanged = true;
  m_bEnabled = on != FALSE;
}

void CCmdUI::SetCheck(int check) {
  m_bCheckChanged = true;
  m_nCheck = check;
}

void CCmdUI::SetText(LPCSTR text) {
  m_bTextChanged = true;
  m_strText = text ? text : "";
}

void CCmdTarget::OnCommand(UINT id, std::function<void()> fn) {
  entries_.push_back({id, id, [fn = std::move(fn)](UINT) { fn(); }, nullptr});
}

// Both ends count: 10 to 12 takes 10, 11 and 12, and the handler receives the actual number.
void CCmdTarget::OnCommandRange(UINT first, UINT last, CommandHandler fn) {
  entries_.push_back({first, last, std::move(fn), nullptr});
}

void CCmdTarget::OnUpdateCommandUI(UINT id, UpdateHandler fn) {
  entries_.push_back({id, id, nullptr, std::move(fn)});
}

void CCmdTarget::OnUpdateCommandUIRange(UINT first, UINT last, UpdateHandler fn) {
  entries_.push_back({first, last, nullptr, std::move(fn)});
}

BOOL CCmdTarget::DispatchOwn(UINT nID, int nCode, CCmdUI* pCmdUI) {
  // Newest entries first, so that a later registration overrides.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (nID < it->first || nID > it->last) continue;
    if (nCode == CN_UPDATE_COMMAND_UI) {
      // A command-only entry doesn't end the search; an older update entry may still answer.
      if (!it->update || !pCmdUI) continue;
      // Copy: the handler may register further handlers on this target.
      UpdateHandler fn = it->update;
      fn(pCmdUI);
      return TRUE;
    }
    if (!it->command) continue;
    // Reports that a handler exists without running it.
    if (nCode == CN_QUERY_COMMAND) return TRUE;
    CommandHandler fn = it->command;
    fn(nID);
    return TRUE;
  }
  return FALSE;
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, CCmdUI* pCmdUI) {
  return DispatchOwn(nID, nCode, pCmdUI);
}

BOOL CCmdTarget::DoUpdate(CCmdUI& ui, BOOL autoDisable) {
  if (OnCmdMsg(ui.m_nID, CN_UPDATE_COMMAND_UI, &ui)) return TRUE;
  // Without an update handler, the item is enabled only if the route has a command handler; the
  // result stays FALSE.
  if (autoDisable) ui.Enable(OnCmdMsg(ui.m_nID, CN_QUERY_COMMAND, nullptr));
  return FALSE;
}

namespace platform {
namespace {
CCmdTarget* g_appTarget = nullptr;
}
void SetAppCmdTarget(CCmdTarget* target) { g_appTarget = target; }
CCmdTarget* GetAppCmdTarget() { return g_appTarget; }
}  // namespace platform
