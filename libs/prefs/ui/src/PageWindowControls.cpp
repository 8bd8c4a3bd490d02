/*
 * Carries out control calls by id on the wx controls of a page window. Each call looks the control
 * up afresh and, where it needs a certain kind, casts to it. In the calls made directly on wx
 * objects, a missing id or a control of another kind is passed over quietly, and the getters
 * answer -1 or 0. Text and check states go through the platform helpers instead.
 */
#include "PageWindowControls.h"

#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "appcore/MessageBoxes.h"
#include "platform/ui/MessageBox.h"
#include "platform/uiframe/DialogControls.h"

namespace prefsui {

wxWindow* PageWindowControls::Item(int id) const { return platform::FindDlgItem(m_window, id); }

std::string PageWindowControls::GetText(int id) { return platform::GetControlText(Item(id)); }

void PageWindowControls::SetText(int id, const std::string& text) { platform::SetControlText(Item(id), text); }

void PageWindowControls::LimitText(int id, int chars) {
  // The cast gives null both for a missing control and for one that isn't a text field, so one
  // test covers both.
  if (auto* edit = dynamic_cast<wxTextCtrl*>(Item(id))) edit->SetMaxLength(static_cast<unsigned long>(chars));
}

// Only the full check counts; a three-state box in its undetermined state reads as not checked.
bool PageWindowControls::IsChecked(int id) { return platform::GetCheckState(Item(id)) == BST_CHECKED; }

void PageWindowControls::SetCheck(int id, bool checked) {
  platform::SetCheckState(Item(id), checked ? BST_CHECKED : BST_UNCHECKED);
}

void PageWindowControls::Enable(int id, bool enable) {
  if (wxWindow* w = Item(id)) w->Enable(enable);
}

void PageWindowControls::Show(int id, bool show) {
  if (wxWindow* w = Item(id)) w->Show(show);
}

void PageWindowControls::Focus(int id) {
  wxWindow* w = Item(id);
  if (!w) return;
  w->SetFocus();
  // Selecting the whole text lets the user's next typing replace the entry the focus was sent to.
  if (auto* edit = dynamic_cast<wxTextCtrl*>(w)) edit->SelectAll();
}

void PageWindowControls::ClearList(int id) {
  // wxItemContainer is the common base of choices, list boxes and combo boxes, so the list calls
  // work for each of these.
  if (auto* list = dynamic_cast<wxItemContainer*>(Item(id))) list->Clear();
}

void PageWindowControls::AddListItem(int id, const std::string& text) {
  if (auto* list = dynamic_cast<wxItemContainer*>(Item(id))) list->Append(wxString::FromUTF8(text));
}

int PageWindowControls::GetSelection(int id) {
  auto* list = dynamic_cast<wxItemContainer*>(Item(id));
  // wxWidgets also uses -1 for no selection, so callers can't tell that from a missing list.
  return list ? list->GetSelection() : -1;
}

void PageWindowControls::SetSelection(int id, int index) {
  if (auto* list = dynamic_cast<wxItemContainer*>(Item(id))) list->SetSelection(index);
}

void PageWindowControls::SetRange(int id, int minimum, int maximum) {
  wxWindow* w = Item(id);
  if (auto* slider = dynamic_cast<wxSlider*>(w)) {
    slider->SetRange(minimum, maximum);
    // Ticks stand 10 units apart, so a range of 0 to 100 is divided into ten steps.
    slider->SetTickFreq(10);
  } else if (auto* spin = dynamic_cast<wxSpinButton*>(w)) {
    spin->SetRange(minimum, maximum);
  }
}

int PageWindowControls::GetPos(int id) {
  wxWindow* w = Item(id);
  if (auto* slider = dynamic_cast<wxSlider*>(w)) return slider->GetValue();
  if (auto* spin = dynamic_cast<wxSpinButton*>(w)) return spin->GetValue();
  // Also the answer for other kinds of control, so it looks the same as a real position of 0.
  return 0;
}

void PageWindowControls::SetPos(int id, int pos) {
  wxWindow* w = Item(id);
  if (auto* slider = dynamic_cast<wxSlider*>(w)) slider->SetValue(pos);
  if (auto* spin = dynamic_cast<wxSpinButton*>(w)) spin->SetValue(pos);
}

void PageWindowControls::Redraw(int id) {
  if (wxWindow* w = Item(id)) w->Refresh();
}

// The text's id is ignored here, though FakePage records it. A caption given by the caller is
// shown as it is; with an empty one the application's own helper, which takes no caption, shows
// the box.
int PageWindowControls::Message(UINT, UINT style, const std::string& text, const std::string& caption) {
  if (!caption.empty()) return MessageBox(m_page, text.c_str(), caption.c_str(), style);
  return appcore::ShowMessageBoxText(m_page, style, text.c_str());
}

}  // namespace prefsui
