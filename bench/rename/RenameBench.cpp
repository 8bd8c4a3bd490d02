// Batch rename of 10,000 files by a numbering rule ("Img" and five digits):
// building the list, applying the rule, the clash check against the folder
// and the renaming on disk, timed whole; beside the Perl rename doing the
// same numbering on a copy of the folder when it is installed. Each side
// runs on a fresh folder per round (made before the round, untimed), the
// rounds alternating which side goes first on the same cores; each side's
// time is min / median / max over the rounds with the cores it kept busy,
// beside the rounds' ratios of our time over Perl's.
//
// Target: ours under 2 s.

#include <algorithm>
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

constexpr int kFiles = 10000;
constexpr int kRounds = 5;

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

void Ours(const std::filesystem::path& dir, const std::vector<std::string>& names, int& problems) {
  QuietHost host;
  NoMetadata meta;
  renamer::CRenameSession session(host, meta);
  for (size_t i = 0; i < names.size(); ++i) session.AddPath((dir / names[i]).string(), i);
  renamer::CRenameRule rule;
  rule.SetNameNumber(1, 5, "Img", 1, "");
  session.AddRule(rule);
  if (session.CheckNameClashes()) session.RenameFilesOnDisk();
  problems = host.problems;
}

bool Perl(const std::filesystem::path& dir, const std::vector<std::string>& names) {
  std::vector<std::string> argv = {"file-rename", "-e",
                                   "our $n; s/^.*(\\.[^.]*)$/sprintf(\"Img%05d%s\", ++$n, $1)/e", "--"};
  argv.insert(argv.end(), names.begin(), names.end());
  HANDLE process = platform::SpawnProcess(argv, dir);
  if (!process) return false;
  WaitForSingleObject(process, 600000);
  CloseHandle(process);
  return true;
}

}  // namespace

int main() {
  const std::filesystem::path root = vmbbench::MakeScratchFolder("rename-bench");
  if (root.empty()) return 1;
  const bool perl = std::filesystem::exists("/usr/bin/file-rename");
  const auto ours = root / "ours", theirs = root / "perl";
  std::vector<std::string> names;
  bool ok = true;
  auto fresh = [&](const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    names = MakeFolder(dir);
  };
  std::vector<vmbbench::Contender> sides = {{"ours: CRenameSession",
                                             [&] {
                                               int problems = 0;
                                               Ours(ours, names, problems);
                                               ok = ok && problems == 0 && Renamed(ours);
                                             },
                                             false, [&] { fresh(ours); }}};
  if (perl)
    sides.push_back({"Perl rename (file-rename)", [&] { ok = Perl(theirs, names) && Renamed(theirs) && ok; }, true,
                     [&] { fresh(theirs); }});
  else
    std::printf("Perl rename not installed (scripts/install-deps): no comparison\n");
  vmbbench::PrintHeading("rename " + std::to_string(kFiles) + " files by a numbering rule", kRounds);
  const auto times = vmbbench::RunInTurn(kRounds, sides);
  vmbbench::PrintRounds(sides, times);
  const double median = vmbbench::Median(vmbbench::Walls(times[0]));
  std::printf("  our median %.3f s (target < 2 s)%s\n", median, median < 2.0 ? "" : "  ABOVE TARGET");
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  if (!ok) std::printf("the renaming did not complete as expected\n");
  return ok ? 0 : 1;
}
