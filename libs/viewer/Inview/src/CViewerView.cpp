/*
 * Shows one document's picture in a window and turns mouse, keyboard and size events into
 * scrolling, zooming and messages to the host. The layout holds zoom, scroll and rectangles;
 * handlers change it, then invalidate the window, and OnPaint draws from it. Rows still being read
 * are drawn from the reading progress. A finished picture is drawn from a cached fitted copy or,
 * at whole-number zooms, in pieces through the library's shared queue. PrepareView has to give the
 * layout the window and picture sizes before painting, and ForgetPicture drops the cached pixels
 * when the picture changes.
 */
#include "CViewerView.h"

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/utils.h>

#include <algorithm>

#include "DisplayQueue.h"
#include "Inview/Inview.h"
#include "InviewLibrary.h"
#include "PictureRender.h"
#include "WinInput.h"
#include "k32Base/k32Display.h"
#include "platform/ui/DragDrop.h"
#include "platform/ui/Messages.h"

namespace inview {
namespace {

// Cursor numbers of the view.
constexpr int kCursorArrow = 1;
constexpr int kCursorOpenHand = 565;
constexpr int kCursorClosedHand = 566;
constexpr int kCursorZoomIn = 570;
constexpr int kCursorZoomOut = 571;
constexpr int kCursorScrollBoth = 600;
constexpr int kCursorScrollVertical = 601;
constexpr int kCursorScrollHorizontal = 602;

// Several numbers share one toolkit cursor, so zooming in and out look alike on the screen
// although the view keeps their numbers apart. A number not listed, 0 included, gives the arrow.
wxCursor CursorFor(int id) {
  switch (id) {
    case kCursorOpenHand: return wxCursor(wxCURSOR_HAND);
    case kCursorClosedHand: return wxCursor(wxCURSOR_SIZING);
    case kCursorZoomIn:
    case kCursorZoomOut: return wxCursor(wxCURSOR_MAGNIFIER);
    case kCursorScrollBoth: return wxCursor(wxCURSOR_SIZING);
    case kCursorScrollVertical: return wxCursor(wxCURSOR_SIZENS);
    case kCursorScrollHorizontal: return wxCursor(wxCURSOR_SIZEWE);
    default: return wxCursor(wxCURSOR_ARROW);
  }
}

wxRect ToWx(const RECT& r) { return wxRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The right and bottom edges lie outside, as in the platform's rectangles: with left 0 and right
// 10, x = 9 is inside and x = 10 is not. An empty rectangle contains no point.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Rows of a band of the fitted picture drawn at a time: about a megabyte as
// the display holds it (4 bytes a pixel). The toolkit hands a bitmap to the
// display through a shared-memory image that it keeps while the bitmap
// lives; a bitmap drawn and dropped gives its image back for the next one.
// One bitmap of a whole fitted picture, or several kept, fault in fresh
// memory at every paint (tens of milliseconds for 1200x900); a few bands
// of this size drawn one after the other take one or two, and much smaller
// bands pay a round trip each.
int FittedBandRows(int width) { return std::max(1, (1 << 20) / (std::max(width, 1) * 4)); }

// A bitmap of w x h RGB pixels (rows of w x 3 bytes).
wxBitmap RgbBitmap(const uint8_t* rgb, int w, int h) {
  if (!rgb || w <= 0 || h <= 0) return wxBitmap();
  const size_t bytes = static_cast<size_t>(w) * h * 3;
  // The image takes this block over and releases it with free, so it has to come from malloc, not
  // new. The copy leaves the caller's rows untouched, which lets DrawFitted pass a pointer into
  // its cache.
  auto* data = static_cast<unsigned char*>(malloc(bytes));
  if (!data) return wxBitmap();
  std::copy(rgb, rgb + bytes, data);
  wxImage image(w, h, data);  // takes the block
  return wxBitmap(image);
}

wxBitmap RgbBitmap(std::vector<uint8_t>&& rgb, int w, int h) {
  // A buffer shorter than w x h x 3 bytes gives an invalid bitmap instead of a read past its end;
  // callers test IsOk before drawing.
  if (rgb.size() < static_cast<size_t>(w) * h * 3) return wxBitmap();
  return RgbBitmap(rgb.data(), w, h);
}

}  // namespace

BEGIN_MESSAGE_MAP(CViewerView, platform::ui::MessageTarget)
  ON_MESSAGE(WM_USER, OnAnimationFrame)
  ON_MESSAGE(kMsgRowsArrived, OnRowsArrived)
END_MESSAGE_MAP()

CViewerView::CViewerView(wxWindow* parent, std::shared_ptr<CViewerDoc> doc, int id)
    : wxWindow(parent, id, wxDefaultPosition, parent->GetClientSize(),
               wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS),
      doc_(std::move(doc)) {
  AttachWindow(this);
  // With this style the system paints no background of its own, so OnPaint has to cover the whole
  // area itself.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  InviewLibrary& lib = InviewLibrary::Get();
  layout_.SetBorder(lib.BorderX(), lib.BorderY());
  lib.ViewCreated(this);
  Bind(wxEVT_PAINT, &CViewerView::OnPaint, this);
  Bind(wxEVT_ERASE_BACKGROUND, &CViewerView::OnEraseBackground, this);
  Bind(wxEVT_SIZE, &CViewerView::OnSizeEvent, this);
  for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MOTION, wxEVT_MIDDLE_DOWN,
                    wxEVT_MIDDLE_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP,
                    wxEVT_RIGHT_DCLICK, wxEVT_MIDDLE_DCLICK, wxEVT_MOUSEWHEEL})
    Bind(type, &CViewerView::OnMouse, this);
  Bind(wxEVT_KEY_DOWN, &CViewerView::OnKey, this);
  Bind(wxEVT_KEY_UP, &CViewerView::OnKey, this);
  Bind(wxEVT_MOUSE_CAPTURE_LOST, &CViewerView::OnCaptureLost, this);
  // A view that takes the focus becomes the active one (served first, and
  // the one whose animation plays).
  Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    // A view whose document is not ready is left alone here; PrepareView activates it later. The
    // test for the active view avoids activating it again at each focus change.
    if (doc_ && doc_->m_bReady && InviewLibrary::Get().ActiveView() != this) InviewLibrary::Get().Activate(this);
    e.Skip();
  });
  AcceptDrops();
}

