// The browser's thumbnails of two folders, made by the folder model's own
// loader thread and thumbnail cache, as the program shows them:
//   large: 500 pictures of 12 megapixels (4000 x 3000), a quarter of them
//          with an EXIF thumbnail (in a folder of their own), a quarter
//          progressive, the rest plain (these two kinds in another folder),
//          so that the pictures whose thumbnail is read from their EXIF
//          segment and those that must be decoded are reported apart; and
//          all 500 in one folder (linked), as a person keeps them;
//   small: 10,000 pictures of 320 x 240;
//   camera: 281 pictures of 1 to 6 megapixels behind the metadata segments
//          of the cameras' own files in the test data (most hold a 160 x 120
//          EXIF thumbnail), compared with vipsthumbnail twice: every
//          picture decoded (EXIF thumbnails not used: the same work), and
//          as the program makes them (EXIF thumbnails used).
// Each folder is opened with an empty thumbnail cache and again, by a fresh
// model, with the cache it left (warm cache). The two kinds of cold are
// told apart: "cold cache" is an empty thumbnail cache with the pictures
// in the operating system's file cache (they were just written); "cold
// disk" adds the pictures' pages dropped from the file cache before the
// run (fdatasync, then posix_fadvise DONTNEED, on those files only), so
// that every byte comes from the disc. For each run: the time
// from opening the folder to the first screen of thumbnails (the cells of
// a 1600 x 1200 list) and to the end of the loader's pass, the process's
// CPU time and its peak resident memory during the run. Beside it,
// vipsthumbnail on one thread over the same large pictures, in turn with our
// cold-disk runs round by round (each of our rounds with an empty cache,
// each side's run with the pictures dropped from the file cache), so that
// others' load on a shared machine weighs on both alike; figures are
// min / median / max of the rounds, every ratio says what it divides, and
// each side's cores used (processor time over real time) are printed. The
// folder with EXIF thumbnails is not like for like (ours reads a 160 x 120
// JPEG from each file, vipsthumbnail decodes 12 megapixels) and is reported
// apart from the plain folder's comparison.
//
// The cell is the default thumbnail size (80 x 80, an image area of
// 72 x 72 with cells 88 pixels apart). Warm passes read back only the
// thumbnails near the view, as the loader does; the rest wait in the
// cache until the view comes near them.
//
// The pictures are made at run time in a scratch folder and removed at the
// end. BROWSER_THUMBNAILS_LIMIT=N caps each folder at N pictures for a
// quick run (N,M: the large and camera folders at N, the small one at M).
// BROWSER_THUMBNAILS_CAMERA_ONLY=1 runs the camera folder alone (5 rounds);
// =maker only the thumbnail maker's passes over it, =loader only our
// loader's rounds over it (to profile either).
// BROWSER_THUMBNAILS_WORKERS=N runs the loader with N makers (default: the
// program's own choice, one per core less one).

#include <sys/resource.h>
#include <turbojpeg.h>

#include <cstddef>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "appcore/FileKinds.h"
#include "bench/BenchCommon.h"
#include "browser/FolderModel.h"
#include "browser/ThumbnailLoader.h"
#include "browser/ThumbnailMaker.h"
#include "platform/ui/Dib.h"
#include "platform/HeapReuse.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLargeCount = 500;
constexpr int kSmallCount = 10000;
constexpr int kLargeWidth = 4000, kLargeHeight = 3000;
constexpr int kSmallWidth = 320, kSmallHeight = 240;
constexpr int kExifThumbWidth = 160, kExifThumbHeight = 120;
constexpr int kCell = 72;        // image area of the default 80-pixel thumbnails
constexpr int kCellPitch = 88;   // cells are this far apart
constexpr int kScreenWidth = 1600, kScreenHeight = 1200;
// Cells that show on the screen, and the loader's page (two more rows and
// columns).
constexpr int kScreenCells = (kScreenWidth / kCellPitch) * (kScreenHeight / kCellPitch);
constexpr int kPageCells = (kScreenWidth / kCellPitch + 2) * (kScreenHeight / kCellPitch + 2);
constexpr int kContents = 8;  // distinct picture contents, each encoded many ways
constexpr int kCameraCount = 281;
// Camera picture sizes of 1 to 6 megapixels, as compact cameras and phones
// write them.
struct CameraSize {
  int width, height;
};
constexpr CameraSize kCameraSizes[] = {{1280, 960}, {1600, 1200}, {2048, 1536}, {2272, 1704},
                                       {2592, 1944}, {2816, 2112}, {1632, 1224}, {2304, 1728}};

// BROWSER_THUMBNAILS_LIMIT: "N" caps both folders, "N,M" the large and
// the small one apart.
int Limit(int count, bool small) {
  const char* cap = std::getenv("BROWSER_THUMBNAILS_LIMIT");
  if (!cap || !*cap) return count;
  const char* comma = std::strchr(cap, ',');
  const int n = std::atoi(small && comma ? comma + 1 : cap);
  return n > 0 ? std::min(n, count) : count;
}

// BROWSER_THUMBNAILS_CAMERA_ONLY=1: only the camera folder.
bool CameraOnly() {
  const char* only = std::getenv("BROWSER_THUMBNAILS_CAMERA_ONLY");
  return only && *only && *only != '0';
}

