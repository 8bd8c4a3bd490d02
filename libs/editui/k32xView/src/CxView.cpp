/*
 * Shows an image at a zoom: it lays out the visible part, keeps the scroll positions, maps between
 * client, zoomed and image pixels, and renders tiles for painting. Layout derives the display
 * rectangle and the scroll bits from the window and zoomed sizes, and the mappings depend on its
 * result. Zooming, resizing and scrolling set new positions first, then bring the cache into line,
 * and report to the host and the notify callback. RenderTile takes its pixels from the cache when
 * it can, otherwise from a source callback or the image itself. In m_scrollNeed, 2 means
 * horizontal and 1 vertical scrolling.
 */
#include "CxView.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "XvPixels.h"
#include "k32Base/k32Base.h"

namespace xv {
namespace {

constexpr int kZoomCap = 160000;
constexpr int64_t kZoomedLimit = 327670000;  // keeps the zoomed size within 32767 pixels
constexpr size_t kTileBytes = 65540;
constexpr size_t kMaskTileBytes = 16388;
constexpr size_t kStagingLimit = 65536;
constexpr COLORREF kCyan = 0xFFFF00;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

_XVCornerBox DefaultCornerBox() {
  _XVCornerBox box{};
  box.size = sizeof(_XVCornerBox);
  box.colour = kCyan;
  return box;
}

}  // namespace

XvShared& Shared() {
  static XvShared shared;
  return shared;
}

// The steps must stay in ascending order, because StepIn takes the first larger one and StepOut
// searches from the end for the first smaller one.
const std::vector<int32_t>& DefaultZoomSteps() {
  static const std::vector<int32_t> steps{100,   500,   1000,  2500,  3333,  5000,
                                          6666,  7500,  10000, 20000, 30000, 40000,
                                          50000, 60000, 80000, 120000, 160000};
  return steps;
}

CxView::CxView(XvHost* host)
    : m_host(host),
      m_work(kTileBytes * 3 + kMaskTileBytes, 0),
      m_steps(DefaultZoomSteps()),
      m_cornerBox(std::make_unique<_XVCornerBox>(DefaultCornerBox())) {}

CxView::~CxView() { FreeTiledPattern(); }

int CxView::Notify(int code, void* pointer, INT_PTR value) {
  // Without a callback the answer is 0, so callers that need another default test m_notify
  // themselves.
  return m_notify ? m_notify(m_user, code, pointer, value) : 0;
}

void CxView::NotifyScroll() {
  // An axis that does not scroll is reported as -1, a value ScrollTo ignores.
  int32_t pos[2] = {(m_scrollNeed & 2) ? HPos() : -1, (m_scrollNeed & 1) ? VPos() : -1};
  Notify(XVN_SCROLL, pos, 0);
}

// ---- cache callbacks -------------------------------------------------------------

int CxView::cbGetCacheMem(void* request) {
  // With no callback set, 1 lets CxCache do the fill. Otherwise the fill is done here first, so
  // the handler sees finished pixels, and a nonzero answer makes CxCache fill them once more.
  if (!m_notify) return 1;
  ImplUpdateCache(static_cast<_XVUpdateCache*>(request));
  return Notify(XVN_UPDATECACHE, request, 0);
}
int CxView::cbGetMaskMem(void* request) {
  return m_notify ? Notify(XVN_GETMASK, request, 0) : 1;
}
int CxView::cbOffsetCacheMem(BYTE* memory, void* offset) {
  return m_notify ? Notify(XVN_OFFSETCACHE, offset, reinterpret_cast<INT_PTR>(memory)) : 1;
}
int CxView::cbOffsetMaskMem(BYTE* memory, void* offset) {
  return m_notify ? Notify(XVN_OFFSETMASK, offset, reinterpret_cast<INT_PTR>(memory)) : 1;
}
int CxView::cbResizeCacheMem(void* area) {
  return m_notify ? Notify(XVN_RESIZECACHE, area, 0) : 1;
}

// ---- geometry --------------------------------------------------------------------

int CxView::ClientWidth() const {
  // The vertical bar takes width and the horizontal bar takes height, so each size tests the bit
  // of the other axis.
  return m_fullW - ((m_scrollBars && (m_scrollNeed & 1)) ? m_sbW : 0);
}
int CxView::ClientHeight() const {
  return m_fullH - ((m_scrollBars && (m_scrollNeed & 2)) ? m_sbH : 0);
}
int CxView::HPos() const { return m_scrollBars ? m_hBar.pos : m_hPos; }
int CxView::VPos() const { return m_scrollBars ? m_vBar.pos : m_vPos; }

// Decides which axes scroll, then derives the display rectangle, page and line sizes and bar
// ranges. It must run after each change of window or zoomed size and before positions are set,
// since SetPos limits them by these values.
void CxView::Layout() {
  // The host may call back into the view from HostBarsChanged; the guard bit keeps that from
  // starting a nested layout.
  if (m_layoutGuard & 1) return;
  if (m_fullW <= 0 || m_fullH <= 0) return;
  m_layoutGuard |= 1;
  int w = m_fullW, h = m_fullH;
  int bits = 0;
  if (w < m_zoomedW) {
    bits |= 2;
    if (m_scrollBars) h -= m_sbH;
  }
  if (h < m_zoomedH) {
    bits |= 1;
    if (m_scrollBars) {
      w -= m_sbW;
      // The vertical bar can make a fitting width too small. With a 500 x 400 window, 17-pixel
      // bars and a 490 x 600 picture, the width drops to 483, so the horizontal bar is needed as
      // well.
      if (!(bits & 2) && w < m_zoomedW) {
        bits |= 2;
        h -= m_sbH;
      }
    }
  }
  if (bits == 3) {
    m_display = RECT{0, 0, w, h};
  } else {
    // A picture smaller than the window is centred: 300 in a width of 500 gives 100 to 400. On a
    // scrolling axis the difference is negative and the margin becomes 0.
    const int dx = std::max(0, (w - m_zoomedW) / 2);
    const int dy = std::max(0, (h - m_zoomedH) / 2);
    m_display = RECT{dx, dy, dx + std::min(m_zoomedW, w), dy + std::min(m_zoomedH, h)};
  }
  m_hPage = w;
  m_vPage = h;
  m_hLine = std::max(16, w / 20);
  m_vLine = std::max(16, h / 20);
  // An axis in use keeps its position, limited to the new range; an unused one goes back to 0.
  auto setBar = [&](XvBar& bar, bool on, int zoomed, int page) {
    if (on) {
      bar = XvBar{0, zoomed - 1, page, bar.pos, true};
    } else {
      bar = XvBar{0, 0, 1, 0, false};
    }
    bar.pos = std::clamp(bar.pos, bar.min, bar.MaxPos());
  };
  setBar(m_hBar, (bits & 2) && m_scrollBars, m_zoomedW, w);
  setBar(m_vBar, (bits & 1) && m_scrollBars, m_zoomedH, h);
  m_scrollNeed = bits;
  if (m_host) m_host->HostBarsChanged();
  m_layoutGuard &= ~1;
}

// Limits the position to the scrollable range and stores it where HPos and VPos look. It neither
// moves the cache nor tells the host; the callers do that.
void CxView::SetPos(bool vertical, int pos) {
  if (m_scrollBars) {
    XvBar& bar = vertical ? m_vBar : m_hBar;
    bar.pos = std::clamp(pos, bar.min, bar.MaxPos());
  } else if (vertical) {
    m_vPos = std::max(0, std::min(pos, m_zoomedH - Height(m_display)));
  } else {
    m_hPos = std::max(0, std::min(pos, m_zoomedW - Width(m_display)));
  }
}

void CxView::SetZoom(int zoom, const POINT* point, const int* placement) {
  // The anchor has to be mapped while the old zoom and positions are still in force. Without a
  // point it is the image point at the middle of the client area.
  POINT p = point ? *point : ClientToImage(POINT{ClientWidth() / 2, ClientHeight() / 2}, 2);
  // A zoom below 1 would divide by zero in every mapping.
  m_zoom = std::max(zoom, 1);
  // Rounded up so that a partly covered last pixel still counts: 101 pixels at 5000 give 51.
  m_zoomedW = static_cast<int>((static_cast<int64_t>(m_image.width) * m_zoom + 9999) / 10000);
  m_zoomedH = static_cast<int>((static_cast<int64_t>(m_image.height) * m_zoom + 9999) / 10000);
  Layout();
  const int64_t r = m_zoom <= 10000 ? 9999 : 0;
  for (int axis = 1; axis >= 0; --axis) {  // vertical first
    const bool vertical = axis == 1;
    if (!(m_scrollNeed & (vertical ? 1 : 2))) continue;
    const int extent = vertical ? ClientHeight() : ClientWidth();
    // `placement` holds percentages, horizontal first, for where the anchor should land. In an
    // extent of 400, image column 300 at zoom 20000 lies at 600, so the default middle gives
    // position 400 and a placement of 25 gives 500.
    const int offset = placement ? extent * placement[axis] / 100 : extent / 2;
    int64_t coord = vertical ? p.y : p.x;
    int64_t target = (coord * m_zoom + r) / 10000 - offset;
    if (target < 0) {
      coord = static_cast<int64_t>(extent / 2) * 10000 / m_zoom;
      target = (coord * m_zoom + r) / 10000 - offset;
    }
    SetPos(vertical, static_cast<int>(std::max<int64_t>(target, 0)));
  }
  // The cache area is built from the scroll positions, so it can only follow once both axes are
  // set.
  RebuildCache();
  RefreshCache();
  if (m_host && m_host->HostIsVisible()) {
    m_host->HostCancelTiles();
    m_host->HostInvalidate(true);
  }
  Notify(XVN_ZOOM, nullptr, m_zoom);
  NotifyScroll();
}

// Moves to the next larger step, so 7000 goes to 7500. If that step is above m_maxZoom, the zoom
// is left alone and the result is false.
bool CxView::StepIn(const POINT* point, const int* placement) {
  auto it = std::find_if(m_steps.begin(), m_steps.end(), [&](int32_t s) { return s > m_zoom; });
  if (it == m_steps.end() || *it > m_maxZoom) return false;
  SetZoom(*it, point, placement);
  return true;
}

// The mirror of StepIn, with m_minZoom as the bound: 7000 goes to 6666.
bool CxView::StepOut(const POINT* point, const int* placement) {
  auto it = std::find_if(m_steps.rbegin(), m_steps.rend(), [&](int32_t s) { return s < m_zoom; });
  if (it == m_steps.rend() || *it < m_minZoom) return false;
  SetZoom(*it, point, placement);
  return true;
}

void CxView::Fit() {
  if (!m_image.image || m_image.width <= 0 || m_image.height <= 0) return;
  // Adding the bar back gives the full window less 2 pixels, so the result does not depend on
  // whether bars are showing now.
  const int w = ClientWidth() - 2 + ((m_scrollBars && (m_scrollNeed & 1)) ? m_sbW : 0);
  const int h = ClientHeight() - 2 + ((m_scrollBars && (m_scrollNeed & 2)) ? m_sbH : 0);
  int zoom;
  // The tighter side sets the zoom, rounded down so the picture fits. With 1000 x 500 free and a
  // 2000 x 2000 image, 500 is less than 1000, so the height decides and gives 2500.
  if (h < static_cast<double>(w) * m_image.height / m_image.width)
    zoom = static_cast<int>(static_cast<int64_t>(h) * 10000 / m_image.height);
  else
    zoom = static_cast<int>(static_cast<int64_t>(w) * 10000 / m_image.width);
  SetZoom(zoom, nullptr, nullptr);
}

// Returns 0 when neither axis scrolls. With bars the middle comes from the bar range: 0 to 999
// with a page of 300 has its last position at 700, so the centre is 350.
int CxView::Centre() {
  if (!m_scrollNeed) return 0;
  if (m_scrollBars) {
    if (m_scrollNeed & 2) m_hBar.pos = (m_hBar.min + m_hBar.max - m_hBar.page + 1) / 2;
    if (m_scrollNeed & 1) m_vBar.pos = (m_vBar.min + m_vBar.max - m_vBar.page + 1) / 2;
    if (m_host) m_host->HostBarsChanged();
  } else {
    if (m_scrollNeed & 2) m_hPos = (m_zoomedW - ClientWidth()) / 2;
    if (m_scrollNeed & 1) m_vPos = (m_zoomedH - ClientHeight()) / 2;
  }
  if (m_host) m_host->HostCancelTiles();
  RebuildCache();
  RefreshCache();
  if (m_host) {
    m_host->HostInvalidate(false);
    m_host->HostUpdate();
  }
  NotifyScroll();
  return 1;
}

void CxView::Resize(int width, int height) {
  // An empty window has no layout; its size is stored and the positions stay for the next real
  // size.
  if (width <= 0 || height <= 0) {
    m_fullW = width;
    m_fullH = height;
    return;
  }
  // Layout may limit or reset the positions, so they are saved before it runs.
  const int oldH = HPos(), oldV = VPos();
  m_fullW = width;
  m_fullH = height;
  if (m_host) {
    m_host->HostBackgroundChanged();
    m_host->HostCancelTiles();
  }
  Layout();
  // The image point at the new centre, with the positions before the change.
  const int curH = HPos(), curV = VPos();
  // ClientToImage reads the stored positions, so the old ones are put in place just for this call
  // and the ones from Layout restored after it.
  m_hBar.pos = oldH;
  m_vBar.pos = oldV;
  const int ownH = m_hPos, ownV = m_vPos;
  if (!m_scrollBars) { m_hPos = oldH; m_vPos = oldV; }
  const POINT p = ClientToImage(POINT{ClientWidth() / 2, ClientHeight() / 2}, 0);
  m_hBar.pos = curH;
  m_vBar.pos = curV;
  m_hPos = ownH;
  m_vPos = ownV;
  const int64_t r = m_zoom <= 10000 ? 9999 : 0;
  for (int axis = 1; axis >= 0; --axis) {
    const bool vertical = axis == 1;
    if (!(m_scrollNeed & (vertical ? 1 : 2))) continue;
    const int extent = vertical ? ClientHeight() : ClientWidth();
    const int64_t target = (static_cast<int64_t>(m_zoom) * (vertical ? p.y : p.x) + r) / 10000 - extent / 2;
    // A negative target keeps the position Layout left.
    if (target >= 0) SetPos(vertical, static_cast<int>(target));
  }
  if (m_host) {
    m_host->HostBarsChanged();
    m_host->HostInvalidate(true);
  }
  NotifyScroll();
  // Runs last because the cache area needs the final positions.
  RebuildCache();
}

void CxView::ScrollRequest(bool vertical, int code, int thumb) {
  if (!m_scrollBars) return;  // no range without bars
  XvBar& bar = vertical ? m_vBar : m_hBar;
  // The last position shows the final page: a maximum of 999 with a page of 300 gives 700.
  const int max = bar.max - (bar.page - 1);
  const int line = vertical ? m_vLine : m_hLine;
  const int page = vertical ? m_vPage : m_hPage;
  int pos = bar.pos;
  // Codes not listed leave the position as it was, so the method returns before any repaint or
  // notification.
  switch (code & 0xFF) {
    case 0: pos -= line; break;
    case 1: pos += line; break;
    case 2: pos -= page; break;
    case 3: pos += page; break;
    case 5: pos = thumb; break;
    case 6: pos = 0; break;
    case 7: pos = max; break;
    default: break;
  }
  pos = std::max(0, std::min(pos, max));
  if (pos == bar.pos) return;
  // Old minus new, the distance the picture itself moves: scrolling down by 20 gives -20, so
  // Offset shifts the pixels up.
  const int delta = bar.pos - pos;
  bar.pos = pos;
  if (m_host) m_host->HostBarsChanged();
  // The cache moves before the host is told to repaint, so the tiles drawn next find it matching
  // the new position.
  if (m_cacheOn) Offset(vertical ? POINT{0, delta} : POINT{delta, 0});
  if (m_host) {
    m_host->HostCancelTiles();
    m_host->HostInvalidate(false);
    m_host->HostUpdate();
  }
  int32_t pair[2] = {(m_scrollNeed & 2) ? m_hBar.pos : -1, (m_scrollNeed & 1) ? m_vBar.pos : -1};
  Notify(XVN_SCROLL, pair, 0);
}

void CxView::ScrollTo(int x, int y) {
  // Unlike PanTo, an axis out of range is ignored, not limited. With a display of 300 and a zoomed
  // width of 1000, 700 is taken and 701 is not.
  const bool takeH = (m_scrollNeed & 2) && x >= 0 && x + Width(m_display) <= m_zoomedW;
  const bool takeV = (m_scrollNeed & 1) && y >= 0 && y + Height(m_display) <= m_zoomedH;
  if (!takeH && !takeV) return;
  const int oldH = HPos(), oldV = VPos();
  if (m_host) m_host->HostCancelTiles();
  if (takeH) SetPos(false, x);
  if (takeV) SetPos(true, y);
  // The difference comes from the stored positions, because SetPos may have limited the values
  // asked for.
  if (m_cacheOn) Offset(POINT{oldH - HPos(), oldV - VPos()});
  if (m_host) {
    m_host->HostBarsChanged();
    m_host->HostInvalidate(false);
    m_host->HostUpdate();
  }
  NotifyScroll();
}

// Limits the target to the range on each scrolling axis and does nothing if neither position
// changes, so repeated calls at an edge cause no repaint.
void CxView::PanTo(int x, int y) {
  const int oldH = HPos(), oldV = VPos();
  if (m_scrollNeed & 2) SetPos(false, std::max(0, std::min(x, m_zoomedW - Width(m_display))));
  if (m_scrollNeed & 1) SetPos(true, std::max(0, std::min(y, m_zoomedH - Height(m_display))));
  if (oldH == HPos() && oldV == VPos()) return;
  if (m_host) m_host->HostCancelTiles();
  if (m_cacheOn) Offset(POINT{oldH - HPos(), oldV - VPos()});
  if (m_host) {
    m_host->HostBarsChanged();
    m_host->HostInvalidate(false);
    m_host->HostUpdate();
  }
  NotifyScroll();
}

POINT CxView::ImageToClient(POINT p) const {
  const int64_t zx = (static_cast<int64_t>(p.x) * m_zoom + 9999) / 10000;
  const int64_t zy = (static_cast<int64_t>(p.y) * m_zoom + 9999) / 10000;
  // A scrolling axis is shifted by its position, a fitting one by the margin of the centred
  // picture.
  POINT c{static_cast<LONG>((m_scrollNeed & 2) ? zx - HPos() : zx + m_display.left),
          static_cast<LONG>((m_scrollNeed & 1) ? zy - VPos() : zy + m_display.top)};
  // The edge just past the image is drawn on its last pixel: width 100 at 20000 maps to 199, not
  // 200.
  if (p.x == m_image.width) --c.x;
  if (p.y == m_image.height) --c.y;
  return c;
}

// The result is in the coordinates of the cache area, which also starts at the position on a
// scrolling axis and at 0 on a fitting one.
POINT CxView::ClientToZoomed(POINT p) const {
  return POINT{(m_scrollNeed & 2) ? p.x + HPos() : p.x - m_display.left,
               (m_scrollNeed & 1) ? p.y + VPos() : p.y - m_display.top};
}

POINT CxView::ClientToImage(POINT p, int rounding) const {
  const POINT z = ClientToZoomed(p);
  // Rounding 0 goes down, 1 goes up and 2 goes to the nearest. Zoomed column 3 at 20000 is image
  // column 1.5, which gives 1, 2 and 2.
  const int64_t r = rounding == 1 ? m_zoom - 1 : (rounding == 2 ? m_zoom / 2 : 0);
  return POINT{static_cast<LONG>((static_cast<int64_t>(z.x) * 10000 + r) / m_zoom),
               static_cast<LONG>((static_cast<int64_t>(z.y) * 10000 + r) / m_zoom)};
}

RECT CxView::ImageRectToClient(const RECT& r) const {
  const POINT tl = ImageToClient(POINT{r.left, r.top});
  POINT br{r.right, r.bottom};
  if (m_zoom < 10000) {
    // Several image pixels share one view pixel here, so the far corner is widened to take in a
    // partly covered one. At 2500 a right edge of 4 becomes 7 and maps to 2, not 1.
    br.x += 10000 / m_zoom - 1;
    br.y += 10000 / m_zoom - 1;
  }
  br = ImageToClient(br);
  return RECT{tl.x, tl.y, br.x, br.y};
}

RECT CxView::ClientRectToImage(const RECT& r) const {
  if (IsEmpty(r)) return RECT{0, 0, 0, 0};
  const POINT tl = ClientToImage(POINT{r.left, r.top}, 0);
  // Smooth scaling gets a slightly larger block. At zoom 3000 the last zoomed column 10 maps to 33
  // when rounded down and to 34 when rounded up.
  const int mode = (Shared().smooth && m_zoom <= 5000) ? 1 : 0;
  const POINT br = ClientToImage(POINT{r.right - 1, r.bottom - 1}, mode);
  return RECT{tl.x, tl.y, br.x + 1, br.y + 1};
}

bool CxView::InCornerBox(POINT p) const {
  return !IsEmpty(m_cornerRect) && p.x >= m_cornerRect.left && p.x < m_cornerRect.right &&
         p.y >= m_cornerRect.top && p.y < m_cornerRect.bottom;
}

// ---- image and cache -------------------------------------------------------------

void CxView::SetLimits(int width, int height) {
  // An image without a size gets one fixed zoom, which also avoids dividing by zero below.
  if (width <= 0 || height <= 0) {
    m_maxZoom = 100;
    m_minZoom = 100;
    return;
  }
  m_maxZoom = static_cast<int>(std::min<int64_t>({kZoomedLimit / width, kZoomedLimit / height, kZoomCap}));
  // Keeps at least one zoomed pixel on each axis: a width of 50 needs a zoom of 200.
  m_minZoom = std::max({100, 10000 / width, 10000 / height});
}

// Leaves mask and pattern as they were but turns the mask display off. With keepZoom 0 the zoomed
// size still belongs to the previous image until SetZoom runs.
void CxView::SetImage(const _XVImageInfo& info, int keepZoom) {
  m_image.width = info.width;
  m_image.height = info.height;
  m_image.type = info.type;
  m_image.image = info.image;
  m_image.palette = info.palette;
  m_image.bounds = info.bounds;
  SetLimits(info.width, info.height);
  if (m_maskDisplay) {
    m_maskDisplay = 0;
    if (m_host) {
      m_host->HostCancelTiles();
      m_host->HostInvalidate(true);
    }
  }
  // For a very large image the upper limit can fall below the lower one, and std::clamp requires
  // ordered bounds, hence the inner max.
  if (keepZoom) SetZoom(std::clamp(m_zoom, m_minZoom, std::max(m_minZoom, m_maxZoom)), nullptr, nullptr);
}

int CxView::SetImageEx(const _XVImageInfoEx& info, int keepZoom) {
  // Refused unless a pattern is given now or was set before.
  if (!info.pattern && !m_image.pattern) return 0;
  if (info.width <= 0 || info.height <= 0) return 0;
  m_image.width = info.width;
  m_image.height = info.height;
  m_image.type = info.type;
  m_image.image = info.image;
  m_image.mask = info.mask;
  m_image.palette = info.palette;
  if (info.pattern) {
    int pw = 0, ph = 0;
    if (!buf32GetWHU(static_cast<HBUF32>(info.pattern), &pw, &ph, nullptr)) return 0;
    m_image.pattern = info.pattern;
    m_image.patternWidth = pw;
    m_image.patternHeight = ph;
    m_patternX = info.patternX;
    m_patternY = info.patternY;
    BuildTiledPattern();
  }
  SetLimits(info.width, info.height);
  if (keepZoom) SetZoom(std::clamp(m_zoom, m_minZoom, std::max(m_minZoom, m_maxZoom)), nullptr, nullptr);
  return 1;
}

void CxView::FreeTiledPattern() {
  if (m_tiledPattern) buf32Free(static_cast<HBUF32>(m_tiledPattern));
  m_tiledPattern = nullptr;
}

// Draws the pattern repeatedly into one larger buffer, from which fillPattern copies a tile in a
// single read. On failure m_tiledPattern stays null, and RenderTile then draws without a pattern.
void CxView::BuildTiledPattern() {
  FreeTiledPattern();
  auto* pattern = static_cast<HBUF32>(m_image.pattern);
  const int pw = m_image.patternWidth, ph = m_image.patternHeight;
  int bpp = 0;
  // The pattern record stores its size in WORD fields, so larger sides cannot be passed on.
  if (pw <= 0 || ph <= 0 || pw > 0xFFFF || ph > 0xFFFF || !buf32GetWHU(pattern, nullptr, nullptr, &bpp))
    return;
  std::vector<BYTE> raw(static_cast<size_t>(pw) * static_cast<size_t>(ph) * static_cast<size_t>(std::max(bpp, 1)));
  std::vector<BYTE> rgb(static_cast<size_t>(pw) * static_cast<size_t>(ph) * 3);
  if (!buf32GetMem(pattern, 0, 0, pw, ph, raw.data()) ||
      !Convert(raw.data(), std::max(bpp, 1), rgb.data(), 3, static_cast<size_t>(pw) * static_cast<size_t>(ph), nullptr))
    return;
  const BUF32PATTERN fill{static_cast<WORD>(pw), static_cast<WORD>(ph), rgb.data()};
  HBUF32 tiled = nullptr;
  // The extra room beyond one pattern lets a tile start anywhere in the first repeat and read on
  // without wrapping.
  if (buf32Alloc(&tiled, 24, pw + std::abs(m_patternX) + 500, ph + std::abs(m_patternY) + 500,
                 BUF32_KIND_PATTERN, &fill)) {
    // The pattern buffer may read its pixels lazily: keep a plain copy.
    HBUF32 plain = nullptr;
    // `fill` points into `rgb`, which is gone once this method returns, so the tiled buffer should
    // not depend on it.
    if (buf32DupBuf(tiled, &plain)) {
      buf32Free(tiled);
      tiled = plain;
    }
    m_tiledPattern = tiled;
  }
}

void CxView::RebuildCache() {
  if (!m_cacheOn || !m_image.image) return;
  RECT area{HPos(), VPos(), 0, 0};
  // A picture that fits on an axis is cached from its own edge; centring is left to the mapping.
  if (!(m_scrollNeed & 2)) area.left = 0;
  if (!(m_scrollNeed & 1)) area.top = 0;
  area.right = area.left + Width(m_display);
  area.bottom = area.top + Height(m_display);
  ResizeCache(m_image.image, area, m_zoom, m_image.type, m_image.palette);
}

// Fills the present memories again without resizing them, unlike RebuildCache.
void CxView::RefillCache() {
  if (!m_cacheOn) return;
  const RECT area = GetArea();
  _XVUpdateCache request{};
  request.data = GetCacheMem();
  request.zoom = m_zoom;
  request.bytesPerPixel = GetBytesPerPixel();
  request.stride = Width(area) * request.bytesPerPixel;
  request.dest = area;
  request.source = ClientRectToImage(m_display);
  request.areaLeft = area.left;
  request.areaTop = area.top;
  ResampleBuffer(&request, -1);
  while (m_notify && Notify(XVN_UPDATECACHE, &request, 0)) ResampleBuffer(&request, -1);
  _XVUpdateCache mask = request;
  mask.data = GetMaskMem();
  mask.bytesPerPixel = 1;
  mask.stride = Width(area);
  Notify(XVN_GETMASK, &mask, 0);
  if (m_host) {
    m_host->HostInvalidate(false);
    m_host->HostUpdate();
  }
}

// ---- tiles -----------------------------------------------------------------------

int CxView::TileDepth() const {
  if (m_maskDisplay) return 24;
  int bpp = 0;
  buf32GetWHU(static_cast<HBUF32>(m_image.image), nullptr, nullptr, &bpp);
  // These deeper pixels are reduced to 3 bytes for display; 6 bytes stay only with a source
  // callback. One bit a pixel, reported as 0, counts as 8 bits.
  if (bpp == 4 || (bpp == 6 && !HasSource())) bpp = 3;
  return bpp == 0 ? 8 : bpp * 8;
}

bool CxView::ToColour(const BYTE* src, int bpp, BYTE* dst, size_t count) const {
  // For type 64 the image palette is not used.
  const HPALETTE palette = m_image.type == 64 ? nullptr : m_image.palette;
  return Convert(src, bpp, dst, 3, count, palette);
}

bool CxView::ReadBlock(void* buffer, const RECT& src, int bpp, BYTE* out) {
  auto* b = static_cast<HBUF32>(buffer);
  const int w = Width(src), h = Height(src);
  // A positive `bpp` is whole bytes, read in one call.
  if (bpp > 0) return buf32GetMem(b, src.left, src.top, w, h, out) != 0;
  // One bit a pixel: read the rows that hold the block and expand them.
  int bw = 0, bh = 0;
  if (!buf32GetWHU(b, &bw, &bh, nullptr)) return false;
  std::vector<BYTE> row(static_cast<size_t>((bw + 7) / 8));
  for (int y = 0; y < h; ++y) {
    // Rows outside the buffer leave `out` as it was, while columns outside it repeat the edge
    // pixel.
    if (src.top + y < 0 || src.top + y >= bh) continue;
    if (!buf32Line(b, src.top + y, BUF32_LINE_READ, row.data())) return false;
    for (int x = 0; x < w; ++x) {
      const int sx = std::clamp(src.left + x, 0, bw - 1);
      out[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          (row[static_cast<size_t>(sx / 8)] >> (7 - sx % 8)) & 1 ? 255 : 0;
    }
  }
  return true;
}

// Writes one tile as packed rows of 3 bytes a pixel and returns false when it cannot be drawn. It
// maps the tile to the image, then picks the cache, the source callback or the image, in that
// order, and mixes in pattern and mask where they apply.
bool CxView::RenderTile(const RECT& tile, BYTE* out) {
  const RECT s = ClientRectToImage(tile);
  if (IsEmpty(tile) || IsEmpty(s)) return false;
  const int tw = Width(tile), th = Height(tile);
  // The slots in m_work have a fixed size, so larger tiles are refused.
  if (tw > kTileSize || th > kTileSize) return false;
  const POINT z0 = ClientToZoomed(POINT{tile.left, tile.top});
  const size_t tilePixels = static_cast<size_t>(tw) * static_cast<size_t>(th);
  BYTE* colour = m_work.data() + 2 * kTileBytes;
  BYTE* maskTile = m_work.data() + 3 * kTileBytes;

  auto fillPattern = [&]() -> bool {
    if (!m_tiledPattern || m_image.patternWidth <= 0 || m_image.patternHeight <= 0) return false;
    // The phase follows zoomed coordinates, so the pattern scrolls with the picture and joins
    // across tiles. The second remainder handles negative offsets: -3 with a width of 8 gives 5.
    const int px = ((m_patternX + z0.x) % m_image.patternWidth + m_image.patternWidth) % m_image.patternWidth;
    const int py = ((m_patternY + z0.y) % m_image.patternHeight + m_image.patternHeight) % m_image.patternHeight;
    return buf32GetMem(static_cast<HBUF32>(m_tiledPattern), px, py, tw, th, out) != 0;
  };

  if (m_cacheOn && IsEnabled() && !HasSource()) {
    const RECT zr{z0.x, z0.y, z0.x + tw, z0.y + th};
    GetDispMem(&zr, out);
    if (m_maskDisplay && m_tiledPattern) {
      // The picture is set aside first because fillPattern writes over `out`.
      std::memcpy(colour, out, tilePixels * 3);
      if (!fillPattern()) return true;
      // GetDispMask leaves pixels outside the cache untouched, so they need a value; 255 is also
      // what an image without a mask gets.
      std::memset(maskTile, 255, tilePixels);
      GetDispMask(&zr, maskTile);
      MixMask(out, out, maskTile, colour, tilePixels);
    }
    return true;
  }

  int bpp = 0;
  if (!HasSource() && !buf32GetWHU(static_cast<HBUF32>(m_image.image), nullptr, nullptr, &bpp))
    return false;
  const int sw = Width(s), sh = Height(s);
  std::vector<BYTE> temp;
  BYTE* staging = m_work.data() + kTileBytes;
  if (HasSource()) {
    RECT copy = s;
    BYTE* rows = nullptr;
    int rowPixels = 0;
    // The callback may change the rectangle, so sizes and origin are taken from `copy` afterwards,
    // not from `s`. Its row length is in pixels, not bytes.
    m_source(&copy, &rows, &rowPixels);
    if (!rows || rowPixels <= 0) return false;
    buf32GetWHU(static_cast<HBUF32>(m_image.image), nullptr, nullptr, &bpp);
    if (bpp <= 0) bpp = 3;
    const size_t need = static_cast<size_t>(Width(copy)) * static_cast<size_t>(Height(copy)) * static_cast<size_t>(bpp);
    if (need > kStagingLimit) {
      temp.resize(need);
      staging = temp.data();
    }
    for (int y = 0; y < Height(copy); ++y)
      std::memcpy(staging + static_cast<size_t>(y) * static_cast<size_t>(Width(copy)) * static_cast<size_t>(bpp),
                  rows + static_cast<size_t>(y) * static_cast<size_t>(rowPixels) * static_cast<size_t>(bpp),
                  static_cast<size_t>(Width(copy)) * static_cast<size_t>(bpp));
    std::vector<BYTE> scaled(tilePixels * static_cast<size_t>(bpp));
    Resample(scaled.data(), tw * bpp, z0.x, z0.y, tw, th, staging, Width(copy) * bpp, copy.left,
             copy.top, Width(copy), Height(copy), m_zoom, bpp, kResampleNearest);
    return ToColour(scaled.data(), bpp, out, tilePixels);
  }

  const int b = bpp == 0 ? 1 : bpp;
  const size_t need = static_cast<size_t>(sw) * static_cast<size_t>(sh) * static_cast<size_t>(b);
  // Shrinking can need far more source than tile. At 2500 an unscrolled 100 x 100 tile reads 397 x
  // 397 pixels, or 472827 bytes at 3 each, so the block goes to a vector.
  if (need > kStagingLimit) {
    try {
      temp.resize(need);
    } catch (const std::bad_alloc&) {
      return false;
    }
    staging = temp.data();
  }
  std::vector<BYTE> maskBlock;
  if (m_maskDisplay && m_image.mask) {
    maskBlock.assign(static_cast<size_t>(sw) * static_cast<size_t>(sh), 255);
    buf32GetMem(static_cast<HBUF32>(m_image.mask), s.left, s.top, sw, sh, maskBlock.data());
  }
  if (!ReadBlock(m_image.image, s, bpp, staging)) return false;

  const bool smoothOk = Shared().smooth && m_zoom <= 5000;
  if (!m_maskDisplay || !m_tiledPattern) {
    // This path scales before it converts, so smoothing would blend raw pixel values; only types 2
    // and 32 allow it.
    const int mode = smoothOk && (m_image.type == 2 || m_image.type == 32) ? kResampleSmooth : kResampleNearest;
    std::vector<BYTE> scaled(tilePixels * static_cast<size_t>(b));
    Resample(scaled.data(), tw * b, z0.x, z0.y, tw, th, staging, sw * b, s.left, s.top, sw, sh,
             m_zoom, b, mode);
    // Deep pixels (48-bit, with alpha) become display colour too.
    return ToColour(scaled.data(), b, out, tilePixels);
  }
  if (!fillPattern()) return false;
  std::vector<BYTE> rgb(static_cast<size_t>(sw) * static_cast<size_t>(sh) * 3);
  // Here conversion comes before scaling, so smoothing works on colours and needs no test of the
  // image type.
  if (!ToColour(staging, b, rgb.data(), static_cast<size_t>(sw) * static_cast<size_t>(sh))) return false;
  Resample(colour, tw * 3, z0.x, z0.y, tw, th, rgb.data(), sw * 3, s.left, s.top, sw, sh, m_zoom,
           3, smoothOk ? kResampleSmooth : kResampleNearest);
  if (maskBlock.empty()) maskBlock.assign(static_cast<size_t>(sw) * static_cast<size_t>(sh), 255);
  Resample(maskTile, tw, z0.x, z0.y, tw, th, maskBlock.data(), sw, s.left, s.top, sw, sh, m_zoom, 1,
           kResampleNearest);
  // Needs the pattern already in `out`, with colour and mask scaled to the same tile.
  MixMask(out, out, maskTile, colour, tilePixels);
  return true;
}

}  // namespace xv