// Registers the drop handler of the current document. dropHandler_ remembers which one is
// registered, so a new document with the same handler costs nothing. The callback keeps the bare
// pointer, so the host's handler must live as long as the registration.
void CViewerView::AcceptDrops() {
  const void* target = doc_ ? doc_->m_pDropTarget : nullptr;
  if (target == dropHandler_) return;
  dropHandler_ = target;
  if (!target) {
    platform::ui::DragAcceptFiles(this, nullptr);
    return;
  }
  // Dropped files go to the host's handler; without one the view refuses drops.
  auto* handler = static_cast<platform::ui::FileDropHandler*>(doc_->m_pDropTarget);
  platform::ui::DragAcceptFiles(this, [handler](const std::vector<std::string>& files, POINT p) {
    return (*handler)(files, p);
  });
}

// Puts another document into the same window. Everything that belonged to the old picture goes
// back to its starting value: layout, drag, held keys, cursor and cached pixels. The layout is
// empty afterwards, so PrepareView must run before the new picture can be laid out.
void CViewerView::SetDocument(std::shared_ptr<CViewerDoc> doc) {
  if (HasCapture()) ReleaseMouse();
  InviewLibrary& lib = InviewLibrary::Get();
  // Told while doc_ still holds the old document, whose last reference may go with the assignment
  // below.
  lib.DocumentLeaving(this);
  doc_ = std::move(doc);
  layout_ = ViewLayout();
  layout_.SetBorder(lib.BorderX(), lib.BorderY());
  leftMode_ = 0;
  dragStart_ = POINT{};
  dragRect_ = RECT{};
  middleHeld_ = false;
  cursorMode_ = 0;
  cursorId_ = 0;
  savedCursorId_ = 0;
  shiftDown_ = zDown_ = false;
  stateBits_ = 0;
  lastClient_ = wxSize();
  fittedSize_ = wxSize();
  fittedPicture_ = nullptr;
  ForgetPicture();
  AcceptDrops();
}

// The capture is given back while the window still exists, and the library is told before the
// host. The host's message is posted rather than called directly, and needs doc_ for the window
// handle.
CViewerView::~CViewerView() {
  if (HasCapture()) ReleaseMouse();
  InviewLibrary::Get().ViewDestroyed(this);
  if (doc_) ::PostMessage(doc_->m_hwndHost, INVIEW_MSG_DESTROYED, 0, 0);
}

// Lays the picture out for the first time, once the document has its size and limits. It can run
// while the pixels are still being read, because only the header's fields are used. Answers false
// without a document.
bool CViewerView::PrepareView() {
  if (!doc_) return false;
  InviewLibrary& lib = InviewLibrary::Get();
  const wxSize client = GetClientSize();
  lastClient_ = client;
  layout_.SetClient(client.x, client.y);
  layout_.SetPicture(doc_->m_nWidth, doc_->m_nHeight, doc_->m_nMaxEnlarge, doc_->m_nMaxReduce,
                     doc_->Animated());
  // Prepare works on a local copy of the zoom option, which is stored again afterwards so that a
  // change made by the layout reaches the shared options.
  int option = lib.Options().ZoomOption();
  layout_.Prepare(doc_->m_bFitLarge, doc_->m_bFitSmall, doc_->m_nInitialZoom, option);
  lib.Options().SetZoomOption(option);
  layout_.UpdateScrollSteps();
  fittedRgb_.clear();
  readingRowsPainted_ = 0;
  TellFitSize();
  lib.Activate(this);
  UpdateCursor();
  return true;
}

// Tells the reader at which size to reduce rows while it reads. 0 x 0 means that no fit is drawn.
// The count of painted rows starts again, since rows drawn at an earlier size say nothing about
// the new one.
void CViewerView::TellFitSize() {
  readingRowsPainted_ = 0;
  if (!doc_ || !doc_->m_progress) return;
  const RECT fr = layout_.FitRect();
  if (layout_.FitDrawn()) doc_->m_progress->SetFitSize(fr.right - fr.left, fr.bottom - fr.top);
  else doc_->m_progress->SetFitSize(0, 0);
}

// Fetches the rows that were reduced during the reading, for FittedReady to complete. The size is
// stored with them, because a window resized in between makes them useless. They are still without
// screen gamma.
void CViewerView::TakeReadingFit(ReadingProgress& progress) {
  if (!doc_ || !layout_.FitDrawn()) return;
  const RECT fr = layout_.FitRect();
  const wxSize size(fr.right - fr.left, fr.bottom - fr.top);
  readingFitRows_ = progress.TakeFitted(doc_->m_nWidth, doc_->m_nHeight, size.x, size.y, readingFit_);
  readingFitSize_ = size;
  if (readingFitRows_ <= 0) readingFit_.clear();
}

SIZE CViewerView::FitSize() const {
  if (!layout_.FitDrawn()) return SIZE{0, 0};
  const RECT fr = layout_.FitRect();
  return SIZE{fr.right - fr.left, fr.bottom - fr.top};
}

// Takes a complete fit made along with the copy of the picture. It is stored as if all its rows
// came from a reading, so FittedReady has no rows left to render and just applies the gamma. A
// buffer that does not match its size exactly is ignored.
void CViewerView::TakeFitted(std::vector<uint8_t>&& rgb, SIZE size) {
  if (size.cx <= 0 || size.cy <= 0 || rgb.size() != static_cast<size_t>(size.cx) * size.cy * 3) return;
  readingFit_ = std::move(rgb);
  readingFitSize_ = wxSize(size.cx, size.cy);
  readingFitRows_ = size.cy;
}

// Takes a fit made elsewhere from the finished picture and puts it straight into the cache that
// DrawFitted uses. If the layout has changed size since it was asked for, it is dropped and the
// next paint renders its own. The picture pointer, size and colour generation are recorded so that
// FittedReady accepts it.
void CViewerView::TakeMadeFit(std::vector<uint8_t>&& rgb, SIZE size) {
  const SIZE now = FitSize();
  if (!doc_ || !doc_->m_picture || size.cx != now.cx || size.cy != now.cy ||
      rgb.size() != static_cast<size_t>(size.cx) * size.cy * 3)
    return;
  InviewLibrary& lib = InviewLibrary::Get();
  ApplyScreenGamma(rgb, lib.Options().Bit(4) ? lib.Options().Gamma() : kDefaultScreenGamma);
  fittedRgb_ = std::move(rgb);
  fittedSize_ = wxSize(size.cx, size.cy);
  fittedPicture_ = doc_->m_picture.get();
  fittedColors_ = disp32ColorGeneration();
  readingFit_.clear();
  readingFitRows_ = 0;
}

