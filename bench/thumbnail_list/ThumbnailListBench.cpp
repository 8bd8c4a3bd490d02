// The thumbnail view of the file list over 10,000 pictures:
//   paint: one full-screen repaint of a 1600 x 1000 list, first with
//          thumbnails never drawn before (each scaled to its cell) and then
//          again (drawn from the list's scaled copies);
//   scroll: the list scrolls one row per frame from the top to the end;
//          each frame's time is from the scroll request to the end of the
//          window's paint, and again to when the X server has drawn it
//          (a round trip after the paint: the server does the requests in
//          order, and it may be the one that is slow).
// The processor time of this process and of the X server (when it runs on
// this machine: its pid comes from the connection's socket) over the scroll
// is printed per frame, so that a frame's cost can be split between our
// drawing, the toolkit's copy and the server's; and the window thread's own
// processor time in each frame, whose least / median / 95th percentile /
// worst say what is left on it when a loaded machine stretches the frames'
// times with waits for a core.
// The thumbnails stand in for ones the loader read back from the cache:
// before each frame the visible items get theirs (untimed), as the loader
// delivers the cached ones near the top first. Per-frame times are printed,
// then the least, the median, the 95th percentile and the worst against 16 ms.
// Every figure is checked against the work it times: the list must have the
// size asked for (a window manager may give the frame less), each paint must
// have shown a full screen of items, each with its thumbnail, and each
// scroll frame must have made the window paint; a run that fails a check
// says so and prints no verdict against the target.
//
// THUMBNAIL_LIST_PERF_CONTROL=FIFO: the scroll alone is profiled, under
// `perf record -D -1 --control=fifo:FIFO` (enabled before it, disabled after).
//
// THUMBNAIL_LIST_DUMP=FILE.png: one full-screen paint is also saved, to
// compare what two builds draw.
//
// The pictures are empty files in a scratch folder (their names and sizes
// are what the list reads); the folder is removed at the end.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include "appcore/FileKinds.h"
#include "bench/BenchCommon.h"
#include "browser/BrowserItem.h"
#include "browser/FolderModel.h"
#include "browserui/BrowserList.h"

// Last: X11's macros (None, Status) would clash with the names above.
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kItems = 10000;
constexpr int kWidth = 1600, kHeight = 1000;
constexpr int kCell = 100;
constexpr int kFrameRoom = 40;  // pixels the list's scroll bar and border may take

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// This thread's processor time in milliseconds.
double ThreadMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A packed 24-bit DIB of w x h with a pattern that differs by seed.
std::vector<uint8_t> MakeDib(int w, int h, int seed) {
  const int stride = (w * 3 + 3) & ~3;
  std::vector<uint8_t> dib(40 + static_cast<size_t>(stride) * h, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(dib.data() + at, &v, 4); };
  put32(0, 40);
  put32(4, static_cast<uint32_t>(w));
  put32(8, static_cast<uint32_t>(h));
  dib[12] = 1;
  dib[14] = 24;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = dib.data() + 40 + static_cast<size_t>(y) * stride;
    for (int x = 0; x < w; ++x) {
      row[x * 3] = static_cast<uint8_t>(x * 255 / w);
      row[x * 3 + 1] = static_cast<uint8_t>(y * 255 / h);
      row[x * 3 + 2] = static_cast<uint8_t>(seed * 37);
    }
  }
  return dib;
}

// `checked`: every frame did the work it stands for; without it no verdict.
void Summary(const char* what, std::vector<double> frames, bool checked) {
  if (frames.empty()) {
    std::printf("%s: no frames\n", what);
    return;
  }
  std::sort(frames.begin(), frames.end());
  const double median = frames[frames.size() / 2];
  const double p95 = frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];
  std::printf("%s: %zu frames, min %.2f ms, median %.2f ms, 95th percentile %.2f ms, worst %.2f ms (target 16 ms: %s)\n",
              what, frames.size(), frames.front(), median, p95, frames.back(),
              !checked ? "not judged, the frames did not paint what they should" : p95 < 16.0 ? "met" : "missed");
}

// The X server's process when it runs on this machine (the peer of the
// connection's Unix socket), else 0.
pid_t XServerPid() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return 0;
  ucred peer{};
  socklen_t len = sizeof peer;
  if (::getsockopt(ConnectionNumber(gdk_x11_display_get_xdisplay(display)), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0)
    return 0;
  return peer.pid;
}

