// Batch rename of 10,000 files by a numbering rule ("Img" and five digits):
// building the list, applying the rule, the clash check against the folder
// and the renaming on disk, timed whole; beside the Perl rename doing the
// same numbering on a copy of the folder when it is installed. Each side
// runs on a fresh folder per round; the best round counts.
//
// Target: ours under 2 s.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "renamer/RenameSession.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kFiles = 10000;
constexpr int kRounds = 3;

struct QuietHost : renamer::IRenameHost {
  std::string Text(UINT) override { return {}; }
  int Problem(const std::string&, const std::string&) override {
    ++problems;
    return IDOK;
  }
  void Warn(const std::string&, const std::string&) override { ++problems; }
  int problems = 0;
};

struct NoMetadata : renamer::IRenameMetadata {
  bool HasExif(const std::string&) override { return false; }
  bool ShotDate(const std::string&, std::time_t&) override { return false; }
  bool ExifField(const std::string&, int32_t, std::string&) override { return false; }
  bool PixelSize(const std::string&, int32_t&, int32_t&) override { return false; }
};

std::vector<std::string> MakeFolder(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir);
  std::vector<std::string> names;
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "DSC%05d.jpg", (i * 7919) % 100000);
    std::ofstream(dir / name) << 'x';
    names.emplace_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool Renamed(const std::filesystem::path& dir) {
  return std::filesystem::exists(dir / "Img00001.jpg") && std::filesystem::exists(dir / "Img10000.jpg");
}

double Ours(const std::filesystem::path& dir, const std::vector<std::string>& names, int& problems) {
  QuietHost host;
  NoMetadata meta;
  const auto t0 = Clock::now();
  renamer::CRenameSession session(host, meta);
  for (size_t i = 0; i < names.size(); ++i) session.AddPath((dir / names[i]).string(), i);
  renamer::CRenameRule rule;
  rule.SetNameNumber(1, 5, "Img", 1, "");
  session.AddRule(rule);
  if (session.CheckNameClashes()) session.RenameFilesOnDisk();
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  problems = host.problems;
  return s;
}

double Perl(const std::filesystem::path& dir, const std::vector<std::string>& names) {
  std::vector<std::string> argv = {"file-rename", "-e",
                                   "our $n; s/^.*(\\.[^.]*)$/sprintf(\"Img%05d%s\", ++$n, $1)/e", "--"};
  argv.insert(argv.end(), names.begin(), names.end());
  const auto t0 = Clock::now();
  HANDLE process = platform::SpawnProcess(argv, dir);
  if (!process) return -1;
  WaitForSingleObject(process, 600000);
  CloseHandle(process);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main() {
  const std::filesystem::path root = vmbbench::MakeScratchFolder("rename-bench");
  if (root.empty()) return 1;
  const bool perl = std::filesystem::exists("/usr/bin/file-rename");
  double best = 1e9, bestPerl = 1e9;
  bool ok = true;
  for (int round = 0; round < kRounds; ++round) {
    const auto ours = root / ("ours" + std::to_string(round));
    int problems = 0;
    const auto names = MakeFolder(ours);
    best = std::min(best, Ours(ours, names, problems));
    ok = ok && problems == 0 && Renamed(ours);
    if (perl) {
      const auto theirs = root / ("perl" + std::to_string(round));
      MakeFolder(theirs);
      const double t = Perl(theirs, names);
      if (t >= 0) bestPerl = std::min(bestPerl, t);
      ok = ok && Renamed(theirs);
    }
  }
  std::printf("rename %d files by a numbering rule: ours %.3f s (target < 2 s)%s\n", kFiles, best,
              best < 2.0 ? "" : "  ABOVE TARGET");
  if (perl) std::printf("Perl rename, same numbering: %.3f s (ours/perl %.2f)\n", bestPerl, best / bestPerl);
  else std::printf("Perl rename not installed (scripts/install-deps): no comparison\n");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  if (!ok) std::printf("the renaming did not complete as expected\n");
  return ok ? 0 : 1;
}
