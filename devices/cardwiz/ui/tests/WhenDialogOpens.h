#pragma once
// Drives a dialog that a click opens modal: the test's steps run once it
// shows.

#include <functional>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/timer.h>

#include "platform/uiframe/Dialog.h"

namespace {

// Acts on the dialog of a template once a click has opened it modal; looks
// again every 20 ms, through the event loop, for up to six seconds.
inline void WhenOpen(UINT templateId, std::function<void(CDialog&)> act, int tries = 300) {
  auto* timer = new wxTimer;
  timer->Bind(wxEVT_TIMER, [=](wxTimerEvent&) {
    // The timer (and this handler) goes at the next idle moment, which may
    // come while the steps pump: only copies are used from here on.
    const std::function<void(CDialog&)> steps = act;
    const UINT id = templateId;
    const int left = tries;
    wxTheApp->CallAfter([timer] { delete timer; });
    for (wxWindow* w : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<CDialog*>(w);
      if (dialog && dialog->GetTemplateId() == id && dialog->IsShown()) {
        steps(*dialog);
        return;
      }
    }
    if (left == 0) {
      ADD_FAILURE() << "dialog " << id << " did not open";
      return;
    }
    WhenOpen(id, steps, left - 1);
  });
  timer->StartOnce(20);
}

}  // namespace
