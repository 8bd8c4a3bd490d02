// Builds a bridge image (UDF 1.02, ISO 9660 and Joliet) of a tree of 2,000
// sparse files (20 folders of 100) into an image file, ours through the
// image tree, the builder and a drive that is the image file, and xorriso's
// "-as mkisofs -J" on the same tree (xorriso writes no UDF: its mkisofs
// emulation refuses "-udf", so it builds the ISO 9660 and Joliet trees only). The two run in turn, the one that
// goes first changing each round; the image is removed after each run and
// not timed. Prints each one's MB/s of source data and the median ratio of
// xorriso's time over ours (above 1 ours is faster).

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "FileDrive.h"
#include "bench/BenchCommon.h"
#include "kdvdrec/image/KudfFileSystem.h"

namespace fs = std::filesystem;
using namespace kdvdrec;

namespace {

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;

long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  const long value = text && *text ? std::strtol(text, nullptr, 10) : fallback;
  return value > 0 ? value : fallback;
}

// The tree, made once: sparse files of sizes around the average.
bool MakeTree(const fs::path& root, std::int64_t totalBytes) {
  const std::int64_t average = totalBytes / (kFolders * kFilesPerFolder);
  for (int d = 0; d < kFolders; ++d) {
    const fs::path folder = root / ("day " + std::to_string(d));
    fs::create_directories(folder);
    for (int n = 0; n < kFilesPerFolder; ++n) {
      const std::int64_t size = average / 2 + average * ((n * 37) % 100) / 100;
      const std::string path = (folder / ("IMG_" + std::to_string(d * kFilesPerFolder + n) + ".JPG")).string();
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0) return false;
      const bool ok = ::write(fd, "\xFF\xD8", 2) == 2 && ::ftruncate(fd, size) == 0;
      ::close(fd);
      if (!ok) return false;
    }
  }
  return true;
}

bool BuildOurs(const fs::path& tree, const fs::path& image) {
  auto root = CreateImageRoot(NowTime());
  int index = 0;
  ImageItemInfo info;
  IKdvdFileFolder* folder = nullptr;
  if (FAILED(root->folder->AddTreeA(tree.c_str(), nullptr, nullptr, 0, &index, &info, &folder))) return false;
  CChunkStream vmg, rm;
  vmg.WriteZeros(kSectorBytes);
  rm.WriteZeros(kRmIfoBytes);
  KudfBuildInput in;
  in.root = root.get();
  in.label = "PHOTOS";
  in.wideLabel = u"Photos";
  in.flags = kBuildJoliet;
  in.vmgIfo = &vmg;
  in.vmgIfoSize = vmg.Size();
  in.rmIfo = &rm;
  kdvdrec_test::FileDrive drive(image.string(), 512);
  CDriveSectorBuffer buffer(&drive);
  if (FAILED(buffer.Open(kDefaultDataAreaStart, 0))) return false;
  CKudfFileSystem fileSystem;
  const HRESULT hr = fileSystem.Build(in, buffer);
  return SUCCEEDED(hr) && SUCCEEDED(buffer.Close(0));
}

}  // namespace

int main() {
  const std::int64_t totalBytes = EnvNumber("ISO_BUILD_MB", 4096) * 1024 * 1024;
  const int rounds = static_cast<int>(EnvNumber("ISO_BUILD_ROUNDS", 3));
  const fs::path scratch = vmbbench::MakeScratchFolder("bench-iso-build");
  const fs::path tree = scratch / "pictures";
  if (scratch.empty() || !MakeTree(tree, totalBytes)) {
    std::fprintf(stderr, "the source tree cannot be made\n");
    return 1;
  }
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  const fs::path ours = scratch / "ours.img";
  const fs::path peer = scratch / "xorriso.iso";
  bool oursOk = true, peerOk = true;
  const vmbbench::Alternated t = vmbbench::Alternate(
      rounds,
      [&] {
        oursOk = BuildOurs(tree, ours) && oursOk;
        std::error_code ec;
        fs::remove(ours, ec);
      },
      [&] {
        peerOk = vmbbench::RunProgram({"xorriso", "-as", "mkisofs", "-quiet", "-J", "-V", "PHOTOS", "-o",
                                       peer.string(), tree.string()}) &&
                 peerOk;
        std::error_code ec;
        fs::remove(peer, ec);
      });
  std::error_code ec;
  fs::remove_all(scratch, ec);
  if (!oursOk || !peerOk) {
    std::fprintf(stderr, "%s failed\n", oursOk ? "xorriso" : "the image builder");
    return 1;
  }
  const double mb = static_cast<double>(totalBytes) / (1024.0 * 1024.0);
  std::printf("\nBridge image of %d files, %.0f MB, %d rounds (medians)\n", kFolders * kFilesPerFolder, mb, rounds);
  std::printf("  ours     %8.1f MB/s\n", mb / t.MedianA());
  std::printf("  xorriso  %8.1f MB/s\n", mb / t.MedianB());
  std::printf("  ours over xorriso: %.2f (median of the rounds' ratios)\n", t.MedianRatio());
  return 0;
}
