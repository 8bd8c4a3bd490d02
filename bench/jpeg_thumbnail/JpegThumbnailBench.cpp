// 160-pixel thumbnails of a few hundred varied 12-megapixel JPEG pictures
// (baseline and progressive; 4:2:0, 4:2:2 and 4:4:4; several qualities,
// sizes and kinds of content) plus the camera JPEGs of the test data:
//   ours:  the file-format and image libraries (file data, reduced read,
//          area fitting, writing the thumbnail), on this thread;
//   peer:  vipsthumbnail on one thread (--vips-concurrency=1), one
//          invocation for the whole set;
//   limit: a plain libjpeg-turbo decode at the smallest n/8 scale that still
//          covers the box (the scale a thumbnail needs), with a new
//          decompressor for each picture, of the file read whole, nothing
//          else.
// The pictures are made once per run in the scratch folder. Each contender
// runs over the baseline and the progressive half of the set, the three in
// turn round by round (the order turning each round), so that others' load
// on a shared machine weighs on all alike; the mixed set's figures are the
// two halves' of the same rounds added. Each round's times are printed as it
// ends; rates, page faults per picture, our rate over vipsthumbnail's and
// the median of the rounds' ratios at the end. The run is bounded: some
// 150 pictures, each decoded 11 times in all (about a minute on an idle
// core), and
// its output is written line by line, also into a pipe or a file (before,
// 300 pictures decoded 20 times each showed nothing for a quarter of an
// hour at a load of 30: the output waited in the buffer of a pipe).

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchCommon.h"
#include "k32File/k32File.h"
#include "vmbBuf/vmbBuf.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBox = 160;
constexpr int kRounds = 3;

// Sizes near 12 megapixels, both orientations; the last is not a multiple
// of the MCU size in either direction.
struct Size {
  int width, height;
};
constexpr Size kSizes[] = {{4000, 3000}, {3000, 4000}, {4032, 3024},
                           {4288, 2848}, {4272, 2848}, {4241, 2827}};
constexpr int kContents = 8;
constexpr int kSubsamplings[] = {TJSAMP_420, TJSAMP_422, TJSAMP_444};
constexpr int kQualities[] = {78, 88, 95};

struct Sets {
  std::vector<std::string> mixed, baseline, progressive;
};
Sets g_sets;
fs::path g_out;

uint32_t NextRandom(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16;
}

// Picture content of four kinds: smooth gradients with fine noise, fine
// texture (large files), flat shapes with edges, and an almost clean sky.
void MakeContent(int index, int w, int h, std::vector<unsigned char>& px) {
  px.resize(static_cast<size_t>(w) * h * 3);
  uint32_t seed = 7u + static_cast<uint32_t>(index) * 7919u;
  const int kind = index % 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      const int r = static_cast<int>(NextRandom(seed));
      int c[3];
      switch (kind) {
        case 0: {
          const int n = r % 17 - 8;
          c[0] = x * 255 / w + n;
          c[1] = y * 255 / h + n;
          c[2] = (x + y + index * 500) % 256 + n;
          break;
        }
        case 1: {
          const int n = r % 49 - 24;
          c[0] = ((x ^ y) & 0xFF) / 2 + 64 + n;
          c[1] = ((x * 7 + y * 13) >> 3 & 0xFF) / 2 + 40 + n;
          c[2] = ((x * y) >> 9 & 0xFF) / 3 + 30 + n;
          break;
        }
        case 2: {
          const int cell = (x / 517) * 31 + (y / 389) * 17 + index;
          const int n = r % 9 - 4;
          c[0] = (cell * 71) % 200 + 20 + y * 30 / h + n;
          c[1] = (cell * 113) % 200 + 20 + n;
          c[2] = (cell * 47) % 200 + 20 + x * 30 / w + n;
          break;
        }
        default: {
          const int n = r % 5 - 2;
          c[0] = 90 + y * 80 / h + n;
          c[1] = 140 + y * 60 / h + n;
          c[2] = 220 - y * 40 / h + n;
          break;
        }
      }
      for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(std::clamp(c[k], 0, 255));
    }
}

