// The capture manager's own driver dialogs: a list of what the driver offers
// (its video formats, its inputs) with the current entry chosen.

#include <wx/choicdlg.h>

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include "CapMgr/CapMgrUi.h"
#include "platform/ui/Messages.h"

namespace {

// Guards g_answer, which one thread may swap while another is choosing.
std::mutex g_answerLock;
capmgr::ChoiceAnswer g_answer;

}  // namespace

namespace capmgr {

// After the swap the parameter holds the former function, so a caller can put it back later; an
// empty one brings the dialog back.
ChoiceAnswer SetChoiceAnswer(ChoiceAnswer answer) {
  std::lock_guard<std::mutex> hold(g_answerLock);
  std::swap(g_answer, answer);
  return answer;
}

}  // namespace capmgr

extern "C" int kvcUiChoose(HWND owner, const char* title, const char* prompt, const char* const* items, int count,
                           int selected) {
  if (!items || count <= 0) return -1;
  capmgr::ChoiceAnswer answer;
  {
    // Only the copy is made under the lock. The function runs after release, so it may call
    // SetChoiceAnswer itself without deadlocking on the non-recursive mutex.
    std::lock_guard<std::mutex> hold(g_answerLock);
    answer = g_answer;
  }
  std::vector<std::string> entries(items, items + count);
  if (answer) return answer(title ? title : "", entries, selected);
  wxArrayString choices;
  for (const std::string& e : entries) choices.Add(wxString::FromUTF8(e));
  wxWindow* parent = owner ? platform::ui::GetHandleWindow(owner) : nullptr;
  wxSingleChoiceDialog dialog(parent, wxString::FromUTF8(prompt ? prompt : ""), wxString::FromUTF8(title ? title : ""),
                              choices);
  // With a selection outside the list, such as -1, the dialog keeps its own initial one.
  if (selected >= 0 && selected < count) dialog.SetSelection(selected);
  return dialog.ShowModal() == wxID_OK ? dialog.GetSelection() : -1;
}
