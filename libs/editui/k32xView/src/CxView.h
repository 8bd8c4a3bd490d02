#pragma once
// The view object behind an image view window: the image, zoom, layout,
// scroll positions, coordinate mapping, the commands of kxvAction and the
// rendering of one tile. It knows no toolkit: the window reaches it through
// the calls below and it reaches the window through XvHost.

#include <cstdint>
#include <memory>
#include <vector>

#include "k32xView/CxCache.h"
#include "k32xView/k32xView.h"

namespace xv {

// What the view needs of its window.
class XvHost {
 public:
  virtual ~XvHost() = default;
  virtual bool HostIsVisible() = 0;
  virtual void HostInvalidate(bool erase) = 0;
  virtual void HostUpdate() = 0;       // paint what is invalid now
  virtual void HostCancelTiles() = 0;  // forget tiles queued for the old geometry
  virtual void HostBarsChanged() = 0;  // show, hide or move the scroll bars
  virtual void HostBackgroundChanged() = 0;
  virtual int HostDestroy() = 0;
  virtual void HostOverview(POINT client, bool cornerKind) = 0;
  virtual HWND HostHandle() = 0;
};

// A scroll bar's state as Windows keeps it.
struct XvBar {
  int min = 0;
  int max = 0;
  int page = 1;
  int pos = 0;
  bool shown = false;
  int MaxPos() const { return std::max(min, max - (page - 1)); }
};

// The image record of a view.
struct XvImage {
  int type = 0;
  void* image = nullptr;
  void* mask = nullptr;
  void* pattern = nullptr;
  HPALETTE palette = nullptr;
  int width = 0;
  int height = 0;
  int patternWidth = 0;
  int patternHeight = 0;
  RECT bounds{0, 0, 0, 0};
};

constexpr int kTileSize = 128;

// The settings shared by all views of the process.
struct XvShared {
  int smooth = 0;
  int gammaPalette = 0;
  void* colourTable = nullptr;
};
XvShared& Shared();

class CxView : public CxCache {
 public:
  explicit CxView(XvHost* host);
  ~CxView() override;

  // ---- geometry
  int Zoom() const { return m_zoom; }
  int ZoomedWidth() const { return m_zoomedW; }
  int ZoomedHeight() const { return m_zoomedH; }
  int ScrollNeed() const { return m_scrollNeed; }
  const RECT& DisplayRect() const { return m_display; }
  int MaxZoom() const { return m_maxZoom; }
  int MinZoom() const { return m_minZoom; }
  const XvBar& HBar() const { return m_hBar; }
  const XvBar& VBar() const { return m_vBar; }
  bool ScrollBars() const { return m_scrollBars != 0; }
  // The window's whole client size and the thickness of its scroll bars.
  void SetWindowSize(int width, int height) { m_fullW = width; m_fullH = height; }
  void SetBarMetrics(int vBarWidth, int hBarHeight) { m_sbW = vBarWidth; m_sbH = hBarHeight; }
  int ClientWidth() const;
  int ClientHeight() const;
  int HPos() const;  // zoomed coordinate at the client's left edge
  int VPos() const;
  int LineStep(bool vertical) const { return vertical ? m_vLine : m_hLine; }

  void Layout();
  void SetZoom(int zoom, const POINT* point, const int* placement);
  bool StepIn(const POINT* point, const int* placement);
  bool StepOut(const POINT* point, const int* placement);
  void Fit();
  int Centre();
  void Resize(int width, int height);
  void ScrollRequest(bool vertical, int code, int thumb);
  void ScrollTo(int x, int y);
  // Pan: sets the positions of the scrolling axes (clamped) and repaints.
  void PanTo(int x, int y);

  POINT ImageToClient(POINT p) const;
  POINT ClientToImage(POINT p, int rounding) const;
  RECT ImageRectToClient(const RECT& r) const;
  RECT ClientRectToImage(const RECT& r) const;
  POINT ClientToZoomed(POINT p) const;

  // ---- commands
  int Action(int command, void* in, INT_PTR out);

