#pragma once
// The base of the pages that fill the trim dialog's option panel: a child
// window with the page's id, created hidden, with the module's 12-pixel
// interface font, a tiled skin background and a separator line at a fixed
// place, enabling passed down to every direct child, and show and hide
// operations that move data between the page's members and its controls.
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/panel.h>

namespace klcutcf::ui {

// Sent to the page's parent by NotifyParent, with the page as object and
// kPageShown or kPageHidden as its int.
wxDECLARE_EVENT(EVT_PAGE_NOTIFY, wxCommandEvent);

class CuPageDlgBase : public wxPanel {
 public:
  static constexpr int kPageShown = 1128;
  static constexpr int kPageHidden = 1133;
  // Context help answers: a control's id or the page's, each with its mark.
  static constexpr int kHelpControl = 0x50000;
  static constexpr int kHelpPage = 0x20000;
  static constexpr int kFontPixels = 12;

  CuPageDlgBase(int templateId, const wxString& name, wxWindow* parent, unsigned backgroundId);

  // Creates the page hidden under its parent; with a rectangle moves it
  // there and lays it out. False when the page cannot be built.
  bool CreatePage(const wxRect* rect = nullptr);
  // After the page's controls exist: its font and the data into them.
  bool InitPage();
  void SetPageFont();
  // Data into the controls and shown; false without a window.
  virtual bool ShowPage();
  // Data out of the controls and hidden; a refused transfer keeps the page
  // shown and answers false.
  virtual bool HidePage();
  void NotifyParent(bool shown);
  // Hooks for derived pages: idle updates while shown, a new place, and
  // the page being disabled.
  virtual int OnIdleUpdate() { return 0; }
  virtual bool OnLayout() { return true; }
  virtual void OnDisabled() {}
  // Enables or disables the page and every direct child.
  bool Enable(bool enable = true) override;
  // Context help at a point of the page: a child control's id + kHelpControl
  // (asking the child first when it is a page of its own), else the
  // template id + kHelpPage.
  int HelpHitTest(const wxPoint& point) const;

  int TemplateId() const { return m_templateId; }
  unsigned BackgroundId() const { return m_backgroundId; }
  const wxString& PageName() const { return m_name; }

 protected:
  // Builds the page's controls (the template); the base has none.
  virtual bool BuildPage() { return true; }
  // Drawn over the background bitmap and its line.
  virtual void PaintOver(wxDC& /*dc*/) {}

 private:
  void OnPaint(wxPaintEvent& event);

  int m_templateId;
  wxString m_name;
  wxWindow* m_parentWindow;
  unsigned m_backgroundId;
  wxFont m_font;
};

}  // namespace klcutcf::ui