bool WriteFile(const fs::path& path, const unsigned char* data, unsigned long size) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// Every content in every encoding, spread over the processor's threads.
bool MakeFiles(const fs::path& dir) {
  struct Made {
    std::string path;
    bool progressive;
  };
  std::vector<std::vector<Made>> made(kContents);
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  auto worker = [&] {
    std::vector<unsigned char> px;
    for (int i; (i = next++) < kContents && !failed;) {
      const Size size = kSizes[i % std::size(kSizes)];
      MakeContent(i, size.width, size.height, px);
      for (int progressive = 0; progressive < 2; ++progressive)
        for (int sampling : kSubsamplings)
          for (int quality : kQualities) {
            unsigned char* out = nullptr;
            unsigned long bytes = 0;
            const int flags = progressive ? TJFLAG_PROGRESSIVE : 0;
            // A new compressor for each file: TurboJPEG 2.1 writes corrupt
            // baseline files with a compressor that made a progressive one.
            tjhandle tj = tjInitCompress();
            const bool ok = tj && tjCompress2(tj, px.data(), size.width, 0, size.height, TJPF_RGB,
                                              &out, &bytes, sampling, quality, flags) == 0;
            if (tj) tjDestroy(tj);
            if (!ok) {
              tjFree(out);
              failed = true;
              break;
            }
            char name[64];
            std::snprintf(name, sizeof name, "pic%02d_%s_s%d_q%d.jpg", i, progressive ? "prog" : "base",
                          sampling, quality);
            if (!WriteFile(dir / name, out, bytes)) failed = true;
            tjFree(out);
            made[static_cast<size_t>(i)].push_back({(dir / name).string(), progressive != 0});
          }
    }
  };
  std::vector<std::thread> threads(std::max(1u, std::thread::hardware_concurrency()));
  for (auto& t : threads) t = std::thread(worker);
  for (auto& t : threads) t.join();
  if (failed) return false;
  for (const auto& list : made)
    for (const Made& m : list) {
      g_sets.mixed.push_back(m.path);
      (m.progressive ? g_sets.progressive : g_sets.baseline).push_back(m.path);
    }
  // The camera pictures of the test data: small, baseline, with the cameras'
  // own metadata segments in front of the picture.
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(VMB_CAMERA_JPEGS, ec)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".jpg" && ext != ".JPG") continue;
    g_sets.mixed.push_back(entry.path().string());
    g_sets.baseline.push_back(entry.path().string());
  }
  return true;
}

// Ours: one thumbnail through reduced reading, fitted to the box and written
// as a JPEG file that can be made again (vipsthumbnail does not force its
// files to disk either).
bool Thumbnail(const std::string& path, size_t index) {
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
  // Written as a thumbnail cache writes: whole, not forced to disk.
  ok = ok && kfFileWriteBufferRebuildable(out.c_str(), KF_FORMAT_JPG, b, nullptr, type, nullptr) == KF_OK;
  buf32Free(b);
  return ok;
}

long OursAll(const std::vector<std::string>& files, long& faults) {
  const long f0 = vmbbench::MinorFaults();
  long made = 0;
  for (size_t i = 0; i < files.size(); ++i) made += Thumbnail(files[i], i);
  faults = vmbbench::MinorFaults() - f0;
  return made;
}

// The peer: vipsthumbnail on one thread over every file in one invocation;
// -1 when it cannot run.
long VipsAll(const std::vector<std::string>& files, long& faults) {
  std::vector<std::string> argv = {"vipsthumbnail", "--vips-concurrency=1", "--size",
                                   std::to_string(kBox), "-o", (g_out / "vips_%s.jpg").string()};
  argv.insert(argv.end(), files.begin(), files.end());
  for (const auto& f : files) fs::remove(g_out / ("vips_" + fs::path(f).stem().string() + ".jpg"));
  if (!vmbbench::RunProgram(argv, &faults)) return -1;
  long made = 0;
  for (const auto& f : files) made += fs::exists(g_out / ("vips_" + fs::path(f).stem().string() + ".jpg"));
  return made;
}

