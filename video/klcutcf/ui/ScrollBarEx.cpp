/*
 * Draws a skinned scroll bar and turns mouse, wheel, key and timer input into wxWidgets scroll
 * events. A model object holds the range, the position and the geometry; the window feeds it
 * input, passes the codes it returns on to its event handler, and repaints. The images are loaded
 * by the first paint that finds them missing and are dropped when the skin or the placement
 * changes. Painting copies a prepared background with the track already in it, then adds the
 * arrows and the thumb. Loading has to come before composing the thumb, which is built from the
 * loaded pieces.
 */
#include "ScrollBarEx.h"

#include <algorithm>
#include <vector>

#include <wx/dcclient.h>
#include <wx/event.h>

#include "Skin.h"
#include "klcutcf/SkinDraw.h"

namespace klcutcf::ui {

namespace {

// These values index the id pairs of the skin as well as the loaded images and masks, so all three
// must keep this order.
enum Piece { kArrows = 0, kTrackStart, kTrackMiddle, kTrackEnd, kThumbStart, kThumbMiddle, kThumbEnd };

// Lays a start piece, a tiled middle and an end piece along a strip of
// `length` (x when horizontal) into the image and the mask.
void LayPieces(wxImage& image, wxImage& mask, bool vertical, int length, const wxImage* img[3], const wxImage* msk[3]) {
  // Each piece is centred across the strip and cut off at `limit` along it.
  auto lay = [&](int i, int at, int limit) {
    const wxImage& p = *img[i];
    if (!p.IsOk()) return;
    const int w = vertical ? p.GetWidth() : std::min(p.GetWidth(), limit - at);
    const int h = vertical ? std::min(p.GetHeight(), limit - at) : p.GetHeight();
    const int x = vertical ? (image.GetWidth() - p.GetWidth()) / 2 : at;
    const int y = vertical ? at : (image.GetHeight() - p.GetHeight()) / 2;
    MergeBlock(image, x, y, p, 0, 0, w, h, wxImage());
    if (msk[i]->IsOk()) {
      MergeBlock(mask, x, y, *msk[i], 0, 0, w, h, wxImage());
    } else {
      // A piece without a mask of its own gets a white block in the mask, so its whole rectangle
      // counts as covered.
      wxImage full(std::max(1, w), std::max(1, h));
      full.SetRGB(wxRect(0, 0, full.GetWidth(), full.GetHeight()), 255, 255, 255);
      MergeBlock(mask, x, y, full, 0, 0, w, h, wxImage());
    }
  };
  auto along = [&](const wxImage& p) { return p.IsOk() ? (vertical ? p.GetHeight() : p.GetWidth()) : 0; };
  const int startLen = along(*img[0]);
  const int endLen = along(*img[2]);
  const int middleLen = along(*img[1]);
  // With end pieces of 4, a middle of 10 and a length of 30, tiles start at 4, 14 and 24, and the
  // last is cut to 2. The length check also keeps the loop from running forever on a missing
  // middle piece.
  if (middleLen > 0)
    for (int at = startLen; at < length - endLen; at += middleLen) lay(1, at, length - endLen);
  lay(0, 0, length);
  // On a strip shorter than the end piece the start is held at 0, so nothing is laid at a negative
  // offset.
  lay(2, std::max(0, length - endLen), length);
}

constexpr int kRepeatTimerId = 2;

// Codes not listed end up as a scroll to the bottom; negative codes are filtered out by Notify
// before they get here.
wxEventType ScrollEventType(int code) {
  switch (code) {
    case CScrollBarModel::kLineUp: return wxEVT_SCROLL_LINEUP;
    case CScrollBarModel::kLineDown: return wxEVT_SCROLL_LINEDOWN;
    case CScrollBarModel::kPageUp: return wxEVT_SCROLL_PAGEUP;
    case CScrollBarModel::kPageDown: return wxEVT_SCROLL_PAGEDOWN;
    case CScrollBarModel::kThumbPosition: return wxEVT_SCROLL_THUMBRELEASE;
    case CScrollBarModel::kThumbTrack: return wxEVT_SCROLL_THUMBTRACK;
    case CScrollBarModel::kTop: return wxEVT_SCROLL_TOP;
    default: return wxEVT_SCROLL_BOTTOM;
  }
}

}  // namespace

// Each pair is the image id followed by the mask id. Mode 1 makes LoadSkin take the parent's
// picture as the background.
ScrollBarSkin StripScrollBarSkin() {
  ScrollBarSkin skin;
  skin.backgroundMode = 1;
  skin.pieces[kArrows] = {14108, 14107};
  skin.pieces[kThumbStart] = {14104, 14103};
  skin.pieces[kThumbMiddle] = {14106, 14105};
  skin.pieces[kThumbEnd] = {14102, 14101};
  return skin;
}

// wxWANTS_CHARS lets the arrow keys reach OnKey instead of being used for dialog navigation.
CuScrollBarEx::CuScrollBarEx(bool vertical, const wxRect& rect, wxWindow* parent, int id)
    : CuMouseHoverWnd(parent, id, rect.GetPosition(), rect.GetSize(), wxWANTS_CHARS | wxBORDER_NONE),
      m_model(vertical),
      m_timer(this, kRepeatTimerId) {
  // The paint handler covers the whole client area, so erasing the background first would only
  // cause flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_model.SetSize(rect.width, rect.height);
  m_placed = GetRect();
  Bind(wxEVT_PAINT, &CuScrollBarEx::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CuScrollBarEx::OnLeftDown, this);
  // The second press of a fast pair arrives as a double click; without this binding, quick
  // clicking on an arrow would lose every other step.
  Bind(wxEVT_LEFT_DCLICK, &CuScrollBarEx::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CuScrollBarEx::OnLeftUp, this);
  Bind(wxEVT_MOTION, &CuScrollBarEx::OnMotion, this);
  Bind(wxEVT_MOUSEWHEEL, &CuScrollBarEx::OnWheel, this);
  Bind(wxEVT_KEY_DOWN, &CuScrollBarEx::OnKey, this);
  Bind(wxEVT_TIMER, &CuScrollBarEx::OnTimer, this, kRepeatTimerId);
  Bind(wxEVT_MOVE, [this](wxMoveEvent& e) { OnMoved(); e.Skip(); });
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) { OnMoved(); e.Skip(); });
  // No button release follows a lost capture, so the press is undone here. The code from EndDrag
  // is dropped and no scroll event goes out.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_capturing = false;
    m_timer.Stop();
    m_pressed = -1;
    m_model.EndDrag();
    Refresh();
  });
}

