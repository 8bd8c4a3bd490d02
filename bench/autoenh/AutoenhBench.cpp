// Auto-enhance of JPEG photos: each file read, its levels and saturation
// corrected and the result saved over it (as the auto-enhance dialog does
// with a file: a new file beside it renamed into place), beside ImageMagick's
// convert -auto-level -modulate 100,120 on the same files, one thread, one
// process a file. Rounds alternate which side goes first, on the same
// cores, so that a busy machine slows both alike; each side's time is
// min / median / max over the rounds with the cores it kept busy, beside
// the rounds' ratios of our time over convert's.
//
//   autoenh_bench [FILES [ROUNDS]]   (default 4 files, 2 rounds; the full
//                                     measure is 100 files)
//
// The files are made here: 4000 x 3000 pictures of smooth shading with a
// little noise, dull and slightly tinted, at JPEG quality 90. Both sides
// write quality 90 with 2 x 2 chroma sampling.
//
// Target: our time at most ImageMagick's.

#include <sys/wait.h>
#include <spawn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "VMBAUTOENC/AutoEnhancerCore.h"
#include "bench/BenchCommon.h"
#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "vmbBuf/vmbBuf.h"

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

bool MakePhoto(const std::string& path, int seed) {
  HBUF32 buffer = nullptr;
  if (!buf32AllocUncleared(&buffer, 24, kWidth, kHeight)) return false;
  BYTE* data = nullptr;
  buf32Lock(buffer, BUF32_LOCK_WRITE, &data);
  uint32_t noise = 7u + static_cast<uint32_t>(seed);
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = data + static_cast<size_t>(y) * kWidth * 3;
    for (int x = 0; x < kWidth; ++x) {
      noise = noise * 1103515245u + 12345u;
      const int t = static_cast<int>((noise >> 16) % 9) - 4;
      const int shade = 120 + static_cast<int>(45 * std::sin((x + seed * 97) * 0.002) * std::cos(y * 0.003));
      row[x * 3] = static_cast<BYTE>(std::clamp(shade + t, 0, 255));
      row[x * 3 + 1] = static_cast<BYTE>(std::clamp(shade - 10 + x / 400 + t, 0, 255));
      row[x * 3 + 2] = static_cast<BYTE>(std::clamp(shade + 20 - y / 300 + t, 0, 255));
    }
  }
  buf32Unlock(buffer);
  const KFJPEGOPTIONS options{90, 2, 1};
  const int written = kfFileWriteBufferJpeg(path.c_str(), KF_FORMAT_JPG, buffer, nullptr, IMGTYPE_RGB24, 0, 0,
                                            &options, nullptr, nullptr);
  buf32Free(buffer);
  return written == KF_OK;
}

// One file as the dialog does it: read, levels, saturation, written beside
// and renamed over the source.
bool Ours(const std::string& path) {
  HGLOBAL data = kfFileGetFileData(path.c_str(), nullptr);
  if (!data) return false;
  HPALETTE palette = nullptr;
  DWORD type = 0;
  int status = 0;
  HBUF32 picture = gfnReadFileToBuffer(data, &palette, &type, &status, nullptr, 0);
  bool ok = false;
  if (picture) {
    HBUF32 levelled = nullptr, result = nullptr;
    if (autoenc::RunEnhancement(0, picture, palette, nullptr, type, &levelled, nullptr, nullptr) &&
        autoenc::RunEnhancement(1, levelled, palette, nullptr, type, &result, nullptr, nullptr)) {
      autoenc::WriteJob job;
      job.target = path;
      job.formatId = KF_FORMAT_JPG;
      job.picture = result;
      job.imageType = type;
      ok = autoenc::WriteResult(job) == KF_OK && autoenc::CommitResult(job, {});
    }
    if (levelled) buf32Free(levelled);
    if (result) buf32Free(result);
    buf32Free(picture);
  }
  k32FileFreeFileData(data);
  return ok;
}

bool Magick(const std::string& path) {
  std::vector<std::string> argv = {"convert", "-limit", "thread", "1", path, "-auto-level", "-modulate",
                                   "100,120", "-quality", "90", "-sampling-factor", "2x2", path};
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, raw[0], nullptr, nullptr, raw.data(), environ) != 0) return false;
  int status = 0;
  return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
  const std::filesystem::path folder = vmbbench::MakeScratchFolder("autoenh-bench");
  if (folder.empty()) return 1;
  std::vector<std::string> ours, magick;
  std::printf("making %d pictures of %d x %d...\n", count, kWidth, kHeight);
  for (int i = 0; i < count; ++i) {
    const std::string a = (folder / ("ours" + std::to_string(i) + ".jpg")).string();
    const std::string b = (folder / ("magick" + std::to_string(i) + ".jpg")).string();
    if (!MakePhoto(a, i)) {
      std::fprintf(stderr, "cannot write %s\n", a.c_str());
      return 1;
    }
    std::filesystem::copy_file(a, b);
    ours.push_back(a);
    magick.push_back(b);
  }
  // Every round starts from the same pictures, put back before it.
  std::vector<std::string> originals;
  for (const std::string& m : magick) {
    originals.push_back(m + ".orig");
    std::filesystem::copy_file(m, originals.back());
  }
  auto putBack = [&](const std::vector<std::string>& files) {
    for (size_t i = 0; i < files.size(); ++i)
      std::filesystem::copy_file(originals[i], files[i], std::filesystem::copy_options::overwrite_existing);
  };
  bool oursOk = true, magickOk = true;
  const std::vector<vmbbench::Contender> sides = {
      {"ours",
       [&] {
         for (const std::string& f : ours) oursOk = Ours(f) && oursOk;
       },
       false, [&] { putBack(ours); }},
      {"convert -limit thread 1, a process a file",
       [&] {
         for (const std::string& f : magick) magickOk = Magick(f) && magickOk;
       },
       true, [&] { putBack(magick); }}};
  vmbbench::PrintHeading("auto-enhance of " + std::to_string(count) + " files of 12 megapixels", rounds);
  const auto times = vmbbench::RunInTurn(rounds, sides);
  if (!oursOk) std::printf("  our enhancement failed\n");
  if (!magickOk) std::printf("  convert failed (is ImageMagick installed?)\n");
  vmbbench::PrintRounds(sides, times);
  std::printf("  files a second (medians): ours %.2f, convert %.2f\n",
              count / vmbbench::Median(vmbbench::Walls(times[0])), count / vmbbench::Median(vmbbench::Walls(times[1])));
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return oursOk && magickOk ? 0 : 1;
}
