// The MPEG driver's information scan beside ffprobe counting frames, on the
// same small program streams, each side going over every file once a round
// (ours in this process, so its answer cache never helps; ffprobe a
// process a file), the rounds alternating the sides on the same cores: each
// side's time a file (min / median / max), the cores it kept busy, the
// bytes each read a file and the rounds' ratio of our time over ffprobe's.
// Then our random frame reads and sequential decoding of a 720x576 stream,
// in rounds (min / median / max).
// Makes its fixtures with ffmpeg in a temporary folder on the first run:
// 200 one-second Video CD program streams and one ten-second 720x576 stream.
//
//   mpeg_read_bench [rounds (5)] [files a round (200; at least 21, so that our
//                   answer cache of 20 never helps)]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "mpegcore/MpegInfo.h"
#include "kvmpeg2/kvMPEG2.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 200;

const fs::path& Folder() {
  static const fs::path folder = [] {
    fs::path f = fs::temp_directory_path() / "vmb-mpeg-read-bench";
    fs::create_directories(f);
    for (int i = 0; i < kFiles; ++i) {
      const fs::path p = f / ("clip" + std::to_string(i) + ".mpg");
      if (fs::exists(p)) continue;
      const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=duration=1:size=352x288:rate=25 -f lavfi -i "
                              "sine=duration=1 -target pal-vcd " + p.string();
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    const fs::path big = f / "pal.mpg";
    if (!fs::exists(big)) {
      const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc=duration=10:size=720x576:rate=25 -f lavfi -i "
                              "sine=duration=10 -target pal-dvd " + big.string();
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    return f;
  }();
  return folder;
}

std::string Clip(int i) { return (Folder() / ("clip" + std::to_string(i) + ".mpg")).string(); }

// The bytes a process has asked the system to read ("rchar" of its I/O
// account; what the loader maps is not counted, its header reads are).
std::uint64_t BytesRead(const std::string& process) {
  std::ifstream io("/proc/" + process + "/io");
  std::string key;
  std::uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

// Runs ffprobe on one file and answers the bytes it read: its account is
// read while it has ended but is not yet reaped.
std::uint64_t FfprobeBytes(const std::string& file) {
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execlp("ffprobe", "ffprobe", "-v", "error", "-count_frames", "-show_entries", "stream=nb_read_frames",
           file.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  if (child < 0) return 0;
  siginfo_t info{};
  waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT);
  const std::uint64_t bytes = BytesRead(std::to_string(child));
  waitpid(child, nullptr, 0);
  return bytes;
}

// Frames of the 720x576 stream read through the driver: `count` of them
// at random places (seeded) or one after the other.
void ReadFrames(bool random, int count) {
  const std::string path = (Folder() / "pal.mpg").string();
  void* reader = VIODRIVER_ReadVideoBegin(path.c_str(), nullptr, 0);
  std::mt19937 pick(7);
  for (int i = 0; i < count; ++i) {
    BITMAPINFOHEADER* dib = nullptr;
    benchmark::DoNotOptimize(
        VIODRIVER_ReadVideo(reader, random ? static_cast<int>(pick() % 250) : i % 250, &dib, nullptr));
  }
  VIODRIVER_ReadVideoEnd(reader);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int files = argc > 2 ? std::clamp(std::atoi(argv[2]), 21, kFiles) : kFiles;
  Folder();
  std::uint64_t oursBytes = 0, peerBytes = 0;
  const std::vector<vmbbench::Contender> sides = {
      {"ours: ScanMpegFile, in this process",
       [&] {
         const std::uint64_t before = BytesRead("self");
         for (int i = 0; i < files; ++i) {
           kvmpeg2::MPEGINFO info;
           benchmark::DoNotOptimize(kvmpeg2::ScanMpegFile(Clip(i), info));
         }
         oursBytes = BytesRead("self") - before;
       },
       false},
      {"ffprobe -count_frames, a process a file",
       [&] {
         peerBytes = 0;
         for (int i = 0; i < files; ++i) peerBytes += FfprobeBytes(Clip(i));
       },
       true}};
  vmbbench::PrintHeading("the information of " + std::to_string(files) + " one-second Video CD program streams of " +
                             std::to_string(fs::file_size(Clip(0)) / 1024) + " KB",
                         rounds);
  auto times = vmbbench::RunInTurn(rounds, sides);
  for (auto& side : times)
    for (vmbbench::Timing& t : side) t.wall /= files, t.cpu /= files;
  vmbbench::PrintRounds(sides, times);
  std::printf("  (times are a file's) bytes read a file: ours %.0f, ffprobe %.0f\n", double(oursBytes) / files,
              double(peerBytes) / files);

  VIODRIVER_Init();
  std::printf("\nour frames of a 720x576 DVD stream, in rounds on cores %s; %s\n", vmbbench::CoresUsed().c_str(),
              vmbbench::LoadNote().c_str());
  for (const bool random : {true, false}) {
    std::vector<vmbbench::Timing> t;
    for (int r = 0; r < rounds; ++r) t.push_back(vmbbench::TimeWithProcessor([&] { ReadFrames(random, 50); }, false));
    for (vmbbench::Timing& x : t) x.wall /= 50, x.cpu /= 50;
    vmbbench::PrintTimings(random ? "a frame at a random place" : "a frame after the one before", t);
  }
  return 0;
}
