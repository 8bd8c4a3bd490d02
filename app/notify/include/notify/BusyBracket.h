#pragma once
// The main window's busy bracket: before a command touches files or a
// refresh runs, the background readers stop (the preview's panel when it
// has loaded something, else the thumbnail loader); they go on when the
// outermost bracket closes. Brackets nest; an unmatched close does no harm.
// Used on the user-interface thread only.

#include <functional>

#include "platform/WinTypes.h"

class CBusyBracket {
 public:
  struct Hooks {
    std::function<void()> hideTip;            // the list's thumbnail tip
    std::function<bool()> panelLoaded;        // the preview's panel holds something
    std::function<void(BOOL wait)> stopPanel;
    std::function<void()> resumePanel;
    std::function<void()> pauseLoader;        // waits until the loader is idle
    std::function<void()> wakeLoader;
  };

  void SetHooks(Hooks hooks) { m_hooks = std::move(hooks); }
  // The preview's three hooks alone (its owner sets them after the others).
  void SetPanelHooks(std::function<bool()> loaded, std::function<void(BOOL)> stop, std::function<void()> resume) {
    m_hooks.panelLoaded = std::move(loaded);
    m_hooks.stopPanel = std::move(stop);
    m_hooks.resumePanel = std::move(resume);
  }
  // 1 for the outermost bracket, 0 when it only nests.
  int Begin(BOOL wait = FALSE);
  void End();
  bool IsIdle() const { return m_idle; }
  int Count() const { return m_count; }

 private:
  Hooks m_hooks;
  int m_count = 0;
  bool m_idle = true;
};