// The limit: libjpeg-turbo decoding at 1/8 scale and nothing else, a new
// decompressor for each picture as a plain program would.
struct JpegFailed {};
[[noreturn]] void ThrowJpeg(j_common_ptr) { throw JpegFailed{}; }

bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(f) : -1;
  ok = size > 0 && std::fseek(f, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
  }
  std::fclose(f);
  return ok;
}

// The smallest n/8 scale at which a picture still covers the box: the
// scale the reader chooses for a thumbnail (8 for a picture smaller than
// the box).
int EighthsFor(unsigned width, unsigned height) {
  if (width == 0 || height == 0) return 8;
  const double fit = std::min(static_cast<double>(kBox) / width, static_cast<double>(kBox) / height);
  for (int n = 1; n <= 8; ++n)
    if (n / 8.0 >= fit) return n;
  return 8;
}

// The file is read whole in one call into a buffer kept between pictures,
// so that the limit pays for decoding only. `eighths` 0: the scale that
// covers the box.
bool PlainDecode(const std::string& path, std::vector<unsigned char>& rows, int eighths = 0) {
  static std::vector<unsigned char> bytes;
  if (!ReadWhole(path, bytes)) return false;
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  err.error_exit = ThrowJpeg;
  bool ok = true;
  try {
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, bytes.data(), bytes.size());
    jpeg_read_header(&d, TRUE);
    d.scale_num = static_cast<unsigned>(eighths ? eighths : EighthsFor(d.image_width, d.image_height));
    d.scale_denom = 8;
    jpeg_start_decompress(&d);
    const size_t stride = static_cast<size_t>(d.output_width) * d.output_components;
    rows.resize(stride * d.output_height);
    while (d.output_scanline < d.output_height) {
      JSAMPROW row = rows.data() + stride * d.output_scanline;
      jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    ok = err.num_warnings == 0;  // the pictures are made sound
  } catch (const JpegFailed&) {
    ok = false;
  }
  jpeg_destroy_decompress(&d);
  return ok;
}

long LimitAll(const std::vector<std::string>& files, long& faults) {
  const long f0 = vmbbench::MinorFaults();
  std::vector<unsigned char> rows;
  long made = 0;
  for (const auto& f : files) {
    made += PlainDecode(f, rows);
    benchmark::DoNotOptimize(rows.data());
  }
  faults = vmbbench::MinorFaults() - f0;
  return made;
}

// Untimed: our reduced read gives exactly the pixels that libjpeg-turbo
// gives on its own at the same scale, for every picture. Answers how many
// differ or cannot be read.
int DifferentPictures(const std::vector<std::string>& files) {
  int different = 0;
  std::vector<unsigned char> expected;
  for (const auto& path : files) {
    HGLOBAL fd = kfFileGetFileData(path.c_str(), nullptr);
    KFREADREQUEST request{sizeof(KFREADREQUEST), 0, kBox, kBox, KFREAD_PREVIEW, nullptr, nullptr};
    HBUF32 b = nullptr;
    const bool read = fd && kfFileReadBuffer(fd, &request, &b, nullptr) == KF_OK;
    int eighths = 8;
    if (fd) {
      const auto* info = static_cast<const IMAGEFILEINFO*>(fd);
      eighths = EighthsFor(static_cast<unsigned>(info->image.nWidth), static_cast<unsigned>(info->image.nHeight));
      k32FileFreeFileData(fd);
    }
    BYTE* data = nullptr;
    int w = 0, h = 0, bytes = 0;
    bool same = read && PlainDecode(path, expected, eighths) && buf32GetWHU(b, &w, &h, &bytes) &&
                static_cast<size_t>(w) * h * bytes == expected.size() &&
                buf32Lock(b, BUF32_LOCK_READ, &data) && data;
    if (same) {
      same = std::equal(expected.begin(), expected.end(), data);
      buf32Unlock(b);
    }
    if (b) buf32Free(b);
    different += !same;
  }
  return different;
}

using Contender = std::function<long(const std::vector<std::string>&, long&)>;
std::map<std::string, vmbbench::Figure> g_figures;  // by "set/contender"

