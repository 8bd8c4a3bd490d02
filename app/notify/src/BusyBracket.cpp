/*
 * Counts nested brackets and runs the hooks only when the count rises from 0 to 1 or falls back to
 * 0; hooks not set are skipped.
 */
#include "notify/BusyBracket.h"

int CBusyBracket::Begin(BOOL wait) {
  if (++m_count > 1) return 0;
  if (m_hooks.hideTip) m_hooks.hideTip();
  if (m_hooks.panelLoaded && m_hooks.panelLoaded()) {
    if (m_hooks.stopPanel) m_hooks.stopPanel(wait);
  } else if (m_hooks.pauseLoader) {
    m_hooks.pauseLoader();
  }
  m_idle = false;
  return 1;
}

void CBusyBracket::End() {
  --m_count;
  if (m_count == 0) {
    if (m_hooks.panelLoaded && m_hooks.panelLoaded()) {
      if (m_hooks.resumePanel) m_hooks.resumePanel();
    } else if (m_hooks.wakeLoader) {
      m_hooks.wakeLoader();
    }
    m_idle = true;
  }
  // An unmatched End gives -1, which passes by the hooks above.
  if (m_count < 0) m_count = 0;
}
