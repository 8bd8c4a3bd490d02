/*
 * Lets a preference page's logic work on real controls without knowing the window toolkit: it
 * names a control by its dialog id and passes text as std::string. The object keeps two views of
 * one page, a handle and a wxWindow, and owns neither, so the page's window has to outlive it.
 */
#pragma once
// A preference page's controls as its logic sees them, over the page's
// window.

#include "prefs/PageControls.h"

class wxWindow;

namespace prefsui {

class PageWindowControls : public prefs::IPageControls {
 public:
  PageWindowControls(HWND page, wxWindow* window) : m_page(page), m_window(window) {}

  std::string GetText(int id) override;
  void SetText(int id, const std::string& text) override;
  void LimitText(int id, int chars) override;
  bool IsChecked(int id) override;
  void SetCheck(int id, bool checked) override;
  void Enable(int id, bool enable) override;
  void Show(int id, bool show) override;
  void Focus(int id) override;
  void ClearList(int id) override;
  void AddListItem(int id, const std::string& text) override;
  int GetSelection(int id) override;
  void SetSelection(int id, int index) override;
  void SetRange(int id, int minimum, int maximum) override;
  int GetPos(int id) override;
  void SetPos(int id, int pos) override;
  void Redraw(int id) override;
  int Message(UINT textId, UINT style, const std::string& text, const std::string& caption) override;
  HWND Handle() override { return m_page; }

  wxWindow* Window() const { return m_window; }
  // Callers test the result for null before they use the control.
  wxWindow* Item(int id) const;

 private:
  HWND m_page;
  wxWindow* m_window;
};

}  // namespace prefsui
