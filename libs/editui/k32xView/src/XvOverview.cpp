// The overview popup: the whole image as a thumbnail with a frame marking
// what the view shows; moving the mouse moves the frame and scrolls the
// view, releasing the button closes it. One popup at a time.
#include <algorithm>
#include <cstring>
#include <vector>

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/image.h>
#include <wx/popupwin.h>
#include <wx/settings.h>

#include "XViewWnd.h"
#include "XvPixels.h"
#include "k32Base/k32Base.h"
#include "k32Comm/Strings.h"
#include "platform/ui/Messages.h"

namespace xv {
namespace {

constexpr int kPopupWidth = 240;   // 160 x 120 dialog units
// The height includes the caption strip: with a caption the thumbnail area is 196 - 20 = 176
// pixels high, without one the full 196.
constexpr int kPopupHeight = 196;
constexpr int kMargin = 10;
constexpr int kCaptionHeight = 20;
// Used when the corner box asks for a caption but its text is empty.
constexpr const char* kDefaultCaption = "Rodede Rovore";
constexpr int kNoThumbnailText = 1001;  // a text of the common library

int OvWidth(const RECT& r) { return r.right - r.left; }
int OvHeight(const RECT& r) { return r.bottom - r.top; }

class COverviewPopup;
// Set at the end of the constructor and cleared only by the destructor. Since Close defers the
// destruction, a new overview is still refused until the closed one is really gone.
COverviewPopup* g_open = nullptr;

class COverviewPopup : public wxPopupWindow {
 public:
  // Copies what it needs from the view once, so a later zoom or image change does not reach an
  // open popup. The order matters: the thumbnail scale comes first, then the frame and its limits
  // in the same coordinates, then the shift for the command kind, and last the screen position,
  // which needs the final size.
  COverviewPopup(CXViewWnd* view, POINT click, bool cornerKind)
      : wxPopupWindow(view, wxBORDER_SUNKEN), m_hwnd(view->GetSafeHwnd()) {
    // wxAutoBufferedPaintDC in OnPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    CxView& v = view->View();
    const _XVCornerBox* box = v.CornerBoxRecord();
    m_caption = cornerKind && box && box->caption;
    if (m_caption) m_title = box->text[0] ? wxString::FromUTF8(box->text) : wxString(kDefaultCaption);
    m_image = v.Image();
    m_zoom = v.Zoom();
    if (v.MaskDisplay()) {
      m_pattern = v.TiledPattern();
      m_patternOffset = v.PatternOffset();
    }
    m_dispW = OvWidth(v.DisplayRect());
    m_dispH = OvHeight(v.DisplayRect());
    if (!cornerKind) {
      // The owner may show another picture in the overview.
      void* substitute = nullptr;
      // Only the image handle is replaced. Width, height, type, palette and mask stay those of the
      // view's record, and the offset counts only when a substitute was given.
      v.Notify(XVN_OVERVIEWIMAGE, &substitute, 0);
      int32_t offset[2] = {0, 0};
      v.Notify(XVN_OVERVIEWOFFSET, offset, 0);
      if (substitute) {
        m_image.image = substitute;
        m_offset = POINT{offset[0], offset[1]};
      }
    }
    // Scroll limits of each axis.
    m_maxH = (v.ScrollNeed() & 2) ? std::max(0, v.ZoomedWidth() - m_dispW) : 0;
    // Bit 2 of ScrollNeed stands for the horizontal axis, bit 1 for the vertical one. A maximum of
    // 0 means the axis does not scroll, and MoveTo then leaves it alone.
    m_maxV = (v.ScrollNeed() & 1) ? std::max(0, v.ZoomedHeight() - m_dispH) : 0;

    const int top = m_caption ? kCaptionHeight : 0;
    const int r = kPopupWidth, b = kPopupHeight - top;
    const int iw = std::max(1, m_image.width), ih = std::max(1, m_image.height);
    // Fits the image into the popup less its margins, with the tighter side deciding. For 1200 x
    // 900 with a caption, 156 is less than 900 * 220 / 1200 = 165, so height decides: the scale is
    // 1560000 / 900 = 1733 and the thumbnail 207 x 156.
    if (b - 2 * kMargin < static_cast<double>(ih) * (r - 2 * kMargin) / iw) {
      m_scale = (b - 2 * kMargin) * 10000 / ih;
      const int tw = static_cast<int>(static_cast<int64_t>(m_scale) * iw / 10000);
      m_thumb = RECT{(r - tw) / 2, top + kMargin, (r - tw) / 2 + tw, top + b - kMargin};
    } else {
      m_scale = (r - 2 * kMargin) * 10000 / iw;
      const int th = static_cast<int>(static_cast<int64_t>(m_scale) * ih / 10000);
      m_thumb = RECT{kMargin, top + (b - th) / 2, r - kMargin, top + (b - th) / 2 + th};
    }
    // The scale is a divisor in MoveTo, so it must not be 0, which the division above gives for an
    // extremely long image side.
    m_scale = std::max(m_scale, 1);
    BuildThumbnail();
    // The display size divided by the zoom is its size in image pixels, and the scale brings that
    // to popup pixels: 480 at zoom 5000 and scale 1733 gives 166. Clearing the lowest bit makes
    // the size even, so the pointer can sit exactly at the middle.
    m_frameW = static_cast<int>(static_cast<int64_t>(m_scale) * m_dispW / std::max(1, m_zoom)) & ~1;
    m_frameH = static_cast<int>(static_cast<int64_t>(m_scale) * m_dispH / std::max(1, m_zoom)) & ~1;
    m_frameW = std::clamp(m_frameW, 2, std::max(2, OvWidth(m_thumb)));
    m_frameH = std::clamp(m_frameH, 2, std::max(2, OvHeight(m_thumb)));
    const int h = (v.ScrollNeed() & 2) ? v.HPos() : 0;
    const int vv = (v.ScrollNeed() & 1) ? v.VPos() : 0;
    // At the scroll maximum the frame is set flush with the far edge, so rounding leaves no gap.
    // Elsewhere the position is rounded up, because MoveTo rounds down on the way back: 100 at
    // scale 1733 and zoom 5000 becomes 35, and 35 maps back to 100.
    const int fx = (h >= m_maxH && m_maxH > 0) ? m_thumb.right - m_frameW
                                               : m_thumb.left + static_cast<int>((static_cast<int64_t>(h) * m_scale + m_zoom - 1) / m_zoom);
    const int fy = (vv >= m_maxV && m_maxV > 0) ? m_thumb.bottom - m_frameH
                                                : m_thumb.top + static_cast<int>((static_cast<int64_t>(vv) * m_scale + m_zoom - 1) / m_zoom);
    m_frame = RECT{fx, fy, fx + m_frameW, fy + m_frameH};
    // The pointer positions that keep the frame inside the thumbnail, with right and bottom
    // exclusive. For a thumbnail from 16 to 223 and a frame 166 wide they run from 99 to 140, and
    // at 140 the frame ends exactly at 223.
    m_confine = RECT{m_thumb.left + m_frameW / 2, m_thumb.top + m_frameH / 2,
                     m_thumb.right - m_frameW / 2 + 1, m_thumb.bottom - m_frameH / 2 + 1};

    if (!cornerKind) {
      // The command kind hugs its thumbnail.
      const int tw = OvWidth(m_thumb), th = OvHeight(m_thumb);
      // The shift must be taken before m_thumb is overwritten. Thumbnail, frame and confinement
      // move by the same amount, or the pointer would no longer match the frame.
      const int dx = 1 - m_thumb.left, dy = 1 - m_thumb.top;
      m_thumb = RECT{1, 1, 1 + tw, 1 + th};
      m_frame = RECT{m_frame.left + dx, m_frame.top + dy, m_frame.right + dx, m_frame.bottom + dy};
      m_confine = RECT{m_confine.left + dx, m_confine.top + dy, m_confine.right + dx, m_confine.bottom + dy};
      SetClientSize(tw + 12, th + 12);
    } else {
      SetClientSize(kPopupWidth, kPopupHeight);
    }
    // The frame's centre lies under the click; the popup stays on the screen.
    const wxPoint screen = view->ClientToScreen(wxPoint(click.x, click.y));
    wxPoint pos(screen.x - (m_frame.left + m_frameW / 2), screen.y - (m_frame.top + m_frameH / 2));
    // The command kind puts its top left corner at the given point instead of centring the frame
    // there.
    if (!cornerKind) pos = screen;
    // GetFromWindow gives -1 when no display is found; the first display is used then.
    const wxRect area = wxDisplay(static_cast<unsigned>(std::max(0, wxDisplay::GetFromWindow(view)))).GetClientArea();
    const wxSize size = GetSize();
    // The inner max keeps the upper bound from falling below the lower one when the popup is
    // larger than the screen area, which std::clamp does not allow. GetRight is inclusive, hence
    // the 1.
    pos.x = std::clamp(pos.x, area.x, std::max(area.x, area.GetRight() + 1 - size.x));
    pos.y = std::clamp(pos.y, area.y, std::max(area.y, area.GetBottom() + 1 - size.y));
    Move(pos);

    Bind(wxEVT_PAINT, &COverviewPopup::OnPaint, this);
    Bind(wxEVT_MOTION, &COverviewPopup::OnMove, this);
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Close(); });
    // With the mouse captured, presses outside the popup arrive here too, and they close it.
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      if (!GetClientRect().Contains(e.GetPosition())) Close();
    });
    // wxWidgets expects a window that captures the mouse to handle the loss of the capture.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { Close(); });
    g_open = this;
    Show();
    SetCursor(CrossCursor());
    // Capture comes after Show, so that the popup receives moves and the release even when the
    // pointer leaves it.
    CaptureMouse();
  }

  ~COverviewPopup() override {
    if (g_open == this) g_open = nullptr;
  }

  // The flag comes first because releasing the mouse and hiding can bring further events that lead
  // back here. The view is told by a posted message, and destruction is deferred because this runs
  // inside one of the popup's own event handlers.
  void Close() {
    if (m_closing) return;
    m_closing = true;
    if (HasCapture()) ReleaseMouse();
    Hide();
    PostMessage(m_hwnd, XVM_OVERVIEWCLOSED, 0, 0);
    CallAfter([this] { Destroy(); });
  }

  // Where the frame sits, for the tests.
  RECT Frame() const { return m_frame; }
  RECT Confinement() const { return m_confine; }

  // Centres the frame on the pointer, held within the confinement, then turns its place in the
  // thumbnail into a scroll position for the view. It works in client coordinates of the popup.
  void MoveTo(wxPoint p) {
    p.x = std::clamp<int>(p.x, m_confine.left, m_confine.right - 1);
    p.y = std::clamp<int>(p.y, m_confine.top, m_confine.bottom - 1);
    const RECT old = m_frame;
    m_frame = RECT{p.x - m_frameW / 2, p.y - m_frameH / 2, p.x - m_frameW / 2 + m_frameW,
                   p.y - m_frameH / 2 + m_frameH};
    // Both the old and the new place are repainted, one pixel larger on each side, so no trace of
    // the outline stays behind.
    RefreshRect(wxRect(old.left - 1, old.top - 1, m_frameW + 2, m_frameH + 2), false);
    RefreshRect(wxRect(m_frame.left - 1, m_frame.top - 1, m_frameW + 2, m_frameH + 2), false);
    // The ends are exact instead of computed, since integer steps may miss them. With a frame
    // start of 41, zoom 5000 and scale 1733 the formula gives 118 where the maximum may be 120;
    // the last pointer position returns 120 directly. The first two positions give 0.
    auto position = [&](int at, int lo, int hi, int frameStart, int thumbStart, int max) {
      if (at + 1 == hi) return max;
      if (at == lo + 1 || at == lo) return 0;
      return static_cast<int>(static_cast<int64_t>(frameStart - thumbStart) * m_zoom / m_scale);
    };
    const int h = position(p.x, m_confine.left, m_confine.right, m_frame.left, m_thumb.left, m_maxH);
    const int v = position(p.y, m_confine.top, m_confine.bottom, m_frame.top, m_thumb.top, m_maxV);
    // The first move only places the frame, so opening the overview does not scroll the view by
    // itself.
    if (m_firstMove) {
      m_firstMove = false;
      return;
    }
    // 0xFFFF marks an axis that does not scroll. The horizontal value goes into the low 16 bits
    // and the vertical one into the high 16, so 120 across with no vertical scrolling is sent as
    // 0xFFFF0078.
    const int hx = m_maxH > 0 ? std::min(h, m_maxH) : 0xFFFF;
    const int vy = m_maxV > 0 ? std::min(v, m_maxV) : 0xFFFF;
    SendMessage(m_hwnd, XVM_SCROLLTO, 0,
                static_cast<LPARAM>((static_cast<uint32_t>(vy & 0xFFFF) << 16) | static_cast<uint32_t>(hx & 0xFFFF)));
  }

 private:
  // Fills m_pixels, or returns early and leaves it invalid, in which case OnPaint shows a text
  // instead. It needs m_thumb, m_scale, the offset and the pattern to be set already.
  void BuildThumbnail() {
    auto* image = static_cast<HBUF32>(m_image.image);
    int w = 0, h = 0, bpp = 0;
    if (m_image.type == XV_TYPE_METAFILE || !buf32GetWHU(image, &w, &h, &bpp) || bpp == 0) return;
    const int tw = OvWidth(m_thumb), th = OvHeight(m_thumb);
    if (tw <= 0 || th <= 0) return;
    // A substitute of another size is read into the record's geometry; what
    // it does not cover stays out of the picture.
    const bool substitute = (w != m_image.width || h != m_image.height) && m_image.width > 0 && m_image.height > 0;
    const int rw = substitute ? m_image.width : w, rh = substitute ? m_image.height : h;
    const size_t pixels = static_cast<size_t>(rw) * static_cast<size_t>(rh);
    std::vector<BYTE> whole, coverage;
    try {
      // The whole image is copied at its full depth, which can be large; running out of memory
      // here ends in the text, not in an exception out of the constructor.
      whole.assign(pixels * static_cast<size_t>(bpp), 0);
      if (substitute) coverage.assign(pixels, 0);
    } catch (const std::bad_alloc&) {
      return;
    }
    if (substitute) {
      const BYTE border[8] = {};
      // Record pixel x shows substitute pixel x - offset. With an offset of 100 and a substitute
      // 300 wide, columns 100 to 399 are covered; the rest gets the zero border and a coverage of
      // 0.
      if (!buf32GetMemWithBC(image, -m_offset.x, -m_offset.y, rw, rh, whole.data(), border)) return;
      for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x)
          if (x - m_offset.x >= 0 && x - m_offset.x < w && y - m_offset.y >= 0 && y - m_offset.y < h)
            coverage[static_cast<size_t>(y) * static_cast<size_t>(rw) + static_cast<size_t>(x)] = 255;
    } else if (!buf32GetMem(image, 0, 0, w, h, whole.data())) {
      return;
    }
    const size_t thumbPixels = static_cast<size_t>(tw) * static_cast<size_t>(th);
    std::vector<BYTE> small(thumbPixels * static_cast<size_t>(bpp));
    // The scale takes the role of the zoom, so a thumbnail pixel averages the image pixels it
    // covers. An image enlarged by the scale is copied pixel by pixel instead.
    Resample(small.data(), tw * bpp, 0, 0, tw, th, whole.data(), rw * bpp, 0, 0, rw, rh, m_scale, bpp,
             kResampleSmooth);
    std::vector<BYTE> rgb(thumbPixels * 3);
    if (!Convert(small.data(), bpp, rgb.data(), 3, thumbPixels, m_image.type == 64 ? nullptr : m_image.palette))
      return;
    if (m_pattern) {
      // The mask display of the view: image over the pattern through the mask.
      std::vector<BYTE> mask(pixels, 255);
      // The coverage of a substitute takes precedence over the image's own mask. With neither, the
      // mask stays at 255 and the image hides the pattern.
      if (!coverage.empty()) mask = coverage;
      else if (m_image.mask) buf32GetMem(static_cast<HBUF32>(m_image.mask), 0, 0, rw, rh, mask.data());
      std::vector<BYTE> smallMask(thumbPixels), pattern(thumbPixels * 3);
      Resample(smallMask.data(), tw, 0, 0, tw, th, mask.data(), rw, 0, 0, rw, rh, m_scale, 1, kResampleNearest);
      // The pattern is read at popup size, not scaled down with the image. If it cannot be read,
      // the image stays unmixed.
      if (buf32GetMem(static_cast<HBUF32>(m_pattern), std::max(0, m_patternOffset.x), std::max(0, m_patternOffset.y),
                      tw, th, pattern.data()))
        MixMask(rgb.data(), pattern.data(), smallMask.data(), rgb.data(), thumbPixels);
    }
    // wxImage keeps three bytes a pixel in packed rows, the same layout as the converted block, so
    // one copy is enough.
    m_pixels = wxImage(tw, th);
    std::memcpy(m_pixels.GetData(), rgb.data(), rgb.size());
  }

  void OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    if (m_caption) {
      dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_ACTIVECAPTION)));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawRectangle(0, 0, size.x, kCaptionHeight);
      dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_CAPTIONTEXT));
      dc.DrawText(m_title, 4, 2);
    }
    if (m_pixels.IsOk()) {
      dc.DrawBitmap(wxBitmap(m_pixels), m_thumb.left, m_thumb.top);
    } else {
      dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
      dc.SetTextForeground(*wxBLACK);
      dc.DrawText(wxString::FromUTF8(k32comm::LoadOwnString(kNoThumbnailText)), 0, size.y / 2 - 8);
    }
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // A solid white outline under a dashed black one stays visible on both light and dark parts of
    // the picture.
    dc.SetPen(*wxWHITE_PEN);
    dc.DrawRectangle(m_frame.left, m_frame.top, m_frameW, m_frameH);
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_SHORT_DASH));
    dc.DrawRectangle(m_frame.left, m_frame.top, m_frameW, m_frameH);
  }

  void OnMove(wxMouseEvent& e) { MoveTo(e.GetPosition()); }

  HWND m_hwnd;
  bool m_caption = false;
  wxString m_title;
  XvImage m_image;
  // Zoom of the view in ten-thousandths, 10000 being one to one; m_scale uses the same unit for
  // the thumbnail.
  int m_zoom = 10000;
  int m_dispW = 0, m_dispH = 0;
  int m_maxH = 0, m_maxV = 0;
  int m_scale = 10000;
  RECT m_thumb{0, 0, 0, 0};
  RECT m_frame{0, 0, 0, 0};
  RECT m_confine{0, 0, 0, 0};
  int m_frameW = 2, m_frameH = 2;
  wxImage m_pixels;
  POINT m_offset{0, 0};
  // Not freed here. It is read only while the constructor builds the thumbnail.
  void* m_pattern = nullptr;
  POINT m_patternOffset{0, 0};
  bool m_firstMove = true;
  bool m_closing = false;
};

}  // namespace

// Does nothing while a popup exists or the view has no image. The constructor shows the popup
// itself, so g_open is set when this returns.
void OpenOverview(CXViewWnd* view, POINT at, bool cornerKind) {
  if (g_open || !view->View().HasImage()) return;
  new COverviewPopup(view, at, cornerKind);  // destroys itself when it closes
}

wxWindow* OpenOverviewWindow() { return g_open; }

}  // namespace xv