void CViewerView::AwaitFit() {
  ForgetPicture();
  // Set after ForgetPicture, which clears this flag. While it is set, OnPaint draws just the
  // background for a fitted picture, so that it does not render the fit itself.
  fitPending_ = true;
}

// Ends the wait begun by AwaitFit and repaints. If ForgetPicture has ended the wait already,
// nothing happens.
void CViewerView::FitArrived() {
  if (!fitPending_) return;
  fitPending_ = false;
  Refresh(false);
}

// Drops everything derived from the pixels, including pieces still queued for this view.
// fittedSize_ and fittedPicture_ may stay as they are: an empty fittedRgb_ is enough to make
// FittedReady render again.
void CViewerView::ForgetPicture() {
  fitPending_ = false;
  fittedRgb_.clear();
  readingFit_.clear();
  readingFitRows_ = 0;
  readingRowsPainted_ = 0;
  rowsShown_ = 0;
  InviewLibrary::Get().Queue().Delete(this);
}

void CViewerView::PictureChanged() {
  ForgetPicture();
  Refresh(true);
}

// Changes from the rows drawn during reading to the finished picture, repainting as little as
// possible. The painted count is saved first because ForgetPicture sets it to 0. If no fit is
// drawn, nothing was painted, or more was painted than the reader's fit now holds, the whole
// window is repainted.
void CViewerView::PictureRead(ReadingProgress& progress) {
  const int painted = readingRowsPainted_;
  ForgetPicture();
  TakeReadingFit(progress);
  if (!layout_.FitDrawn() || painted <= 0 || painted > readingFitRows_) {
    Refresh(true);
    return;
  }
  const RECT fr = layout_.FitRect();
  // The rows on the screen from the reading are the picture's own, and the
  // background around it is painted: only the rest of the picture is (from
  // the last row drawn, which may be cut at its band's edge).
  const int top = static_cast<int>(fr.top) + painted - 1;
  RefreshRect(wxRect(fr.left, top, fr.right - fr.left, std::max(static_cast<int>(fr.bottom) - top, 0)), false);
}

void CViewerView::PictureResized() {
  if (!doc_) return;
  InviewLibrary& lib = InviewLibrary::Get();
  int option = lib.Options().ZoomOption();
  // Read before SetPicture replaces the layout's picture. A fitted view computes its zoom anew for
  // the changed size, while a fixed zoom goes through Rotated.
  const bool fit = layout_.Fit();
  layout_.SetPicture(doc_->m_nWidth, doc_->m_nHeight, doc_->m_nMaxEnlarge, doc_->m_nMaxReduce,
                     doc_->Animated());
  if (fit)
    layout_.ComputeZoom(option);
  else
    layout_.Rotated(doc_->m_nWidth, doc_->m_nHeight);
  layout_.UpdateScrollSteps();
  UpdateCursor();
  PictureChanged();
}

// A view losing its turn runs its queued pieces now. A view gaining it is served first from then
// on, and the animation timer is bound to its window and animation, so one view's animation plays
// at a time.
void CViewerView::Activate(bool active) {
  InviewLibrary& lib = InviewLibrary::Get();
  if (!active) {
    lib.Queue().Run(this);
    return;
  }
  lib.Queue().SetFirstService(this);
  UpdateCursor();
  if (doc_ && doc_->Animated()) lib.Animation().Bind(GetSafeHwnd(), doc_->m_animation.get());
}

// Fills the client area except the given rectangle. Leaving the picture out avoids the flicker of
// background drawn under it. Tiles start at the window's corner, not the picture's, so the pattern
// stays still while the picture scrolls. Without a valid tile the document's colour is used, or
// white without a document.
void CViewerView::PaintBackground(wxDC& dc, const RECT* exclude) {
  const wxSize size = GetClientSize();
  wxRegion region(0, 0, size.x, size.y);
  if (exclude && exclude->right > exclude->left && exclude->bottom > exclude->top)
    region.Subtract(ToWx(*exclude));
  if (region.IsEmpty()) return;
  dc.SetDeviceClippingRegion(region);
  const wxBitmap& tile = InviewLibrary::Get().BackgroundBitmap(doc_.get());
  if (tile.IsOk()) {
    for (int y = 0; y < size.y; y += tile.GetHeight())
      for (int x = 0; x < size.x; x += tile.GetWidth()) dc.DrawBitmap(tile, x, y);
  } else {
    const COLORREF c = doc_ ? doc_->m_crBack : RGB(255, 255, 255);
    dc.SetBackground(wxBrush(wxColour(GetRValue(c), GetGValue(c), GetBValue(c))));
    dc.Clear();
  }
  dc.DestroyClippingRegion();
}

// Left empty on purpose: OnPaint draws the background itself, and erasing first would make the
// picture flash.
void CViewerView::OnEraseBackground(wxEraseEvent&) {}

// Finds which picture pixels must be drawn for an area of the window. The area is first cut to the
// picture's rectangle; if nothing is left, the answer is an empty rectangle, which OnPaint takes
// as nothing to draw.
RECT CViewerView::PictureAreaUnder(const wxRect& box) const {
  const RECT pic = layout_.PicRect();
  const RECT area{std::max<LONG>(box.x, pic.left), std::max<LONG>(box.y, pic.top),
                  std::min<LONG>(box.x + box.width, pic.right), std::min<LONG>(box.y + box.height, pic.bottom)};
  if (area.right <= area.left || area.bottom <= area.top) return RECT{};
  RECT pictureArea = layout_.ClientToPicture(area);
  if (layout_.Mode() == ZOOM_ENLARGED) {
    pictureArea.right += 1;  // the partly covered pixel at the far edge
    pictureArea.bottom += 1;
  }
  return pictureArea;
}

