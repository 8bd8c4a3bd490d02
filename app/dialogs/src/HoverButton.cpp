/*
 * Implements a self-drawn push button or check box that can lie flat until the mouse is over it.
 * Mouse, key, focus and activation events change the hover and press flags and ask for a repaint;
 * DrawItem then builds the whole picture from those flags. A completed press ends in OnMouseUp,
 * which toggles a check box and sends wxEVT_BUTTON. SubclassDlgItem puts the button in the place
 * of a control that a dialog already has. The images come from SetIcon or SetBitmaps, and each
 * call discards what the other had set.
 */
#include "appdialogs/HoverButton.h"

#include <memory>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/sizer.h>
#include <wx/tglbtn.h>
#include <wx/toplevel.h>

#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"
#include "platform/ui/Colors.h"

using platform::ui::ToWxColour;

namespace {
constexpr int kImageGap = 3;  // image from the left edge, caption after the image
}

CHoverButton::~CHoverButton() = default;

void CHoverButton::Init() {
  // Hover, normal and focus start with the same system colours, so colour does not tell the states
  // apart until other values are set.
  m_crHoverBack = m_crNormalBack = m_crFocusBack = GetSysColor(COLOR_BTNFACE);
  m_crHoverText = m_crNormalText = m_crFocusText = GetSysColor(COLOR_BTNTEXT);
  // wxAutoBufferedPaintDC requires this background style, which also stops the system from erasing
  // the background before each paint.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  BindEvents();
}

bool CHoverButton::Create(wxWindow* parent, int id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, bool checkBoxMode) {
  // wxWANTS_CHARS lets Return reach the key handler instead of being taken for dialog navigation.
  if (!wxControl::Create(parent, id, pos, size, wxBORDER_NONE | wxWANTS_CHARS)) return false;
  SetLabel(caption);
  m_bIsCheckBox = checkBoxMode;
  Init();
  SetInitialSize(size);
  return true;
}

// Replaces the child with this id by this button, taking over its label, place, tab order and
// state. Returns FALSE when there is no such child or the new window cannot be created, and the
// old control then stays.
BOOL CHoverButton::SubclassDlgItem(int id, wxWindow* parent) {
  wxWindow* old = parent ? parent->FindWindow(id) : nullptr;
  if (!old) return FALSE;
  wxWindow* owner = old->GetParent();
  const bool checkBox = dynamic_cast<wxCheckBox*>(old) || dynamic_cast<wxToggleButton*>(old);
  bool isDefault = false;
  if (auto* tlw = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(old))) {
    // The default state is only remembered for drawing the black frame; it must be read while the
    // old control still exists.
    isDefault = tlw->GetDefaultItem() == old;
  }
  // A control not laid out yet has no size: the button then takes its own.
  wxSize size = old->GetSize();
  if (size.x <= 1) size.x = -1;
  if (size.y <= 1) size.y = -1;
  if (!Create(owner, id, old->GetLabel(), old->GetPosition(), size, checkBox)) return FALSE;
  m_bIsDefault = isDefault ? TRUE : FALSE;
  if (auto* box = dynamic_cast<wxCheckBox*>(old)) m_nCheck = box->GetValue() ? 1 : 0;
  MoveAfterInTabOrder(old);
  // The sizer slot is handed over before the old control is destroyed, because Replace looks the
  // old window up in the sizer.
  if (wxSizer* sizer = old->GetContainingSizer()) sizer->Replace(old, this);
  Enable(old->IsEnabled());
  Show(old->IsShown());
  old->Destroy();
  owner->Layout();
  return TRUE;
}

void CHoverButton::BindEvents() {
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    DrawItem(dc);
  });
  Bind(wxEVT_LEFT_DOWN, &CHoverButton::OnMouseDown, this);
  Bind(wxEVT_LEFT_DCLICK, &CHoverButton::OnMouseDown, this);  // a double click is one press
  Bind(wxEVT_LEFT_UP, &CHoverButton::OnMouseUp, this);
  Bind(wxEVT_MOTION, &CHoverButton::OnMotion, this);
  Bind(wxEVT_ENTER_WINDOW, &CHoverButton::OnMotion, this);
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    SetHover(false);
    e.Skip();
  });
  // wxWidgets requires a window that captures the mouse to handle losing it. The press is dropped
  // without a click.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_bMouseDown = false;
    m_bPressed = false;
    SetHover(false);
  });
  Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    SetHover(false);
    Refresh();
    e.Skip();
  });
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    Refresh();
    e.Skip();
  });
  Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_SPACE || e.GetKeyCode() == WXK_RETURN) {
      // Space and Return reuse the mouse path: m_bMouseDown is set by hand, and the point (1, 1)
      // passes the inside test in OnMouseUp. The click is therefore sent when the key goes down.
      wxMouseEvent up(wxEVT_LEFT_UP);
      m_bMouseDown = true;
      up.SetPosition(wxPoint(1, 1));
      OnMouseUp(up);
    } else {
      e.Skip();
    }
  });
  if (wxWindow* top = wxGetTopLevelParent(GetParent())) {
    top->Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
      // Switching to another window may bring no leave event, so the highlight is cleared here.
      if (!e.GetActive()) SetHover(false);
      e.Skip();
    });
  }
}

