// Reads the date taken (DateTimeOriginal) of real camera JPEGs through the
// EXIF library's read-only interface, and then through libexiv2 in the same
// process on the same files, and prints both rates and their ratio.
//
// The files are the camera fixtures of testing/data/camera-exif, whose
// metadata segments are the cameras' own (full tag sets with maker notes and
// thumbnails), each copied many times so that every read opens a file of
// its own, as listing a folder does. Both readers run one after the other
// on one thread with the files in the page cache.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <exiv2/exiv2.hpp>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "kExifLib/kExifLib.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCopies = 30;  // of each camera file
std::vector<std::string> g_files;

bool MakeFiles(const fs::path& dir) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(VMB_CAMERA_EXIF_DIR, ec)) {
    if (e.path().extension() != ".jpg") continue;
    for (int i = 0; i < kCopies; ++i) {
      const fs::path to = dir / (e.path().stem().string() + "-" + std::to_string(i) + ".jpg");
      if (!fs::copy_file(e.path(), to, ec)) return false;
      g_files.push_back(to.string());
    }
  }
  return !g_files.empty();
}

// The date taken as the read-only interface answers it; the number of files
// that gave a 19-character date.
int OursReadAllDates() {
  int found = 0;
  for (const auto& f : g_files) {
    REXIFHANDLE h = kRExifBeginRead(f.c_str());
    EXIFTAGVALUE v{};
    if (h && kRExifGetTag(h, KEXIF_TAG_DATE_TIME_ORIGINAL, &v) == 0 && v.count == 20 &&
        std::strlen(static_cast<const char*>(v.data)) == 19)
      ++found;
    kRExifEndRead(h);
  }
  return found;
}

int Exiv2ReadAllDates() {
  int found = 0;
  const Exiv2::ExifKey key("Exif.Photo.DateTimeOriginal");
  for (const auto& f : g_files) {
    try {
      auto image = Exiv2::ImageFactory::open(f);
      image->readMetadata();
      const Exiv2::ExifData& exif = image->exifData();
      auto it = exif.findKey(key);
      if (it != exif.end() && it->toString().size() == 19) ++found;
    } catch (const Exiv2::AnyError&) {
    }
  }
  return found;
}

void BM_Ours(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(OursReadAllDates());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_files.size()));
}
BENCHMARK(BM_Ours)->Unit(benchmark::kMillisecond);

void BM_Exiv2(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Exiv2ReadAllDates());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_files.size()));
}
BENCHMARK(BM_Exiv2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  const fs::path dir = vmbbench::MakeScratchFolder("exif_read");
  if (dir.empty() || !MakeFiles(dir)) {
    std::fprintf(stderr, "could not copy the camera files of %s into a scratch folder\n", VMB_CAMERA_EXIF_DIR);
    if (!dir.empty()) fs::remove_all(dir);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  vmbbench::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const int n = static_cast<int>(g_files.size());
  int ours = 0, theirs = 0;
  OursReadAllDates();  // both start from a warm page cache
  Exiv2ReadAllDates();
  const double oursSec = vmbbench::SecondsFor(OursReadAllDates, 10, ours);
  const double theirsSec = vmbbench::SecondsFor(Exiv2ReadAllDates, 10, theirs);
  std::printf("\nDate taken of %d camera JPEGs (%d files x %d copies), one thread, in process:\n", n, n / kCopies,
              kCopies);
  std::printf("  ours   (kRExif read-only interface): %9.0f files/s (%d dates)\n", n / oursSec, ours);
  std::printf("  peer   (libexiv2 readMetadata):      %9.0f files/s (%d dates)\n", n / theirsSec, theirs);
  std::printf("  ratio  (ours / libexiv2, higher is faster): %.2fx\n", theirsSec / oursSec);
  fs::remove_all(dir);
  return ours == n && theirs == n ? 0 : 1;
}