bool CameraOnlyIs(const char* what) {
  const char* only = std::getenv("BROWSER_THUMBNAILS_CAMERA_ONLY");
  return only && std::strcmp(only, what) == 0;
}
bool MakerOnly() { return CameraOnlyIs("maker"); }
bool LoaderOnly() { return CameraOnlyIs("loader"); }

// BROWSER_THUMBNAILS_DUMP=DIR: the camera pictures' decoded thumbnails are
// written there as PPM files, to compare the look of two builds.
const char* DumpFolder() {
  const char* dir = std::getenv("BROWSER_THUMBNAILS_DUMP");
  return dir && *dir ? dir : nullptr;
}

// The loader's makers: BROWSER_THUMBNAILS_WORKERS, else the program's default.
int WorkerSetting() {
  const char* workers = std::getenv("BROWSER_THUMBNAILS_WORKERS");
  return workers && *workers ? std::max(std::atoi(workers), 0) : 0;
}

uint32_t NextRandom(uint32_t& seed) {
  seed = seed * 1103515245u + 12345u;
  return seed >> 16;
}

// Photo-like content: smooth colour fields with edges and fine noise.
void MakeContent(int index, int w, int h, std::vector<unsigned char>& px) {
  px.resize(static_cast<size_t>(w) * h * 3);
  uint32_t seed = 11u + static_cast<uint32_t>(index) * 7919u;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char* p = &px[(static_cast<size_t>(y) * w + x) * 3];
      const int n = static_cast<int>(NextRandom(seed) % 13) - 6;
      const int field = (x * 5 / w) * 3 + (y * 4 / h) + index;
      const int c[3] = {(field * 53) % 160 + x * 90 / w + n, (field * 97) % 160 + y * 90 / h + n,
                        (field * 31) % 160 + (x + y) * 60 / (w + h) + n};
      for (int k = 0; k < 3; ++k) p[k] = static_cast<unsigned char>(std::clamp(c[k], 0, 255));
    }
  }
}

// A box-filtered copy (w x h to tw x th) for the embedded thumbnails.
std::vector<unsigned char> Shrink(const std::vector<unsigned char>& px, int w, int h, int tw, int th) {
  std::vector<unsigned char> out(static_cast<size_t>(tw) * th * 3);
  for (int y = 0; y < th; ++y) {
    for (int x = 0; x < tw; ++x) {
      const int sx0 = x * w / tw, sx1 = (x + 1) * w / tw, sy0 = y * h / th, sy1 = (y + 1) * h / th;
      unsigned sum[3] = {0, 0, 0}, n = 0;
      for (int sy = sy0; sy < sy1; sy += 4) {
        for (int sx = sx0; sx < sx1; sx += 4) {
          const unsigned char* p = &px[(static_cast<size_t>(sy) * w + sx) * 3];
          for (int k = 0; k < 3; ++k) sum[k] += p[k];
          ++n;
        }
      }
      for (int k = 0; k < 3; ++k) out[(static_cast<size_t>(y) * tw + x) * 3 + k] = static_cast<unsigned char>(sum[k] / n);
    }
  }
  return out;
}

bool Compress(const std::vector<unsigned char>& px, int w, int h, int quality, bool progressive,
              std::vector<unsigned char>* out) {
  tjhandle tj = tjInitCompress();
  unsigned char* data = nullptr;
  unsigned long size = 0;
  const bool ok = tj && tjCompress2(tj, px.data(), w, 0, h, TJPF_RGB, &data, &size, TJSAMP_420, quality,
                                    progressive ? TJFLAG_PROGRESSIVE : 0) == 0;
  if (tj) tjDestroy(tj);
  if (ok) out->assign(data, data + size);
  tjFree(data);
  return ok;
}