// Chooses between three states: no finished picture (background, rows read so far, refusal text),
// a fit that is awaited (background), and a finished picture. The paint context is made first in
// each case, since the toolkit needs one for every paint event, even when nothing is drawn.
void CViewerView::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxRect box = GetUpdateRegion().GetBox();
  const bool ready = doc_ && doc_->m_bReady && doc_->m_picture;
  if (!ready) {
    PaintBackground(dc, nullptr);
    if (doc_ && doc_->m_progress && layout_.PictureWidth() > 0) PaintReading(dc, box);
    // A picture refused for its size says so where it would be.
    if (const std::string refused = doc_ ? doc_->RefusalText() : std::string(); !refused.empty()) {
      const wxString text = wxString::FromUTF8(refused);
      const wxSize size = GetClientSize(), extent = dc.GetTextExtent(text);
      dc.SetTextForeground(*wxBLACK);
      dc.SetTextBackground(*wxWHITE);
      dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
      dc.DrawText(text, (size.x - extent.x) / 2, (size.y - extent.y) / 2);
    }
    return;
  }
  if (fitPending_ && layout_.FitDrawn()) {
    // Its fit is on its way: the picture is painted when it arrives.
    PaintBackground(dc, nullptr);
    return;
  }
  const RECT shown = layout_.ShownRect();
  PaintBackground(dc, &shown);
  if (layout_.FitDrawn()) {
    DrawFitted(dc, box);
  } else {
    const RECT pictureArea = PictureAreaUnder(box);
    BYTE* bits = nullptr;
    // The pixels stay locked for reading just while the pieces are drawn; the unlock belongs to a
    // lock that succeeded.
    if (pictureArea.right > pictureArea.left && buf32Lock(doc_->m_picture.get(), BUF32_LOCK_READ, &bits)) {
      DrawPictureArea(dc, pictureArea, PictureBits{bits, doc_->m_nWidth, doc_->m_nHeight});
      buf32Unlock(doc_->m_picture.get());
    }
  }
  // White lines under black dots keep the rectangle visible on dark and light pictures alike. The
  // rectangle is drawn over each repaint and is not kept in the cached pixels.
  if (leftMode_ == 2) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(*wxWHITE, 1));
    dc.DrawRectangle(ToWx(dragRect_));
    dc.SetPen(wxPen(*wxBLACK, 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(ToWx(dragRect_));
  }
}

// Draws what has been read so far under the given area. True also covers the case where no row is
// ready there yet; false means that the progress holds nothing usable, or belongs to a picture of
// another size than the layout's.
bool CViewerView::PaintReading(wxDC& dc, const wxRect& box) {
  ReadingProgress::Snapshot snap;
  InviewLibrary& lib = InviewLibrary::Get();
  const int gamma = lib.Options().Bit(4) ? lib.Options().Gamma() : kDefaultScreenGamma;
  if (layout_.FitDrawn()) {
    const RECT fr = layout_.FitRect();
    const int fw = fr.right - fr.left, fh = fr.bottom - fr.top;
    const int first = std::max(box.y - static_cast<int>(fr.top), 0);
    std::vector<uint8_t> rgb;
    int last = 0;
    {
      // Rows reduced while reading, when they are at the view's size; they
      // may move once the lock is given back, so those to paint are copied.
      auto lock = doc_->m_progress->Lock(snap);
      if (snap.pictureWidth != layout_.PictureWidth() || snap.pictureHeight != layout_.PictureHeight()) return false;
      if (snap.fitted && snap.fitWidth == fw && snap.fitHeight == fh) {
        last = std::min({box.y + box.height - static_cast<int>(fr.top), snap.fitRows, fh});
        if (last <= first) return true;
        const uint8_t* from = snap.fitted + static_cast<size_t>(first) * fw * 3;
        rgb.assign(from, from + static_cast<size_t>(last - first) * fw * 3);
        // The count stands for an unbroken run from the top, which PictureRead relies on. With 100
        // rows painted, drawing rows 80 to 200 raises it to 200, but drawing 150 to 200 leaves it
        // at 100 because of the gap.
        if (first <= readingRowsPainted_) readingRowsPainted_ = std::max(readingRowsPainted_, last);
      }
    }
    if (rgb.empty()) {
      // Otherwise target rows whose preview rows have all arrived.
      if (!snap.data || snap.previewRows <= 0) return false;
      const PictureBits preview{snap.data, snap.width, snap.height};
      // One preview row is held back, since a target row may blend with the next one. With 101
      // rows arrived of a 300-row preview and a fit 600 high, 100 * 600 / 300 = 200 target rows
      // can be drawn. The 64-bit product cannot overflow for large pictures.
      const int ready = static_cast<int>(static_cast<int64_t>(std::max(snap.previewRows - 1, 0)) * fh / snap.height);
      last = std::min({box.y + box.height - static_cast<int>(fr.top), ready, fh});
      if (last <= first) return true;
      rgb = RenderFitted(preview, fw, fh, first, last);
    }
    ApplyScreenGamma(rgb, gamma);
    const wxBitmap bmp = RgbBitmap(std::move(rgb), fw, last - first);
    if (bmp.IsOk()) dc.DrawBitmap(bmp, fr.left, fr.top + first);
    return true;
  }
  doc_->m_progress->Lock(snap);
  if (!snap.data || snap.previewRows <= 0 || snap.pictureWidth != layout_.PictureWidth() ||
      snap.pictureHeight != layout_.PictureHeight())
    return false;
  const PictureBits preview{snap.data, snap.width, snap.height};
  // At a whole-number zoom: the displayed pixels under the area to paint.
  const RECT pic = layout_.PicRect();
  const RECT client{std::max<LONG>(box.x, pic.left), std::max<LONG>(box.y, pic.top),
                    std::min<LONG>(box.x + box.width, pic.right), std::min<LONG>(box.y + box.height, pic.bottom)};
  if (client.right <= client.left || client.bottom <= client.top) return true;
  const POINT scroll = layout_.ScrollPos();
  const bool sx = layout_.ScrollFlags() & 2, sy = layout_.ScrollFlags() & 1;
  // Turns window coordinates into coordinates of the zoomed picture. In a direction that scrolls,
  // the scroll position is added; otherwise the picture's own offset is taken away. Flag 2 is
  // horizontal and flag 1 vertical, as in DrawPictureArea, which does the reverse.
  const RECT d{sx ? client.left + scroll.x : client.left - pic.left, sy ? client.top + scroll.y : client.top - pic.top,
               sx ? client.right + scroll.x : client.right - pic.left, sy ? client.bottom + scroll.y : client.bottom - pic.top};
  int rows = 0;
  std::vector<uint8_t> rgb = RenderFromPreview(preview, snap.step, snap.pictureWidth, snap.rows, layout_.Mode(),
                                               layout_.Factor(), d, &rows);
  if (rgb.empty() || rows <= 0) return true;
  ApplyScreenGamma(rgb, gamma);
  const int w = static_cast<int>(rgb.size() / 3 / rows);
  const wxBitmap bmp = RgbBitmap(std::move(rgb), w, rows);
  if (bmp.IsOk()) dc.DrawBitmap(bmp, client.left, client.top);
  return true;
}

