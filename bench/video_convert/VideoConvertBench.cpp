// Both sides convert the same 60-second 1280x720 clip (ffmpeg's moving test
// pictures with a tone, MPEG-4 and AAC in MP4, made once) into the encoding
// profiles of the starting set: MPEG-4 in AVI at 6 Mbit/s and MPEG-2 at
// 12 Mbit/s, both 1280x720 with MPEG audio at 48 kHz. Ours goes through the
// front end's conversion job with the profile applied, ffmpeg gets the same
// codecs (the sound codec the format's writer uses: MP3 in AVI, MP2 in
// MPEG), sizes and bit rates on its command line, and both decode and encode
// on the threads FFmpeg chooses by default. The ratios of the times (ours /
// ffmpeg's) are printed at the end.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "K32VIDEO/K32Video.h"
#include "kvwmeprofile/kvWMEProfile.h"
#include "vmbvideo/VideoSave.h"

namespace fs = std::filesystem;

namespace {

fs::path Folder() {
  fs::path f = fs::temp_directory_path() / "vmb-video-convert-bench";
  fs::create_directories(f);
  return f;
}

const std::string& Source() {
  static const std::string source = [] {
    const fs::path p = Folder() / "source.mp4";
    if (!fs::exists(p)) {
      const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25:duration=60 -f lavfi -i "
                              "sine=frequency=440:sample_rate=48000:duration=60 -ac 2 -c:v mpeg4 -q:v 3 -c:a aac "
                              "-shortest " + p.string();
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    return p.string();
  }();
  return source;
}

struct Target {
  const char* ext;
  const char* codec;
  int bitRate;
  const char* ffmpegArgs;  // the same settings for ffmpeg
};
constexpr Target kMpeg4{"avi", "mpeg4", 6000000, "-c:v mpeg4 -b:v 6000k -c:a libmp3lame -f avi"};
constexpr Target kMpeg2{"mpg", "mpeg2video", 12000000, "-c:v mpeg2video -b:v 12000k -bf 2 -c:a mp2 -f mpeg"};

KVPROFILE Profile(const Target& t) {
  KVPROFILE p{};
  std::snprintf(p.extension, sizeof p.extension, "%s", t.ext);
  std::snprintf(p.videoCodec, sizeof p.videoCodec, "%s", t.codec);
  std::snprintf(p.audioCodec, sizeof p.audioCodec, "mp2");
  p.width = 1280;
  p.height = 720;
  p.bits = 24;
  p.videoBitRate = t.bitRate;
  p.sampleRate = 48000;
  p.channels = 2;
  p.sampleBits = 16;
  p.audioBitRate = 224000;
  return p;
}

double g_seconds[2][2] = {};  // [target][0 ours, 1 ffmpeg]

void Ours(benchmark::State& state, const Target& target, int slot) {
  kVideoInit();
  KVIDEOFILEINFO info;
  if (vmbvideo::ReadFileInfo(Source(), info) != 1) std::abort();
  for (auto _ : state) {
    KVIDEOSAVEINFO save{};
    vmbvideo::FillSaveFromSource(save, info);
    std::snprintf(save.szFileName, sizeof save.szFileName, "%s", (Folder() / "ours").string().c_str());
    if (!vmbvideo::ApplyProfile(save, Profile(target))) std::abort();
    const auto start = std::chrono::steady_clock::now();
    if (vmbvideo::ConvertSave(info, save, {}) != vmbvideo::kSaveDone) std::abort();
    g_seconds[slot][0] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  kVideoFreeFileInfo(&info);
  kVideoExit();
}

void Ffmpeg(benchmark::State& state, const Target& target, int slot) {
  const std::string out = (Folder() / (std::string("ffmpeg.") + target.ext)).string();
  for (auto _ : state) {
    const std::string cmd = "ffmpeg -v error -y -i " + Source() + " -s 1280x720 " + target.ffmpegArgs +
                            " -ar 48000 -ac 2 -b:a 224k " + out;
    const auto start = std::chrono::steady_clock::now();
    if (std::system(cmd.c_str()) != 0) std::abort();
    g_seconds[slot][1] = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
}

void BM_Mpeg4Ours(benchmark::State& s) { Ours(s, kMpeg4, 0); }
void BM_Mpeg4Ffmpeg(benchmark::State& s) { Ffmpeg(s, kMpeg4, 0); }
void BM_Mpeg2Ours(benchmark::State& s) { Ours(s, kMpeg2, 1); }
void BM_Mpeg2Ffmpeg(benchmark::State& s) { Ffmpeg(s, kMpeg2, 1); }
BENCHMARK(BM_Mpeg4Ours)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Mpeg4Ffmpeg)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Mpeg2Ours)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_Mpeg2Ffmpeg)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const char* names[] = {"MPEG-4 in AVI", "MPEG-2"};
  for (int i = 0; i < 2; ++i)
    if (g_seconds[i][0] > 0 && g_seconds[i][1] > 0)
      std::printf("%s: ours %.2f s, ffmpeg %.2f s, ratio %.2f\n", names[i], g_seconds[i][0], g_seconds[i][1],
                  g_seconds[i][0] / g_seconds[i][1]);
  return 0;
}