void Put16(std::vector<unsigned char>& b, unsigned v) {
  b.push_back(static_cast<unsigned char>(v));
  b.push_back(static_cast<unsigned char>(v >> 8));
}
void Put32(std::vector<unsigned char>& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// An EXIF segment (little-endian TIFF) with an orientation in IFD0 and a
// JPEG thumbnail in IFD1, placed right after the picture's SOI marker.
std::vector<unsigned char> WithExifThumbnail(const std::vector<unsigned char>& jpeg,
                                             const std::vector<unsigned char>& thumb) {
  std::vector<unsigned char> tiff = {'I', 'I', 42, 0};
  Put32(tiff, 8);                  // IFD0
  Put16(tiff, 1);                  // one entry
  Put16(tiff, 0x0112), Put16(tiff, 3), Put32(tiff, 1), Put32(tiff, 1);  // orientation: upright
  const unsigned ifd1 = 8 + 2 + 12 + 4;
  Put32(tiff, ifd1);
  Put16(tiff, 3);
  const unsigned data = ifd1 + 2 + 3 * 12 + 4;
  Put16(tiff, 0x0103), Put16(tiff, 3), Put32(tiff, 1), Put32(tiff, 6);  // JPEG compression
  Put16(tiff, 0x0201), Put16(tiff, 4), Put32(tiff, 1), Put32(tiff, data);
  Put16(tiff, 0x0202), Put16(tiff, 4), Put32(tiff, 1), Put32(tiff, static_cast<unsigned>(thumb.size()));
  Put32(tiff, 0);
  tiff.insert(tiff.end(), thumb.begin(), thumb.end());
  // SOI, the APP1 marker and length, "Exif\0\0", the TIFF block, the rest.
  static constexpr unsigned char kExifId[6] = {'E', 'x', 'i', 'f', 0, 0};
  const size_t length = 2 + sizeof(kExifId) + tiff.size();
  std::vector<unsigned char> out(2 + 2 + length + (jpeg.size() - 2));
  unsigned char* p = out.data();
  std::memcpy(p, jpeg.data(), 2);
  p += 2;
  const unsigned char marker[4] = {0xFF, 0xE1, static_cast<unsigned char>(length >> 8),
                                   static_cast<unsigned char>(length & 0xFF)};
  std::memcpy(p, marker, sizeof(marker));
  p += sizeof(marker);
  std::memcpy(p, kExifId, sizeof(kExifId));
  p += sizeof(kExifId);
  std::memcpy(p, tiff.data(), tiff.size());
  p += tiff.size();
  std::memcpy(p, jpeg.data() + 2, jpeg.size() - 2);
  return out;
}

bool WriteFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

// The large folder: picture i is content i % 8, quality varied so that no
// two files are alike; every fourth carries an EXIF thumbnail, every
// fourth (offset by one) is progressive.
bool MakeLarge(const fs::path& exifDir, const fs::path& plainDir, int count, std::vector<std::string>* exifFiles,
               std::vector<std::string>* plainFiles) {
  std::vector<std::vector<unsigned char>> contents(kContents), thumbs(kContents);
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads(std::max(1u, std::thread::hardware_concurrency()));
  for (auto& t : threads) {
    t = std::thread([&] {
      for (int i; (i = next++) < kContents;) {
        MakeContent(i, kLargeWidth, kLargeHeight, contents[i]);
        const auto small = Shrink(contents[i], kLargeWidth, kLargeHeight, kExifThumbWidth, kExifThumbHeight);
        if (!Compress(small, kExifThumbWidth, kExifThumbHeight, 80, false, &thumbs[i])) failed = true;
      }
    });
  }
  for (auto& t : threads) t.join();
  next = 0;
  std::vector<std::string> files(static_cast<size_t>(count));
  for (auto& t : threads) {
    t = std::thread([&] {
      for (int i; (i = next++) < count && !failed;) {
        const int c = i % kContents;
        std::vector<unsigned char> jpeg;
        if (!Compress(contents[c], kLargeWidth, kLargeHeight, 80 + i % 15, i % 4 == 1, &jpeg)) {
          failed = true;
          break;
        }
        if (i % 4 == 0) jpeg = WithExifThumbnail(jpeg, thumbs[c]);
        char name[32];
        std::snprintf(name, sizeof(name), "large%04d.jpg", i);
        const fs::path dir = i % 4 == 0 ? exifDir : plainDir;
        files[static_cast<size_t>(i)] = (dir / name).string();
        if (!WriteFile(dir / name, jpeg)) failed = true;
      }
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < count; ++i) (i % 4 == 0 ? exifFiles : plainFiles)->push_back(files[static_cast<size_t>(i)]);
  return !failed;
}

// A camera file's metadata segments (APPn and COM, after the SOI marker),
// empty when it does not start as a JPEG does.
std::vector<unsigned char> MetadataSegments(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  const std::vector<unsigned char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return {};
  size_t at = 2;
  while (at + 4 <= b.size() && b[at] == 0xFF && ((b[at + 1] >= 0xE0 && b[at + 1] <= 0xEF) || b[at + 1] == 0xFE)) {
    const size_t length = (static_cast<size_t>(b[at + 2]) << 8) | b[at + 3];
    if (length < 2 || at + 2 + length > b.size()) return {};
    at += 2 + length;
  }
  return std::vector<unsigned char>(b.begin() + 2, b.begin() + static_cast<ptrdiff_t>(at));
}

// The camera folder: the metadata segments of the cameras' own files of the
// test data (EXIF with maker notes and the camera's 160 x 120 thumbnail,
// IPTC, comments) in front of pictures of 1 to 6 megapixels, baseline, the
// cameras' sampling (4:2:2 and 4:2:0) and qualities. The thumbnails in the
// EXIF segments are the cameras', not of these pictures: only their size
// and place matter here.
bool MakeCamera(const fs::path& dir, int count, std::vector<std::string>* files) {
  std::vector<std::vector<unsigned char>> segments;
  for (const char* folder : {VMB_CAMERA_EXIF, VMB_CAMERA_METADATA}) {
    std::error_code ec;
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
      if (entry.path().extension() == ".jpg") paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
      auto s = MetadataSegments(path);
      if (!s.empty()) segments.push_back(std::move(s));
    }
  }
  if (segments.empty()) return false;
  files->assign(static_cast<size_t>(count), {});
  std::atomic<int> next{0};
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads(std::max(1u, std::thread::hardware_concurrency()));
  for (auto& t : threads) {
    t = std::thread([&] {
      std::vector<unsigned char> px, jpeg;
      for (int i; (i = next++) < count && !failed;) {
        const CameraSize size = kCameraSizes[static_cast<size_t>(i) % std::size(kCameraSizes)];
        MakeContent(i % kContents, size.width, size.height, px);
        tjhandle tj = tjInitCompress();
        unsigned char* data = nullptr;
        unsigned long bytes = 0;
        const bool ok = tj && tjCompress2(tj, px.data(), size.width, 0, size.height, TJPF_RGB, &data, &bytes,
                                          i % 3 == 0 ? TJSAMP_420 : TJSAMP_422, 88 + i % 10, 0) == 0;
        if (tj) tjDestroy(tj);
        if (!ok || bytes < 4) {
          tjFree(data);
          failed = true;
          break;
        }
        // SOI, the camera's segments, then the picture without its SOI and
        // its JFIF segment.
        size_t skip = 2;
        if (data[2] == 0xFF && data[3] == 0xE0 && bytes > 6)
          skip = 4 + ((static_cast<size_t>(data[4]) << 8) | data[5]);  // SOI, marker, segment
        if (skip > bytes) {
          tjFree(data);
          failed = true;
          break;
        }
        const auto& s = segments[static_cast<size_t>(i) % segments.size()];
        jpeg.assign(data, data + 2);
        jpeg.insert(jpeg.end(), s.begin(), s.end());
        jpeg.insert(jpeg.end(), data + skip, data + bytes);
        tjFree(data);
        char name[32];
        std::snprintf(name, sizeof(name), "camera%04d.jpg", i);
        (*files)[static_cast<size_t>(i)] = (dir / name).string();
        if (!WriteFile(dir / name, jpeg)) failed = true;
      }
    });
  }
  for (auto& t : threads) t.join();
  return !failed;
}

bool MakeSmall(const fs::path& dir, int count) {
  std::vector<std::vector<unsigned char>> encoded(kContents);
  std::vector<unsigned char> px;
  for (int c = 0; c < kContents; ++c) {
    MakeContent(c, kSmallWidth, kSmallHeight, px);
    if (!Compress(px, kSmallWidth, kSmallHeight, 85, false, &encoded[c])) return false;
  }
  for (int i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "small%05d.jpg", i);
    if (!WriteFile(dir / name, encoded[static_cast<size_t>(i % kContents)])) return false;
  }
  return true;
}

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Resident memory of this process now, in MiB.
double ResidentMiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024.0;
  }
  return 0;
}

