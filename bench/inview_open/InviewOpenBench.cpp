// inview_open [RUNS [ONLY]]: opens pictures in the embedded viewer inside a host
// window and times the open to the first full-quality paint (the host's
// "decoding ended" message and the end of a paint of the view once it
// holds the whole picture) for a 24-megapixel JPEG and a 16-bit TIFF,
// beside a plain full decode of the same file to 8-bit display pixels:
// libjpeg-turbo's decode of the JPEG; for the TIFF, libtiff's scanlines
// read with read() calls and narrowed to 8 bits (the least a viewer must
// do) and libtiff's own decode to display pixels (RGBA). Each side reads
// the file from the page cache in its time. The sides run in turn, the one
// that goes first changing every run, on the same cores; each prints
// min / median / max of its times with the cores it kept busy, then the
// runs' ratios "time ours / time plain" (below 1 ours is faster) and their
// median against the limit.
// Then the next picture shown from the prefetch: the host hands the view a
// picture it decoded before (as the viewer's read-ahead does), timed from
// the call to the host's message and the paint, against one frame; into a
// new view, and into the view that shows another picture (as the viewer
// steps to the next one), the picture copied by the view (what a host gets
// through EmbededViewEx) and shared with it (what the viewer does, through
// EmbeddedViewShared). A frame's time passes before each open. Beside each
// open's time, the window thread's share of it: the time it was not
// waiting in the main loop's poll (the call, the posted work, the paint),
// as min / median / 95th percentile / max over the runs against one frame.
// Then the frames per second that a 100-frame animation with the shortest
// delays reaches on the screen. RUNS runs (default 7). ONLY ("jpeg",
// "tiff", "next" or "gif") measures that one alone, for profiling.
// The machine's load average is printed with each comparison: on a shared
// machine compare ratios, not times.

#include <gif_lib.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <glib.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/eventfilter.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Inview/Inview.h"
#include "bench/BenchCommon.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

class Host : public wxFrame, public platform::ui::MessageTarget {
 public:
  Host() : wxFrame(nullptr, wxID_ANY, "inview bench", wxPoint(0, 0), wxDefaultSize), MessageTarget("VMB_BENCH_HOST") {
    AttachWindow(this);
    SetClientSize(1200, 900);
  }
  int decoded = 0;

 private:
  LRESULT OnDecoded(WPARAM, LPARAM) {
    ++decoded;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Host, platform::ui::MessageTarget)
  ON_MESSAGE(INVIEW_MSG_DECODED, OnDecoded)
END_MESSAGE_MAP()

// A photo-like picture: smooth gradients with fine texture.
std::vector<uint8_t> Photo(int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = static_cast<int>((seed >> 24) & 15) - 8;
      uint8_t* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      p[0] = static_cast<uint8_t>(std::clamp(x * 255 / w + noise, 0, 255));
      p[1] = static_cast<uint8_t>(std::clamp(y * 255 / h + noise, 0, 255));
      p[2] = static_cast<uint8_t>(std::clamp(128 + static_cast<int>(100 * std::sin(x * 0.01 + y * 0.013)) + noise, 0, 255));
    }
  return rgb;
}

fs::path WriteJpeg(const fs::path& dir, int w, int h, const char* name = "photo24mp.jpg") {
  const auto rgb = Photo(w, h);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
  const fs::path path = dir / name;
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out), static_cast<std::streamsize>(size));
  tjFree(out);
  tjDestroy(tj);
  return path;
}

fs::path WriteTiff16(const fs::path& dir, int w, int h) {
  const auto rgb = Photo(w, h);
  const fs::path path = dir / "photo16.tif";
  TIFF* t = TIFFOpen(path.c_str(), "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 16);
  std::vector<uint16_t> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint16_t>(rgb[static_cast<size_t>(y) * w * 3 + i] * 257);
    TIFFWriteScanline(t, row.data(), static_cast<uint32_t>(y), 0);
  }
  TIFFClose(t);
  return path;
}