// The three contenders over the baseline and the progressive set, in turn
// round by round, each round printed as it ends; false when one did not
// make every picture. `ratios` gets each round's ours over vipsthumbnail
// (rate) for each set and for the two added ("mixed").
bool RunSets(const std::vector<std::pair<std::string, const std::vector<std::string>*>>& sets,
             std::map<std::string, std::vector<double>>& ratios) {
  const std::pair<const char*, Contender> contenders[] = {
      {"ours", OursAll}, {"vipsthumbnail", VipsAll}, {"limit", LimitAll}};
  bool complete = true;
  for (int round = 0; round < kRounds; ++round) {
    std::map<std::string, double> mixed;  // by contender
    for (const auto& [set, files] : sets) {
      double seconds[3] = {};
      for (size_t j = 0; j < std::size(contenders); ++j) {
        const size_t k = (j + static_cast<size_t>(round)) % std::size(contenders);
        const auto& [name, run] = contenders[k];
        long f = 0;
        const auto t0 = std::chrono::steady_clock::now();
        const long n = run(*files, f);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        seconds[k] = s;
        if (n != static_cast<long>(files->size())) {
          complete = false;
          continue;
        }
        g_figures[set + "/" + name].Add(s, n, f);
        g_figures[std::string("mixed/") + name].Add(s, n, f);
        mixed[name] += s;
      }
      ratios[set].push_back(seconds[1] / seconds[0]);
      std::printf("  round %d, %s: ours %.2f s, vipsthumbnail %.2f s, limit %.2f s; %s\n", round + 1, set.c_str(),
                  seconds[0], seconds[1], seconds[2], vmbbench::LoadNote().c_str());
    }
    ratios["mixed"].push_back(mixed["vipsthumbnail"] / mixed["ours"]);
  }
  return complete;
}

}  // namespace

int main() {
  // Line by line also into a pipe or a file: a long run shows how far it got.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path dir = vmbbench::MakeScratchFolder("jpeg_thumbnail");
  if (dir.empty()) return 1;
  g_out = dir / "out";
  fs::create_directories(g_out);
  const auto t0 = std::chrono::steady_clock::now();
  if (!MakeFiles(dir)) {
    std::fprintf(stderr, "could not make the pictures in %s\n", dir.c_str());
    fs::remove_all(dir);
    return 1;
  }
  std::printf("made %zu pictures (%zu baseline, %zu progressive) in %.1f s\n", g_sets.mixed.size(),
              g_sets.baseline.size(), g_sets.progressive.size(),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());

  const int different = DifferentPictures(g_sets.mixed);
  std::printf("pixels of our reduced read against libjpeg-turbo's own: %d of %zu pictures differ\n",
              different, g_sets.mixed.size());

  const std::pair<const char*, const std::vector<std::string>*> sets[] = {
      {"mixed", &g_sets.mixed}, {"baseline", &g_sets.baseline}, {"progressive", &g_sets.progressive}};
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average before the runs: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::map<std::string, std::vector<double>> ratios;
  const bool complete =
      RunSets({{"baseline", &g_sets.baseline}, {"progressive", &g_sets.progressive}}, ratios);

  for (const auto& [name, files] : sets) {
    const std::string title = std::to_string(kBox) + "-pixel thumbnails, " + name + " set (" +
                              std::to_string(files->size()) + " JPEG pictures):";
    const std::string set = name;
    vmbbench::PrintComparison(title, "picture", "k32File + vmbBuf", g_figures[set + "/ours"],
                              "vipsthumbnail 1 thread", g_figures[set + "/vipsthumbnail"],
                              "libjpeg-turbo decode at the box's scale", &g_figures[set + "/limit"], false);
    std::printf("  %-40s %9.2f\n", "rate ours / rate vipsthumbnail, median of rounds", vmbbench::Median(ratios[set]));
  }
  if (!complete) std::printf("some contender did not make every picture: its figures leave those rounds out\n");
  fs::remove_all(dir);
  const auto& mixed = g_figures["mixed/ours"];
  return different == 0 && mixed.ran && mixed.items > 0 ? 0 : 1;
}
