/*
 * Plays a list of recorded steps on a modal dialog from inside that dialog's own event loop. The
 * script's methods only append closures to steps_; Run then creates a Runner, whose timer finds
 * the dialog, starts one step at a time and enforces the time limit while `open` blocks. Failures
 * are collected in errors_, which steps and Runner share, and do not stop the later steps.
 */
#include "vmbuitest/DialogScript.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/tglbtn.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include "platform/uiframe/DialogControls.h"

namespace vmbuitest {
namespace {

// Reads "#3" as 3 and refuses a bare "#". A number too big for int, such as "#4294967295", turns
// negative in the cast, and both callers' range checks then refuse it.
bool ParseIndex(const std::string& value, int& index) {
  if (value.size() < 2 || value[0] != '#') return false;
  long long v = 0;
  if (!platform::ParseDlgInt(value.substr(1), false, v)) return false;
  index = static_cast<int>(v);
  return true;
}

wxDialog* TopModalDialog() {
  // New top-level windows are added at the end of the list, so searching backwards finds the
  // innermost dialog first.
  for (auto it = wxTopLevelWindows.rbegin(); it != wxTopLevelWindows.rend(); ++it) {
    auto* dialog = dynamic_cast<wxDialog*>(*it);
    if (dialog && dialog->IsModal() && dialog->IsShown() && !dialog->IsBeingDeleted()) return dialog;
  }
  return nullptr;
}

// Holds references to the script's lists, so it must not outlive the script; Run keeps it on the
// stack. Its timer events are delivered by the modal loop that `open` starts.
class Runner : public wxEvtHandler {
 public:
  Runner(std::vector<std::function<void(wxDialog*)>>& steps, std::vector<std::string>& errors,
         std::chrono::milliseconds limit)
      : steps_(steps),
        errors_(errors),
        limit_(limit),
        deadline_(std::chrono::steady_clock::now() + limit),
        timer_(this) {
    Bind(wxEVT_TIMER, &Runner::OnTick, this);
    timer_.Start(15);
  }
  ~Runner() override { timer_.Stop(); }

 private:
  void OnTick(wxTimerEvent&) {
    // The weak reference turns null when the dialog is destroyed, so started_ is what tells "not
    // yet seen" from "already gone".
    if (!dialog_) {
      wxDialog* top = TopModalDialog();
      if (!top) {
        if (started_ || std::chrono::steady_clock::now() > deadline_) timer_.Stop();
        return;
      }
      if (started_) {
        timer_.Stop();  // the driven dialog ended
        return;
      }
      dialog_ = top;
      started_ = true;
      deadline_ = std::chrono::steady_clock::now() + limit_;  // the dialog's own time starts now
    }
    wxDialog* dialog = dialog_.get();
    // A dialog object can outlive its modal loop, so a live pointer alone does not mean that it
    // still runs.
    if (!dialog || !dialog->IsModal()) {
      timer_.Stop();
      if (next_ < steps_.size()) errors_.push_back("the dialog ended before the script did");
      return;
    }
    wxDialog* top = TopModalDialog();
    // This check comes before the one for a running step, because a step blocked in a nested modal
    // loop keeps stepRunning_ set. Each tick cancels one dialog: the nested one first, the driven
    // one on a later tick.
    if (std::chrono::steady_clock::now() > deadline_) {
      // Out of time: close whatever modal dialog is on top, innermost first.
      errors_.push_back(top == dialog ? "the dialog was still open after the script; cancelled"
                                      : "a nested modal dialog was still open; cancelled");
      if (top) top->EndModal(IDCANCEL_);
      return;
    }
    if (top != dialog || stepRunning_) return;  // a nested modal loop runs
    if (next_ < steps_.size()) {
      // The step runs outside this timer callback, so that the timer keeps
      // ticking when the step opens a nested modal loop.
      auto step = steps_[next_++];
      stepRunning_ = true;
      // A dialog cancelled for its time meanwhile takes no more steps: one
      // that opened a nested dialog then would leave it open for ever.
      CallAfter([this, step] {
        wxDialog* d = dialog_.get();
        if (d && d->IsModal())
          step(d);
        else
          errors_.push_back("the dialog ended before the script did");
        stepRunning_ = false;
      });
    }
  }

