/*
 * Asks the user a question in a message box and answers with the ID of the chosen button, from
 * whichever thread it is called. MessageBox packs its arguments into a request and has it shown on
 * the user-interface thread. There an installed sink answers in place of the dialog; without one,
 * ShowNative builds a wxMessageDialog from the layout DescribeMessageBox gives.
 */
#include "platform/ui/MessageBox.h"

#include <mutex>

#include <wx/msgdlg.h>
#include <wx/window.h>

#include "MessageCore.h"
#include "UiBinding.h"
#include "platform/ui/Application.h"
#include "platform/ui/Messages.h"

namespace platform::ui {
namespace {

// Guards g_sink, so that one thread can replace it while a box on another reads it.
std::mutex g_sinkMutex;
MessageBoxSink g_sink;

const char* ButtonLabel(int answer) {
  switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    case IDNO: return "&No";
    default: return "";
  }
}

// The native box offers at most the OK/Cancel or Yes/No/Cancel buttons; the
// other sets are shown on those buttons with their own labels.
int ShowNative(const MessageBoxRequest& r) {
  MessageBoxLayout layout = DescribeMessageBox(r.type);
  long style = wxCENTRE;
  // wx button slots of the buttons, left to right.
  int slots[3] = {0, 0, 0};
  if (layout.count == 1) {
    style |= wxOK;
    slots[0] = wxID_OK;
  } else if (layout.count == 2) {
    if (layout.buttons[0] == IDYES) {
      style |= wxYES_NO;
      slots[0] = wxID_YES;
      slots[1] = wxID_NO;
    } else {
      style |= wxOK | wxCANCEL;
      slots[0] = wxID_OK;
      slots[1] = wxID_CANCEL;
    }
  } else {
    style |= wxYES_NO | wxCANCEL;
    slots[0] = wxID_YES;
    slots[1] = wxID_NO;
    slots[2] = wxID_CANCEL;
  }
  switch (layout.icon) {
    case MessageBoxIcon::Error: style |= wxICON_ERROR; break;
    case MessageBoxIcon::Question: style |= wxICON_QUESTION; break;
    case MessageBoxIcon::Warning: style |= wxICON_WARNING; break;
    case MessageBoxIcon::Information: style |= wxICON_INFORMATION; break;
    case MessageBoxIcon::None: style |= wxICON_NONE; break;
  }
  // The default is a position in the set, while wx wants a flag for the slot at that position:
  // Abort/Retry/Ignore with index 1 has wxID_NO there and takes wxNO_DEFAULT.
  switch (slots[layout.defaultIndex]) {
    case wxID_NO: style |= wxNO_DEFAULT; break;
    case wxID_CANCEL: style |= wxCANCEL_DEFAULT; break;
    case wxID_YES: style |= wxYES_DEFAULT; break;
    default: style |= wxOK_DEFAULT; break;
  }
  wxWindow* parent = nullptr;
  // An owner that is not in the handle table, or has no window attached, leaves the box without a
  // parent.
  if (r.owner) {
    detail::HandleInfo info;
    if (detail::MessageCore::Get().Lookup(r.owner, info)) parent = static_cast<wxWindow*>(info.window);
  }
  wxMessageDialog dlg(parent, wxString::FromUTF8(BreakLongRuns(r.text)), wxString::FromUTF8(r.caption), style);
  if (layout.count == 2 && slots[0] == wxID_OK)
    dlg.SetOKCancelLabels(ButtonLabel(layout.buttons[0]), ButtonLabel(layout.buttons[1]));
  else if (layout.count == 2)
    dlg.SetYesNoLabels(ButtonLabel(layout.buttons[0]), ButtonLabel(layout.buttons[1]));
  else if (layout.count == 3)
    dlg.SetYesNoCancelLabels(ButtonLabel(layout.buttons[0]), ButtonLabel(layout.buttons[1]),
                             ButtonLabel(layout.buttons[2]));
  int pressed = dlg.ShowModal();
  // Turns the wx slot back into the caller's button: for Retry/Cancel, wxID_OK is slot 0 and
  // answers IDRETRY.
  for (int i = 0; i < layout.count; ++i)
    if (slots[i] == pressed) return layout.buttons[i];
  // Closed without a button: what Escape gives, else the box's last button.
  return layout.escapeAnswer ? layout.escapeAnswer : layout.buttons[layout.count - 1];
}

// The sink is copied and called with the lock released, so it may itself call SetMessageBoxSink,
// and a box that stays open blocks nobody. With neither a sink nor a wx application the answer is
// 0, which is no button's ID.
int ShowOnUiThread(const MessageBoxRequest& r) {
  MessageBoxSink sink;
  {
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    sink = g_sink;
  }
  if (sink) return sink(r);
  if (!wxTheApp) return 0;
  return ShowNative(r);
}

}  // namespace

// Answers the sink that was installed before, so a caller can put it back; an empty sink brings
// the native box back.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink) {
  std::lock_guard<std::mutex> lock(g_sinkMutex);
  std::swap(g_sink, sink);
  return sink;
}

}  // namespace platform::ui

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  using namespace platform::ui;
  MessageBoxRequest r;
  r.owner = owner;
  r.text = text ? text : "";
  // Only a null caption takes the application's name; an empty one stays empty.
  r.caption = caption ? std::string(caption) : GetApplicationName();
  r.type = type;
  detail::EnsureStarted();
  if (IsUiThread()) return ShowOnUiThread(r);
  // Dialogs belong to the user-interface thread: hand the question over and
  // wait for the answer.
  return static_cast<int>(CallOnUiThread([&r]() -> LRESULT { return ShowOnUiThread(r); }));
}
