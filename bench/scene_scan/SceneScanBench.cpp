// Scene detection of the video library beside FFmpeg's scene filter
// (select='gt(scene,0.4)'), each scanning the same 10-minute 720x576 MPEG-2
// clip whole, in turn, round by round; prints the medians in frames a second
// and the ratio. The clip is made with ffmpeg on the first run and kept in
// the temporary folder: testsrc2 (moving all the time) whose brightness
// steps every 20 seconds, a hard cut each time.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "K32VIDEO/K32Video.h"
#include "bench/BenchCommon.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSeconds = 600;
constexpr int kFrames = kSeconds * 25;
constexpr int kRounds = 3;

}  // namespace

int main() {
  const fs::path folder = fs::temp_directory_path() / "vmb-scene-scan-bench";
  fs::create_directories(folder);
  const fs::path clip = folder / "ten-minutes-cuts.mpg";
  if (!fs::exists(clip) &&
      !vmbbench::RunProgram({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                             "testsrc2=size=720x576:rate=25:duration=" + std::to_string(kSeconds), "-vf",
                             "eq=brightness=0.3*mod(floor(t/20)\\,3)-0.3:eval=frame", "-c:v", "mpeg2video", "-b:v", "6M", "-g", "12",
                             clip.string()})) {
    std::fprintf(stderr, "ffmpeg could not make the clip\n");
    return 1;
  }
  union {
    KVIDEOFILEINFO record;
    BYTE bytes[424];
  } info{};
  std::strcpy(info.record.szFileName, clip.c_str());
  if (kVideoGetFileInfo(&info.record) != 1) return 1;

  int frames = 0, cuts = 0;
  bool peerOk = true;
  const vmbbench::Alternated t = vmbbench::Alternate(
      kRounds,
      [&] {
        HANDLE scan = nullptr;
        frames = cuts = 0;
        if (kVideoScanSceneBegin(&info.record, &scan, 0) != 1) return;
        for (int i = 0;; ++i) {
          int cut = 0;
          if (kVideoScanScene(&info.record, i, &cut, scan, nullptr) != 1) break;
          ++frames;
          cuts += cut;
        }
        kVideoScanSceneEnd(&info.record, scan);
      },
      [&] {
        peerOk = vmbbench::RunProgram({"ffmpeg", "-v", "error", "-i", clip.string(), "-vf",
                                       "select='gt(scene,0.4)'", "-f", "null", "-"}) && peerOk;
      });
  std::printf("scene scan of %d frames of 720x576 (%d scenes found by ours)\n", frames, cuts);
  std::printf("  ours:                 %8.1f frames/s\n", frames / t.MedianA());
  std::printf("  ffmpeg scene filter:  %8.1f frames/s%s\n", kFrames / t.MedianB(), peerOk ? "" : " (failed)");
  std::printf("  ours over ffmpeg:     %8.2f x\n", t.MedianRatio());
  return frames == kFrames && peerOk ? 0 : 1;
}