// Only a flat button can gain the highlight, but clearing it is allowed in either style. An
// unchanged state returns early and saves a repaint on each mouse move.
void CHoverButton::SetHover(bool hover) {
  if (!m_bIsFlat && hover) return;
  if (bool(m_bHover) == hover) return;
  m_bHover = hover;
  Refresh();
}

void CHoverButton::OnMotion(wxMouseEvent& event) {
  event.Skip();
  if (!m_bIsFlat || !IsEnabled()) return;
  // A drag that began elsewhere does not light the button up as it passes over; a press that began
  // here may leave and come back.
  if (event.LeftIsDown() && !m_bHover && !m_bMouseDown) return;
  SetHover(wxRect(GetClientSize()).Contains(event.GetPosition()));
}

// Starts a press. The capture makes the release arrive here even when the mouse has left the
// button, so that OnMouseUp can end the press.
void CHoverButton::OnMouseDown(wxMouseEvent&) {
  if (!IsEnabled()) return;
  SetFocus();
  m_bMouseDown = true;
  m_bPressed = true;
  if (!HasCapture()) CaptureMouse();
  Refresh();
}

// Ends a press, and sends a click only if the press began here and the release falls inside the
// client area. Dragging off before letting go thus cancels it.
void CHoverButton::OnMouseUp(wxMouseEvent& event) {
  if (HasCapture()) ReleaseMouse();
  const bool wasDown = m_bMouseDown;
  m_bMouseDown = false;
  m_bPressed = false;
  Refresh();
  if (!wasDown || !wxRect(GetClientSize()).Contains(event.GetPosition())) return;
  // The check state flips before the event goes out, so a handler reads the new state from GetInt.
  if (m_bIsCheckBox) m_nCheck = m_nCheck ? 0 : 1;
  wxCommandEvent click(wxEVT_BUTTON, GetId());
  click.SetEventObject(this);
  click.SetInt(m_nCheck);
  ProcessWindowEvent(click);
}

bool CHoverButton::Enable(bool enable) {
  if (!enable && HasFocus()) {
    // The focus moves on to the next tab stop (or to the parent).
    if (!Navigate(wxNavigationKeyEvent::IsForward) && GetParent()) GetParent()->SetFocus();
  }
  // A disabled button ignores motion, so a highlight left on would not be cleared by moving the
  // mouse.
  if (!enable) SetHover(false);
  const bool changed = wxControl::Enable(enable);
  Refresh();
  return changed;
}

int CHoverButton::SetFlat(BOOL flat, BOOL repaint) {
  m_bIsFlat = flat ? TRUE : FALSE;
  // The highlight belongs to the flat style and is cleared directly, which leaves the repaint to
  // the caller's choice.
  if (!m_bIsFlat) m_bHover = FALSE;
  if (repaint) Refresh();
  return 0;
}

// Sets the check state without sending an event; any nonzero value becomes 1, and a push button
// ignores the call.
int CHoverButton::SetCheck(int check, BOOL repaint) {
  if (!m_bIsCheckBox) return 0;
  m_nCheck = check ? 1 : 0;
  if (repaint) Refresh();
  return 0;
}

// Chooses whether a flat button shows the focus rectangle; a raised one shows it regardless.
int CHoverButton::SetFlatFocus(BOOL flatFocus, BOOL repaint) {
  m_bFlatFocus = flatFocus ? TRUE : FALSE;
  if (repaint) Refresh();
  return 0;
}

void CHoverButton::FreeImages() {
  m_hoverIcon = wxIcon();
  m_normalIcon = wxIcon();
  m_hoverBitmap = wxBitmap();
  m_normalBitmap = wxBitmap();
}

// Returns 0 on success and 1 when an icon cannot be loaded. The old images are discarded first, so
// after a failure the button has none. A normalId of 0 means that the hover icon serves both
// states.
int CHoverButton::SetIcon(UINT hoverId, UINT normalId) {
  FreeImages();
  HINSTANCE lib = AfxGetResourceHandle();
  wxIcon hover = platform::LoadResourceIcon(lib, hoverId);
  wxIcon normal = normalId ? platform::LoadResourceIcon(lib, normalId) : wxIcon();
  if (!hover.IsOk() || (normalId && !normal.IsOk())) return 1;
  m_hoverIcon = hover;
  m_normalIcon = normal;
  InvalidateBestSize();
  Refresh();
  return 0;
}