fs::path WriteAnimation(const fs::path& dir, int frames) {
  const fs::path path = dir / "hundred.gif";
  int err = 0;
  GifFileType* g = EGifOpenFileName(path.c_str(), false, &err);
  std::vector<GifColorType> colours(256);
  for (int i = 0; i < 256; ++i) colours[static_cast<size_t>(i)] = {static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i), static_cast<GifByteType>(i * 7)};
  ColorMapObject* map = GifMakeMapObject(256, colours.data());
  EGifSetGifVersion(g, true);
  const int w = 320, h = 240;
  EGifPutScreenDesc(g, w, h, 8, 0, map);
  std::vector<GifPixelType> row(w);
  for (int f = 0; f < frames; ++f) {
    GraphicsControlBlock gcb{1, false, 0, NO_TRANSPARENT_COLOR};
    GifByteType ext[4];
    const size_t len = EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(len), ext);
    EGifPutImageDesc(g, 0, 0, w, h, false, nullptr);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) row[static_cast<size_t>(x)] = static_cast<GifPixelType>((x + y + f * 5) & 255);
      EGifPutLine(g, row.data(), w);
    }
  }
  EGifCloseFile(g, &err);
  GifFreeMapObject(map);
  return path;
}

// Open to first full paint may take at most this many times a plain decode.
constexpr double kRatioLimit = 1.1;
// The next picture from the prefetch is to be on the screen within a frame.
constexpr double kFrameMs = 1000.0 / 60;

void PlainJpegDecode(const fs::path& path) {
  // The file is read as the viewer reads it, in the time.
  std::vector<unsigned char> bytes(static_cast<size_t>(fs::file_size(path)));
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return;
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  bytes.resize(got);
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, cs = 0;
  tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &sub, &cs);
  // The output memory is reused between runs, so that its first-touch
  // page faults do not count against the plain decode.
  static std::vector<unsigned char> out;
  out.resize(static_cast<size_t>(w) * h * 3);
  tjDecompress2(tj, bytes.data(), bytes.size(), out.data(), w, 0, h, TJPF_RGB, 0);
  tjDestroy(tj);
}

// libtiff's scanlines read with read() calls (as the viewer reads) and
// each narrowed to 8-bit RGB by its high bytes while it is in the cache:
// the least work that ends with display pixels.
void PlainTiffNarrowed(const fs::path& path) {
  TIFF* t = TIFFOpen(path.c_str(), "rm");
  if (!t) return;
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  static std::vector<uint8_t> out;
  out.resize(static_cast<size_t>(w) * h * 3);
  std::vector<uint16_t> line(static_cast<size_t>(TIFFScanlineSize(t)) / 2);
  const size_t samples = static_cast<size_t>(w) * 3;
  for (uint32_t y = 0; y < h && line.size() >= samples; ++y) {
    TIFFReadScanline(t, line.data(), y, 0);
    uint8_t* __restrict d = out.data() + samples * y;
    const uint16_t* __restrict s = line.data();
    for (size_t i = 0; i < samples; ++i) d[i] = static_cast<uint8_t>(s[i] >> 8);
  }
  TIFFClose(t);
}

// libtiff's own full decode to 8-bit display pixels (RGBA, top row first).
void PlainTiffDecodeRgba(const fs::path& path) {
  TIFF* t = TIFFOpen(path.c_str(), "rm");
  if (!t) return;
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  static std::vector<uint32_t> rgba;
  rgba.resize(static_cast<size_t>(w) * h);
  TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(t);
}

