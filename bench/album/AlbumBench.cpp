// The web album's picture preparation and packing on generated 12-megapixel
// photos (VMB_ALBUM_BENCH_COUNT of them, 500 by default):
//   ours:  ConvertPicture to a 640-pixel picture and a 96-pixel thumbnail,
//          on this thread, as the album builder does;
//   peer:  vipsthumbnail on one thread making the same two sizes (one
//          invocation per size over every photo);
//   other: ImageMagick's convert -resize, one process per picture, on the
//          first 20 photos;
//   pack:  the album's cabinet of the 640-pixel pictures beside gcab -c -z.
// Rates are pictures (or megabytes) per second; peak memory is the largest
// resident size of this process or of a child.

#include <sys/resource.h>
#include <turbojpeg.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "albumgen/PictureConvert.h"
#include "bench/BenchCommon.h"
#include "cabpack/Package.h"

namespace fs = std::filesystem;

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long PeakKilobytes(int who) {
  rusage u{};
  ::getrusage(who, &u);
  return u.ru_maxrss;
}

// A 4000 x 3000 photo-like picture: gradients, a few shapes and fine noise.
bool MakePhoto(const std::string& path, int index) {
  const int w = index % 2 ? 3000 : 4000, h = index % 2 ? 4000 : 3000;
  std::vector<unsigned char> px(static_cast<size_t>(w) * h * 3);
  uint32_t seed = 2166136261u ^ static_cast<uint32_t>(index);
  for (int y = 0; y < h; ++y) {
    unsigned char* row = px.data() + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int n = static_cast<int>(seed >> 28);
      const bool disc = (x - w / 3) * (x - w / 3) + (y - h / 2) * (y - h / 2) < (h / 5) * (h / 5);
      row[x * 3] = static_cast<unsigned char>((disc ? 220 : x * 200 / w) + n);
      row[x * 3 + 1] = static_cast<unsigned char>((y * 180 / h + index * 7) % 200 + n);
      row[x * 3 + 2] = static_cast<unsigned char>(((x + y) * 150 / (w + h)) + n);
    }
  }
  tjhandle tj = tjInitCompress();
  unsigned char* jpeg = nullptr;
  unsigned long size = 0;
  const bool ok = tj && tjCompress2(tj, px.data(), w, 0, h, TJPF_RGB, &jpeg, &size, TJSAMP_420, 90, 0) == 0;
  if (ok) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f) {
      std::fwrite(jpeg, 1, size, f);
      std::fclose(f);
    }
  }
  tjFree(jpeg);
  if (tj) tjDestroy(tj);
  return ok;
}

}  // namespace

int main() {
  const char* countText = std::getenv("VMB_ALBUM_BENCH_COUNT");
  const int count = countText && std::atoi(countText) > 0 ? std::atoi(countText) : 500;
  const fs::path scratch = vmbbench::MakeScratchFolder("album-bench");
  if (scratch.empty()) return 1;
  const fs::path photos = scratch / "photos", ours = scratch / "ours", peer = scratch / "peer",
                 other = scratch / "other";
  for (const fs::path& p : {photos, ours, peer, other}) fs::create_directories(p);
  std::vector<std::string> sources;
  std::printf("making %d photos of 12 megapixels...\n", count);
  for (int i = 0; i < count; ++i) {
    sources.push_back((photos / ("photo" + std::to_string(i) + ".jpg")).string());
    if (!MakePhoto(sources.back(), i)) return 1;
  }

  vmbbench::Figure oursFigure, peerFigure, otherFigure;
  const long faults0 = vmbbench::MinorFaults();
  double t = Now();
  for (int i = 0; i < count; ++i) {
    const std::string base = (ours / ("photo" + std::to_string(i))).string();
    albumgen::ConvertPicture(sources[static_cast<size_t>(i)], base + ".jpg", 640, 0, false, nullptr);
    albumgen::ConvertPicture(sources[static_cast<size_t>(i)], base + "_t.jpg", 96, 0, false, nullptr);
  }
  oursFigure.Add(Now() - t, count, vmbbench::MinorFaults() - faults0);
  const long oursPeak = PeakKilobytes(RUSAGE_SELF);

  long faults = 0, more = 0;
  t = Now();
  std::vector<std::string> argv = {"vipsthumbnail", "--vips-concurrency=1", "--size", "640x640", "-o",
                                   (peer / "%s.jpg").string()};
  argv.insert(argv.end(), sources.begin(), sources.end());
  bool ran = vmbbench::RunProgram(argv, &faults);
  argv[3] = "96x96";
  argv[5] = (peer / "%s_t.jpg").string();
  ran = ran && vmbbench::RunProgram(argv, &more);
  if (ran) peerFigure.Add(Now() - t, count, faults + more);
  const long childPeak = PeakKilobytes(RUSAGE_CHILDREN);

  const int few = std::min(count, 20);
  t = Now();
  faults = 0;
  bool converted = true;
  for (int i = 0; i < few && converted; ++i) {
    const std::string out = (other / ("photo" + std::to_string(i))).string();
    long f1 = 0, f2 = 0;
    converted = vmbbench::RunProgram({"convert", sources[static_cast<size_t>(i)], "-resize", "640x640", out + ".jpg"}, &f1) &&
                vmbbench::RunProgram({"convert", sources[static_cast<size_t>(i)], "-resize", "96x96", out + "_t.jpg"}, &f2);
    faults += f1 + f2;
  }
  if (converted) otherFigure.Add(Now() - t, few, faults);

  vmbbench::PrintComparison("640-pixel pictures with 96-pixel thumbnails", "picture",
                            "ConvertPicture (two sizes)", oursFigure,
                            "vipsthumbnail, one thread (two sizes)", peerFigure,
                            "convert -resize (first 20, two sizes)", &otherFigure);
  std::printf("  peak memory: ours %ld KB, largest child %ld KB\n", oursPeak, childPeak);
  if (peerFigure.ran && peerFigure.Rate() > 0)
    std::printf("  ours / vipsthumbnail: %.2f (target at least 0.80)\n", oursFigure.Rate() / peerFigure.Rate());

  // Packing the album's pictures.
  std::vector<std::string> album;
  double megabytes = 0;
  for (int i = 0; i < count; ++i) {
    const fs::path p = ours / ("photo" + std::to_string(i) + ".jpg");
    if (fs::exists(p)) {
      album.push_back(p.string());
      megabytes += static_cast<double>(fs::file_size(p)) / 1048576.0;
    }
  }
  std::vector<uint8_t> cabinet;
  std::string error;
  t = Now();
  const bool packed = cabpack::PackCabinet(album, cabinet, error);
  const double oursPack = Now() - t;
  std::vector<std::string> gcab = {"gcab", "-c", "-z", (scratch / "peer.cab").string()};
  gcab.insert(gcab.end(), album.begin(), album.end());
  t = Now();
  const bool peerPacked = vmbbench::RunProgram(gcab);
  const double peerPack = Now() - t;
  std::printf("\ncabinet of %.1f MB\n", megabytes);
  if (packed) std::printf("  ours:  PackCabinet %9.1f MB/s\n", megabytes / oursPack);
  if (peerPacked) std::printf("  peer:  gcab -c -z  %9.1f MB/s\n", megabytes / peerPack);
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return 0;
}