  // ---- painting
  const XvImage& Image() const { return m_image; }
  bool HasImage() const { return m_image.image != nullptr; }
  int MouseMode() const { return m_mode; }
  int RightPan() const { return m_rightPan; }
  void SetMouseMode(int mode) { m_mode = mode; }
  int Border() const { return m_border; }
  int PlainBackground() const { return m_plainBk; }
  COLORREF BackgroundColour() const { return m_bkColour; }
  int MaskDisplay() const { return m_maskDisplay; }
  const _XVCornerBox* CornerBoxRecord() const { return m_cornerBox.get(); }
  RECT& CornerBox() { return m_cornerRect; }
  bool InCornerBox(POINT p) const;
  void* TiledPattern() const { return m_tiledPattern; }
  POINT PatternOffset() const { return POINT{m_patternX, m_patternY}; }
  bool HasSource() const { return m_customSource && m_source; }
  // Renders the tile at client rectangle `tile` (at most 128 x 128) into
  // `out` as 24-bit rows of the tile's width; false when nothing is drawn.
  bool RenderTile(const RECT& tile, BYTE* out);
  // Bits a pixel with which a tile is shown.
  int TileDepth() const;

  // ---- notifications and hooks
  int Notify(int code, void* pointer, INT_PTR value);
  XVHookProc PreHook() const { return m_preHook; }
  XVHookProc PostHook() const { return m_postHook; }
  void NotifyScroll();

 protected:
  int cbGetCacheMem(void* request) override;
  int cbGetMaskMem(void* request) override;
  int cbOffsetCacheMem(BYTE* memory, void* offset) override;
  int cbOffsetMaskMem(BYTE* memory, void* offset) override;
  int cbResizeCacheMem(void* area) override;

 private:
  void SetImage(const _XVImageInfo& info, int keepZoom);
  int SetImageEx(const _XVImageInfoEx& info, int keepZoom);
  void SetLimits(int width, int height);
  void RebuildCache();
  void RefillCache();
  void SetPos(bool vertical, int pos);
  void BuildTiledPattern();
  void FreeTiledPattern();
  bool ReadBlock(void* buffer, const RECT& src, int bpp, BYTE* out);
  bool ToColour(const BYTE* src, int bpp, BYTE* dst, size_t count) const;

  XvHost* m_host;
  INT_PTR m_user = 0;
  XVNotifyProc m_notify = nullptr;
  XVHookProc m_preHook = nullptr;
  XVHookProc m_postHook = nullptr;
  int m_customSource = 0;
  XVSourceProc m_source = nullptr;
  RECT m_display{0, 0, 0, 0};
  std::vector<BYTE> m_work;  // tile output, staging, colour tile, mask tile
  std::vector<int32_t> m_steps;
  int m_maxZoom = 160000;
  int m_minZoom = 100;
  int m_rightPan = 0;
  int m_hPos = 0;
  int m_vPos = 0;
  int m_plainBk = 0;
  XvImage m_image;
  int m_zoom = 10000;
  int m_scrollNeed = 0;
  int m_hLine = 16, m_vLine = 16, m_hPage = 0, m_vPage = 0;
  int m_layoutGuard = 0;
  RECT m_cornerRect{0, 0, -1, -1};
  int m_zoomedW = 0;
  int m_zoomedH = 0;
  int m_mode = XVMODE_PLAIN;
  int m_scrollBars = 1;
  int m_border = 1;
  COLORREF m_bkColour = 0xFFFFFFFFu;
  std::unique_ptr<_XVCornerBox> m_cornerBox;
  void* m_tiledPattern = nullptr;
  int m_maskDisplay = 0;
  int m_patternX = 0;
  int m_patternY = 0;
  int m_cacheOn = 0;

  int m_fullW = 0, m_fullH = 0, m_sbW = 16, m_sbH = 16;
  XvBar m_hBar, m_vBar;
};

// The zoom step table a view starts with.
const std::vector<int32_t>& DefaultZoomSteps();

}  // namespace xv