// Counts the paints of a view in the host made while its document holds
// the whole picture: the filter sees a paint before it is handled, and the
// bench's loop looks again only once the handling ended.
class ReadyPaints : public wxEventFilter {
 public:
  explicit ReadyPaints(Host& host) : host_(host) { wxEvtHandler::AddFilter(this); }
  ~ReadyPaints() override { wxEvtHandler::RemoveFilter(this); }
  int FilterEvent(wxEvent& event) override {
    if (event.GetEventType() != wxEVT_PAINT) return Event_Skip;
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    INVIEWSTATE state{};
    if (window && window->GetParent() && window->GetParent()->GetParent() == &host_ &&
        InviewCommand(host_.GetSafeHwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&state), 0))
      ++count;
    return Event_Skip;
  }
  int count = 0;

 private:
  Host& host_;
};

// Untimed, between the opens: a frame's time passes, as between a user's
// steps. The toolkit paints at most once a frame: a paint just before (the
// host's, where a closed view was) would hold the next open's paint back to
// the next frame, which no user stepping through pictures waits for.
void Settle() { platform::ui::RunModalLoop([] { return false; }, 20); }

// Untimed: the view before is gone, so that the kept picture never serves
// the next open.
void CloseView(Host& host) {
  DestroyEmbededView(host.GetSafeHwnd());
  platform::ui::PumpMessages();
  Settle();
}

// Opens the file (or shows `picture`, a decoded one the host hands over)
// and waits for the host's message and a paint of the whole picture.
void OpenInViewer(Host& host, ReadyPaints& paints, const fs::path& path, HBUF32 picture = nullptr) {
  const int before = host.decoded, painted = paints.count;
  EmbededViewEx(host.GetSafeHwnd(), path.c_str(), RGB(255, 255, 255), 1, 0, 1, 0, 0, 1, picture);
  platform::ui::RunModalLoop([&] { return host.decoded > before && paints.count > painted; }, 120000);
}

// The window thread's time in the main loop's poll, that is waiting for
// something to do: the rest of an open's time the thread was busy with it.
GPollFunc g_poll = nullptr;
double g_pollSeconds = 0;
gint TimedPoll(GPollFD* fds, guint count, gint timeout) {
  const auto t0 = Clock::now();
  const gint r = g_poll(fds, count, timeout);
  g_pollSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
  return r;
}
void TimePolls() {
  if (g_poll) return;
  g_poll = g_main_context_get_poll_func(nullptr);
  g_main_context_set_poll_func(nullptr, TimedPoll);
}

double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The window thread's share of opens: its busy time (out of the poll, which
// on a loaded machine includes the time it waited for a core) and its own
// processor time, in milliseconds.
struct WindowThread {
  std::vector<double> busy, processor;
};

// Runs `open` and adds the window thread's share of it to `share`.
void TimeBusy(WindowThread& share, const std::function<void()>& open) {
  const double polled = g_pollSeconds, cpu = ThreadSeconds();
  const auto t0 = Clock::now();
  open();
  share.busy.push_back((std::chrono::duration<double>(Clock::now() - t0).count() - (g_pollSeconds - polled)) * 1000);
  share.processor.push_back((ThreadSeconds() - cpu) * 1000);
}

void PrintBusy(const char* what, const WindowThread& share) {
  const std::pair<const char*, std::vector<double>> rows[] = {{"busy", share.busy},
                                                              {"processor time", share.processor}};
  for (auto [name, ms] : rows) {
    if (ms.empty()) continue;
    std::sort(ms.begin(), ms.end());
    const double p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    std::printf("  window thread %s, %s: min %.1f  median %.1f  p95 %.1f  max %.1f ms (one frame %.1f ms: %s)\n", name,
                what, ms.front(), ms[ms.size() / 2], p95, ms.back(), kFrameMs, p95 <= kFrameMs ? "within" : "OVER");
  }
}

