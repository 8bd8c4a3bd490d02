// folder_open_bench: the browser's folder model opening one folder of 1,000,
// 10,000 and 100,000 photos, as the program opens the folder it shows:
//   ours:  CFolderModel::Open in a fresh model with its thumbnail cache,
//          once with no records of the folder in the cache ("new") and once
//          over the records an earlier opening left ("again"): the
//          listing, every entry's size and time, the kinds, the merge with
//          the records, the descriptions and the sort by name;
//   limit: opendir, readdir and fstatat of every entry, in this process, as
//          the plain listing every opening must do at least.
// The folder holds one small camera JPEG of the test data and hard links to
// it under 1,000 to 100,000 names (a new copy every 50,000, the file
// system's limit of links): a folder of photos as large as a camera card's
// that takes the disk of two. The sides go in turn round by round,
// the order turning, on the cores this program was started on, with the
// folder in the page cache (read once before). Each opening is checked: the
// model must hold every photo as a picture (its kind by the program's own
// classifier), sort by date and by name in the order the names give (the
// names are numbered), and have its last item at the end.
// Printed per size: each side's min / median / max time, the rounds' ratios
// "time ours / time readdir + fstatat" (min / median / max) for each kind of
// opening and the same of their processor times (what a loaded machine's
// waits for a core leave out), the processor time of our opening split into user and system
// time (median), and the heap the opened model holds, in bytes an item
// (malloc's count of bytes in use, less the large blocks kept idle for a
// later array, with the model open, less before it: a block an earlier
// opening left and this one took counts as this one's).
//
//   folder_open_bench [--counts 1000,10000,100000] [--rounds N]

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <benchmark/benchmark.h>

#include "appcore/FileKinds.h"
#include "bench/BenchCommon.h"
#include "browser/FolderModel.h"
#include "platform/LargeBlock.h"

namespace fs = std::filesystem;

namespace {

// The one photo every name links to.
fs::path SourcePhoto() {
  std::error_code ec;
  fs::path best;
  for (const auto& e : fs::directory_iterator(VMB_CAMERA_EXIF, ec))
    if (e.path().extension() == ".jpg" && (best.empty() || e.path().filename() < best.filename())) best = e.path();
  return best;
}

bool MakeFolder(const fs::path& dir, int files) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir, ec);
  if (ec) return false;
  // A file system keeps a limit on one file's links (65,000 on ext4): a
  // new copy every 50,000 names.
  constexpr int kLinksAFile = 50000;
  fs::path copy;
  for (int i = 0; i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%06d.JPG", i);
    if (i % kLinksAFile == 0) {
      copy = dir / name;
      if (!fs::copy_file(SourcePhoto(), copy, ec)) return false;
    } else if (::link(copy.c_str(), (dir / name).c_str()) != 0) {
      return false;
    }
  }
  return true;
}

// The limit: every entry's size and time; answers the count without the dots.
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

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd - platform::KeptLargeBlockBytes();
}

double UserSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return vmbbench::Seconds(u.ru_utime);
}
double SystemSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return vmbbench::Seconds(u.ru_stime);
}

// Untimed: the opened model holds every photo as a picture, in the names'
// order, sorts by date and back by name, and its last item is the last name.
bool CheckModel(CFolderModel& model, int files) {
  if (model.GetSize() != files) return false;
  char last[32];
  std::snprintf(last, sizeof last, "IMG_%06d.JPG", files - 1);
  bool ok = std::strcmp(model.GetItem(files - 1)->szName, last) == 0;
  model.WithItems([&] {
    model.Sort(SORT_MODIFIED);
    model.Sort(SORT_NAME);
  });
  for (int i = 0; ok && i < files; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "IMG_%06d.JPG", i);
    ok = std::strcmp(model.GetItem(i)->szName, name) == 0 && model.GetItem(i)->nKind == BI_KIND_IMAGE;
  }
  return ok;
}

struct Opening {
  std::vector<vmbbench::Timing> times;
  std::vector<double> user, system, bytesPerItem;
  bool ok = true;
};

