// Lists one folder of 1,000, 10,000 and 100,000 files three ways in this
// process, each reading every entry's size and time as a listing must:
//   ours:  CVfsFileFind through the manager (the disk source, then the zip
//          source's look for archives);
//   peer:  std::filesystem::directory_iterator with each entry's size and
//          time, as a plain C++ program lists a folder;
//   limit: opendir, readdir and fstatat relative to the folder.
// All three run in this process (a program started for each listing would
// weigh its start-up, not its listing), in turn round by round with the
// order turning, on a folder read once before so that all find it in the
// cache. Prints the rates (entries a second) and the smallest, median and
// largest of the rounds' ratios of our time to the peer's and the limit's.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "bench/BenchCommon.h"
#include "platform/KnownFolders.h"
#include "vfs/VfsFileFind.h"
#include "vfs/VfsManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kCounts[] = {1000, 10000, 100000};

fs::path MakeFolder(int files) {
  std::error_code ec;
  fs::path root = platform::PrivateTempRoot(ec);
  if (root.empty()) root = fs::temp_directory_path();
  const fs::path dir = root / ("bench-vfs-find-" + std::to_string(files));
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof(name), "IMG_%06d.JPG", i);
    if (FILE* f = std::fopen((dir / name).c_str(), "wb")) std::fclose(f);
  }
  return dir;
}

// Every entry's size and time, as a listing needs them; answers the count
// without the dots.
long ReaddirStat(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  const int fd = dirfd(dir);
  long count = 0;
  uint64_t sum = 0;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.' && (!e->d_name[1] || (e->d_name[1] == '.' && !e->d_name[2]))) continue;
    struct stat st {};
    if (fstatat(fd, e->d_name, &st, 0) == 0) {
      sum += static_cast<uint64_t>(st.st_size) + static_cast<uint64_t>(st.st_mtim.tv_sec);
      ++count;
    }
  }
  closedir(dir);
  benchmark::DoNotOptimize(sum);
  return count;
}

long DirectoryIterator(const std::string& folder) {
  std::error_code ec;
  long count = 0;
  uint64_t sum = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const auto size = e.file_size(ec);
    const auto time = e.last_write_time(ec);
    sum += size + static_cast<uint64_t>(time.time_since_epoch().count());
    ++count;
  }
  benchmark::DoNotOptimize(sum);
  return count;
}

long FileFind(CVfsManager& manager, const std::string& folder) {
  long count = 0;
  CVfsFileFind find(&manager);
  BOOL more = find.FindFile((folder + "/*").c_str());
  while (more) {
    more = find.FindNextFile();
    if (!find.IsDots()) ++count;
  }
  benchmark::DoNotOptimize(count);
  return count;
}

}  // namespace

int main() {
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average at start: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  std::printf("all three listers on cores %s\n", vmbbench::CoresUsed().c_str());
  CVfsManager manager;
  bool complete = true;
  for (const int files : kCounts) {
    const fs::path dir = MakeFolder(files);
    const std::string folder = dir.string();
    ReaddirStat(folder);  // the same warm cache for all three
    const int rounds = files >= 100000 ? 7 : files >= 10000 ? 15 : 41;
    long counts[3] = {};
    vmbbench::Figure figures[3];
    auto timed = [&](int k, auto&& list) {
      return [&, k, list] {
        const long f0 = vmbbench::MinorFaults();
        const auto t0 = std::chrono::steady_clock::now();
        counts[k] = list();
        figures[k].Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), counts[k],
                       vmbbench::MinorFaults() - f0);
      };
    };
    const auto times = vmbbench::InTurn(
        rounds, {timed(0, [&] { return FileFind(manager, folder); }),
                 timed(1, [&] { return DirectoryIterator(folder); }), timed(2, [&] { return ReaddirStat(folder); })});
    for (long c : counts) complete = complete && c == files;
    std::vector<double> toPeer, toLimit;
    for (size_t r = 0; r < times[0].size(); ++r) {
      toPeer.push_back(times[0][r] / times[1][r]);
      toLimit.push_back(times[0][r] / times[2][r]);
    }
    vmbbench::PrintComparison(std::to_string(files) + " files in one folder, listed with size and time (" +
                                  std::to_string(rounds) + " rounds)",
                              "entry", "CVfsFileFind", figures[0], "std::filesystem", figures[1],
                              "readdir + fstatat", &figures[2]);
    vmbbench::PrintSpread("ours / std::filesystem time", toPeer);
    vmbbench::PrintSpread("ours / readdir + fstatat time (target <= 1.1)", toLimit);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  if (!complete) std::printf("some lister did not see every file\n");
  return complete ? 0 : 1;
}