namespace {
// The mask marks the transparent colour; those pixels of the bitmap become
// black so that the masked drawing shows the background through them.
bool AddMask(wxBitmap& bitmap, COLORREF transparent) {
  wxImage image = bitmap.ConvertToImage();
  if (!image.IsOk()) return false;
  const wxColour c = ToWxColour(transparent);
  // The mask is made from the untouched bitmap. After the replacement below, pixels that were
  // black from the start could no longer be told from the transparent ones.
  auto mask = std::make_unique<wxMask>(bitmap, c);
  image.SetMask(false);
  image.Replace(c.Red(), c.Green(), c.Blue(), 0, 0, 0);
  wxBitmap out(image);
  if (!out.IsOk()) return false;
  out.SetMask(mask.release());  // the bitmap owns its mask
  bitmap = out;
  return true;
}
}  // namespace

// Returns 0 on success, 1 when a bitmap cannot be loaded and 2 when a mask cannot be made. The
// members are set only after both bitmaps are ready, so a half-finished pair is not kept.
int CHoverButton::SetBitmaps(UINT hoverId, COLORREF hoverTransparent, UINT normalId,
                             COLORREF normalTransparent) {
  FreeImages();
  HINSTANCE lib = AfxGetResourceHandle();
  wxBitmap hover = platform::LoadResourceBitmap(lib, hoverId);
  wxBitmap normal = normalId ? platform::LoadResourceBitmap(lib, normalId) : wxBitmap();
  if (!hover.IsOk() || (normalId && !normal.IsOk())) return 1;
  if (!AddMask(hover, hoverTransparent)) return 2;
  if (normal.IsOk() && !AddMask(normal, normalTransparent)) return 2;
  m_hoverBitmap = hover;
  m_normalBitmap = normal;
  InvalidateBestSize();
  Refresh();
  return 0;
}

// Picks the normal image for a button at rest. A hovered push button switches to the hover image,
// while a check box keeps the normal one until it is pressed or checked. Without a normal image
// the hover image is used throughout.
bool CHoverButton::UsesNormalImage(bool pressed, bool checkBoxMode, bool hovered, bool hasNormal) {
  return !pressed && (checkBoxMode || !hovered) && hasNormal;
}

wxSize CHoverButton::DoGetBestSize() const {
  wxSize image;
  if (m_hoverIcon.IsOk()) image = m_hoverIcon.GetSize();
  if (m_hoverBitmap.IsOk()) image = m_hoverBitmap.GetSize();
  const wxSize text = GetLabel().empty() ? wxSize() : GetTextExtent(GetLabel());
  // A 16 by 16 image beside a 40 by 13 caption gives 16 + 40 + 12 + 8 = 76 wide and 16 + 10 = 26
  // high.
  return wxSize(image.x + text.x + 4 * kImageGap + 8, std::max(image.y, text.y) + 10);
}

void CHoverButton::DrawBackground(wxDC& dc, const wxRect& rect) {
  // Hover or press wins over focus, and focus over the normal colour. m_bFocused is current
  // because DrawItem sets it first.
  const COLORREF back = (m_bHover || m_bPressed) ? m_crHoverBack : m_bFocused ? m_crFocusBack : m_crNormalBack;
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(ToWxColour(back)));
  dc.DrawRectangle(rect);
}

void CHoverButton::DrawBorder(wxDC& dc, const wxRect& rect) {
  const wxColour light = ToWxColour(GetSysColor(COLOR_BTNHIGHLIGHT));
  const wxColour dark = ToWxColour(GetSysColor(COLOR_BTNSHADOW));
  // Light above and dark below looks raised; swapping the two makes the button look sunken.
  const wxColour& topLeft = m_bPressed ? dark : light;
  const wxColour& bottomRight = m_bPressed ? light : dark;
  dc.SetPen(wxPen(topLeft));
  dc.DrawLine(rect.GetLeft(), rect.GetBottom(), rect.GetLeft(), rect.GetTop());
  dc.DrawLine(rect.GetLeft(), rect.GetTop(), rect.GetRight(), rect.GetTop());
  dc.SetPen(wxPen(bottomRight));
  dc.DrawLine(rect.GetRight(), rect.GetTop(), rect.GetRight(), rect.GetBottom());
  // DrawLine leaves out its end point, so the line runs one pixel past the left edge to cover the
  // corner.
  dc.DrawLine(rect.GetRight(), rect.GetBottom(), rect.GetLeft() - 1, rect.GetBottom());
}