// Repaints the strip of the window that covers the rows arrived since the last call. Messages that
// come after the document is ready, or before the layout knows the picture, are ignored.
LRESULT CViewerView::OnRowsArrived(WPARAM, LPARAM) {
  if (!doc_ || !doc_->m_progress || doc_->m_bReady || layout_.PictureHeight() <= 0) return 0;
  ReadingProgress::Snapshot snap;
  int rows = 0;
  {
    auto lock = doc_->m_progress->Lock(snap);
    rows = snap.rows;
  }
  // Several messages may wait while one is handled, and the first already takes the newest count;
  // the rest then find nothing new.
  if (rows <= rowsShown_) return 0;
  const int h = layout_.PictureHeight();
  RECT band;
  if (layout_.FitDrawn()) {
    const RECT fr = layout_.FitRect();
    const LONG fh = fr.bottom - fr.top;
    // Picture rows are scaled to the fit, with a spare row at each side for rounding. For a
    // picture 3000 high fitted to 600, rows 1000 to 1500 become 200 to 300, so 199 to 301 is
    // repainted.
    band = RECT{fr.left, fr.top + static_cast<LONG>(int64_t(rowsShown_) * fh / h) - 1, fr.right,
                fr.top + static_cast<LONG>(int64_t(rows) * fh / h) + 1};
  } else {
    band = layout_.PictureToClient(RECT{0, rowsShown_, layout_.PictureWidth(), rows});
  }
  rowsShown_ = rows;
  // Painted with the toolkit's next frame, not at once: a paint for every
  // band that arrived (every one or two milliseconds) took, with the
  // display server's work for it, the cores that the reading needed.
  RefreshRect(ToWx(band), false);
  return 0;
}

// Draws part of the picture at a whole-number zoom, cut into pieces that go through the shared
// queue. The piece callback refers to local variables and to pixels that OnPaint has locked just
// for this call, so the queue is run before returning.
void CViewerView::DrawPictureArea(wxDC& dc, const RECT& pictureArea, const PictureBits& pic) {
  if (!pic.data) return;
  InviewLibrary& lib = InviewLibrary::Get();
  const int mode = layout_.Mode();
  const int f = std::max(layout_.Factor(), 1);
  const auto pieces = CutIntoPieces(pictureArea, pic.width, pic.height, PieceSize(mode, f));
  const RECT clip = layout_.PicRect();
  dc.SetClippingRegion(ToWx(clip));
  const int gamma = lib.Options().Bit(4) ? lib.Options().Gamma() : kDefaultScreenGamma;
  lib.Queue().Add(this, pieces, [&](const RECT& piece) {
    RECT d = piece;
    if (mode == ZOOM_REDUCED) {
      // The far edges round up so that a partly covered pixel is drawn too: at factor 4, picture
      // columns 0 to 10 become displayed columns 0 to (10 + 3) / 4 = 3.
      d = RECT{piece.left / f, piece.top / f, (piece.right + f - 1) / f, (piece.bottom + f - 1) / f};
    } else if (mode == ZOOM_ENLARGED) {
      d = RECT{piece.left * f, piece.top * f, piece.right * f, piece.bottom * f};
    }
    std::vector<uint8_t> rgb = RenderZoomed(pic, mode, f, d);
    if (rgb.empty()) return;
    ApplyScreenGamma(rgb, gamma);
    const POINT scroll = layout_.ScrollPos();
    const int x = (layout_.ScrollFlags() & 2) ? d.left - scroll.x : d.left + clip.left;
    const int y = (layout_.ScrollFlags() & 1) ? d.top - scroll.y : d.top + clip.top;
    // The width is cut at the zoomed picture's edge to match the rendered rows; a picture 10 wide
    // at factor 4 has 3 columns. The height follows from the number of bytes rendered, so both
    // must agree with RenderZoomed.
    const int w = std::min<int>(d.right, mode == ZOOM_REDUCED ? (pic.width + f - 1) / f : mode == ZOOM_ENLARGED ? pic.width * f : pic.width) - d.left;
    const int h = static_cast<int>(rgb.size() / 3 / std::max(w, 1));
    const wxBitmap bmp = RgbBitmap(std::move(rgb), w, h);
    if (bmp.IsOk()) dc.DrawBitmap(bmp, x, y);
  });
  if (lib.ActiveView() == this) lib.Queue().SetFirstService(this);
  lib.Queue().Run(this);
  dc.DestroyClippingRegion();
}

// Fills the fitted cache ahead of the paint, so that the next OnPaint just has to copy rows. It
// does nothing unless a finished picture is drawn as a fit.
void CViewerView::MakeFitted() {
  if (!doc_ || !doc_->m_bReady || !doc_->m_picture || !layout_.FitDrawn()) return;
  const RECT fr = layout_.FitRect();
  FittedReady(wxSize(fr.right - fr.left, fr.bottom - fr.top));
}

