// Copies the whole tree of an archive into an empty folder through the file
// system manager, and unpacks the same archive into an empty folder with
// "unzip -o -q", the two in turn round by round. Two archives: 10,000 small
// entries (100 folders of 100), where the work is the entries' count, and 48
// photos of 3 to 5 MB (the camera fixtures' own metadata in front, picture
// data that compresses as little as a JPEG's does, deflated as a zip tool
// stores photos), where it is the bytes. Before each round the archive's
// time is touched, so that we read its directory anew as unzip does; the
// emptying of the target is not timed. Prints both rates (entries a
// second) and the smallest, median and largest of the rounds' ratios of
// our time to unzip's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchCommon.h"
#include "vfs/VfsManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 100;
constexpr int kFilesPerFolder = 100;
constexpr long kEntries = kFolders * kFilesPerFolder;

const fs::path& Scratch() {
  static const fs::path dir = vmbbench::MakeScratchFolder("bench-zip-copy");
  return dir;
}

const std::string& Archive() {
  static const std::string path = [] {
    const std::string zip = (Scratch() / "pictures.zip").string();
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return std::string();
    std::string content;
    for (int i = 0; i < 2048; ++i) content += static_cast<char>('A' + (i * 7 + i / 13) % 26);
    for (int d = 0; d < kFolders; ++d) {
      for (int n = 0; n < kFilesPerFolder; ++n) {
        char name[64];
        std::snprintf(name, sizeof(name), "day%03d/IMG_%05d.JPG", d, d * kFilesPerFolder + n);
        void* copy = std::malloc(content.size());
        std::memcpy(copy, content.data(), content.size());
        static_cast<char*>(copy)[n % content.size()] = static_cast<char>(n);
        zip_source_t* src = zip_source_buffer(za, copy, content.size(), 1);
        zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8);
      }
    }
    if (zip_close(za) != 0) return std::string();
    return zip;
  }();
  return path;
}

constexpr long kPhotos = 48;

// Photo-sized entries: each camera fixture's bytes up to its picture data,
// then entropy-like data (a JPEG's scan compresses by a percent or two) up
// to 3 to 5 MB, and the end-of-picture marker.
const std::string& PhotoArchive() {
  static const std::string path = [] {
    std::vector<std::string> heads;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(VMB_CAMERA_EXIF_DIR, ec)) {
      if (e.path().extension() != ".jpg") continue;
      FILE* f = std::fopen(e.path().c_str(), "rb");
      if (!f) continue;
      std::string bytes;
      char buf[65536];
      for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
      std::fclose(f);
      const size_t sos = bytes.find("\xFF\xDA");
      if (sos != std::string::npos) heads.push_back(bytes.substr(0, sos + 14));
    }
    if (heads.empty()) return std::string();
    const std::string zip = (Scratch() / "photos.zip").string();
    int err = 0;
    zip_t* za = zip_open(zip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return std::string();
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (long i = 0; i < kPhotos; ++i) {
      std::string photo = heads[static_cast<size_t>(i) % heads.size()];
      const size_t size = (3u << 20) + static_cast<size_t>(i % 5) * (512u << 10);
      photo.reserve(size);
      while (photo.size() + 2 < size) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        // Mostly random bytes with a JPEG scan's byte stuffing and some
        // repeats, so that deflate finds a little to take.
        uint8_t b = static_cast<uint8_t>(x >> 24);
        if ((x & 0x3F) == 0) b = 0;
        photo += static_cast<char>(b);
        if (b == 0xFF) photo += '\0';
      }
      photo += "\xFF\xD9";
      char name[64];
      std::snprintf(name, sizeof(name), "DCIM/%03ld_CAM/IMG_%04ld.JPG", 100 + i / 16, i);
      void* copy = std::malloc(photo.size());
      std::memcpy(copy, photo.data(), photo.size());
      zip_source_t* src = zip_source_buffer(za, copy, photo.size(), 1);
      zip_file_add(za, name, src, ZIP_FL_ENC_UTF_8);
    }
    if (zip_close(za) != 0) return std::string();
    return zip;
  }();
  return path;
}

// A new empty target folder, and the archive marked as changed.
std::string FreshTarget(const std::string& archive, const char* name) {
  const fs::path target = Scratch() / name;
  std::error_code ec;
  fs::remove_all(target, ec);
  utimensat(AT_FDCWD, archive.c_str(), nullptr, 0);
  return target.string();
}

// Ours and unzip over one archive in turn, `rounds` rounds; false when a
// copy failed.
bool Compare(const std::string& title, const std::string& archive, long entries, int rounds) {
  if (archive.empty()) {
    std::printf("%s: the archive cannot be made\n", title.c_str());
    return false;
  }
  CVfsManager manager;
  vmbbench::Figure ours, unzip;
  std::vector<double> ratios;
  bool ok = true;
  for (int r = 0; r < rounds && ok; ++r) {
    double t[2] = {};
    for (int j = 0; j < 2; ++j) {
      const int k = (j + r) % 2;
      const std::string target = FreshTarget(archive, k == 0 ? "ours" : "unzip");
      const long f0 = vmbbench::MinorFaults();
      long faults = 0;
      const auto t0 = std::chrono::steady_clock::now();
      if (k == 0) {
        ok = manager.CopyFolderTree(archive, target, nullptr) && ok;
        faults = vmbbench::MinorFaults() - f0;
      } else {
        ok = vmbbench::RunProgram({"unzip", "-o", "-q", archive, "-d", target}, &faults) && ok;
      }
      t[k] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      (k == 0 ? ours : unzip).Add(t[k], entries, faults);
    }
    ratios.push_back(t[0] / t[1]);
  }
  if (!ok) {
    std::printf("%s: a copy failed (or unzip cannot be run)\n", title.c_str());
    return false;
  }
  vmbbench::PrintComparison(title, "entry", "CVfsManager::CopyFolderTree", ours, "unzip -o -q", unzip);
  vmbbench::PrintSpread("ours / unzip time (target <= 1)", ratios);
  return true;
}

}  // namespace

int main() {
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average at start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::printf("ours and unzip both on cores %s (unzip started from here inherits them)\n", vmbbench::CoresUsed().c_str());
  bool ok = Compare(std::to_string(kEntries) + " small entries of one archive copied into an empty folder", Archive(),
                    kEntries, 5);
  ok = Compare(std::to_string(kPhotos) + " photos of 3 to 5 MB of one archive copied into an empty folder",
               PhotoArchive(), kPhotos, 5) && ok;
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  return ok ? 0 : 1;
}
