/*
 * Remembers an enabled state and a dirty flag for each command id, in three parallel vectors where
 * one index names the same command, so an entry must be added to all three together.
 */
#include "platform/uiframe/CmdUICache.h"

#include <algorithm>

BOOL CCmdUICache::Lookup(CCmdUI* pCmdUI, int* pIndex) {
  if (!pCmdUI) return FALSE;
  int index = pIndex ? *pIndex : -1;
  // A remembered index is trusted only while it still names this command.
  if (!Valid(index) || ids_[static_cast<size_t>(index)] != pCmdUI->m_nID) {
    auto it = std::find(ids_.begin(), ids_.end(), pCmdUI->m_nID);
    if (it == ids_.end()) {
      ids_.push_back(pCmdUI->m_nID);
      dirty_.push_back(TRUE);
      enabled_.push_back(TRUE);
      index = GetCount() - 1;
    } else {
      index = static_cast<int>(it - ids_.begin());
    }
  }
  if (pIndex) *pIndex = index;
  const auto i = static_cast<size_t>(index);
  // A dirty entry, new ones included, returns nonzero once and is left for the caller to evaluate.
  // A clean one gets its stored state applied here.
  if (dirty_[i]) {
    const BOOL was = dirty_[i];
    dirty_[i] = FALSE;
    return was;
  }
  pCmdUI->Enable(enabled_[i]);
  return FALSE;
}

int CCmdUICache::SetEnabled(int index, BOOL state) {
  if (Valid(index)) enabled_[static_cast<size_t>(index)] = state;
  return index;
}

int CCmdUICache::SetDirty(int index, BOOL dirty) {
  if (Valid(index)) dirty_[static_cast<size_t>(index)] = dirty;
  return index;
}

int CCmdUICache::SetAllDirty(BOOL dirty) {
  std::fill(dirty_.begin(), dirty_.end(), dirty);
  return GetCount();
}