// Makes sure that fittedRgb_ holds the picture at this size. It is rendered again when the size,
// the picture buffer or the display's colour generation differs from the cached one, or when the
// cache was emptied. False means that the pixels could not be locked. The caller must have a
// document with a picture.
bool CViewerView::FittedReady(const wxSize& size) {
  if (fittedSize_ != size || fittedPicture_ != doc_->m_picture.get() || fittedColors_ != disp32ColorGeneration() ||
      fittedRgb_.empty()) {
    BYTE* bits = nullptr;
    if (!buf32Lock(doc_->m_picture.get(), BUF32_LOCK_READ, &bits)) return false;
    const PictureBits pic{bits, doc_->m_nWidth, doc_->m_nHeight};
    std::vector<uint8_t> rgb;
    const size_t bytes = static_cast<size_t>(size.x) * size.y * 3;
    if (readingFitRows_ > 0 && readingFitSize_ == size && readingFit_.size() == bytes) {
      // Most rows were reduced while the picture was read; the rest now.
      rgb = std::move(readingFit_);
      const std::vector<uint8_t> rest = RenderFittedParallel(pic, size.x, size.y, readingFitRows_, size.y);
      // The missing rows go behind those from the reading. For a 1200 x 900 fit with 850 rows
      // made, the last 50 start at byte 850 * 1200 * 3 = 3,060,000.
      std::copy(rest.begin(), rest.end(), rgb.begin() + static_cast<ptrdiff_t>(readingFitRows_) * size.x * 3);
    } else {
      rgb = RenderFittedParallel(pic, size.x, size.y);
    }
    readingFit_.clear();
    readingFitRows_ = 0;
    buf32Unlock(doc_->m_picture.get());
    InviewLibrary& lib = InviewLibrary::Get();
    // Applied after both parts are joined, so each row gets the gamma exactly once; rows from the
    // reading come without it.
    ApplyScreenGamma(rgb, lib.Options().Bit(4) ? lib.Options().Gamma() : kDefaultScreenGamma);
    fittedRgb_ = std::move(rgb);
    fittedSize_ = size;
    fittedPicture_ = doc_->m_picture.get();
    fittedColors_ = disp32ColorGeneration();
  }
  return true;
}

void CViewerView::DrawFitted(wxDC& dc, const wxRect& box) {
  const RECT fr = layout_.FitRect();
  const wxSize size(fr.right - fr.left, fr.bottom - fr.top);
  if (!FittedReady(size)) return;
  // The rows under the area to paint (after a picture drawn while it was
  // read, just the rest of it), a band at a time.
  const int first = std::clamp(box.y - static_cast<int>(fr.top), 0, size.y);
  const int last = std::clamp(box.y + box.height - static_cast<int>(fr.top), 0, size.y);
  if (fittedRgb_.size() < static_cast<size_t>(size.x) * size.y * 3) return;
  const int band = FittedBandRows(size.x);
  // A 1200 x 900 fit is drawn as four bands of 1048576 / 4800 = 218 rows and a last one of 28.
  // Each bitmap is gone before the next is made.
  for (int y = first; y < last; y += band) {
    const int rows = std::min(band, last - y);
    const wxBitmap part = RgbBitmap(fittedRgb_.data() + static_cast<size_t>(y) * size.x * 3, size.x, rows);
    if (part.IsOk()) dc.DrawBitmap(part, fr.left, fr.top + y);
  }
}

// Lays the picture out again for a new window size. Events that repeat the known size are dropped,
// which saves a full repaint. Before a picture is known, just the client size is stored.
void CViewerView::OnSizeEvent(wxSizeEvent& event) {
  event.Skip();
  const wxSize client = GetClientSize();
  if (client == lastClient_) return;
  lastClient_ = client;
  layout_.SetClient(client.x, client.y);
  if (!doc_ || layout_.PictureWidth() <= 0) return;
  if (layout_.Fit()) {
    int option = InviewLibrary::Get().Options().ZoomOption();
    layout_.ComputeZoom(option);
    // The reader is still reducing rows for the old size and has to be told the new one. For a
    // finished picture, FittedReady notices the difference itself.
    if (!doc_->m_bReady) TellFitSize();
    ::PostMessage(doc_->m_hwndHost, INVIEW_MSG_PREPARED, 0, 0);
  } else {
    layout_.Layout();
  }
  layout_.UpdateScrollSteps();
  UpdateCursor();
  Refresh(true);
}

// Passes a mouse event to the host in the platform's message form: buttons and keys in the low
// word of the first parameter, the position in the view's client coordinates in the second.
void CViewerView::PostToHost(UINT msg, const wxMouseEvent& event) {
  if (!doc_) return;
  WPARAM keys = 0;
  if (event.LeftIsDown()) keys |= kMkLButton;
  if (event.RightIsDown()) keys |= kMkRButton;
  if (event.MiddleIsDown()) keys |= kMkMButton;
  if (event.ShiftDown()) keys |= kMkShift;
  if (event.ControlDown()) keys |= kMkControl;
  if (msg == WM_MOUSEWHEEL) {
    const int delta = event.GetWheelRotation();
    // The wheel's turn goes into the high word as a signed 16-bit value. A turn of -120 becomes
    // 65416, which the receiver reads back as -120.
    keys |= static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16;
  }
  ::PostMessage(doc_->m_hwndHost, msg, keys, MakeLParam(event.GetX(), event.GetY()));
}

// Records the new rectangle and invalidates both places; OnPaint does the drawing. Each area is a
// pixel larger on every side for the outline: 10 to 20 is repainted from 9 up to 22, the far edge
// not included.
void CViewerView::DrawDragRect(const RECT& r) {
  const RECT old = dragRect_;
  dragRect_ = r;
  auto grow = [](const RECT& x) { return wxRect(x.left - 1, x.top - 1, x.right - x.left + 3, x.bottom - x.top + 3); };
  RefreshRect(grow(old), false);
  RefreshRect(grow(r), false);
}

