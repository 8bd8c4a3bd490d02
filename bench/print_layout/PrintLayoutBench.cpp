// The picture layout, four to a page on letter paper at 300 dpi with half-inch
// margins, over generated 12-megapixel JPEG files: each page reads its
// pictures at the size of their cells, plans them and cuts them into the
// bands that go to the printer, then frees them, as printing does. Prints
// the time a page and the peak memory beside one decoded picture.
//
//   print_layout_bench [pictures=100]
//
// Targets: under 1 second a page; peak memory under 3 times one decoded
// picture (36 MB for 4000 x 3000 at 24 bits).
//
// What goes to the printer itself (the desktop's printing, the printer
// driver) is not in these figures.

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

#include "bench/BenchCommon.h"
#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "print/PageSetup.h"
#include "print/PrintGeometry.h"
#include "print/PrintItemList.h"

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

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const fs::path dir = vmbbench::MakeScratchFolder("print_layout");
  if (dir.empty()) return 1;
  // The pictures are made in a child so that making them stays out of this
  // process's peak memory.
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

  printgeo::ImageOptions options;
  options.perPage = 4;
  PAGESETUP setup;
  setup.left = setup.top = setup.right = setup.bottom = 0.5;
  const RECT page{0, 0, 2550, 3300};
  const auto bands = LayoutHeaderFooter(page, setup, kDpi, kDpi, kDpi / 6, false);
  const auto cells = printgeo::ImageCells(
      bands.content, options.perPage, printgeo::ImageCellGap(options.separation, 0, kDpi, kDpi));

  CPrintItemList items;
  items.SetFiles(files);
  const double before = PeakMb();
  const int pages = printgeo::ImagePageCount(count, options.copies, options.perPage);
  size_t bandCount = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int p = 1; p <= pages; ++p) {
    for (size_t c = 0; c < cells.size(); ++c) {
      const int index = printgeo::ImagePictureIndex(p, int(c), options.perPage, options.copies, count);
      if (index < 0) continue;
      const CPrintItemList::Dib* dib = items.GetDib(index, false, 800, 600, false, &cells[c]);
      DibGeometry g;
      if (!dib || !ReadDibGeometry(*dib, g)) {
        std::fprintf(stderr, "cannot read %s\n", files[size_t(index)].c_str());
        return 1;
      }
      const auto plan = printgeo::PlanImage(g.width, g.height, g.xPelsPerMetre, g.yPelsPerMetre,
                                            cells[c], kDpi, kDpi, options);
      if (plan.ok) bandCount += printgeo::PrintBands(plan.dest, plan.source).size();
    }
    items.ReleaseDibs();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double peak = PeakMb();
  std::printf("pictures %d, pages %d, bands %zu\n", count, pages, bandCount);
  std::printf("time a page      %.3f s   (target under 1 s)\n", seconds / pages);
  std::printf("peak memory      %.1f MB (%.1f MB before the pages; one decoded picture %.1f MB; "
              "target under %.1f MB)\n",
              peak, before, kDecodedMb, 3 * kDecodedMb);
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