  // The Windows number, not wxID_CANCEL, so that callers can compare the result with IDCANCEL.
  static constexpr int IDCANCEL_ = 2;
  std::vector<std::function<void(wxDialog*)>>& steps_;
  std::vector<std::string>& errors_;
  std::chrono::milliseconds limit_;
  std::chrono::steady_clock::time_point deadline_;
  wxTimer timer_;
  wxWeakRef<wxDialog> dialog_;
  size_t next_ = 0;
  bool started_ = false;
  bool stepRunning_ = false;
};

}  // namespace

// Picks the way to set a value from the control's class. Setting check boxes, radio buttons,
// sliders and list selections from code sends no event, so those branches run on to
// NotifyControlChanged at the end; the branches that return early have notified already.
bool DialogScript::SetControl(wxWindow* dialog, int id, const std::string& value, std::string* why) {
  auto fail = [&](const std::string& reason) {
    if (why) *why = "control " + std::to_string(id) + ": " + reason;
    return false;
  };
  wxWindow* control = platform::FindDlgItem(dialog, id);
  if (!control) return fail("not found");
  int index = -1;
  long long number = 0;
  if (auto* check = dynamic_cast<wxCheckBox*>(control)) {
    // Parsed as unsigned, so a negative number fails too and only the upper bound is left to test.
    if (!platform::ParseDlgInt(value, false, number) || number > 2) return fail("needs 0, 1 or 2");
    platform::SetCheckState(check, static_cast<UINT>(number));
  } else if (auto* toggle = dynamic_cast<wxToggleButton*>(control)) {
    if (!platform::ParseDlgInt(value, false, number) || number > 1) return fail("needs 0 or 1");
    platform::SetCheckState(toggle, static_cast<UINT>(number));
  } else if (auto* radio = dynamic_cast<wxRadioButton*>(control)) {
    if (value != "1") return fail("a radio button is only ever set to 1");
    radio->SetValue(true);
  } else if (auto* book = dynamic_cast<wxBookCtrlBase*>(control)) {
    if (!ParseIndex(value, index) || static_cast<size_t>(index) >= book->GetPageCount())
      return fail("no page " + value);
    book->SetSelection(static_cast<size_t>(index));  // sends the change notifications
    return true;
  } else if (auto* slider = dynamic_cast<wxSlider*>(control)) {
    if (!platform::ParseDlgInt(value, true, number)) return fail("needs a number");
    slider->SetValue(static_cast<int>(number));
  } else if (auto* date = dynamic_cast<wxDatePickerCtrl*>(control)) {
    wxDateTime when;
    if (!when.ParseISODate(value)) return fail("needs YYYY-MM-DD");
    date->SetValue(when);
    // SetValue sends no event for a date picker, so the one a user's change would cause is sent by
    // hand.
    wxDateEvent event(date, when, wxEVT_DATE_CHANGED);
    date->GetEventHandler()->ProcessEvent(event);
    return true;
  } else if (auto* items = dynamic_cast<wxItemContainer*>(control);
             items && (dynamic_cast<wxComboBox*>(control)
                           ? value.rfind('#', 0) == 0  // a combo box takes text too
                           : dynamic_cast<wxChoice*>(control) || dynamic_cast<wxListBox*>(control))) {
    // Text that is no index is looked up as an item, with case respected; if it is not found, the
    // index is -1 and fails below.
    if (!ParseIndex(value, index)) index = items->FindString(wxString::FromUTF8(value), true);
    if (index < 0 || static_cast<unsigned>(index) >= items->GetCount()) return fail("no item " + value);
    items->SetSelection(index);
  } else {
    if (!platform::SetControlText(control, value)) return fail("does not take " + value);
    return true;  // edits notify by themselves
  }
  platform::NotifyControlChanged(control);
  return true;
}

DialogScript& DialogScript::Set(int id, std::string value) {
  steps_.push_back([this, id, value = std::move(value)](wxDialog* dialog) {
    std::string why;
    if (!SetControl(dialog, id, value, &why)) errors_.push_back(why);
  });
  return *this;
}

DialogScript& DialogScript::Check(int id, UINT state) { return Set(id, std::to_string(state)); }

DialogScript& DialogScript::Select(int id, int index) { return Set(id, "#" + std::to_string(index)); }

DialogScript& DialogScript::Press(int id) {
  steps_.push_back([this, id](wxDialog* dialog) {
    // A missing control and one that is no button both give null here and are reported alike.
    auto* button = dynamic_cast<wxButton*>(platform::FindDlgItem(dialog, id));
    if (!button) {
      errors_.push_back("button " + std::to_string(id) + ": not found");
      return;
    }
    // A user could not click a disabled button, so the script may not either.
    if (!button->IsEnabled()) {
      errors_.push_back("button " + std::to_string(id) + ": disabled");
      return;
    }
    platform::NotifyControlChanged(button);
  });
  return *this;
}

DialogScript& DialogScript::Read(int id, std::string* out) {
  // `out` is written during Run, so it must stay valid until then.
  steps_.push_back([this, id, out](wxDialog* dialog) {
    wxWindow* control = platform::FindDlgItem(dialog, id);
    if (!control) errors_.push_back("control " + std::to_string(id) + ": not found");
    *out = platform::GetControlText(control);
  });
  return *this;
}

DialogScript& DialogScript::Do(std::function<void(wxDialog*)> step) {
  steps_.push_back(std::move(step));
  return *this;
}

INT_PTR DialogScript::Run(const std::function<INT_PTR()>& open, std::chrono::milliseconds limit) {
  // The runner must exist before `open` is called, since that call returns only when the dialog
  // has ended.
  Runner runner(steps_, errors_, limit);
  return open();
}

}  // namespace vmbuitest
