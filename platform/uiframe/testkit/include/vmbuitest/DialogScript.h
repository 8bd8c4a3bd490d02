#pragma once
// Drives a modal dialog in place of the user: sets controls by number as a
// user would (with the notifications a user's change sends), presses
// buttons by number, reads controls, then hands back what the dialog
// answered. A dialog still open when the script and its time are used up is
// cancelled and the run reports it, so a test never hangs.
//
//   vmbuitest::DialogScript script;
//   script.Set(542, "new name").Check(521, BST_CHECKED).Select(671, 1).Press(IDOK);
//   EXPECT_EQ(script.Run([&] { return dlg.DoModal(); }), IDOK);
//   EXPECT_TRUE(script.Errors().empty());

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

class wxWindow;
class wxDialog;

namespace vmbuitest {

class DialogScript {
 public:
  // Text, number or choice: edits and combo boxes take the text; choices,
  // list boxes and notebooks take "#index" or an item's text; check boxes
  // "0", "1" or "2"; radio buttons "1"; sliders and spin controls a number;
  // date pickers "YYYY-MM-DD".
  DialogScript& Set(int id, std::string value);
  DialogScript& Check(int id, UINT state);
  DialogScript& Select(int id, int index);
  // Clicks button `id`.
  DialogScript& Press(int id);
  // Reads control `id`'s text (as GetDlgItemText) into *out when the step runs.
  DialogScript& Read(int id, std::string* out);
  // Any other step, given the dialog.
  DialogScript& Do(std::function<void(wxDialog* dialog)> step);

  // Calls `open`, which runs a modal dialog and answers its result, and
  // plays the steps on the topmost modal dialog, one per pass of its loop.
  // `limit` is the time for the dialog to appear, then for it to end. It
  // only catches a dialog that never comes or never ends, so it is far above
  // any real step: a dialog opened from a busy main window took longer than
  // the old 8 s beside a busy loop on every core.
  INT_PTR Run(const std::function<INT_PTR()>& open,
              std::chrono::milliseconds limit = std::chrono::seconds(90));

  // Steps that could not be played (missing controls, values a control does
  // not take, a dialog left open).
  const std::vector<std::string>& Errors() const { return errors_; }

  // Sets one control as Set does; false (with a reason) when it cannot.
  static bool SetControl(wxWindow* dialog, int id, const std::string& value, std::string* why);

 private:
  std::vector<std::function<void(wxDialog*)>> steps_;
  std::vector<std::string> errors_;
};

}  // namespace vmbuitest