// Processor seconds a process has used (user and system), -1 when unknown.
double ProcessSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(in, stat)) return -1;
  const size_t paren = stat.rfind(')');
  if (paren == std::string::npos) return -1;
  // After the name: state is field 3, utime 14 and stime 15.
  const char* p = stat.c_str() + paren + 2;
  unsigned long long utime = 0, stime = 0;
  if (std::sscanf(p, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) return -1;
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display: run under testing/with-own-display\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  appcore::BuildImageExtensionList();

  const fs::path dir = fs::temp_directory_path() / ("vmb-thumblist-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (int i = 0; i < kItems; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "img%05d.jpg", i);
    std::ofstream(dir / name) << "x";
  }

  CFolderModel model;
  model.SetClassifier([](const char* name, DWORD* flags) { return appcore::GetFileTypeEx(name, flags); });
  model.EnableCache(FALSE);
  model.Open(dir.string() + "/", FALSE);

  auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(kWidth, kHeight));
  auto* list = new CBrowserList(frame, wxID_ANY);
  list->SetThumbSize({kCell, kCell});
  frame->SetClientSize(kWidth, kHeight);
  frame->Show();
  list->SetModel(&model);
  // The frame is shown and sized by the X server (and a window manager) in
  // their own time: the list is waited for until it has its size and has
  // painted once, for at most 30 s.
  wxWindow* view = list->GetThumbWindow();
  // The list's own scroll bar and border take a few pixels of the frame.
  auto sized = [&] {
    const wxSize size = view->GetClientSize();
    return size.x >= kWidth - kFrameRoom && size.x <= kWidth && size.y >= kHeight - kFrameRoom && size.y <= kHeight;
  };
  const Clock::time_point shown = Clock::now();
  while ((!sized() || list->WindowPaints() == 0) &&
         Clock::now() - shown < std::chrono::seconds(30)) {
    wxYield();
    wxMilliSleep(5);
  }
  const browserui::Size area = list->GetImageArea();
  // Landscape and portrait thumbnails fitted to the cell, as the loader makes them.
  const std::vector<uint8_t> wide = MakeDib(area.width, area.width * 2 / 3, 1);
  const std::vector<uint8_t> tall = MakeDib(area.height * 2 / 3, area.height, 2);
  auto deliver = [&](int32_t first, int32_t count) {
    model.WithItems([&] {
      for (int32_t i = std::max(0, first); i < std::min(model.GetSize(), first + count); ++i) {
        BROWSERITEM* item = model.GetItemAt(i);
        if (item->thumb.Held()) continue;
        const std::vector<uint8_t>& dib = i % 3 == 1 ? tall : wide;
        SetBrowserItemThumb(item, dib);
        item->nWidth = i % 3 == 1 ? area.height * 2 / 3 : area.width;
        item->nHeight = i % 3 == 1 ? area.height : area.width * 2 / 3;
        item->nBitCount = 24;
      }
    });
  };
  const wxSize client = view->GetClientSize();
  const browserui::CThumbGeometry& geo = list->Geometry();
  std::printf("list %d x %d, %d items, %d per row, %d rows\n", client.x, client.y, kItems, geo.ItemsPerRow(),
              geo.RowCount(kItems));
  if (!sized() || list->WindowPaints() == 0 || model.GetSize() != kItems) {
    std::printf("the list is not the %d x %d list of %d items asked for (within %d pixels), or never painted: no "
                "figures\n",
                kWidth, kHeight, kItems, kFrameRoom);
    frame->Destroy();
    model.RemoveAll();
    std::error_code ec;
    fs::remove_all(dir, ec);
    wxEntryCleanup();
    return 1;
  }
  // A paint did its work when it showed a full screen of items (whole rows
  // in view), each with its thumbnail.
  const int32_t screenful = (client.y / geo.Spacing().height) * geo.ItemsPerRow();
  auto paintedFull = [&] { return list->PaintedItems() >= screenful && list->PaintedThumbs() == list->PaintedItems(); };
  bool memoryPainted = true, windowPainted = true, scrollPainted = true;

  // One screen, into memory and through the window.
  int32_t first = 0, count = 0;
  geo.VisibleRange(0, client.y, kItems, &first, &count);
  deliver(first, count + geo.ItemsPerRow());
  std::vector<double> cold, warm, window;
  for (int round = 0; round < 20; ++round) {
    wxBitmap bmp(client.x, client.y);
    wxMemoryDC dc(bmp);
    if (round % 2 == 0) list->SyncWithModel(false, false);  // forgets the scaled copies
    const Clock::time_point t0 = Clock::now();
    list->PaintThumbnails(dc, wxRect(wxPoint(0, 0), client));
    (round % 2 == 0 ? cold : warm).push_back(Ms(Clock::now() - t0));
    memoryPainted = memoryPainted && paintedFull();
  }
  if (const char* dump = std::getenv("THUMBNAIL_LIST_DUMP")) {
    wxBitmap bmp(client.x, client.y, 24);
    {
      wxMemoryDC dc(bmp);
      list->PaintThumbnails(dc, wxRect(wxPoint(0, 0), client));
    }
    wxImage::AddHandler(new wxPNGHandler);
    bmp.ConvertToImage().SaveFile(dump, wxBITMAP_TYPE_PNG);
  }
  for (int round = 0; round < 20; ++round) {
    const uint64_t paints = list->WindowPaints();
    const Clock::time_point t0 = Clock::now();
    view->Refresh(false);
    view->Update();
    window.push_back(Ms(Clock::now() - t0));
    windowPainted = windowPainted && list->WindowPaints() > paints && paintedFull();
  }
  Summary("full-screen paint, thumbnails scaled first", cold, memoryPainted);
  Summary("full-screen paint, scaled copies kept", warm, memoryPainted);
  Summary("full-screen repaint through the window", window, windowPainted);

  // Scrolling row by row to the end.
  std::vector<double> frames, drawn, threadFrames;
  const int step = geo.Spacing().height;
  const pid_t server = XServerPid();
  const char* perfControl = std::getenv("THUMBNAIL_LIST_PERF_CONTROL");
  auto perf = [&](const char* command) {
    if (perfControl) std::ofstream(perfControl) << command << '\n' << std::flush;
  };
  perf("enable");
  const double ours0 = vmbbench::ProcessorSeconds(), server0 = server ? ProcessSeconds(server) : -1;
  for (int top = step;; top += step) {
    geo.VisibleRange(top, client.y, kItems, &first, &count);
    deliver(first, count + geo.ItemsPerRow());
    const int before = list->GetScrollTop();
    const uint64_t paints = list->WindowPaints();
    const Clock::time_point t0 = Clock::now();
    const double cpu0 = ThreadMs();
    list->ScrollTo(top);
    view->Update();
    frames.push_back(Ms(Clock::now() - t0));
    threadFrames.push_back(ThreadMs() - cpu0);
    gdk_display_sync(gdk_display_get_default());
    drawn.push_back(Ms(Clock::now() - t0));
    if (list->GetScrollTop() == before) {
      frames.pop_back();
      drawn.pop_back();
      threadFrames.pop_back();
      break;
    }
    // The uncovered band was painted, with the screen's thumbnails.
    if (list->WindowPaints() == paints || list->PaintedThumbs() != list->PaintedItems()) {
      if (scrollPainted) std::printf("scroll frame %zu to %d did not paint its thumbnails\n", frames.size(), top);
      scrollPainted = false;
    }
  }
  perf("disable");
  const double ours1 = vmbbench::ProcessorSeconds(), server1 = server ? ProcessSeconds(server) : -1;
  std::printf("scroll frames (ms):");
  for (size_t i = 0; i < frames.size(); ++i) std::printf("%s%.1f", i % 20 == 0 ? "\n  " : " ", frames[i]);
  std::printf("\n");
  std::printf("%s, on cores %s\n", vmbbench::LoadNote().c_str(), vmbbench::CoresUsed().c_str());
  // A list scrolled to its end: the last row in view.
  const bool reachedEnd = list->GetScrollTop() + client.y >= geo.ContentHeight(kItems);
  if (!reachedEnd) std::printf("the scroll stopped at %d, before the end of the list\n", list->GetScrollTop());
  Summary("scroll by one row, to the end of the paint", frames, scrollPainted && reachedEnd);
  Summary("scroll by one row, to the X server's drawing", drawn, scrollPainted && reachedEnd);
  Summary("scroll by one row, the window thread's processor time", threadFrames, scrollPainted && reachedEnd);
  if (!frames.empty()) {
    std::printf("processor time a frame: this process %.2f ms", (ours1 - ours0) * 1000 / frames.size());
    if (server0 >= 0 && server1 >= 0) std::printf(", the X server (pid %d) %.2f ms", server, (server1 - server0) * 1000 / frames.size());
    std::printf("\n");
  }

  frame->Destroy();
  wxYield();
  model.RemoveAll();
  std::error_code ec;
  fs::remove_all(dir, ec);
  wxEntryCleanup();
  return memoryPainted && windowPainted && scrollPainted && reachedEnd ? 0 : 1;
}
