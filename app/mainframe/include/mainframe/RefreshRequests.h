#pragma once
// Refresh requests (message 1127) that wait together become one refresh.
// wParam 0 asks for everything; otherwise its bits 0x1 and 0x2 select what
// the folder model refreshes. Waiting requests merge their bits, and a
// waiting "everything" is never narrowed by a later partial request, nor a
// partial one lost behind another.
#include "platform/WinTypes.h"

class CRefreshRequests {
 public:
  // Adds a request; answers true when it is the first one waiting (the
  // caller then schedules the refresh).
  bool Add(WPARAM wParam);
  bool Pending() const { return m_pending; }
  // The merged request (0: everything) and nothing waiting afterwards.
  WPARAM Take();

 private:
  bool m_pending = false;
  bool m_all = false;
  WPARAM m_bits = 0;
};