// leftMode_ carries the left button's action from press to release: 1 is a press with Shift or Z,
// 2 the same once a rectangle is being drawn, 3 a press with both keys, 4 a grabbed picture, 5 one
// that has moved, and 0 no action of the view's own. In mode 0, presses, moves and releases go to
// the host.
void CViewerView::OnMouse(wxMouseEvent& event) {
  const wxEventType type = event.GetEventType();
  const POINT p{event.GetX(), event.GetY()};
  // Double clicks, the right button and the wheel are the host's too.
  struct Passed {
    wxEventType type;
    UINT msg;
  };
  static const Passed passed[] = {{wxEVT_LEFT_DCLICK, WM_LBUTTONDBLCLK}, {wxEVT_RIGHT_DOWN, WM_RBUTTONDOWN},
                                  {wxEVT_RIGHT_UP, WM_RBUTTONUP},       {wxEVT_RIGHT_DCLICK, kMsgRButtonDblClk},
                                  {wxEVT_MIDDLE_DCLICK, kMsgMButtonDblClk}, {wxEVT_MOUSEWHEEL, WM_MOUSEWHEEL}};
  for (const Passed& x : passed) {
    if (type == x.type) {
      PostToHost(x.msg, event);
      event.Skip();
      return;
    }
  }
  const bool ready = doc_ && doc_->m_bReady;
  if (type == wxEVT_LEFT_DOWN) {
    SetFocus();
    const bool shift = event.ShiftDown() || shiftDown_;
    if (ready && (shift || zDown_)) {
      leftMode_ = shift && zDown_ ? 3 : 1;
      dragStart_ = p;
      dragRect_ = RECT{};
      CaptureMouse();
    } else if (ready && !layout_.WholeVisible() && !layout_.FitDrawn()) {
      leftMode_ = 4;
      dragStart_ = p;
      SetViewCursor(kCursorClosedHand);
      CaptureMouse();
    } else {
      PostToHost(WM_LBUTTONDOWN, event);
    }
    return;
  }
  if (type == wxEVT_MOTION) {
    if (leftMode_ >= 1 && leftMode_ <= 3) {
      const RECT s = layout_.ShownRect();
      // The corner stays within the visible picture even when the pointer leaves it: with a right
      // edge of 800, x = 900 becomes 799. The inner maximum keeps the upper limit from falling
      // below the lower one for an empty rectangle, which clamp does not allow.
      const POINT q{std::clamp<LONG>(p.x, s.left, std::max<LONG>(s.right - 1, s.left)),
                    std::clamp<LONG>(p.y, s.top, std::max<LONG>(s.bottom - 1, s.top))};
      DrawDragRect(RECT{std::min(dragStart_.x, q.x), std::min(dragStart_.y, q.y),
                        std::max(dragStart_.x, q.x), std::max(dragStart_.y, q.y)});
      // Only mode 1 turns into a rectangle. Mode 3 stays as it is, so its release zooms out
      // however far the pointer moved, and OnPaint draws no outline for it.
      if (leftMode_ == 1) leftMode_ = 2;
    } else if (leftMode_ == 4 || leftMode_ == 5) {
      const POINT scroll = layout_.ScrollPos();
      // The picture follows the pointer: scrolled to 100 and grabbed at x = 50, a move to x = 30
      // asks for 100 + 50 - 30 = 120. dragStart_ then moves along, so each event adds just its own
      // step.
      const POINT delta = layout_.ScrollTo(POINT{scroll.x + dragStart_.x - p.x, scroll.y + dragStart_.y - p.y});
      ScrollContents(delta);
      dragStart_ = p;
      leftMode_ = 5;
    } else {
      PostToHost(WM_MOUSEMOVE, event);
    }
    return;
  }
  if (type == wxEVT_LEFT_UP) {
    const int mode = leftMode_;
    // Cleared before the action, so that repaints caused by it no longer draw the rectangle.
    leftMode_ = 0;
    if (HasCapture()) ReleaseMouse();
    switch (mode) {
      case 1: ZoomCommand(ZOOMCMD_IN, true); break;
      case 2: {
        // Copied first, because DrawDragRect overwrites dragRect_ with the empty rectangle that
        // removes the outline. A rectangle without width or height does not zoom.
        const RECT r = dragRect_;
        DrawDragRect(RECT{});
        if (r.right > r.left && r.bottom > r.top && layout_.ZoomToRect(r) == ZoomOutcome::Changed) {
          SetViewCursor(0);
          AfterZoom(true);
        }
        break;
      }
      case 3: ZoomCommand(ZOOMCMD_OUT, true); break;
      case 4:
      case 5: SetViewCursor(kCursorOpenHand); break;
      default: PostToHost(WM_LBUTTONUP, event); break;
    }
    return;
  }
  if (type == wxEVT_MIDDLE_DOWN) {
    if (!middleHeld_ && Inside(layout_.ShownRect(), p)) {
      middleHeld_ = true;
      InviewLibrary::Get().Queue().Run(this);
      savedCursorId_ = cursorId_;
      const bool h = layout_.CanScrollH(), v = layout_.CanScrollV();
      // When both directions or neither can scroll, the two answers are equal and the cursor for
      // both is shown. The cursor before the press is kept for the release.
      SetViewCursor(h == v ? kCursorScrollBoth : h ? kCursorScrollHorizontal : kCursorScrollVertical);
      CaptureMouse();
    }
    return;
  }
  if (type == wxEVT_MIDDLE_UP) {
    if (middleHeld_) {
      middleHeld_ = false;
      SetViewCursor(savedCursorId_);
      if (HasCapture()) ReleaseMouse();
    }
  }
}

// The toolkit requires this handler of a window that captures the mouse. The capture is already
// gone, so it is not released here; clearing the modes keeps a later move from continuing the
// drag.
void CViewerView::OnCaptureLost(wxMouseCaptureLostEvent&) {
  leftMode_ = 0;
  middleHeld_ = false;
}

// Translates toolkit keys into the platform's key codes. Keys the view does not use are skipped,
// so that others can handle them. Escape asks the library to stop on the press; its release has no
// effect.
void CViewerView::OnKey(wxKeyEvent& event) {
  const int code = event.GetKeyCode();
  int vk = 0;
  switch (code) {
    case WXK_LEFT: vk = kVkLeft; break;
    case WXK_RIGHT: vk = kVkRight; break;
    case WXK_UP: vk = kVkUp; break;
    case WXK_DOWN: vk = kVkDown; break;
    case WXK_SHIFT: vk = kVkShift; break;
    case WXK_ESCAPE: vk = kVkEscape; break;
    case 'G': case 'g': vk = kVkG; break;
    case 'Z': case 'z': vk = kVkZ; break;
    default: event.Skip(); return;
  }
  if (event.GetEventType() == wxEVT_KEY_DOWN) {
    if (vk == kVkEscape) InviewLibrary::Get().RequestStop();
    else KeyDown(vk);
  } else {
    KeyUp(vk);
  }
}

