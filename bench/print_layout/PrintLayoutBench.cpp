// The picture layout, four to a page, printed for real through the
// program's own printing (RunPrintLayout, no dialog) over generated
// 12-megapixel JPEG files, to a PDF queue of a print server of the bench's
// own (the tests' private cupsd, testing/PrivateCups.h). Checks the PDF's
// page count and prints the time a page and the peak memory beside one
// decoded picture.
//
//   xvfb-run -a build-release/bench/print_layout_bench [pictures=100]
//
// The toolkit's printing needs a display: run it under xvfb-run -a (or
// testing/with-own-display) when there is none. The settings it writes go
// to a home folder of its own; the desktop's print server is never asked.
//
// Targets: under 1 second a page; peak memory under 3 times one decoded
// picture (36 MB for 4000 x 3000 at 24 bits), measured as what printing
// adds to the peak the started toolkit already has. "time a page" is the program's
// side, until the job is handed over; the print server's conversion to PDF
// runs in its own processes and is shown apart.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/cmndata.h>

#include "bench/BenchCommon.h"
#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "print/PrintLayouts.h"
#include "print/PrintOptions.h"
#include "testing/PrivateCups.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kDpi = 300;
constexpr double kDecodedMb = kWidth * kHeight * 3 / 1048576.0;

bool WritePicture(const fs::path& path, int seed) {
  HBUF32 buffer = nullptr;
  if (!buf32Alloc(&buffer, 24, kWidth, kHeight, BUF32_KIND_PLAIN, nullptr)) return false;
  BYTE* pixels = nullptr;
  buf32Lock(buffer, BUF32_LOCK_WRITE, &pixels);
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = pixels + size_t(y) * kWidth * 3;
    for (int x = 0; x < kWidth; ++x) {
      const int shade = 110 + int(60 * std::sin((x + seed * 37) * 0.004) * std::cos(y * 0.005));
      row[3 * x] = BYTE(std::clamp(shade + ((x ^ y) & 15), 0, 255));
      row[3 * x + 1] = BYTE(std::clamp(shade * 4 / 5 + x / 40 + seed, 0, 255));
      row[3 * x + 2] = BYTE(std::clamp(255 - shade + y / 50, 0, 255));
    }
  }
  buf32Unlock(buffer);
  const int ok = kfFileWriteBuffer(path.c_str(), k32FileGetFormatID("JPG", 0), buffer, nullptr,
                                   IMGTYPE_RGB24, 0, 0, nullptr, nullptr);
  buf32Free(buffer);
  return ok == KF_OK;
}

double PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}
// Settings and the toolkit's files go to a fresh home folder under `dir`.
void UseOwnHome(const fs::path& dir) {
  const fs::path home = dir / "home";
  for (const char* sub : {"config", "data", "cache", "state", "run"}) fs::create_directories(home / sub);
  fs::permissions(home / "run", fs::perms::owner_all, fs::perm_options::replace);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
  ::setenv("XDG_CACHE_HOME", (home / "cache").c_str(), 1);
  ::setenv("XDG_STATE_HOME", (home / "state").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
  ::unsetenv("XDG_CONFIG_DIRS");
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const fs::path dir = vmbbench::MakeScratchFolder("print_layout");
  if (dir.empty()) return 1;
  // The pictures are made in a child (before the toolkit starts) so that
  // making them stays out of this process's peak memory.
  const pid_t child = fork();
  if (child == 0) {
    for (int i = 0; i < count; ++i)
      if (!WritePicture(dir / ("p" + std::to_string(i) + ".jpg"), i)) _exit(1);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "cannot write the pictures\n");
    return 1;
  }
  std::vector<std::string> files;
  for (int i = 0; i < count; ++i) files.push_back((dir / ("p" + std::to_string(i) + ".jpg")).string());
  UseOwnHome(dir);

  int result = 1;
  {
    vmbtest::PrivateCups cups;
    if (!cups.Ready() || !cups.AddPdfQueue("Bench", "Letter")) {
      std::fprintf(stderr, "no private print server: %s\n", cups.Problem().c_str());
    } else {
      wxApp::SetInstance(new wxApp);
      if (!wxEntryStart(argc, argv)) {
        std::fprintf(stderr, "the toolkit cannot start (no display? run under xvfb-run -a)\n");
      } else {
        ImageLayoutOptions options = LoadImageOptions();
        options.perPage = 4;
        options.copies = 1;
        SaveImageOptions(options);
        ApplicationPrintData() = wxPrintData();
        const int pages = printgeo::ImagePageCount(count, options.copies, options.perPage);
        const double before = PeakMb();
        using clock = std::chrono::steady_clock;
        const auto start = clock::now();
        const bool printed = RunPrintLayout(nullptr, PrintLayoutKind::kImage, files, PrintAction::kPrint);
        const double seconds = std::chrono::duration<double>(clock::now() - start).count();
        const double peak = PeakMb();
        const fs::path pdf = printed ? cups.TakeOutput("Bench", std::chrono::minutes(30)) : fs::path();
        const double serverSeconds = std::chrono::duration<double>(clock::now() - start).count();
        vmbtest::PdfInfo info;
        if (!printed) {
          std::fprintf(stderr, "the job was not printed\n");
        } else if (pdf.empty() || !vmbtest::ReadPdfInfo(pdf, info)) {
          std::fprintf(stderr, "no PDF came out: %s\n%s\n", cups.Problem().c_str(), cups.LogTail().c_str());
        } else if (info.pages != pages) {
          std::fprintf(stderr, "the PDF has %d pages, not %d\n", info.pages, pages);
        } else {
          std::error_code ec;
          const auto pdfBytes = fs::file_size(pdf, ec);
          std::printf("pictures %d, pages %d, PDF %.1f MB\n", count, pages, ec ? 0.0 : pdfBytes / 1048576.0);
          std::printf("time a page      %.3f s   (target under 1 s)\n", seconds / pages);
          std::printf("with the server  %.3f s a page until the PDF was written\n", serverSeconds / pages);
          std::printf("peak memory      %.1f MB (%.1f MB before printing, the toolkit's own)\n", peak, before);
          std::printf("printing added   %.1f MB (one decoded picture %.1f MB; target under %.1f MB)\n",
                      peak - before, kDecodedMb, 3 * kDecodedMb);
          result = 0;
        }
        wxEntryCleanup();
      }
    }
  }
  std::error_code ec;
  fs::remove_all(dir, ec);
  return result;
}