// As OpenInViewer, the picture shared with the view rather than copied by
// it (the bench keeps it, so there is nothing to let go).
void OpenShared(Host& host, ReadyPaints& paints, const fs::path& path, HBUF32 picture) {
  const int before = host.decoded, painted = paints.count;
  INVIEWPARAM p{};
  p.hwndHost = host.GetSafeHwnd();
  std::snprintf(p.szPath, sizeof p.szPath, "%s", path.c_str());
  p.crBack = RGB(255, 255, 255);
  p.bFitLarge = 1;
  p.nZoom = 1;
  p.bGrayRepaint = 1;
  p.hPicture = picture;
  p.bDropKept = 1;
  EmbeddedViewShared(&p, [](void*) {}, nullptr);
  platform::ui::RunModalLoop([&] { return host.decoded > before && paints.count > painted; }, 120000);
}

// The picture as the read-ahead holds it: decoded to 24-bit RGB.
HBUF32 DecodedPicture(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  tjhandle tj = tjInitDecompress();
  int w = 0, h = 0, sub = 0, cs = 0;
  HBUF32 picture = nullptr;
  BYTE* bits = nullptr;
  if (tjDecompressHeader3(tj, bytes.data(), bytes.size(), &w, &h, &sub, &cs) == 0 &&
      buf32AllocUncleared(&picture, 24, w, h) && buf32Lock(picture, BUF32_LOCK_WRITE, &bits)) {
    tjDecompress2(tj, bytes.data(), bytes.size(), bits, w, 0, h, TJPF_RGB, 0);
    buf32Unlock(picture);
  }
  tjDestroy(tj);
  return picture;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    std::vector<std::string> args = {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1600x1200x24", argv[0]};
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::vector<char*> a;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    execv(a[0], a.data());
    std::perror("xvfb-run");
    return 1;
  }
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const std::string only = argc > 2 ? argv[2] : "";
  auto measured = [&](const char* what) { return only.empty() || only == what; };
  const fs::path dir = vmbbench::MakeScratchFolder("vmb-inview-bench");
  if (dir.empty()) return 1;
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
  const fs::path jpeg = WriteJpeg(dir, 6000, 4000);
  const fs::path tiff = WriteTiff16(dir, 4000, 3000);
  const fs::path gif = WriteAnimation(dir, 100);

  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start wxWidgets\n");
    return 1;
  }
  platform::ui::StartMessageLayer();
  auto* host = new Host();
  host->Show();
  platform::ui::RunModalLoop([&] { return host->IsShownOnScreen(); }, 5000);
  ReadyPaints paints(*host);

  using vmbbench::Contender;
  struct Row {
    const char* title;
    const char* kind;
    fs::path path;
    std::vector<std::pair<const char*, void (*)(const fs::path&)>> plain;
  } rows[] = {{"24-megapixel JPEG: open to first full paint, beside a plain decode", "jpeg", jpeg,
               {{"plain decode: libjpeg-turbo to RGB", PlainJpegDecode}}},
              {"16-bit TIFF 4000x3000: open to first full paint, beside a plain decode", "tiff", tiff,
               {{"plain decode: libtiff read()s narrowed to 8 bits", PlainTiffNarrowed},
                {"plain decode: libtiff to RGBA", PlainTiffDecodeRgba}}}};
  for (const Row& r : rows) {
    if (!measured(r.kind)) continue;
    std::vector<Contender> sides{{"ours: open to first full paint", [&] { OpenInViewer(*host, paints, r.path); }, false,
                                  [&] { CloseView(*host); }}};
    for (const auto& [name, decode] : r.plain) sides.push_back({name, [&r, decode] { decode(r.path); }});
    vmbbench::PrintHeading(r.title, runs);
    const auto times = vmbbench::RunInTurn(runs, sides);
    vmbbench::PrintRounds(sides, times);
    for (size_t k = 1; k < sides.size(); ++k) {
      std::vector<double> ratios;
      for (int i = 0; i < runs; ++i) ratios.push_back(times[0][i].wall / times[k][i].wall);
      const double ratio = vmbbench::Median(ratios);
      std::printf("  median ratio to %-31s %.3f, limit %.2f: %s\n", sides[k].name.c_str(), ratio, kRatioLimit,
                  ratio <= kRatioLimit ? "within" : "OVER");
    }
  }

  if (measured("next")) {
    TimePolls();
    // The host hands the view the picture its read-ahead decoded; the view
    // shows it at once (its copy of the picture, the fitted pixels, the
    // paint): into a new view, and into the view that shows the picture
    // before, as the viewer steps from one to the next.
    const fs::path paths[] = {jpeg, WriteJpeg(dir, 4000, 3000, "photo12mp.jpg")};
    HBUF32 pictures[] = {DecodedPicture(paths[0]), DecodedPicture(paths[1])};
    for (int k = 0; k < 2; ++k) {
      const fs::path& path = paths[k];
      HBUF32 picture = pictures[k];
      if (!picture || !pictures[1 - k]) continue;
      int w = 0, h = 0;
      buf32GetWHU(picture, &w, &h, nullptr);
      const std::string title = "next picture from prefetch, ms: a decoded " + std::to_string(w) + "x" +
                                std::to_string(h) + " picture handed to the view, to the full paint";
      auto before = [&] {
        OpenInViewer(*host, paints, paths[1 - k], pictures[1 - k]);
        Settle();
      };
      std::vector<WindowThread> busy(3);
      std::vector<Contender> sides{
          {"ours: next picture from prefetch, copied",
           [&] { TimeBusy(busy[0], [&] { OpenInViewer(*host, paints, path, picture); }); }, false,
           [&] { CloseView(*host); }},
          {"ours: the same, the view stepping on",
           [&] { TimeBusy(busy[1], [&] { OpenInViewer(*host, paints, path, picture); }); }, false, before},
          {"ours: the view stepping on, shared",
           [&] { TimeBusy(busy[2], [&] { OpenShared(*host, paints, path, picture); }); }, false, before}};
      vmbbench::PrintHeading(title, runs);
      const auto times = vmbbench::RunInTurn(runs, sides);
      vmbbench::PrintRounds(sides, times);
      for (size_t i = 0; i < sides.size(); ++i) {
        const double ms = vmbbench::Median(vmbbench::Walls(times[i])) * 1000;
        std::printf("  %s: median %.1f ms, one frame %.1f ms: %s\n", sides[i].name.c_str() + 6, ms, kFrameMs,
                    ms <= kFrameMs ? "within" : "OVER");
        PrintBusy(sides[i].name.c_str() + 6, busy[i]);
      }
      std::printf("  %s\n", vmbbench::LoadNote().c_str());
    }
    for (HBUF32 picture : pictures)
      if (picture) buf32Free(picture);
  }

  // Animation: frames that reach the screen in two seconds.
  DestroyEmbededView(host->GetSafeHwnd());
  if (measured("gif")) {
    EmbededViewEx(host->GetSafeHwnd(), gif.c_str(), RGB(255, 255, 255), 0, 0, 1, 0, 0, 1, nullptr);
    const int before = host->decoded;
    platform::ui::RunModalLoop([&] { return host->decoded > before; }, 60000);
    wxWindow* view = nullptr;
    for (wxWindow* frame : host->GetChildren())
      for (wxWindow* child : frame->GetChildren()) view = child;
    int paints = 0;
    if (view) view->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) { ++paints; e.Skip(); });
    const auto t0 = Clock::now();
    platform::ui::RunModalLoop([] { return false; }, 2000);
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::printf("\n100-frame GIF 320x240: %.1f frames per second on the screen (delays 0, shown for 5 ms each: at most "
                "200); %s\n",
                paints / seconds, vmbbench::LoadNote().c_str());
  }
  std::printf("\nafter: %s\n", vmbbench::LoadNote().c_str());

  DestroyEmbededView(host->GetSafeHwnd());
  host->Destroy();
  platform::ui::PumpMessages();
  wxTheApp->OnExit();
  wxEntryCleanup();
  fs::remove_all(dir);
  return 0;
}