void CViewerView::KeyDown(int vk) {
  switch (vk) {
    case kVkLeft: ScrollContents(layout_.Scroll(inview::ScrollDir::Horizontal, ScrollAmount::LineBack)); break;
    case kVkRight: ScrollContents(layout_.Scroll(inview::ScrollDir::Horizontal, ScrollAmount::LineForward)); break;
    case kVkUp: ScrollContents(layout_.Scroll(inview::ScrollDir::Vertical, ScrollAmount::LineBack)); break;
    case kVkDown: ScrollContents(layout_.Scroll(inview::ScrollDir::Vertical, ScrollAmount::LineForward)); break;
    case kVkG: {
      const wxPoint at = wxGetMousePosition();
      InviewLibrary::Get().ShowNavigator(POINT{at.x, at.y}, true);
      break;
    }
    case kVkShift: shiftDown_ = true; break;
    case kVkZ: zDown_ = true; break;
    default: break;
  }
  if (vk == kVkShift || vk == kVkZ) {
    // The mode is set before the cursor, since SetViewCursor refuses cursors that do not suit the
    // current mode. Both keys held means zooming out, one of them zooming in.
    cursorMode_ = shiftDown_ && zDown_ ? 4 : 3;
    SetViewCursor(shiftDown_ && zDown_ ? kCursorZoomOut : kCursorZoomIn);
  }
}

void CViewerView::KeyUp(int vk) {
  if (vk == kVkShift) shiftDown_ = false;
  if (vk == kVkZ) zDown_ = false;
  if (vk != kVkShift && vk != kVkZ) return;
  if (shiftDown_ || zDown_) {
    cursorMode_ = shiftDown_ && zDown_ ? 4 : 3;
    SetViewCursor(shiftDown_ && zDown_ ? kCursorZoomOut : kCursorZoomIn);
  } else {
    // Must be 0 before UpdateCursor, which leaves the cursor alone while a zoom key is held.
    cursorMode_ = 0;
    UpdateCursor();
  }
}

// Called with the distance that the layout has already scrolled; at the edge of the picture that
// is 0 and nothing is repainted. Pieces queued for this view are run first, before the repaint at
// the new position.
void CViewerView::ScrollContents(POINT delta) {
  if (delta.x == 0 && delta.y == 0) return;
  InviewLibrary::Get().Queue().Run(this);
  Refresh(false);
}

void CViewerView::ScrollTo(POINT position) { ScrollContents(layout_.ScrollTo(position)); }

// Hands a zoom step to the layout, with the pointer's position if it is over the window. The
// layout answers with an anchor point, to which the pointer is moved if asked. True is returned
// only when the zoom changed; a refused step may ring the bell.
bool CViewerView::ZoomCommand(int command, bool moveCursor) {
  std::optional<POINT> cursor;
  const wxPoint mouse = ScreenToClient(wxGetMousePosition());
  const wxSize client = GetClientSize();
  if (mouse.x >= 0 && mouse.y >= 0 && mouse.x < client.x && mouse.y < client.y) cursor = POINT{mouse.x, mouse.y};
  POINT anchor{};
  const ZoomOutcome outcome = layout_.ZoomCommand(command, cursor, &anchor);
  if (outcome == ZoomOutcome::Beep) wxBell();
  if (outcome != ZoomOutcome::Changed) return false;
  if (moveCursor) WarpPointer(anchor.x, anchor.y);
  AfterZoom(moveCursor);
  return true;
}

void CViewerView::SetZoomFactor(int n) {
  layout_.SetZoomFactor(n, true);
  AfterZoom(false);
}

int CViewerView::ToggleFit(int how) {
  InviewLibrary& lib = InviewLibrary::Get();
  int option = lib.Options().ZoomOption();
  const int result = layout_.ToggleFit(how, option);
  lib.Options().SetZoomOption(option);
  SetViewCursor(kCursorArrow);
  AfterZoom(false);
  return result;
}

void CViewerView::PreviousZoom() {
  int option = InviewLibrary::Get().Options().ZoomOption();
  if (layout_.PreviousZoom(option)) AfterZoom(false);
}

// The common end of zoom changes. Queued pieces belong to the old zoom and are deleted rather than
// run. Update then paints at once instead of waiting for the next paint event.
void CViewerView::AfterZoom(bool postZoomed) {
  UpdateCursor();
  if (postZoomed && doc_) ::PostMessage(doc_->m_hwndHost, INVIEW_MSG_ZOOMED, 0, 0);
  InviewLibrary::Get().Queue().Delete(this);
  Refresh(true);
  Update();
}

void CViewerView::UpdateCursor() {
  if (cursorMode_ == 3 || cursorMode_ == 4) return;
  SetViewCursor(layout_.WholeVisible() || layout_.Fit() ? kCursorArrow : kCursorOpenHand);
}

// While a zoom key is held, other cursors are refused: mode 3 takes both zoom cursors, mode 4 just
// the one for zooming out. A fitted picture shows the arrow whatever the number, but cursorId_
// still records what was asked for.
void CViewerView::SetViewCursor(int id) {
  if (cursorMode_ == 3 && id != kCursorZoomIn && id != kCursorZoomOut) return;
  if (cursorMode_ == 4 && id != kCursorZoomOut) return;
  cursorId_ = id;
  SetCursor(id == kCursorArrow || layout_.Fit() ? wxCursor(wxCURSOR_ARROW) : CursorFor(id));
}

// Shows the next animation frame. The animation steps first and its changed area is merged into
// the document's picture, so that the repaints below find the new pixels. The delay is reported to
// the timer only after the frame is on the screen.
LRESULT CViewerView::OnAnimationFrame(WPARAM, LPARAM) {
  // Frames that came late are dropped: only the newest one is drawn.
  platform::ui::RemovePendingMessages(GetSafeHwnd(), WM_USER, WM_USER);
  if (!doc_ || !doc_->Animated() || !doc_->m_animation || !doc_->m_picture) return 0;
  InviewLibrary& lib = InviewLibrary::Get();
  if (lib.ActiveView() != this) return 0;
  lib.Animation().SetDrawing(true);
  CAnimation& anim = *doc_->m_animation;
  const RECT area = anim.Step();
  doc_->MergeCanvas(area);
  const AnimationFrame& frame = anim.Frame(anim.Current());
  const RECT client = layout_.PictureToClient(area);
  if (frame.interlaced) {
    // Interlaced frames come in the four passes of their rows.
    static const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
      for (LONG y = frame.area.top + start[pass]; y < frame.area.bottom; y += step[pass]) {
        const POINT a = layout_.PictureToClient(POINT{frame.area.left, y});
        RefreshRect(wxRect(a.x, a.y, frame.area.right - frame.area.left, 1), false);
      }
      Update();
    }
  }
  RefreshRect(ToWx(client), false);
  Update();
  lib.Animation().SetDrawing(false);
  lib.Animation().FrameShown(frame.delayMs);
  return 0;
}

}  // namespace inview
