#pragma once
// The live preview: a thread that reads the connected driver and hands each
// picture to the capture manager's window part, which draws it into the
// session's preview window. A recording or a still frame takes the device
// over; the preview pauses meanwhile and the recording feeds the window.

#include <cstdint>

#include "Media.h"
#include "Session.h"

namespace capmgr {

// The window part's entries (CapMgrUi, beside this library).
using PreviewFrameProc = void (*)(HWND window, const uint8_t* bgr, int width, int height, int stride);
using PreviewEndProc = void (*)(HWND window);
using ChooseProc = int (*)(HWND owner, const char* title, const char* prompt, const char* const* items, int count,
                          int selected);
struct PreviewSink {
  PreviewFrameProc frame = nullptr;
  PreviewEndProc end = nullptr;
  ChooseProc choose = nullptr;  // the driver dialogs' list
};
// Loads the window part once; null (error recorded) when it is missing.
const PreviewSink* LoadPreviewSink();

// Pictures to the window, scaled down to a preview size.
class PreviewFeed {
 public:
  explicit PreviewFeed(HWND window) : m_window(window), m_sink(window ? LoadPreviewSink() : nullptr) {}
  void Send(const AVFrame* frame);

 private:
  HWND m_window;
  const PreviewSink* m_sink;
  ScalePtr m_scale;
  FramePtr m_out;
};

// Starts the preview thread when the session has a window and a preview
// mode; false when the window part is missing.
bool StartPreview(Session& s);
// Ends the thread; `clear` also gives the window back its own painting.
void StopPreview(Session& s, bool clear);

}  // namespace capmgr