void CuScrollBarEx::SetSkin(const ScrollBarSkin& skin) {
  m_skin = skin;
  FreeSkin();
  Refresh();
}

void CuScrollBarEx::SetRange(int minimum, int maximum, int position, bool redraw) {
  if (!m_model.SetRange(minimum, maximum, position)) {
    if (redraw) Refresh();
    return;
  }
  // Before the skin is loaded there are no pieces to build from; LoadSkin composes the thumb
  // itself later.
  if (m_skinReady) ComposeThumb();
  if (redraw) Refresh();
}

void CuScrollBarEx::SetPage(int page, bool redraw) {
  if (m_model.SetPage(page) && m_skinReady) ComposeThumb();
  if (redraw) Refresh();
}

// Returns the position before the change. No scroll event is sent, so a handler may call this
// without triggering itself again.
int CuScrollBarEx::SetPosition(int position, bool redraw) {
  const int old = m_model.SetPosition(position);
  if (redraw) Refresh();
  return old;
}

void CuScrollBarEx::SetNothingToScroll(bool nothing) {
  // The model keeps its own flag from the range and page; the window is
  // what the caller switches.
  Enable(!nothing);
}

void CuScrollBarEx::DoSetSize(int x, int y, int width, int height, int sizeFlags) {
  wxWindow::DoSetSize(x, y, width, height, sizeFlags);
  // The move and size handlers call OnMoved too; the comparison with the last placement makes the
  // repeated calls harmless.
  OnMoved();
}

void CuScrollBarEx::OnMoved() {
  const wxRect now = GetRect();
  if (now == m_placed) return;
  m_placed = now;
  // The background under the bar changed: everything is built again on the
  // next paint.
  FreeSkin();
  m_model.SetSize(now.width, now.height);
  Refresh();
}

