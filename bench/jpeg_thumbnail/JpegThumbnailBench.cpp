// Makes a few 12-megapixel JPEG pictures in a temporary folder, makes a
// 160-pixel thumbnail of each through the file-format and image libraries
// (reduced reading, fitting, writing the thumbnail), then has vipsthumbnail
// do the same with the same files, and prints both rates and their ratio.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "k32File/k32File.h"
#include "vmbBuf/vmbBuf.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 8;
constexpr int kWidth = 4000, kHeight = 3000, kBox = 160;
std::vector<std::string> g_files;
fs::path g_out;

// Photo-like content: smooth gradients with fine noise, so the files have
// the size and entropy of camera pictures.
bool MakeFiles(const fs::path& dir) {
  std::vector<unsigned char> px(static_cast<size_t>(kWidth) * kHeight * 3);
  tjhandle tj = tjInitCompress();
  uint32_t seed = 1;
  for (int i = 0; i < kFiles; ++i) {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        seed = seed * 1103515245u + 12345u;
        const int noise = static_cast<int>((seed >> 16) % 17) - 8;
        unsigned char* p = &px[(static_cast<size_t>(y) * kWidth + x) * 3];
        p[0] = static_cast<unsigned char>(std::clamp(x * 255 / kWidth + noise, 0, 255));
        p[1] = static_cast<unsigned char>(std::clamp(y * 255 / kHeight + noise, 0, 255));
        p[2] = static_cast<unsigned char>(std::clamp((x + y + i * 500) % 256 + noise, 0, 255));
      }
    unsigned char* out = nullptr;
    unsigned long size = 0;
    if (tjCompress2(tj, px.data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0) != 0)
      return false;
    const std::string path = (dir / ("photo" + std::to_string(i) + ".jpg")).string();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    std::fwrite(out, 1, size, f);
    std::fclose(f);
    tjFree(out);
    g_files.push_back(path);
  }
  tjDestroy(tj);
  return true;
}

// One thumbnail: reduced read, fitted to the box, written as a JPEG.
bool Thumbnail(const std::string& path, int index) {
  HGLOBAL fd = kfFileGetFileData(path.c_str(), nullptr);
  if (!fd) return false;
  DWORD type = 0;
  int aborted = 0;
  HBUF32 b = gfnGetPreviewImage(fd, kBox, kBox, nullptr, nullptr, &type, &aborted);
  k32FileFreeFileData(fd);
  if (!b) return false;
  int w = 0, h = 0;
  buf32GetWHU(b, &w, &h, nullptr);
  const int tw = w >= h ? kBox : std::max(1, w * kBox / h);
  const int th = w >= h ? std::max(1, h * kBox / w) : kBox;
  bool ok = gfnResampleImage(&b, nullptr, type, tw, th, GFN_RESAMPLE_AREA);
  const std::string out = (g_out / ("tn_" + std::to_string(index) + ".jpg")).string();
  ok = ok && gfnWriteBufferToFile(out.c_str(), KF_FORMAT_JPG, b, nullptr, type, 0, 0, nullptr, nullptr, nullptr) == 1;
  buf32Free(b);
  return ok;
}

int ThumbnailAll() {
  int made = 0;
  for (size_t i = 0; i < g_files.size(); ++i) made += Thumbnail(g_files[i], static_cast<int>(i));
  return made;
}

// vipsthumbnail over all the files in one invocation; -1 when it cannot run.
int VipsThumbnailAll() {
  std::vector<std::string> argv = {"vipsthumbnail", "--size", std::to_string(kBox), "-o",
                                   (g_out / "vips_%s.jpg").string()};
  argv.insert(argv.end(), g_files.begin(), g_files.end());
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  if (posix_spawnp(&pid, "vipsthumbnail", nullptr, nullptr, args.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  int made = 0;
  for (size_t i = 0; i < g_files.size(); ++i)
    made += fs::exists(g_out / ("vips_photo" + std::to_string(i) + ".jpg"));
  return made;
}

void BM_ReducedJpegThumbnail(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ThumbnailAll());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(g_files.size()));
}
BENCHMARK(BM_ReducedJpegThumbnail)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const fs::path dir = vmbbench::MakeScratchFolder("jpeg_thumbnail");
  if (dir.empty()) return 1;
  g_out = dir / "out";
  fs::create_directories(g_out);
  if (!MakeFiles(dir)) {
    std::fprintf(stderr, "could not make the pictures in %s\n", dir.c_str());
    fs::remove_all(dir);
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  int ours = 0, theirs = 0;
  const double oursSec = vmbbench::SecondsFor(ThumbnailAll, 3, ours);
  const double theirsSec = vmbbench::SecondsFor(VipsThumbnailAll, 3, theirs);
  std::printf("\n%d-pixel thumbnails of %d JPEG pictures of %dx%d:\n", kBox, kFiles, kWidth, kHeight);
  std::printf("  k32File/vmbBuf reduced read: %8.1f pictures/s (%d made)\n", kFiles / oursSec, ours);
  if (theirs < 0) {
    std::printf("  vipsthumbnail: could not be run\n");
  } else {
    std::printf("  vipsthumbnail (1 invocation): %7.1f pictures/s (%d made)\n", kFiles / theirsSec, theirs);
    std::printf("  ratio (ours / vipsthumbnail): %7.2f\n", theirsSec / oursSec);
  }
  fs::remove_all(dir);
  return ours == kFiles ? 0 : 1;
}
