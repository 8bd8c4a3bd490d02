// The exported functions of the embedded viewer.

#include <cstring>

#include "Inview/Inview.h"
#include "InviewLibrary.h"

using inview::InviewLibrary;

extern "C" {

int EmbeddedViewExt(const INVIEWPARAM* param) {
  if (!param) return 0;
  return InviewLibrary::Get().CreateEmbeddedView(*param);
}

// With a null release nothing is shared, and hPicture takes the copying route of EmbeddedViewExt.
// A null param still releases the owner before 0 is returned.
int EmbeddedViewShared(const INVIEWPARAM* param, void (*release)(void* owner), void* owner) {
  // The owner is let go on every way out: with the document's picture, or
  // here when no picture was shared.
  inview::SharedBuffer shared;
  // The deleter ignores the buffer pointer and only calls release(owner), which happens when the
  // last holder of the shared picture lets go.
  if (param && param->hPicture && release)
    shared = inview::SharedBuffer(param->hPicture, [release, owner](HBUF32__*) { release(owner); });
  else if (release)
    release(owner);
  if (!param) return 0;
  return InviewLibrary::Get().CreateEmbeddedView(*param, std::move(shared));
}

int EmbededViewEx(HWND host, const char* path, COLORREF back,
                                                         int fitLarge, int fitSmall, int zoom, int rotate,
                                                         int dispOption, int grayRepaint, HBUF32 picture) {
  // Zeroing matters for the fields not set below: an empty rcView makes the library use the host's
  // whole client area, and a null pBackDib makes it use crBack.
  INVIEWPARAM p{};
  p.hwndHost = host;
  if (path) {
    // A path that does not fit the record is refused, not cut.
    if (std::strlen(path) >= sizeof p.szPath) return 0;
    std::strcpy(p.szPath, path);
  }
  p.crBack = back;
  p.bFitLarge = fitLarge;
  p.bFitSmall = fitSmall;
  p.nZoom = zoom;
  p.nRotate = rotate;
  p.bDispOption = dispOption;
  p.bGrayRepaint = grayRepaint;
  p.hPicture = picture;
  // Makes the library drop its kept picture data before it opens this one.
  p.bDropKept = 1;
  return InviewLibrary::Get().CreateEmbeddedView(p);
}

int EmbededView(HWND host, const char* path, COLORREF back,
                                                       int fitLarge, int rotate, int dispOption,
                                                       int grayRepaint, HBUF32 picture) {
  return EmbededViewEx(host, path, back, fitLarge, 0, 1, rotate, dispOption, grayRepaint, picture);
}

int InviewCommand(HWND host, int code, INT_PTR a, INT_PTR b) {
  return InviewLibrary::Get().Command(host, code, a, b);
}

// Stops the running decode, whichever host it is for, and returns 1 even when the host had no
// view.
int DestroyEmbededView(HWND host) {
  return InviewLibrary::Get().DestroyView(host);
}

void TerminateEmbededView() {
  InviewLibrary::Get().StopDecodeThread();
}

HANDLE GetEmbededViewThreadHandle() {
  return InviewLibrary::Get().ThreadHandle();
}

int PopViewOption(int code, int value) {
  return InviewLibrary::Get().Options().Pop(code, value);
}

void SetupEmbededViewSyncParam(int a, int b, int c, int d) {
  InviewLibrary::Get().StoreSyncParams(a, b, c, d);
}

}  // extern "C"