void CuScrollBarEx::FreeSkin() {
  m_skinReady = false;
  m_background = wxImage();
  m_thumb = wxImage();
  m_thumbMask = wxImage();
  for (auto& i : m_images) i = wxImage();
  for (auto& m : m_masks) m = wxImage();
}

// On false the ready flag stays off, so Render shows a plain background and the next paint tries
// again.
bool CuScrollBarEx::LoadSkin() {
  const wxSize size = GetClientSize();
  if (size.x <= 0 || size.y <= 0) return false;
  if (m_skin.backgroundMode == 1) {
    m_background = ParentBackgroundUnder(this);
  } else {
    m_background = wxImage(size.x, size.y);
    const wxColour bg = GetBackgroundColour();
    m_background.SetRGB(wxRect(size), bg.Red(), bg.Green(), bg.Blue());
    if (m_skin.background != 0) {
      const wxBitmap tile = SkinBitmap(m_skin.background);
      if (tile.IsOk()) {
        const wxImage t = tile.ConvertToImage();
        for (const TileRect& cell : TileCells({0, 0, size.x, size.y}, t.GetWidth(), t.GetHeight()))
          MergeBlock(m_background, cell.x, cell.y, t, 0, 0, cell.width, cell.height, wxImage());
      }
    }
  }
  if (!m_background.IsOk()) return false;
  // An id of 0 means the skin has no such piece; its image stays invalid and LayPieces skips it.
  for (size_t i = 0; i < m_skin.pieces.size(); ++i) {
    const auto [image, mask] = m_skin.pieces[i];
    m_images[i] = image ? SkinBitmap(image).ConvertToImage() : wxImage();
    m_masks[i] = mask ? SkinBitmap(mask).ConvertToImage() : wxImage();
  }
  // The arrows are the one piece the bar cannot do without.
  if (!m_images[kArrows].IsOk()) return false;
  auto along = [this](const wxImage& i) { return i.IsOk() ? (m_model.Vertical() ? i.GetHeight() : i.GetWidth()) : 0; };
  auto across = [this](const wxImage& i) { return i.IsOk() ? (m_model.Vertical() ? i.GetWidth() : i.GetHeight()) : 0; };
  CScrollBarModel::Pieces pieces;
  // The arrow sheet has two columns, one for each arrow, and four rows of states. A 34 by 68 sheet
  // gives cells of 17 by 17.
  pieces.arrowWidth = m_images[kArrows].GetWidth() / 2;
  pieces.arrowHeight = m_images[kArrows].GetHeight() / 4;
  pieces.trackThickness = across(m_images[kTrackMiddle]);
  pieces.thumbThickness = across(m_images[kThumbMiddle]);
  // One start, one middle and one end piece: lengths of 4, 10 and 4 give a minimum of 18.
  pieces.thumbMinLength = along(m_images[kThumbStart]) + along(m_images[kThumbMiddle]) + along(m_images[kThumbEnd]);
  // The model must know the piece sizes before the thumb and track rectangles are read back from
  // it.
  m_model.SetPieces(pieces);
  ComposeThumb();
  // The track is part of the background.
  const SbRect& track = m_model.Track();
  if (track.width > 0 && track.height > 0 && (m_images[kTrackStart].IsOk() || m_images[kTrackMiddle].IsOk())) {
    wxImage image = m_background.GetSubImage(wxRect(track.x, track.y, track.width, track.height));
    wxImage mask(track.width, track.height);
    mask.SetRGB(wxRect(0, 0, track.width, track.height), 0, 0, 0);
    // The pieces are laid on a copy and merged through the mask, so the background stays visible
    // wherever no piece covers it.
    wxImage pieceImage = image.Copy();
    const wxImage* img[3] = {&m_images[kTrackStart], &m_images[kTrackMiddle], &m_images[kTrackEnd]};
    const wxImage* msk[3] = {&m_masks[kTrackStart], &m_masks[kTrackMiddle], &m_masks[kTrackEnd]};
    LayPieces(pieceImage, mask, m_model.Vertical(), m_model.Vertical() ? track.height : track.width, img, msk);
    MergeBlock(image, 0, 0, pieceImage, 0, 0, track.width, track.height, mask);
    m_background.Paste(image, track.x, track.y);
  }
  m_skinReady = true;
  return true;
}

