#pragma once
// The embedded image viewer: shows one picture inside a window of another
// module (the host). The host hands over its window and a file path; the
// library makes a child frame of class "POPVIEW" in it, decodes the file on
// its decode thread and lets the host zoom, scroll, page and query the view
// through InviewCommand. One view per host window; one decode at a time.

#include "platform/Export.h"
#include "platform/WinTypes.h"
#include "k32Base/k32Base.h"

// Messages posted to the host window (wParam and lParam 0).
constexpr UINT INVIEW_MSG_PREPARED = 0x500D;   // size and zoom limits known
constexpr UINT INVIEW_MSG_DECODED = 0x500F;    // decoding ended (either way)
constexpr UINT INVIEW_MSG_ZOOMED = 0x5013;     // the user zoomed with the mouse
constexpr UINT INVIEW_MSG_DESTROYED = 0x0400;  // WM_USER: the view is being destroyed (a host's
                                                // next picture goes into the view it has)

// Window class of the frame made in the host.
constexpr const char* INVIEW_FRAME_CLASS = "POPVIEW";

// Command codes of InviewCommand.
constexpr int INVIEW_CMD_RESIZE = 5;
constexpr int INVIEW_CMD_KEYDOWN = 256;
constexpr int INVIEW_CMD_KEYUP = 257;
constexpr int INVIEW_CMD_PAGECOUNT = 0x5001;
constexpr int INVIEW_CMD_CURPAGE = 0x5002;
constexpr int INVIEW_CMD_PREVPAGE = 0x5003;
constexpr int INVIEW_CMD_NEXTPAGE = 0x5004;
constexpr int INVIEW_CMD_ZOOMIN = 0x5005;
constexpr int INVIEW_CMD_ZOOMOUT = 0x5006;
constexpr int INVIEW_CMD_ACTUAL = 0x5007;
constexpr int INVIEW_CMD_FIT = 0x5008;
constexpr int INVIEW_CMD_STATE = 0x5009;
constexpr int INVIEW_CMD_ROTATE_LEFT = 0x500A;
constexpr int INVIEW_CMD_ROTATE_RIGHT = 0x500B;
constexpr int INVIEW_CMD_ROTATE_180 = 0x500C;
constexpr int INVIEW_CMD_SETZOOM = 0x500E;
constexpr int INVIEW_CMD_NAVIGATOR = 0x5012;
constexpr int INVIEW_CMD_PREVZOOM = 0x5014;

// Results of the opening exports.
constexpr int INVIEW_OPENED = 1;
constexpr int INVIEW_NOT_DISPLAYABLE = 100;
constexpr int INVIEW_CANCELLED = 2;

struct INVIEWPARAM {
  HWND hwndHost;
  char szPath[260];
  COLORREF crBack;
  const void* pBackDib;   // packed DIB tiled as the background; the caller keeps it alive
  LONG bFitLarge;
  LONG bFitSmall;
  LONG nZoom;
  LONG nRotate;
  LONG bDispOption;
  LONG bGrayRepaint;
  HBUF32 hPicture;        // a picture the host already decoded; the library copies it
  void* pDropWnd;
  void* pDropTarget;
  RECT rcView;            // empty: the host's whole window
  LONG bDropKept;
};

struct INVIEWSTATE {
  LONG nMaxEnlarge;
  LONG nMaxReduce;
  LONG nZoomMode;
  LONG nZoomFactor;
  float fScale;
  LONG bFit;
  LONG bStill;
  LONG bHasInfo;
  LONG bWritable;
  LONG nWidth;
  LONG nHeight;
  RECT rcPicture;
  LONG nBitCount;
  LONG nFileSize;
  char szFormat[12];
  HGLOBAL hFileData;
};

// The library shows only these functions; everything else in it is hidden.

extern "C" {

VMB_EXPORT int EmbeddedViewExt(const INVIEWPARAM* param);
// As EmbeddedViewExt, but the picture of `hPicture` is shared, not copied:
// the caller never writes into it again, and the library calls
// `release(owner)` once, from any thread, when it no longer reads it (at
// once when the open fails or the picture must be converted first). The
// view fits the picture off the window's thread and shows it when that is
// done (then 0x500F goes to the host), so that a large picture from the
// host's read-ahead costs the window's thread little more than the paint.
VMB_EXPORT int EmbeddedViewShared(const INVIEWPARAM* param, void (*release)(void* owner), void* owner);
VMB_EXPORT int EmbededViewEx(HWND host, const char* path, COLORREF back, int fitLarge, int fitSmall,
                             int zoom, int rotate, int dispOption, int grayRepaint, HBUF32 picture);
VMB_EXPORT int EmbededView(HWND host, const char* path, COLORREF back, int fitLarge, int rotate,
                           int dispOption, int grayRepaint, HBUF32 picture);
VMB_EXPORT int InviewCommand(HWND host, int code, INT_PTR a, INT_PTR b);
VMB_EXPORT int DestroyEmbededView(HWND host);
VMB_EXPORT void TerminateEmbededView();
VMB_EXPORT HANDLE GetEmbededViewThreadHandle();
VMB_EXPORT int PopViewOption(int code, int value);
VMB_EXPORT void SetupEmbededViewSyncParam(int a, int b, int c, int d);

}  // extern "C"