// Paints from the back forwards: frame, background, edge, image, caption, focus rectangle. Each
// step works inside the rectangle the earlier ones left.
void CHoverButton::DrawItem(wxDC& dc) {
  m_bFocused = HasFocus();
  m_bDisabled = !IsEnabled();
  const bool pressed = m_bIsCheckBox ? (m_bPressed || m_nCheck != 0) : m_bPressed;
  const bool savedPressed = m_bPressed;
  // A checked box is drawn as pressed. DrawBackground and DrawBorder read m_bPressed, so it holds
  // the drawn state until the end of this method, and no path may return before it is restored.
  m_bPressed = pressed;
  wxRect rect(GetClientSize());
  dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);

  if (!m_bIsFlat && (m_bFocused || m_bIsDefault)) {
    dc.SetPen(*wxBLACK_PEN);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(rect);
    // The black frame takes the outermost pixel, and everything after it is drawn inside.
    rect.Deflate(1);
  }
  DrawBackground(dc, rect);

  if (pressed) {
    if (!m_bIsFlat) {
      dc.SetPen(wxPen(ToWxColour(GetSysColor(COLOR_BTNSHADOW))));
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(rect);
    } else if (m_bDrawBorder) {
      DrawBorder(dc, rect);
    }
  } else if (!m_bIsFlat) {
    // The classic raised edge: outer and inner lines.
    const wxRect outer = rect;
    const wxRect inner = wxRect(rect).Deflate(1);
    auto edge = [&](const wxRect& r, int topLeft, int bottomRight) {
      dc.SetPen(wxPen(ToWxColour(GetSysColor(topLeft))));
      dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
      dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
      dc.SetPen(wxPen(ToWxColour(GetSysColor(bottomRight))));
      dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
      dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
    };
    edge(outer, COLOR_BTNHIGHLIGHT, COLOR_3DDKSHADOW);
    edge(inner, COLOR_3DLIGHT, COLOR_BTNSHADOW);
  } else if (m_bHover && m_bDrawBorder) {
    DrawBorder(dc, rect);
  }

  // Image: normal or hover, beside the caption or centred.
  const bool shift = m_bPressed && !m_bIsCheckBox;
  const bool normal = UsesNormalImage(m_bPressed, m_bIsCheckBox, m_bHover,
                                      m_normalIcon.IsOk() || m_normalBitmap.IsOk());
  wxBitmap image;
  if (m_hoverIcon.IsOk()) {
    image.CopyFromIcon(normal ? m_normalIcon : m_hoverIcon);
  } else if (m_hoverBitmap.IsOk()) {
    image = normal ? m_normalBitmap : m_hoverBitmap;
  }
  const wxString caption = GetLabel();
  wxRect textRect = rect;
  if (image.IsOk()) {
    // In a 100-pixel rectangle at 0, a 16-pixel image without a caption starts at (100 - 16) / 2 =
    // 42. With a caption it starts at 3, and the text area begins at 3 + 16 + 3 = 22.
    const int x = caption.empty() ? rect.x + (rect.width - image.GetWidth()) / 2 : rect.x + kImageGap;
    const int y = rect.y + (rect.height - image.GetHeight()) / 2;
    wxBitmap shown = m_bDisabled ? image.ConvertToDisabled() : image;
    dc.DrawBitmap(shown, x + (shift ? 1 : 0), y + (shift ? 1 : 0), true);
    textRect.SetLeft(x + image.GetWidth() + kImageGap);
  }
  if (!caption.empty()) {
    if (shift) textRect.Offset(1, 1);
    dc.SetFont(GetFont());
    // Disabled text looks engraved: a light copy one pixel down and right, then the
    // shadow-coloured text over it.
    if (m_bDisabled) {
      dc.SetTextForeground(ToWxColour(GetSysColor(COLOR_BTNHIGHLIGHT)));
      wxRect embossed = textRect;
      embossed.Offset(1, 1);
      dc.DrawLabel(caption, embossed, wxALIGN_CENTER);
      dc.SetTextForeground(ToWxColour(GetSysColor(COLOR_BTNSHADOW)));
    } else {
      dc.SetTextForeground(ToWxColour((m_bHover || m_bPressed) ? m_crHoverText : m_crNormalText));
    }
    dc.DrawLabel(caption, textRect, wxALIGN_CENTER);
  }
  if (m_bFocused && (!m_bIsFlat || m_bFlatFocus)) {
    wxRendererNative::Get().DrawFocusRect(this, dc, wxRect(rect).Deflate(3));
  }
  // Restores the real mouse state; otherwise a checked box would stay marked as pressed.
  m_bPressed = savedPressed;
}