struct RunFigures {
  int items = 0;
  double open = 0;         // seconds to open the folder (enumerate, merge, sort)
  double firstScreen = 0;  // seconds from opening to the first screen of thumbnails
  double all = 0;          // seconds from opening to the end of the pass
  double cpu = 0;          // CPU seconds of the process over the run
  double baseMiB = 0;      // resident memory before the run
  double peakMiB = 0;      // resident memory at its highest during the run
  bool ok = false;
};

// Opens `folder` in a fresh model over the cache in `cacheFolder` and lets
// the loader run one pass.
RunFigures Run(const fs::path& folder, const fs::path& cacheFolder, bool useExifThumbnail = true) {
  RunFigures f;
  std::mutex mutex;
  std::condition_variable cv;
  std::set<int32_t> shown;
  int screen = 0;
  bool passDone = false;
  Clock::time_point start, firstScreen, end;
  CFolderModel model;
  FolderModelSettings settings;
  settings.showFolders = false;
  settings.thumbnailWorkers = WorkerSetting();
  settings.useExifThumbnail = useExifThumbnail;
  model.SetSettings(settings);
  model.SetPostProcs(
      [&](UINT message, WPARAM wParam, LPARAM) {
        if (message != WM_BROWSER_ITEMCHANGED) return;
        std::lock_guard lock(mutex);
        const auto index = static_cast<int32_t>(wParam);
        if (index < screen && shown.insert(index).second && static_cast<int>(shown.size()) == screen) {
          firstScreen = Clock::now();
          cv.notify_all();
        }
      },
      [&](UINT message, WPARAM, LPARAM lParam) {
        if (message != WM_BROWSER_LOADERPROGRESS || lParam != 100) return;
        std::lock_guard lock(mutex);
        if (!passDone) end = Clock::now();
        passDone = true;
        cv.notify_all();
      });
  if (!model.StartThreads(cacheFolder.string(), -1, TRUE)) return f;
  model.SetCellSize({kCell, kCell});
  model.SetPageEstimate(kPageCells);
  model.SetVisibleRange(0, kScreenCells);
  const double cpu0 = CpuSeconds();
  f.baseMiB = ResidentMiB();
  double peak = f.baseMiB;
  start = Clock::now();
  model.PauseLoader();
  model.Open(folder.string(), FALSE);
  f.open = std::chrono::duration<double>(Clock::now() - start).count();
  f.items = model.GetSize();
  {
    std::lock_guard lock(mutex);
    screen = std::min(f.items, kScreenCells);
    // What the opening read back already is drawn with the list.
    model.WithItems([&] {
      for (int32_t i = 0; i < screen; ++i) {
        if (model.GetItem(i)->thumb.Held()) shown.insert(i);
      }
    });
    if (static_cast<int>(shown.size()) == screen) firstScreen = Clock::now();
  }
  model.WakeLoader();
  {
    std::unique_lock lock(mutex);
    while (!passDone) {
      cv.wait_for(lock, std::chrono::milliseconds(10));
      // Read without the lock: the loader's callback takes it, under the
      // model's own lock, for every thumbnail it posts.
      lock.unlock();
      peak = std::max(peak, ResidentMiB());
      lock.lock();
    }
    f.ok = static_cast<int>(shown.size()) == screen;
  }
  model.PauseLoader();
  f.cpu = CpuSeconds() - cpu0;
  f.peakMiB = std::max(peak, ResidentMiB());
  f.firstScreen = f.ok ? std::chrono::duration<double>(firstScreen - start).count() : 0;
  f.all = std::chrono::duration<double>(end - start).count();
  model.StopThreads();
  return f;
}