// Takes its size from the model's current thumb rectangle, so it has to run again whenever that
// size changes; a mere move needs no new image.
void CuScrollBarEx::ComposeThumb() {
  const SbRect& thumb = m_model.Thumb();
  if (!m_model.HasThumb() || thumb.width <= 0 || thumb.height <= 0) {
    m_thumb = wxImage();
    m_thumbMask = wxImage();
    return;
  }
  m_thumb = wxImage(thumb.width, thumb.height);
  m_thumbMask = wxImage(thumb.width, thumb.height);
  m_thumbMask.SetRGB(wxRect(0, 0, thumb.width, thumb.height), 0, 0, 0);
  const wxImage* img[3] = {&m_images[kThumbStart], &m_images[kThumbMiddle], &m_images[kThumbEnd]};
  const wxImage* msk[3] = {&m_masks[kThumbStart], &m_masks[kThumbMiddle], &m_masks[kThumbEnd]};
  LayPieces(m_thumb, m_thumbMask, m_model.Vertical(), m_model.Vertical() ? thumb.height : thumb.width, img, msk);
}

wxImage CuScrollBarEx::Render() {
  if (!m_skinReady) LoadSkin();
  const wxSize size = GetClientSize();
  wxImage out;
  // A background of another size than the window is not used; the parent's plain colour stands in
  // for it.
  if (m_background.IsOk() && m_background.GetSize() == size) {
    out = m_background.Copy();
  } else {
    out = wxImage(std::max(1, size.x), std::max(1, size.y));
    const wxColour bg = GetParent()->GetBackgroundColour();
    out.SetRGB(wxRect(out.GetSize()), bg.Red(), bg.Green(), bg.Blue());
  }
  if (!m_skinReady) return out;
  const int cellW = m_images[kArrows].GetWidth() / 2;
  const int cellH = m_images[kArrows].GetHeight() / 4;
  // The index serves as sheet column and as part code, so kFirstArrow and kSecondArrow must be 0
  // and 1. Rows are 0 normal, 1 pressed, 2 blocked and 3 hovered. With 17 by 17 cells, a hovered
  // second arrow is read from (17, 51).
  for (int arrow = 0; arrow < 2; ++arrow) {
    int row = 0;
    if (Blocked())
      row = 2;
    else if (m_pressed == CScrollBarModel::kFirstArrow || m_pressed == CScrollBarModel::kSecondArrow)
      row = m_pressed == arrow ? 1 : 0;
    else if (m_hover == arrow)
      row = 3;
    const SbRect& r = arrow == 0 ? m_model.FirstArrow() : m_model.SecondArrow();
    MergeBlock(out, r.x, r.y, m_images[kArrows], arrow * cellW, row * cellH, cellW, cellH, m_masks[kArrows]);
  }
  if (!Blocked() && m_model.HasThumb()) {
    if (!m_thumb.IsOk() || m_thumb.GetWidth() != m_model.Thumb().width || m_thumb.GetHeight() != m_model.Thumb().height)
      ComposeThumb();
    const SbRect& t = m_model.Thumb();
    MergeBlock(out, t.x, t.y, m_thumb, 0, 0, t.width, t.height, m_thumbMask);
  }
  return out;
}

void CuScrollBarEx::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.DrawBitmap(wxBitmap(Render()), 0, 0);
}

void CuScrollBarEx::Notify(int code) {
  // A negative code means that the model has nothing to report.
  if (code < 0) return;
  // During a drag the event carries the tracked position, which the model keeps apart from the
  // settled one.
  const int position = code == CScrollBarModel::kThumbTrack ? m_model.TrackPosition() : m_model.Position();
  wxScrollEvent event(ScrollEventType(code), GetId(), position, m_model.Vertical() ? wxVERTICAL : wxHORIZONTAL);
  event.SetEventObject(this);
  GetEventHandler()->ProcessEvent(event);
}

void CuScrollBarEx::RunPart(int part) {
  Notify(m_model.Action(part));
  Refresh();
}

