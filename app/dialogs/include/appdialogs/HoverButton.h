#pragma once
// Toolbar-like buttons of panes and bars: owner-drawn push buttons that can
// be flat and light up while the mouse is over them, show an icon or a
// bitmap with a transparent colour beside their caption, and act as check
// boxes. A button takes the place of a dialog's control by number
// (SubclassDlgItem) and sends the same click (wxEVT_BUTTON with its number).

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/icon.h>

#include "platform/WinTypes.h"

class CHoverButton : public wxControl {
 public:
  CHoverButton() = default;
  ~CHoverButton() override;

  // Replaces control `id` of `parent` (a push button, a check box or a
  // toggle button) by this button at the same place, with its number, caption
  // and tab order; check boxes and toggles turn on check-box mode, the
  // default push button keeps its default look. FALSE when there is no such
  // control.
  BOOL SubclassDlgItem(int id, wxWindow* parent);
  // A free-standing button.
  bool Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize, bool checkBoxMode = false);

  // Icons of the resource library by number: 0 on success, 1 when an icon
  // cannot be had (the button then has none). Without a normal icon the
  // hover icon shows in every state.
  int SetIcon(UINT hoverId, UINT normalId = 0);
  // Bitmaps with their transparent colours: 0, 1 when a bitmap cannot be
  // had, 2 when its mask cannot be made (the button then has none).
  int SetBitmaps(UINT hoverId, COLORREF hoverTransparent, UINT normalId = 0,
                 COLORREF normalTransparent = 0);
  int SetFlat(BOOL flat, BOOL repaint = TRUE);
  int SetCheck(int check, BOOL repaint = TRUE);
  int GetCheck() const { return m_nCheck; }
  int SetFlatFocus(BOOL flatFocus, BOOL repaint = TRUE);
  void SetDrawBorder(BOOL draw) { m_bDrawBorder = draw; }

  BOOL IsHovered() const { return m_bHover; }
  BOOL IsCheckBoxMode() const { return m_bIsCheckBox; }
  BOOL IsDefaultButton() const { return m_bIsDefault; }
  // Which image a state shows: the normal one while not pressed and either
  // in check-box mode or not hovered (when there is one), else the hover one.
  static bool UsesNormalImage(bool pressed, bool checkBoxMode, bool hovered, bool hasNormal);

  // Paints the whole face into `dc` (the paint handler and tests use it).
  void DrawItem(wxDC& dc);
  virtual void DrawBackground(wxDC& dc, const wxRect& rect);
  virtual void DrawBorder(wxDC& dc, const wxRect& rect);

  bool Enable(bool enable = true) override;
  bool AcceptsFocus() const override { return true; }

  // Colours (COLORREF): hover and pressed, normal, focused.
  COLORREF m_crHoverBack, m_crHoverText, m_crNormalBack, m_crNormalText, m_crFocusBack,
      m_crFocusText;

 protected:
  wxSize DoGetBestSize() const override;
  bool m_bPressed = false;
  bool m_bFocused = false;
  bool m_bDisabled = false;

 private:
  void Init();
  void BindEvents();
  void SetHover(bool hover);
  void FreeImages();
  void OnMouseDown(wxMouseEvent& event);
  void OnMouseUp(wxMouseEvent& event);
  void OnMotion(wxMouseEvent& event);

  BOOL m_bIsFlat = TRUE;
  BOOL m_bHover = FALSE;
  BOOL m_bIsDefault = FALSE;
  BOOL m_bIsCheckBox = FALSE;
  BOOL m_bDrawBorder = TRUE;
  BOOL m_bFlatFocus = FALSE;
  int m_nCheck = 0;
  bool m_bMouseDown = false;
  wxIcon m_hoverIcon, m_normalIcon;
  wxBitmap m_hoverBitmap, m_normalBitmap;
};