// One opening in a fresh model over the cache in `cache`.
void Open(const fs::path& folder, const fs::path& cache, int files, Opening& out) {
  const size_t heap0 = HeapInUse();
  auto model = std::make_unique<CFolderModel>();
  FolderModelSettings settings;
  settings.showFolders = false;
  model->SetSettings(settings);
  // Each name's kind by its extension, as the program's browser gives it.
  model->SetClassifier([](const char* name, DWORD* flags) { return appcore::GetFileTypeEx(name, flags); });
  if (!model->StartThreads(cache.string(), -1, TRUE)) {
    out.ok = false;
    return;
  }
  model->SetCellSize({72, 72});
  model->PauseLoader();
  const double u0 = UserSeconds(), s0 = SystemSeconds();
  out.times.push_back(vmbbench::TimeWithProcessor([&] { model->Open(folder.string() + "/", FALSE); }, false));
  out.user.push_back(UserSeconds() - u0);
  out.system.push_back(SystemSeconds() - s0);
  out.bytesPerItem.push_back(static_cast<double>(HeapInUse() - heap0) / files);
  out.ok = CheckModel(*model, files) && out.ok;
  model->StopThreads();
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<int> counts = {1000, 10000, 100000};
  int rounds = 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--counts") == 0) {
      counts.clear();
      for (const char* p = argv[i + 1]; *p;) {
        counts.push_back(std::atoi(p));
        p = std::strchr(p, ',') ? std::strchr(p, ',') + 1 : p + std::strlen(p);
      }
    } else if (std::strcmp(argv[i], "--rounds") == 0) {
      rounds = std::atoi(argv[i + 1]);
    }
  }
  appcore::BuildImageExtensionList();
  const fs::path scratch = vmbbench::MakeScratchFolder("folder_open");
  if (scratch.empty() || SourcePhoto().empty()) return 1;
  bool allOk = true;
  for (const int files : counts) {
    if (files < 1) continue;
    const fs::path folder = scratch / ("photos-" + std::to_string(files));
    if (!MakeFolder(folder, files)) {
      std::fprintf(stderr, "could not make the folder of %d photos\n", files);
      allOk = false;
      continue;
    }
    ReaddirStat(folder.string());  // into the page cache for every side
    const int n = rounds > 0 ? rounds : files >= 100000 ? 5 : files >= 10000 ? 9 : 21;
    Opening fresh, again;
    long listed = 0;
    int round = 0;
    const fs::path warmCache = scratch / ("cache-warm-" + std::to_string(files));
    {
      // The records the "again" openings find: one opening before the rounds.
      Opening first;
      Open(folder, warmCache, files, first);
    }
    const std::vector<vmbbench::Contender> sides = {
        {"ours, a folder new to the cache",
         [&] {
           const fs::path cache = scratch / ("cache-" + std::to_string(files) + "-" + std::to_string(round++));
           Open(folder, cache, files, fresh);
           std::error_code ec;
           fs::remove_all(cache, ec);
         }},
        {"ours, opened again over its records", [&] { Open(folder, warmCache, files, again); }},
        {"readdir + fstatat", [&] { listed = ReaddirStat(folder.string()); }},
    };
    vmbbench::PrintHeading(std::to_string(files) + " photos in one folder (hard links of one camera JPEG), opened",
                           n);
    // Each side's own timing is kept by Open; RunInTurn's covers the cache's
    // making and removal too, so the limit's is taken from it alone.
    const auto times = vmbbench::RunInTurn(n, sides);
    const bool ok = fresh.ok && again.ok && listed == files;
    allOk = allOk && ok;
    vmbbench::PrintTimings(sides[0].name, fresh.times);
    vmbbench::PrintTimings(sides[1].name, again.times);
    vmbbench::PrintTimings(sides[2].name, times[2]);
    vmbbench::PrintRatio("ours, new", fresh.times, "readdir + fstatat", times[2]);
    vmbbench::PrintRatio("ours, again", again.times, "readdir + fstatat", times[2]);
    // On a loaded machine a side waits for a core longer than it works:
    // the processor time each round took tells the work apart from that.
    for (const auto* o : {&fresh, &again}) {
      std::vector<double> r;
      for (size_t i = 0; i < o->times.size() && i < times[2].size(); ++i)
        if (times[2][i].cpu > 0) r.push_back(o->times[i].cpu / times[2][i].cpu);
      vmbbench::PrintSpread(std::string("processor time ") + (o == &fresh ? "ours, new" : "ours, again") +
                                " / processor time readdir + fstatat",
                            r);
    }
    for (const auto* o : {&fresh, &again}) {
      std::printf("  %-40s user %.3f s, system %.3f s (medians); heap held %.0f bytes an item (median)\n",
                  o == &fresh ? "ours, new: processor time" : "ours, again: processor time",
                  vmbbench::Median(o->user), vmbbench::Median(o->system), vmbbench::Median(o->bytesPerItem));
    }
    if (!ok) std::printf("  an opening did not hold, sort or end with every photo: the figures do not count\n");
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::remove_all(warmCache, ec);
  }
  std::error_code ec;
  fs::remove_all(scratch, ec);
  return allOk ? 0 : 1;
}
