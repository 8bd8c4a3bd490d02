/*
 * Merges refresh requests until Take collects and clears them; a request of 0 overrides all bits,
 * and Add returns true only for the first one pending.
 */
#include "mainframe/RefreshRequests.h"

bool CRefreshRequests::Add(WPARAM wParam) {
  const bool first = !m_pending;
  m_pending = true;
  if (wParam == 0) m_all = true;
  m_bits |= wParam;
  return first;
}

WPARAM CRefreshRequests::Take() {
  const WPARAM result = m_all ? 0 : m_bits;
  m_pending = m_all = false;
  m_bits = 0;
  return result;
}
