#pragma once
// The image view window "K32XVIEW_CLASS": one image shown zoomed and
// scrolled, drawn tile by tile, with mouse zoom, pan and an overview popup.
// Owners create it with kxvCreateWindow and drive it only through kxvAction.
//
// Zoom values are hundredths of a percent (10000 = 100 %).

#include <cstdint>

#include "platform/WinTypes.h"

class wxWindow;

constexpr const char* K32XVIEW_CLASS = "K32XVIEW_CLASS";

// Notification codes of XVNotifyProc.
constexpr int XVN_ZOOM = 1;
constexpr int XVN_SCROLL = 2;
constexpr int XVN_PAINT = 3;
constexpr int XVN_UPDATECACHE = 4;
constexpr int XVN_PAINTDONE = 5;
constexpr int XVN_OVERVIEWIMAGE = 6;
constexpr int XVN_OFFSETCACHE = 7;
constexpr int XVN_RESIZECACHE = 8;
constexpr int XVN_GETMASK = 9;
constexpr int XVN_OFFSETMASK = 10;
constexpr int XVN_OVERVIEWOFFSET = 11;

// Paint stages of _XVPaintInfo.
constexpr int XVPS_METAFILE = 0;
constexpr int XVPS_BEGIN = 16;
constexpr int XVPS_TILE = 32;
constexpr int XVPS_END = 64;

// Mouse modes.
constexpr int XVMODE_PLAIN = 1;
constexpr int XVMODE_ZOOM = 2;
constexpr int XVMODE_PAN = 3;

// Messages between the view and its overview popup.
constexpr UINT XVM_SCROLLTO = 0x8064;
constexpr UINT XVM_OVERVIEWCLOSED = 0x8065;
constexpr UINT XVM_PUMPQUEUE = 0x81F4;

// The view's own type code of a metafile image.
constexpr int XV_TYPE_METAFILE = 2048;

// Commands of kxvAction.
enum : int {
  XVA_SETCALLBACKS = 1, XVA_DESTROY, XVA_SETIMAGE, XVA_GETIMAGE, XVA_SETZOOM, XVA_GETZOOM,
  XVA_SETSCROLLBARS, XVA_GETSCROLLBARS, XVA_SETMODE, XVA_GETMODE, XVA_SETZOOMSTEPS,
  XVA_GETZOOMSTEPCOUNT, XVA_ZOOMIN, XVA_ZOOMOUT, XVA_IMAGETOVIEWRECT, XVA_VIEWTOIMAGERECT,
  XVA_FIT, XVA_CENTER, XVA_GETSCROLLPOS, XVA_SETSCROLLPOS, XVA_IMAGETOVIEWPOINT,
  XVA_VIEWTOIMAGEPOINT, XVA_ISRENDERING, XVA_CANCELRENDER, XVA_SETBORDER, XVA_GETBORDER,
  XVA_SETBKCOLOR, XVA_GETBKCOLOR, XVA_GETDISPLAYRECT, XVA_SETIMAGEEX, XVA_GETIMAGEEX,
  XVA_SETMASKDISPLAY, XVA_GETMASKDISPLAY, XVA_SCROLL, XVA_GETZOOMEDSIZE, XVA_SETPLAINBK,
  XVA_SETSMOOTH = 40, XVA_GETSMOOTH, XVA_SETGAMMAPALETTE, XVA_GETGAMMAPALETTE,
  XVA_SETCOLORTABLE, XVA_GETCOLORTABLE, XVA_SETCORNERBOX, XVA_REMOVECORNERBOX,
  XVA_ENABLECACHE, XVA_REBUILDCACHE, XVA_GETCOLOR, XVA_SETSOURCE, XVA_OVERVIEW,
  XVA_ZOOMINAT, XVA_ZOOMOUTAT, XVA_REFRESHCACHE, XVA_HASCORNERBOX, XVA_SETRIGHTPAN,
};

using XVNotifyProc = int (*)(INT_PTR user, int code, void* pointer, INT_PTR value);
using XVHookProc = int (*)(HWND view, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
// Gets the pixel rows of a tile: *rect (a copy of the tile's image
// rectangle) may be changed; *rows receives the first row of the rectangle
// in the image's depth, *rowPixels the row length in pixels.
using XVSourceProc = int (*)(RECT* rect, BYTE** rows, int* rowPixels);

struct _XVCallbacks {
  int32_t size;
  INT_PTR user;
  XVNotifyProc notify;
  XVHookProc preHook;
  XVHookProc postHook;
};

struct _XVSourceCallbacks {
  int32_t size;
  INT_PTR user;
  XVNotifyProc notify;
  XVHookProc preHook;
  XVHookProc postHook;
  XVSourceProc source;
};

struct _XVImageInfo {
  int32_t size;
  int32_t width;
  int32_t height;
  int32_t type;
  void* image;  // buffer handle (a metafile for type 2048)
  HPALETTE palette;
  RECT bounds;  // metafile bounds
};

struct _XVImageInfoEx {
  int32_t size;
  int32_t width;
  int32_t height;
  int32_t type;
  void* image;
  void* mask;     // 8-bit buffer of the image's size
  void* pattern;  // 24-bit buffer shown where the mask is clear
  HPALETTE palette;
  int32_t patternX;
  int32_t patternY;
};

struct _XVCornerBox {
  int32_t size;  // sizeof(_XVCornerBox)
  int32_t caption;
  char text[256];
  COLORREF colour;  // -1: cyan
};

struct _XVPaintInfo {
  int32_t size;
  void* dc;  // the wxDC being painted
  int32_t stage;
  RECT view;
  RECT image;
};

struct _XVUpdateCache {
  BYTE* data;
  int32_t zoom;
  int32_t bytesPerPixel;
  int32_t stride;
  RECT dest;    // zoomed coordinates
  RECT source;  // image coordinates
  int32_t areaLeft;
  int32_t areaTop;
};

extern "C" {

// Drives a view. `out` carries a value or, for the commands that fill or
// take a second record (15, 16, 21, 22, 28 reads `in`, 53, 54), a pointer.
// 0 for a handle that is not a view.
int kxvAction(HWND view, int command, void* in, INT_PTR out);

}  // extern "C"

// Creates a view window as a child of `parent` (the class name's
// CreateWindowEx). `border` asks for a one-pixel frame, which the view draws
// itself in light grey. Answers the view's handle, or null.
HWND kxvCreateWindow(wxWindow* parent, int id, const RECT& rect, bool border = false);
// The wx window of a view (for layout by its owner); null for other handles.
wxWindow* kxvWindow(HWND view);
