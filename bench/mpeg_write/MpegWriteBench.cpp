// Both sides encode the same 60 seconds of 720x576 frames: 100 distinct
// 24-bit frames made once by ffmpeg's test source, played 15 times over. Ours
// takes them from memory, ffmpeg reads them as raw BGR from a file. The sound
// is left out, so the figures compare the picture coding and multiplexing.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kvmpeg2/MpegEncoder.h"
#include "kvmpeg2/MpegOptions.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 720, kHeight = 576, kDistinct = 100, kLoops = 15;
constexpr std::size_t kFrameBytes = static_cast<std::size_t>(kWidth) * 3 * kHeight;

fs::path Folder() {
  fs::path f = fs::temp_directory_path() / "vmb-mpeg-write-bench";
  fs::create_directories(f);
  return f;
}

// Bottom-up frames, as the encoder takes them.
const fs::path& RawFrames() {
  static const fs::path raw = [] {
    const fs::path p = Folder() / "frames.bgr";
    if (!fs::exists(p) || fs::file_size(p) != kFrameBytes * kDistinct) {
      const std::string cmd = "ffmpeg -v error -y -f lavfi -i testsrc2=size=720x576:rate=25 -frames:v " +
                              std::to_string(kDistinct) + " -vf vflip -f rawvideo -pix_fmt bgr24 " + p.string();
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    return p;
  }();
  return raw;
}

kvmpeg2::MpegOptions DvdPal() {
  using namespace kvmpeg2;
  MpegOptions o = DefaultOptions(16);
  OutputDescription out;
  ApplyStreamPreset(o, EntryOfStreamType(kStreamDvdPal), out);
  ApplyOptionsPage(o, o.VideoKbps(), true, false, out);
  return o;
}

void BM_EncodeOurs(benchmark::State& state) {
  std::vector<std::uint8_t> frames(kFrameBytes * kDistinct);
  std::ifstream(RawFrames(), std::ios::binary).read(reinterpret_cast<char*>(frames.data()),
                                                    static_cast<std::streamsize>(frames.size()));
  const std::string out = (Folder() / "ours.mpg").string();
  for (auto _ : state) {
    kvmpeg2::EncoderInit init;
    init.path = out;
    init.audio = false;
    init.width = kWidth;
    init.height = kHeight;
    kvmpeg2::MpegEncoder enc;
    if (!enc.Init(init, DvdPal())) std::abort();
    for (int loop = 0; loop < kLoops; ++loop)
      for (int i = 0; i < kDistinct; ++i) enc.EncodeFrame(frames.data() + kFrameBytes * static_cast<std::size_t>(i), 24);
    if (!enc.End(false)) std::abort();
  }
}
BENCHMARK(BM_EncodeOurs)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_EncodeFfmpeg(benchmark::State& state) {
  const std::string out = (Folder() / "ffmpeg.mpg").string();
  const std::string raw = RawFrames().string();
  for (auto _ : state) {
    const std::string cmd = "ffmpeg -v error -y -stream_loop " + std::to_string(kLoops - 1) +
                            " -f rawvideo -pix_fmt bgr24 -s 720x576 -r 25 -i " + raw +
                            " -vf vflip -target pal-dvd -an " + out;
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
}
BENCHMARK(BM_EncodeFfmpeg)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
