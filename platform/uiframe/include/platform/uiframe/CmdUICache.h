#pragma once
// The frame's cache of command enabled states: update handlers whose answer
// is costly recompute only when their entry is dirty; whoever changes what
// the states depend on (a new selection, another folder) marks all dirty.
//
//   static int entry = -1;
//   if (cache.Lookup(pCmdUI, &entry)) {
//     BOOL on = ...costly...;
//     pCmdUI->Enable(on);
//     cache.SetEnabled(entry, on);
//   }

#include <vector>

#include "platform/uiframe/CmdTarget.h"

class CCmdUICache {
 public:
  // Finds or makes the entry of the command (new entries are dirty and
  // enabled) and remembers its index in *pIndex when given. Answers non-zero
  // when the entry was dirty (the caller computes and stores the state);
  // otherwise applies the cached state to pCmdUI and answers 0.
  BOOL Lookup(CCmdUI* pCmdUI, int* pIndex);
  // Store for a valid index; answer the index.
  int SetEnabled(int index, BOOL state);
  int SetDirty(int index, BOOL dirty);
  // Marks every entry; answers the number of entries.
  int SetAllDirty(BOOL dirty);
  int GetCount() const { return static_cast<int>(ids_.size()); }

 private:
  bool Valid(int index) const { return index >= 0 && index < GetCount(); }
  std::vector<UINT> ids_;
  std::vector<BOOL> dirty_;
  std::vector<BOOL> enabled_;
};