void CuScrollBarEx::OnLeftDown(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  m_model.BeginDrag(p.x, p.y);
  m_capturing = true;
  m_pressed = m_model.HitTest(p.x, p.y);
  if (m_pressed < 0) return;
  if (Blocked()) {
    m_capturing = false;
    m_pressed = -1;
    m_model.EndDrag();
    return;
  }
  if (!HasCapture()) CaptureMouse();
  // Only the arrows repeat while held. The first step is taken at once by RunPart below, before
  // the timer has fired.
  if (m_pressed == CScrollBarModel::kFirstArrow || m_pressed == CScrollBarModel::kSecondArrow) {
    m_repeating = false;
    m_timer.StartOnce(kFirstDelayMs);
  }
  RunPart(m_pressed);
}

void CuScrollBarEx::OnTimer(wxTimerEvent&) {
  if (m_pressed != CScrollBarModel::kFirstArrow && m_pressed != CScrollBarModel::kSecondArrow) {
    m_timer.Stop();
    return;
  }
  // The first, one-shot tick only switches to the periodic timer and takes no step, so the second
  // step comes after kFirstDelayMs plus kRepeatMs.
  if (!m_repeating) {
    m_repeating = true;
    m_timer.Start(kRepeatMs);
    return;
  }
  RunPart(m_pressed);
}

void CuScrollBarEx::OnMotion(wxMouseEvent& event) {
  event.Skip();  // the hover tracking sees every move
  const wxPoint p = event.GetPosition();
  // While dragging, the hover state is left as it was and each move is reported as the model sees
  // fit.
  if (m_model.Dragging() && event.LeftIsDown()) {
    Notify(m_model.DragTo(p.x, p.y));
    Refresh();
    return;
  }
  const int hover = m_model.HitTest(p.x, p.y);
  if (hover != m_hover) {
    m_hover = hover;
    Refresh();
  }
}

void CuScrollBarEx::OnLeftUp(wxMouseEvent&) {
  // A release whose press did not start on this bar is ignored.
  if (!m_capturing) return;
  m_timer.Stop();
  m_repeating = false;
  m_pressed = -1;
  Notify(m_model.EndDrag());
  if (HasCapture()) ReleaseMouse();
  m_capturing = false;
  Refresh();
}

void CuScrollBarEx::OnWheel(wxMouseEvent& event) {
  // Rotation is scaled to 120 units per notch: a rotation of 30 with a delta of 30 becomes 120.
  // The lower bound of 1 prevents a division by zero.
  const int code = m_model.Wheel(event.GetWheelRotation() * 120 / std::max(1, event.GetWheelDelta()));
  if (code < 0) return;
  Notify(code);
  Refresh();
}

void CuScrollBarEx::OnKey(wxKeyEvent& event) {
  int part = -1;
  switch (event.GetKeyCode()) {
    case WXK_PAGEUP: part = CScrollBarModel::kPageBefore; break;
    case WXK_PAGEDOWN: part = CScrollBarModel::kPageAfter; break;
    case WXK_HOME: part = CScrollBarModel::kToMinimum; break;
    case WXK_END: part = CScrollBarModel::kToMaximum; break;
    // Both arrow key pairs work whichever way the bar lies.
    case WXK_LEFT:
    case WXK_UP: part = CScrollBarModel::kFirstArrow; break;
    case WXK_RIGHT:
    case WXK_DOWN: part = CScrollBarModel::kSecondArrow; break;
    default: event.Skip(); return;
  }
  // A blocked bar still swallows its own keys, as the event is not skipped here.
  if (Blocked()) return;
  RunPart(part);
}

void CuScrollBarEx::OnHoverEnter(const wxPoint& point) {
  m_hover = m_model.HitTest(point.x, point.y);
  // Keys and the wheel reach the bar while the pointer is over it.
  wxWindow* focus = FindFocus();
  // If the bar already has the focus there is no window to give it back to.
  m_focusBack = focus != this ? focus : nullptr;
  if (IsEnabled()) SetFocus();
  Refresh();
}

void CuScrollBarEx::OnHoverLeave() {
  m_hover = -1;
  Refresh();
  if (m_capturing) return;
  wxWindow* back = m_focusBack;
  m_focusBack = nullptr;
  // The focus goes back only if the bar still holds it, so a window that took it in the meantime
  // keeps it.
  if (back && back != this && FindFocus() == this) back->SetFocus();
}

}  // namespace klcutcf::ui