void Print(const char* name, const RunFigures& f) {
  if (!f.ok) {
    std::printf("  %-12s did not show its first screen\n", name);
    return;
  }
  std::printf("  %-10s %6d items  open %6.3f s  first screen %6.3f s  pass %7.3f s  cpu %7.3f s  "
              "peak %6.1f MiB (+%.1f)\n",
              name, f.items, f.open, f.firstScreen, f.all, f.cpu, f.peakMiB, f.peakMiB - f.baseMiB);
}

double ChildrenCpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Rounds {
  std::vector<RunFigures> ours;
  std::vector<double> vipsWall, vipsCpu;
  bool vipsRan = true;
};

// Our cold pass over `folder` (an empty cache each round) and vipsthumbnail
// on one thread over the same files, in turn round by round.
Rounds CompareCold(const fs::path& folder, const std::vector<std::string>& files, const fs::path& work, int rounds,
                   bool useExifThumbnail = true) {
  Rounds out;
  out.vipsRan = !LoaderOnly();
  for (int r = 0; r < rounds; ++r) {
    for (int j = 0; j < 2; ++j) {
      vmbbench::EvictFromPageCache(files);
      if ((j + r) % 2 == 0 || LoaderOnly()) {
        const fs::path cache = work / ("cache-" + folder.filename().string() + (useExifThumbnail ? "-" : "-noexif-") +
                                       std::to_string(r) + (LoaderOnly() ? "-" + std::to_string(j) : ""));
        out.ours.push_back(Run(folder, cache, useExifThumbnail));
      } else {
        const fs::path vipsOut = work / "vips";
        std::error_code ec;
        fs::remove_all(vipsOut, ec);
        fs::create_directories(vipsOut);
        std::vector<std::string> argv = {"vipsthumbnail", "--vips-concurrency=1", "--size", std::to_string(kCell),
                                         "-o", (vipsOut / "%s.jpg").string()};
        argv.insert(argv.end(), files.begin(), files.end());
        const double cpu0 = ChildrenCpuSeconds();
        const auto t0 = Clock::now();
        out.vipsRan = vmbbench::RunProgram(argv) && out.vipsRan;
        out.vipsWall.push_back(std::chrono::duration<double>(Clock::now() - t0).count());
        out.vipsCpu.push_back(ChildrenCpuSeconds() - cpu0);
      }
    }
  }
  return out;
}

// The thumbnail maker alone, on this thread, over `files` (EXIF thumbnails
// not used), the files in the file cache: processor seconds per picture of
// each of `rounds` passes. With `dump`, each thumbnail of the first pass is
// written there as a PPM file.
std::vector<double> MakerAlone(const std::vector<std::string>& files, int rounds, const char* dump) {
  std::vector<double> perPicture;
  CThumbnailMaker maker(CThumbnailMaker::Settings{false});
  for (int r = 0; r < rounds; ++r) {
    const double cpu0 = CpuSeconds();
    for (const std::string& file : files) {
      BROWSERITEM item;
      InitBrowserItem(&item);
      std::snprintf(item.szName, sizeof(item.szName), "%s", fs::path(file).filename().c_str());
      item.nKind = BI_KIND_IMAGE;
      CThumbnailLoader::Made made;
      made.flags = item.dwFlags;
      made.kind = item.nKind;
      if (!maker.Create(file, {kCell, kCell}, nullptr, &made) || made.dib.empty()) {
        std::printf("  no thumbnail of %s\n", file.c_str());
        continue;
      }
      platform::ui::DibInfo info;
      if (r != 0 || !dump || !platform::ui::ParseDibHeader(made.dib, info)) continue;
      std::ofstream ppm(fs::path(dump) / (fs::path(file).stem().string() + ".ppm"), std::ios::binary);
      ppm << "P6\n" << info.width << " " << info.height << "\n255\n";
      for (int y = 0; y < info.height; ++y) {
        const auto row = platform::ui::DibRow(std::span<const uint8_t>(made.dib), info, y);
        for (size_t x = 0; x < static_cast<size_t>(info.width); ++x) {
          const char rgb[3] = {static_cast<char>(row[x * 3 + 2]), static_cast<char>(row[x * 3 + 1]),
                               static_cast<char>(row[x * 3])};
          ppm.write(rgb, 3);
        }
      }
    }
    perPicture.push_back((CpuSeconds() - cpu0) / static_cast<double>(files.size()));
  }
  return perPicture;
}

// The floor under both sides' work: libjpeg-turbo alone decoding each of
// `files` at the smallest n/8 scale that covers the cell (as both sides
// read), a new decompressor for each, from the file in one read, on this
// thread; processor seconds per picture of each pass.
struct JpegFailed {};
[[noreturn]] void ThrowJpeg(j_common_ptr) { throw JpegFailed{}; }

