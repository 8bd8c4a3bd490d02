// The web album's picture preparation and packing on generated 12-megapixel
// photos (VMB_ALBUM_BENCH_COUNT of them, 500 by default), each comparison
// in rounds that alternate the sides on the same cores (VMB_ALBUM_BENCH_ROUNDS,
// 3 by default):
//   ours:  ConvertPicture to a 640-pixel picture and a 96-pixel thumbnail,
//          on this thread, as the album builder does;
//   peer:  vipsthumbnail on one thread making the same two sizes (one
//          invocation per size over every photo);
//   other: ImageMagick's convert -resize, one process per picture and size,
//          beside ours on the same first 20 photos;
//   pack:  the album's cabinet of the 640-pixel pictures beside gcab -c -z.
// Each side's time is min / median / max over the rounds with the cores it
// kept busy, and each ratio is ours over the peer's time (below 1 ours is
// faster); peak memory is the largest resident size of this process or of
// a child.

#include <sys/resource.h>
#include <turbojpeg.h>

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

  const char* roundsText = std::getenv("VMB_ALBUM_BENCH_ROUNDS");
  const int rounds = roundsText && std::atoi(roundsText) > 0 ? std::atoi(roundsText) : 3;
  bool ok = true;
  auto oursOn = [&](int n) {
    for (int i = 0; i < n; ++i) {
      const std::string base = (ours / ("photo" + std::to_string(i))).string();
      ok = albumgen::ConvertPicture(sources[static_cast<size_t>(i)], base + ".jpg", 640, 0, false, nullptr) && ok;
      ok = albumgen::ConvertPicture(sources[static_cast<size_t>(i)], base + "_t.jpg", 96, 0, false, nullptr) && ok;
    }
  };
  std::vector<std::string> argv = {"vipsthumbnail", "--vips-concurrency=1", "--size", "640x640", "-o",
                                   (peer / "%s.jpg").string()};
  argv.insert(argv.end(), sources.begin(), sources.end());
  std::vector<std::string> thumbs = argv;
  thumbs[3] = "96x96";
  thumbs[5] = (peer / "%s_t.jpg").string();
  const std::vector<vmbbench::Contender> sizes = {
      {"ours: ConvertPicture (two sizes)", [&] { oursOn(count); }, false},
      {"vipsthumbnail, one thread (two sizes)",
       [&] { ok = vmbbench::RunProgram(argv) && vmbbench::RunProgram(thumbs) && ok; }, true}};
  vmbbench::PrintHeading("640-pixel pictures with 96-pixel thumbnails of " + std::to_string(count) + " photos", rounds);
  const auto times = vmbbench::RunInTurn(rounds, sizes);
  vmbbench::PrintRounds(sizes, times);
  std::printf("  pictures a second (medians): ours %.1f, vipsthumbnail %.1f (target: ours at least 0.80 of its rate)\n",
              count / vmbbench::Median(vmbbench::Walls(times[0])), count / vmbbench::Median(vmbbench::Walls(times[1])));

  const int few = std::min(count, 20);
  const std::vector<vmbbench::Contender> perPicture = {
      {"ours: ConvertPicture (two sizes)", [&] { oursOn(few); }, false},
      {"convert -resize, a process a picture and size",
       [&] {
         for (int i = 0; i < few; ++i) {
           const std::string out = (other / ("photo" + std::to_string(i))).string();
           const std::string& in = sources[static_cast<size_t>(i)];
           ok = vmbbench::RunProgram({"convert", in, "-resize", "640x640", out + ".jpg"}) &&
                vmbbench::RunProgram({"convert", in, "-resize", "96x96", out + "_t.jpg"}) && ok;
         }
       },
       true}};
  vmbbench::PrintHeading("the same two sizes of the first " + std::to_string(few) + " photos", rounds);
  vmbbench::PrintRounds(perPicture, vmbbench::RunInTurn(rounds, perPicture));
  std::printf("  peak memory: ours %ld KB, largest child %ld KB\n", PeakKilobytes(RUSAGE_SELF),
              PeakKilobytes(RUSAGE_CHILDREN));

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
  std::vector<std::string> gcab = {"gcab", "-c", "-z", (scratch / "peer.cab").string()};
  gcab.insert(gcab.end(), album.begin(), album.end());
  const std::vector<vmbbench::Contender> pack = {
      {"ours: PackCabinet",
       [&] {
         std::vector<uint8_t> cabinet;
         std::string error;
         ok = cabpack::PackCabinet(album, cabinet, error) && ok;
       },
       false},
      {"gcab -c -z", [&] { ok = vmbbench::RunProgram(gcab) && ok; }, true}};
  char title[96];
  std::snprintf(title, sizeof title, "a cabinet of %.1f MB (the 640-pixel pictures)", megabytes);
  vmbbench::PrintHeading(title, rounds);
  const auto packTimes = vmbbench::RunInTurn(rounds, pack);
  vmbbench::PrintRounds(pack, packTimes);
  std::printf("  MB a second (medians): ours %.1f, gcab %.1f\n",
              megabytes / vmbbench::Median(vmbbench::Walls(packTimes[0])),
              megabytes / vmbbench::Median(vmbbench::Walls(packTimes[1])));
  if (!ok) std::printf("  some conversion or packing failed: the figures do not count\n");
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return ok ? 0 : 1;
}
