// inview_open [RUNS [ONLY]]: opens pictures in the embedded viewer inside a host
// window and prints the time from the open to the first full-quality paint
// (the host's "decoding ended" message, which comes after the view painted
// the whole picture) for a 24-megapixel JPEG and a 16-bit TIFF, beside a
// plain full decode of the same file (the TIFF's samples read with
// libtiff's mapped file and with plain reads, and libtiff's decode to 8-bit
// display pixels), the two in turn run by run (the one that goes first
// changing each run), with the median of the runs' ratios against the
// limit of 1.2;
// then the frames per second that a 100-frame animation with the shortest
// delays reaches on the screen. Medians of RUNS runs (default 5). ONLY
// ("jpeg", "tiff" or "gif") measures that one alone, for profiling.
// The machine's load average is printed before and after: on a shared
// machine compare ratios, not times.

#include <gif_lib.h>
#include <tiffio.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Inview/Inview.h"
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

fs::path WriteJpeg(const fs::path& dir, int w, int h) {
  const auto rgb = Photo(w, h);
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  tjCompress2(tj, rgb.data(), w, 0, h, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0);
  const fs::path path = dir / "photo24mp.jpg";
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
constexpr double kRatioLimit = 1.2;

void PrintLoad(const char* when) {
  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) == 3) std::printf("load average %s: %.2f %.2f %.2f\n", when, load[0], load[1], load[2]);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Processor time of this process so far, all threads.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double PlainJpegDecode(const fs::path& path) {
  // The file is read as the viewer reads it: from the disk, in the time.
  const auto t0 = Clock::now();
  std::vector<unsigned char> bytes(static_cast<size_t>(fs::file_size(path)));
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return 0;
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
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double PlainTiffRead(const fs::path& path, const char* mode) {
  const auto t0 = Clock::now();
  TIFF* t = TIFFOpen(path.c_str(), mode);
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  static std::vector<uint8_t> all;
  all.resize(static_cast<size_t>(TIFFScanlineSize(t)) * h);
  for (uint32_t y = 0; y < h; ++y) TIFFReadScanline(t, all.data() + static_cast<size_t>(TIFFScanlineSize(t)) * y, y, 0);
  TIFFClose(t);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// libtiff's default maps the file; on some machines a page fault for each
// 4 KB costs more than the copy, so the read with plain read() calls is
// measured too (the viewer reads that way).
double PlainTiffDecode(const fs::path& path) { return PlainTiffRead(path, "r"); }
double PlainTiffDecodeUnmapped(const fs::path& path) { return PlainTiffRead(path, "rm"); }

// libtiff's own full decode to 8-bit display pixels (RGBA, top row first):
// what a viewer has to end with, where the reads above stop at the file's
// 16-bit samples.
double PlainTiffDecodeRgba(const fs::path& path) {
  const auto t0 = Clock::now();
  TIFF* t = TIFFOpen(path.c_str(), "rm");
  uint32_t w = 0, h = 0;
  TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &h);
  static std::vector<uint32_t> rgba;
  rgba.resize(static_cast<size_t>(w) * h);
  TIFFReadRGBAImageOriented(t, w, h, rgba.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(t);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double OpenInViewer(Host& host, const fs::path& path) {
  // Another host first, so that the kept picture never serves this open.
  DestroyEmbededView(host.GetSafeHwnd());
  platform::ui::PumpMessages();
  const int before = host.decoded;
  const auto t0 = Clock::now();
  EmbededViewEx(host.GetSafeHwnd(), path.c_str(), RGB(255, 255, 255), 1, 0, 1, 0, 0, 1, nullptr);
  platform::ui::RunModalLoop([&] { return host.decoded > before; }, 120000);
  return std::chrono::duration<double>(Clock::now() - t0).count();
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
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string only = argc > 2 ? argv[2] : "";
  auto measured = [&](const char* what) { return only.empty() || only == what; };
  char tmpl[] = "/tmp/vmb-inview-bench-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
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

  PrintLoad("before");
  struct Row {
    const char* name;
    fs::path path;
    double (*plain)(const fs::path&);
    const char* plainName;
    const char* kind;
  } rows[] = {{"24-megapixel JPEG", jpeg, PlainJpegDecode, "libjpeg-turbo decode", "jpeg"},
              {"16-bit TIFF 4000x3000", tiff, PlainTiffDecode, "libtiff read", "tiff"},
              {"16-bit TIFF 4000x3000", tiff, PlainTiffDecodeUnmapped, "libtiff read()s", "tiff"},
              {"16-bit TIFF 4000x3000", tiff, PlainTiffDecodeRgba, "libtiff RGBA decode", "tiff"}};
  for (const Row& r : rows) {
    if (!measured(r.kind)) continue;
    std::vector<double> plain, viewer, ratios, plainCpu, viewerCpu;
    auto plainRun = [&] {
      const double c0 = CpuSeconds();
      plain.push_back(r.plain(r.path));
      plainCpu.push_back(CpuSeconds() - c0);
    };
    auto viewerRun = [&] {
      const double c0 = CpuSeconds();
      viewer.push_back(OpenInViewer(*host, r.path));
      viewerCpu.push_back(CpuSeconds() - c0);
    };
    for (int i = 0; i < runs; ++i) {
      if (i % 2 == 0) {
        plainRun();
        viewerRun();
      } else {
        viewerRun();
        plainRun();
      }
      ratios.push_back(viewer.back() / plain.back());
    }
    const double p = Median(plain), v = Median(viewer);
    const double ratio = Median(ratios);
    std::printf("%-24s open to first full paint %8.1f ms   %s %8.1f ms   ratio (median of runs) %.2f   limit %.2f   %s\n",
                r.name, v * 1000, r.plainName, p * 1000, ratio, kRatioLimit,
                ratio <= kRatioLimit ? "within" : "OVER");
    std::printf("%-24s processor time of this process (all threads): viewer %.1f ms, plain %.1f ms\n", "",
                Median(viewerCpu) * 1000, Median(plainCpu) * 1000);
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
    std::printf("%-24s %8.1f frames per second on the screen (delays 0, shown for 5 ms each: at most 200)\n",
                "100-frame GIF 320x240", paints / seconds);
  }

  PrintLoad("after");

  DestroyEmbededView(host->GetSafeHwnd());
  host->Destroy();
  platform::ui::PumpMessages();
  wxTheApp->OnExit();
  wxEntryCleanup();
  fs::remove_all(dir);
  return 0;
}