std::vector<double> DecodeAlone(const std::vector<std::string>& files, int rounds) {
  std::vector<double> perPicture;
  std::vector<unsigned char> bytes, rows;
  for (int r = 0; r < rounds; ++r) {
    const double cpu0 = CpuSeconds();
    for (const std::string& file : files) {
      std::ifstream f(file, std::ios::binary);
      bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
      jpeg_decompress_struct d{};
      jpeg_error_mgr err{};
      d.err = jpeg_std_error(&err);
      err.error_exit = ThrowJpeg;
      try {
        jpeg_create_decompress(&d);
        jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
        jpeg_read_header(&d, TRUE);
        // The smallest n/8 at which the picture, fitted into the cell, still
        // covers it.
        const unsigned longer = std::max(d.image_width, d.image_height);
        unsigned eighths = 8;
        while (eighths > 1 && (eighths - 1) * longer >= 8u * kCell) --eighths;
        d.scale_num = eighths;
        d.scale_denom = 8;
        jpeg_start_decompress(&d);
        const size_t stride = static_cast<size_t>(d.output_width) * d.output_components;
        rows.resize(stride * d.output_height);
        while (d.output_scanline < d.output_height) {
          JSAMPROW row = rows.data() + stride * d.output_scanline;
          jpeg_read_scanlines(&d, &row, 1);
        }
        jpeg_finish_decompress(&d);
      } catch (const JpegFailed&) {
        std::printf("  libjpeg-turbo could not read %s\n", file.c_str());
      }
      jpeg_destroy_decompress(&d);
    }
    perPicture.push_back((CpuSeconds() - cpu0) / static_cast<double>(files.size()));
  }
  return perPicture;
}

// Prints our cold-disk figures beside vipsthumbnail's (min / median / max
// of the rounds); true when every run showed its first screen. `likeForLike`
// false says the two sides did not do the same work.
bool PrintComparison(const char* what, int count, const Rounds& r, bool likeForLike,
                     const char* unlike = "ours reads each file's 160 x 120 EXIF thumbnail, "
                                          "vipsthumbnail decodes the 12 MP picture") {
  std::vector<double> wall, cpu, first, cores, wallRatio, cpuRatio;
  bool ok = true;
  for (size_t i = 0; i < r.ours.size(); ++i) {
    const RunFigures& f = r.ours[i];
    ok = ok && f.ok;
    wall.push_back(f.all);
    cpu.push_back(f.cpu);
    first.push_back(f.firstScreen);
    if (f.all > 0) cores.push_back(f.cpu / f.all);
    if (i < r.vipsWall.size() && f.all > 0 && f.cpu > 0) {
      wallRatio.push_back(r.vipsWall[i] / f.all);
      cpuRatio.push_back(r.vipsCpu[i] / f.cpu);
    }
  }
  std::printf("\n%s (%d pictures), cold cache and cold disk, %zu rounds in turn with vipsthumbnail "
              "(min / median / max)\n",
              what, count, r.ours.size());
  if (!likeForLike)
    std::printf("  NOT like for like: %s\n", unlike);
  if (!ok) {
    std::printf("  ours did not show its first screen in every round\n");
    return false;
  }
  std::vector<double> above;
  for (const RunFigures& f : r.ours) above.push_back(f.peakMiB - f.baseMiB);
  std::printf("  ours:           first screen %s s, pass %s s, cpu %s s, cores used %s, %.1f pictures/s, "
              "peak +%.1f MiB (highest +%.1f)\n",
              vmbbench::Spread(first, 1, 3).c_str(), vmbbench::Spread(wall, 1, 3).c_str(),
              vmbbench::Spread(cpu, 1, 3).c_str(), vmbbench::Spread(cores, 1, 1).c_str(),
              count / vmbbench::Median(wall), vmbbench::Median(above), *std::max_element(above.begin(), above.end()));
  if (!r.vipsRan) {
    std::printf("  vipsthumbnail %s\n", LoaderOnly() ? "not run" : "could not be run");
    return true;
  }
  std::vector<double> vipsCores;
  for (size_t i = 0; i < r.vipsWall.size(); ++i)
    if (r.vipsWall[i] > 0) vipsCores.push_back(r.vipsCpu[i] / r.vipsWall[i]);
  std::printf("  vipsthumbnail:  pass %s s, cpu %s s, cores used %s (--vips-concurrency=1), %.1f pictures/s\n",
              vmbbench::Spread(r.vipsWall, 1, 3).c_str(), vmbbench::Spread(r.vipsCpu, 1, 3).c_str(),
              vmbbench::Spread(vipsCores, 1, 1).c_str(), count / vmbbench::Median(r.vipsWall));
  std::printf("  cpu time vipsthumbnail / cpu time ours:   %s   (above 1: ours does more a core; target >= 1)\n",
              vmbbench::Spread(cpuRatio).c_str());
  std::vector<double> oursOverVips;
  for (double v : cpuRatio) oursOverVips.push_back(1 / v);
  std::printf("  cpu time ours / cpu time vipsthumbnail:   %s   (below 1: ours needs less processor time)\n",
              vmbbench::Spread(oursOverVips).c_str());
  std::printf("  real time vipsthumbnail / real time ours: %s   (above 1: ours is faster; target >= 5)\n",
              vmbbench::Spread(wallRatio).c_str());
  return true;
}

}  // namespace

