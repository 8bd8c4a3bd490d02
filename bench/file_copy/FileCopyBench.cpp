// Copies a tree of 2,000 files (20 folders of 100) into an empty folder
// through the file operation engine's copier, as the program's copy command
// does (counting first, descriptions looked up for every file, each file
// written beside its target and renamed), and the same tree with "cp -r".
// The total size is FILE_COPY_MB megabytes (400 unless set). The emptying
// of the target is not timed. The two run in turn round by round (the one
// that goes first changing each round). Prints each side's times and cores
// used (min/median/max) and the rounds' ratios of our time over cp's: the
// one ratio of the run. Each side's rate (files a second over all its
// rounds) and page faults follow as figures of their own, without a second
// ratio that would tell the same rounds another way.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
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

// Untimed: the target holds a copy of every source file, each of its size.
bool CopiedWhole(const fs::path& target) {
  std::error_code ec;
  long files = 0;
  for (fs::recursive_directory_iterator it(Source(), ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const fs::path copy = target / fs::relative(it->path(), Source().parent_path());
    std::error_code sizeEc;
    if (fs::file_size(copy, sizeEc) != it->file_size() || sizeEc) return false;
    ++files;
  }
  return !ec && files == kFiles;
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

// One copy by the engine into the fresh target; false when it failed.
bool EngineCopy(CFileOperationEngine& engine) {
  const std::string from = MakeFileOpList({Source().string()});
  const std::string to = MakeFileOpList({(Scratch() / "ours").string()});
  SHFILEOPSTRUCTA op;
  op.wFunc = FO_COPY;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  const long f0 = vmbbench::MinorFaults();
  const auto t0 = std::chrono::steady_clock::now();
  if (engine.DoFileOperation(op, FALSE, FALSE) != 0) return false;
  g_ours.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), kFiles,
             vmbbench::MinorFaults() - f0);
  return CopiedWhole(Scratch() / "ours");
}

bool CpCopy() {
  long faults = 0;
  const auto t0 = std::chrono::steady_clock::now();
  if (!vmbbench::RunProgram({"cp", "-r", Source().string(), (Scratch() / "cp").string()}, &faults)) return false;
  g_cp.Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(), kFiles, faults);
  return CopiedWhole(Scratch() / "cp");
}

}  // namespace

int main() {
  if (Source().empty()) {
    std::fprintf(stderr, "the source tree cannot be made\n");
    return 1;
  }
  CVfsManager vfs;
  QuietHost host;
  CFileOperationEngine engine(vfs, host, nullptr);
  bool oursOk = true, cpOk = true;
  constexpr int kRounds = 5;
  const std::vector<vmbbench::Contender> sides = {
      {"CFileOperationEngine", [&] { oursOk = EngineCopy(engine) && oursOk; }, false, [] { FreshTarget("ours"); }},
      {"cp -r", [&] { cpOk = CpCopy() && cpOk; }, true, [] { FreshTarget("cp"); }},
  };
  const std::string title = std::to_string(kFiles) + " files, " + std::to_string(TotalBytes() >> 20) +
                            " MB, copied into an empty folder";
  vmbbench::PrintHeading(title, kRounds);
  const auto times = vmbbench::RunInTurn(kRounds, sides);
  if (!oursOk) std::printf("the engine's copy failed or left files out: its figures do not count\n");
  if (!cpOk) std::printf("cp cannot be run or left files out: its figures do not count\n");
  vmbbench::PrintRounds(sides, times);
  for (const auto& [name, figure] : {std::pair{"CFileOperationEngine", &g_ours}, std::pair{"cp -r", &g_cp}}) {
    if (figure->ran && figure->items > 0)
      std::printf("  %-24s %9.1f files/s over all rounds, %6.0f page faults a file\n", name, figure->Rate(),
                  static_cast<double>(figure->faults) / static_cast<double>(figure->items));
  }
  std::error_code ec;
  fs::remove_all(Scratch(), ec);
  return oursOk && cpOk ? 0 : 1;
}
