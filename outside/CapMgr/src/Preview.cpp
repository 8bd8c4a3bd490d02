/*
 * Runs the live picture. StartPreview opens the device on a thread of its own, and each frame read
 * there goes through PreviewFeed::Send, which scales it to packed BGR and passes it to a function
 * of a separately loaded library. That library is loaded once per process and its function table
 * is shared by the feeds. The thread uses the session by reference, so StopPreview must join it
 * before the driver or format changes.
 */
#include "Preview.h"

#include <algorithm>
#include <mutex>

#include "platform/Modules.h"

namespace capmgr {
namespace {

constexpr int kPreviewMaxWidth = 640;

std::once_flag g_loadOnce;
PreviewSink g_sink;
bool g_sinkLoaded = false;

}  // namespace

const PreviewSink* LoadPreviewSink() {
  std::call_once(g_loadOnce, [] {
    // The address of a function in this library gives its path, so the window part is found beside
    // it whatever the working directory.
    const std::filesystem::path self =
        platform::ModulePathOfAddress(reinterpret_cast<const void*>(&LoadPreviewSink));
    if (self.empty()) return;
    HMODULE module = LoadLibrary((self.parent_path() / "libCapMgrUi.so").c_str());
    if (!module) return;
    g_sink.frame = reinterpret_cast<PreviewFrameProc>(GetProcAddress(module, "kvcUiPreviewFrame"));
    g_sink.end = reinterpret_cast<PreviewEndProc>(GetProcAddress(module, "kvcUiPreviewEnd"));
    g_sink.choose = reinterpret_cast<ChooseProc>(GetProcAddress(module, "kvcUiChoose"));
    // Kept for the life of the process: the window part's handlers stay bound.
    g_sinkLoaded = g_sink.frame && g_sink.end && g_sink.choose;
  });
  return g_sinkLoaded ? &g_sink : nullptr;
}

void PreviewFeed::Send(const AVFrame* frame) {
  if (!m_window || !m_sink || !frame || frame->width <= 0 || frame->height <= 0) return;
  int w = frame->width, h = frame->height;
  if (w > kPreviewMaxWidth) {
    // 1920x1080 becomes 640x360; a very flat picture keeps at least one row.
    h = std::max(1, h * kPreviewMaxWidth / w);
    w = kPreviewMaxWidth;
  }
  if (!m_out || m_out->width != w || m_out->height != h) {
    m_out.reset(av_frame_alloc());
    if (!m_out) return;
    m_out->format = AV_PIX_FMT_BGR24;
    m_out->width = w;
    m_out->height = h;
    if (av_frame_get_buffer(m_out.get(), 0) < 0) {
      m_out.reset();
      return;
    }
  }
  // The call reuses or frees the old context, so ownership is released to it first.
  m_scale.reset(sws_getCachedContext(m_scale.release(), frame->width, frame->height,
                                     static_cast<AVPixelFormat>(frame->format), w, h, AV_PIX_FMT_BGR24,
                                     SWS_FAST_BILINEAR, nullptr, nullptr, nullptr));
  if (!m_scale) return;
  sws_scale(m_scale.get(), frame->data, frame->linesize, 0, frame->height, m_out->data, m_out->linesize);
  m_sink->frame(m_window, m_out->data[0], w, h, m_out->linesize[0]);
}

bool StartPreview(Session& s) {
  // Having nothing to start counts as success. A thread that has ended by itself stays joinable
  // until StopPreview joins it.
  if (s.preview.joinable() || !s.hwnd || s.mode == 0 || s.recording || !s.ConnectedDriver()) return true;
  if (!LoadPreviewSink()) return Fail(KVC_ERR_DEVICE, 70, "The preview window part (CapMgrUi) cannot be loaded.");
  s.previewStop = false;
  const KVC_VIDEOFORMAT format = s.current;
  s.preview = std::thread([&s, format] {
    Input in;
    if (!OpenVideoInput(s, format, format.frameRate, in)) return;
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    PreviewFeed feed(s.hwnd);
    const auto start = std::chrono::steady_clock::now();
    int64_t shown = 0;
    const int rate = format.frameRate > 0 ? format.frameRate : 30000;
    while (!s.previewStop && pkt && frame && ReadFrame(in, pkt.get(), frame.get())) {
      feed.Send(frame.get());
      av_frame_unref(frame.get());
      if (!in.live) {
        // Test sources deliver at once: keep them to their own rate.
        ++shown;
        // At rate 30000 the third picture waits until 100000 microseconds after the start.
        std::this_thread::sleep_until(start + std::chrono::microseconds(shown * 1000000LL * 1000 / rate));
      }
    }
  });
  return true;
}

void StopPreview(Session& s, bool clear) {
  if (s.preview.joinable()) {
    s.previewStop = true;
    // The flag is read between frames, so this waits for a read in progress.
    s.preview.join();
  }
  if (clear && s.hwnd)
    if (const PreviewSink* sink = LoadPreviewSink()) sink->end(s.hwnd);
}

}  // namespace capmgr
