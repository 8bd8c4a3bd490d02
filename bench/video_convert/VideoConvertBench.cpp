// Both sides convert the same 60-second 1280x720 clip (ffmpeg's moving test
// pictures with a tone, MPEG-4 and AAC in MP4, made once) into the encoding
// profiles of the starting set: MPEG-4 in AVI at 6 Mbit/s and MPEG-2 at
// 12 Mbit/s, both 1280x720 with MPEG audio at 48 kHz. Ours goes through the
// front end's conversion job with the profile applied, ffmpeg gets the same
// codecs (the sound codec the format's writer uses: MP3 in AVI, MP2 in
// MPEG), sizes and bit rates on its command line, and both decode and encode
// on the threads FFmpeg chooses by default. Rounds alternate which side
// goes first; each side's time and the cores it kept busy are printed as
// min / median / max over the rounds, with the ratio of the times.
//
// Usage: video_convert_bench [rounds (5)]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"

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

void Ours(const KVIDEOFILEINFO& info, const Target& target) {
  KVIDEOSAVEINFO save{};
  vmbvideo::FillSaveFromSource(save, info);
  std::snprintf(save.szFileName, sizeof save.szFileName, "%s", (Folder() / "ours").string().c_str());
  if (!vmbvideo::ApplyProfile(save, Profile(target))) std::abort();
  if (vmbvideo::ConvertSave(info, save, {}) != vmbvideo::kSaveDone) std::abort();
}

void Ffmpeg(const Target& target) {
  std::vector<std::string> args = {"ffmpeg", "-v", "error", "-y", "-i", Source(), "-s", "1280x720"};
  std::istringstream extra(target.ffmpegArgs);
  for (std::string a; extra >> a;) args.push_back(a);
  for (const char* a : {"-ar", "48000", "-ac", "2", "-b:a", "224k"}) args.push_back(a);
  args.push_back((Folder() / (std::string("ffmpeg.") + target.ext)).string());
  if (!vmbbench::RunProgram(args)) std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  Source();
  kVideoInit();
  KVIDEOFILEINFO info;
  if (vmbvideo::ReadFileInfo(Source(), info) != 1) std::abort();
  std::printf("60 s of 1280x720, %d rounds, each side on cores %s\n", rounds, vmbbench::CoresUsed().c_str());
  const std::pair<const char*, const Target*> targets[] = {{"MPEG-4 in AVI", &kMpeg4}, {"MPEG-2", &kMpeg2}};
  for (const auto& entry : targets) {
    const char* name = entry.first;
    const Target& target = *entry.second;
    const vmbbench::AlternatedTimings t =
        vmbbench::AlternateTimed(rounds, [&] { Ours(info, target); }, false, [&] { Ffmpeg(target); }, true);
    std::printf("\n%s:\n", name);
    vmbbench::PrintTimings("ours", t.a);
    vmbbench::PrintTimings("ffmpeg", t.b);
    vmbbench::PrintRatio("ours", t.a, "ffmpeg", t.b);
    std::fflush(stdout);
  }
  kVideoFreeFileInfo(&info);
  kVideoExit();
  return 0;
}
