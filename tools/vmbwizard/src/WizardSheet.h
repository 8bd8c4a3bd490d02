#pragma once
// The task wizard's windows: the sheet (a small modeless frame over the
// host window that shows one page at a time, without tabs), its ten pages of
// task buttons, and the buttons that run the wizard from the keyboard.

#include <string>
#include <vector>

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/simplebook.h>
#include <wx/stattext.h>

#include "vmbwizard/WizardLogic.h"

namespace wizard {

class CWizardSheet;
class CWizardPage;

// A large task button, drawn by the wizard: its icon above its wrapped
// text on a face that lights up under the mouse. It shows its description in
// the page's label while the mouse is over it and the page's header once it
// leaves; Enter acts like a click and Alt+B like the page's back button; Esc
// hides the wizard; Tab moves between the page's controls. A close or back
// button keeps its hovered look.
class CTaskButton : public wxControl {
 public:
  CTaskButton(CWizardPage* page, int id, const wxString& text, bool closeButton = false);
  void SetIcon(const wxBitmap& icon);
  // kIconLeft, kIconAbove or kIconRight; 4 (and nothing changed) for others.
  int SetAlign(int align);
  void SetLabelWindow(wxStaticText* label) { m_label = label; }
  void SetDescription(const wxString& text) { m_description = text; }
  void SetDefaultText(const wxString& text) { m_defaultText = text; }
  void SetKeepHot(bool on);
  bool IsHot() const { return m_hot; }
  bool IsPressed() const { return m_pressed; }
  // The look of the face now (FaceState).
  int State() const;

  bool AcceptsFocus() const override { return IsEnabled(); }
  bool AcceptsFocusFromKeyboard() const override { return IsEnabled(); }

 protected:
  wxSize DoGetBestSize() const override;

 private:
  void OnPaint(wxPaintEvent& event);
  void OnEnter(wxMouseEvent& event);
  void OnLeave(wxMouseEvent& event);
  void OnDown(wxMouseEvent& event);
  void OnUp(wxMouseEvent& event);
  void OnKey(wxKeyEvent& event);
  void Click();

  CWizardPage* m_page;
  wxStaticText* m_label = nullptr;
  wxString m_description;
  wxString m_defaultText;
  wxBitmap m_icon;
  int m_align = kIconAbove;
  bool m_close;
  bool m_keepHot = false;
  bool m_hot = false;
  bool m_pressed = false;
};

class CWizardPage : public wxPanel {
 public:
  CWizardPage(CWizardSheet* sheet, wxWindow* parent, const PageSpec& spec);
  int Index() const { return m_index; }
  // A key notification (Enter, Alt+B) from one of the page's buttons.
  void OnKeyNotify(int id);
  // Runs a control as its click does.
  void Press(int id);
  wxString Header() const;

 private:
  void OnButton(wxCommandEvent& event);
  void OnShowAtStart(wxCommandEvent& event);
  void Act(const Action& action);

  CWizardSheet* m_sheet;
  int m_index;
  UINT m_header;
  wxStaticText* m_label = nullptr;
  wxCheckBox* m_showAtStart = nullptr;
};

class CWizardSheet : public wxFrame {
 public:
  CWizardSheet(int hostId, HWND host, WizardQueryProc query);
  ~CWizardSheet() override;
  // Closes the window; the wizard is gone at once for the exports, while
  // the toolkit deletes the window when idle.
  bool Destroy() override;

  // Shows page n alone and takes its header as the caption.
  int SwitchPage(int n);
  int CurrentPage() const { return m_current; }
  // Over the host window, near its top-right corner.
  void PlaceOverHost();
  // The user hid the wizard: it comes back at page 0 next time.
  void HideByUser();
  // A warning of the pages, with the wizard's title.
  void Warn(int warning, wxWindow* owner);

  HWND Host() const { return m_host; }
  wxWindow* HostWindow() const;
  WizardQueryProc Query() const { return m_query; }
  int HostId() const { return m_hostId; }
  const std::string& Title() const { return m_title; }

 private:
  void OnClose(wxCloseEvent& event);

  int m_hostId;
  HWND m_host;
  WizardQueryProc m_query;
  std::string m_title;
  int m_current = 0;
  wxSimplebook* m_book = nullptr;
  std::vector<CWizardPage*> m_pages;
};

// Texts of the wizard's resource library.
std::string Text(UINT id);

// The library-wide state: the sheet of this process (or none) and its life.
CWizardSheet*& CurrentSheet();
WizardLifecycle& Lifecycle();

}  // namespace wizard