int main() {
  // As the program does at its start.
  platform::KeepFreedMemoryForReuse();
  const fs::path root = vmbbench::MakeScratchFolder("browser_thumbnails");
  if (root.empty()) return 1;
  const fs::path exifLarge = root / "large-exif", plainLarge = root / "large-plain", small = root / "small";
  fs::create_directories(exifLarge);
  fs::create_directories(plainLarge);
  fs::create_directories(small);
  appcore::BuildImageExtensionList();
  const int largeCount = CameraOnly() ? 0 : Limit(kLargeCount, false);
  const int smallCount = CameraOnly() ? 0 : Limit(kSmallCount, true);
  std::vector<std::string> exifFiles, plainFiles;
  auto t0 = Clock::now();
  if (!MakeLarge(exifLarge, plainLarge, largeCount, &exifFiles, &plainFiles) || !MakeSmall(small, smallCount)) {
    std::fprintf(stderr, "could not make the pictures in %s\n", root.c_str());
    fs::remove_all(root);
    return 1;
  }
  std::printf("made %d pictures of %dx%d and %d of %dx%d in %.1f s; cell %dx%d, %d cells a screen, page %d\n",
              largeCount, kLargeWidth, kLargeHeight, smallCount, kSmallWidth, kSmallHeight,
              std::chrono::duration<double>(Clock::now() - t0).count(), kCell, kCell, kScreenCells, kPageCells);
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  const int usable = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
  std::printf("both sides run on cores %s (%d of the machine's %u); the loader makes thumbnails on %d threads\n",
              vmbbench::CoresUsed().c_str(), usable, std::thread::hardware_concurrency(),
              CThumbnailLoader::ResolveWorkerCount(WorkerSetting()));
  std::printf("%s\n", vmbbench::LoadNote().c_str());

  const int rounds = 3;
  // The camera folder, with the EXIF thumbnails as the program uses them
  // and without (every picture decoded, the same work as vipsthumbnail's).
  {
    const fs::path camera = root / "camera";
    fs::create_directories(camera);
    std::vector<std::string> cameraFiles;
    const int cameraCount = Limit(kCameraCount, false);
    if (!MakeCamera(camera, cameraCount, &cameraFiles)) {
      std::fprintf(stderr, "could not make the camera pictures in %s\n", camera.c_str());
      fs::remove_all(root);
      return 1;
    }
    const int cameraRounds = CameraOnly() ? 5 : rounds;
    std::vector<double> alone, decode, ratio;
    for (int r = 0; r < (LoaderOnly() ? 0 : cameraRounds); ++r) {
      alone.push_back(MakerAlone(cameraFiles, 1, r == 0 ? DumpFolder() : nullptr)[0]);
      decode.push_back(DecodeAlone(cameraFiles, 1)[0]);
      ratio.push_back(alone.back() / decode.back());
    }
    if (!LoaderOnly()) {
      std::printf("\ncamera JPEGs on one thread, files in the file cache, processor time a picture, %d passes in "
                  "turn (min / median / max):\n",
                  cameraRounds);
      std::printf("  the thumbnail maker, every picture decoded:       %s ms\n",
                  vmbbench::Spread(alone, 1000, 2).c_str());
      std::printf("  libjpeg-turbo alone decoding at the same scale:  %s ms\n",
                  vmbbench::Spread(decode, 1000, 2).c_str());
      std::printf("  time maker / time libjpeg-turbo decode:          %s\n", vmbbench::Spread(ratio).c_str());
    }
    // What a file costs besides its decoding: the same over the cameras'
    // own files of the test data, whose pictures are 64 x 48 (the metadata
    // in front is the cameras' whole), each read many times.
    std::vector<std::string> fixtures;
    {
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(VMB_CAMERA_EXIF, ec))
        if (entry.path().extension() == ".jpg") fixtures.push_back(entry.path().string());
      std::vector<std::string> many;
      for (int k = 0; k < 100; ++k) many.insert(many.end(), fixtures.begin(), fixtures.end());
      fixtures.swap(many);
    }
    if (!fixtures.empty() && !LoaderOnly()) {
      std::vector<double> fixedMaker, fixedDecode;
      for (int r = 0; r < cameraRounds; ++r) {
        fixedMaker.push_back(MakerAlone(fixtures, 1, nullptr)[0]);
        fixedDecode.push_back(DecodeAlone(fixtures, 1)[0]);
      }
      std::printf("  the same over the cameras' own 64 x 48 files (%zu reads): maker %s ms, libjpeg-turbo %s ms\n",
                  fixtures.size(), vmbbench::Spread(fixedMaker, 1000, 3).c_str(),
                  vmbbench::Spread(fixedDecode, 1000, 3).c_str());
    }
    if (MakerOnly()) {
      fs::remove_all(root);
      return 0;
    }
    const Rounds decoded = CompareCold(camera, cameraFiles, root, cameraRounds, false);
    bool cameraOk = PrintComparison("camera JPEGs of 1 to 6 MP, every picture decoded (EXIF thumbnails not used)",
                                    cameraCount, decoded, true);
    const Rounds asShown = CompareCold(camera, cameraFiles, root, cameraRounds, true);
    cameraOk = PrintComparison("the same camera JPEGs, EXIF thumbnails used as the program does", cameraCount, asShown,
                               false, "ours reads the 160 x 120 EXIF thumbnail where it is large enough, "
                               "vipsthumbnail decodes the picture") && cameraOk;
    if (CameraOnly()) {
      std::printf("%s\n", vmbbench::LoadNote().c_str());
      fs::remove_all(root);
      return cameraOk ? 0 : 1;
    }
  }
  const Rounds exifCold = CompareCold(exifLarge, exifFiles, root, rounds);
  bool ok = PrintComparison("large pictures with an EXIF thumbnail", static_cast<int>(exifFiles.size()), exifCold,
                            false);
  const Rounds plainCold = CompareCold(plainLarge, plainFiles, root, rounds);
  ok = PrintComparison("large pictures without one (a third progressive)", static_cast<int>(plainFiles.size()),
                       plainCold, true) && ok;

  // The large pictures as a person keeps them, all in one folder (linked to
  // the files above, not copied): our cold rounds alone, then warm.
  const fs::path wholeLarge = root / "large";
  fs::create_directories(wholeLarge);
  for (const auto* files : {&exifFiles, &plainFiles}) {
    for (const std::string& file : *files) {
      std::error_code ec;
      fs::create_hard_link(file, wholeLarge / fs::path(file).filename(), ec);
      if (ec) fs::copy_file(file, wholeLarge / fs::path(file).filename(), ec);
    }
  }
  // Cold disk and cold cache each round; then the thumbnail cache alone
  // cold, with the pictures in the file cache.
  std::vector<std::string> allFiles = exifFiles;
  allFiles.insert(allFiles.end(), plainFiles.begin(), plainFiles.end());
  std::vector<double> wholeFirst, wholePass, wholeFirstWarmDisk, wholePassWarmDisk;
  for (int r = 0; r < rounds; ++r) {
    vmbbench::EvictFromPageCache(allFiles);
    const RunFigures f = Run(wholeLarge, root / ("cache-large-disk-" + std::to_string(r)));
    ok = f.ok && ok;
    wholeFirst.push_back(f.firstScreen);
    wholePass.push_back(f.all);
  }
  for (int r = 0; r < rounds; ++r) {
    const RunFigures f = Run(wholeLarge, root / ("cache-large-" + std::to_string(r)));
    ok = f.ok && ok;
    wholeFirstWarmDisk.push_back(f.firstScreen);
    wholePassWarmDisk.push_back(f.all);
  }
  std::printf("\nall %d large pictures in one folder, %d rounds (min / median / max)\n", largeCount, rounds);
  std::printf("  cold cache, cold disk:  first screen %s s (target <= 1.5 s on 8 cores), pass %s s\n",
              vmbbench::Spread(wholeFirst, 1, 3).c_str(), vmbbench::Spread(wholePass, 1, 3).c_str());
  std::printf("  cold cache, warm disk:  first screen %s s, pass %s s\n",
              vmbbench::Spread(wholeFirstWarmDisk, 1, 3).c_str(), vmbbench::Spread(wholePassWarmDisk, 1, 3).c_str());

  // Warm: a fresh model over the cache the last cold round left.
  auto warmOf = [&](const fs::path& folder) {
    return Run(folder, root / ("cache-" + folder.filename().string() + "-" + std::to_string(rounds - 1)));
  };
  std::printf("\nwarm cache (a fresh model over the cache of the last cold round)\n");
  const RunFigures exifWarm = warmOf(exifLarge);
  Print("EXIF thumb", exifWarm);
  const RunFigures plainWarm = warmOf(plainLarge);
  Print("no EXIF", plainWarm);
  const RunFigures wholeWarm = warmOf(wholeLarge);
  Print("all large", wholeWarm);
  std::printf("\nsmall folder (%d pictures)\n", smallCount);
  const RunFigures smallCold = Run(small, root / "cache-small");
  Print("cold cache", smallCold);  // the pictures in the file cache
  const RunFigures smallWarm = Run(small, root / "cache-small");
  Print("warm cache", smallWarm);

  std::printf("\nfirst screen with a cold cache over the same with a warm cache (above 1: warm is faster)\n");
  auto speedup = [](const char* what, double cold, double warm) {
    if (cold > 0 && warm > 0) std::printf("  %-40s time cold / time warm %8.1f   (target >= 20)\n", what, cold / warm);
  };
  auto coldFirst = [](const Rounds& r) {
    std::vector<double> v;
    for (const auto& f : r.ours) v.push_back(f.firstScreen);
    return vmbbench::Median(v);
  };
  speedup("large with EXIF thumbnails (cold disk):", coldFirst(exifCold), exifWarm.firstScreen);
  speedup("large without (cold disk):", coldFirst(plainCold), plainWarm.firstScreen);
  speedup("large, one folder (warm disk):", vmbbench::Median(wholeFirstWarmDisk), wholeWarm.firstScreen);
  speedup("small folder (warm disk):", smallCold.firstScreen, smallWarm.firstScreen);
  speedup("small folder, whole pass (warm disk):", smallCold.all, smallWarm.all);
  if (smallWarm.ok)
    std::printf("  small folder, first screen warm:  %.3f s   (target < 0.5 s)\n", smallWarm.firstScreen);

  fs::remove_all(root);
  return ok && exifWarm.ok && plainWarm.ok && wholeWarm.ok && smallCold.ok && smallWarm.ok ? 0 : 1;
}
