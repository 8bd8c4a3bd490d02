// Copies a tree of 2,000 files (20 folders of 100) into an empty folder
// through the file operation engine's copier, as the program's copy command
// does (counting first, descriptions looked up for every file, each file
// written beside its target and renamed), and the same tree with "cp -r".
// The total size is FILE_COPY_MB megabytes (400 unless set). The emptying
// of the target is not timed. The two run in turn round by round (the one
// that goes first changing each round). Prints both rates, ours over cp's
// and the median of the rounds' ratios.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/BenchCommon.h"
#include "files/FileOperation.h"
#include "platform/MessageBoxCodes.h"
#include "vfs/VfsManager.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr long kFiles = kFolders * kFilesPerFolder;

int64_t TotalBytes() {
  const char* mb = std::getenv("FILE_COPY_MB");
  const long value = mb && *mb ? std::strtol(mb, nullptr, 10) : 400;
  return static_cast<int64_t>(value > 0 ? value : 400) * 1024 * 1024;
}

const fs::path& Scratch() {
  static const fs::path dir = vmbbench::MakeScratchFolder("bench-file-copy");
  return dir;
}

// The source tree, made once: files of varying sizes around the average.
const fs::path& Source() {
  static const fs::path source = [] {
    const fs::path root = Scratch() / "source" / "pictures";
    const int64_t average = TotalBytes() / kFiles;
    std::vector<char> block(static_cast<size_t>(average * 2 + 1));
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
    for (int d = 0; d < kFolders; ++d) {
      const fs::path folder = root / ("day" + std::to_string(d));
      fs::create_directories(folder);
      for (int n = 0; n < kFilesPerFolder; ++n) {
        const int64_t size = average / 2 + (average * ((n * 37) % 100)) / 100;
        const std::string path = (folder / ("IMG_" + std::to_string(d * kFilesPerFolder + n) + ".JPG")).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0) return fs::path();
        const bool ok = ::write(fd, block.data(), static_cast<size_t>(size)) == size;
        ::close(fd);
        if (!ok) return fs::path();
      }
    }
    return root;
  }();
  return source;
}

std::string FreshTarget(const char* name) {
  const fs::path target = Scratch() / name;
  std::error_code ec;
  fs::remove_all(target, ec);
  fs::create_directories(target, ec);
  ::sync();
  return target.string();
}

// The engine's questions are never asked here (the target is empty).
struct QuietHost : IFileOpHost {
  int AskReplace(const std::string&, const std::string&, std::string&) override { return kAnswerCancel; }
  int ShowMessage(UINT, UINT, const std::string&) override { return IDCANCEL; }
  void ShowSystemError(DWORD code) override { std::fprintf(stderr, "copy error %u\n", code); }
  void ShowSameFileError(const std::string&, const std::string&) override {}
  bool BeginProgress(UINT, int, int64_t, const std::string&) override { return true; }
  void ShowProgressItems(const std::string&, const std::string&) override {}
  void StepProgress(int64_t) override {}
  bool IsCancelled() override { return false; }
  void EndProgress() override {}
  std::string LoadText(UINT) override { return {}; }
};

vmbbench::Figure g_ours, g_cp;

// One copy by the engine into a fresh target; false when it failed.
bool EngineRound(CFileOperationEngine& engine, double& seconds) {
  const std::string target = FreshTarget("ours");
  const std::string from = MakeFileOpList({Source().string()});
  const std::string to = MakeFileOpList({target});
  SHFILEOPSTRUCTA op;
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  const long f0 = vmbbench::MinorFaults();
  const auto t0 = std::chrono::steady_clock::now();
  if (engine.DoFileOperation(op, FALSE, FALSE) != 0) return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  g_ours.Add(seconds, kFiles, vmbbench::MinorFaults() - f0);
  return true;
}

bool CpRound(double& seconds) {
  const std::string target = FreshTarget("cp");
  long faults = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (!vmbbench::RunProgram({"cp", "-r", Source().string(), target}, &faults)) return false;
  seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  g_cp.Add(seconds, kFiles, faults);
  return true;
}

}  // namespace

int main() {
  if (Source().empty()) {
    std::fprintf(stderr, "the source tree cannot be made\n");
    return 1;
  }
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  CVfsManager vfs;
  QuietHost host;
  CFileOperationEngine engine(vfs, host, nullptr);
  bool oursOk = true, cpOk = true;
  std::vector<double> ratios;
  for (int r = 0; r < 5 && oursOk && cpOk; ++r) {
    double a = 0, b = 0;
    if (r % 2 == 0) {
      oursOk = EngineRound(engine, a);
      cpOk = CpRound(b);
    } else {
      cpOk = CpRound(b);
      oursOk = EngineRound(engine, a);
    }
    if (a > 0 && b > 0) ratios.push_back(b / a);
  }
  if (!oursOk) std::printf("the engine's copy failed\n");
  if (!cpOk) std::printf("cp cannot be run\n");
  vmbbench::PrintComparison(std::to_string(kFiles) + " files, " + std::to_string(TotalBytes() >> 20) +
                                " MB, copied into an empty folder",
                            "file", "CFileOperationEngine", g_ours, "cp -r", g_cp);
  if (!ratios.empty()) std::printf("  %-40s %9.2f\n", "ours / cp -r, median of rounds", vmbbench::Median(ratios));
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  return oursOk && cpOk ? 0 : 1;
}
