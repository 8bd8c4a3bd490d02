// Multiplexing MPEG-2 video with AC-3 audio into DVD VOBUs: our multiplexer
// (VOBUs counted, not stored) against ffmpeg's DVD muxer with stream copy and
// mplex when it is installed. The streams are made once by ffmpeg;
// PS_MUX_SECONDS sets their length (default 300; 3600 for the hour-long run).
// Each reports MB/s of program stream; ours also the peak resident memory.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kdvdrec/mux/SuperMux.h"

namespace fs = std::filesystem;
using namespace kdvdrec;

namespace {

struct Streams {
  fs::path dir, video, audio;
  int seconds = 300;
};

const Streams& Inputs() {
  static const Streams s = [] {
    Streams out;
    if (const char* env = std::getenv("PS_MUX_SECONDS")) out.seconds = std::max(10, std::atoi(env));
    out.dir = fs::temp_directory_path() / ("vmb-ps-mux-" + std::to_string(out.seconds));
    fs::create_directories(out.dir);
    out.video = out.dir / "v.m2v";
    out.audio = out.dir / "a.ac3";
    const std::string n = std::to_string(out.seconds);
    if (!fs::exists(out.video) || !fs::exists(out.audio)) {
      const std::string make = "ffmpeg -nostdin -v error -y -threads 2 -f lavfi -i testsrc2=size=720x576:rate=25:duration=" + n +
                               " -threads 2 -c:v mpeg2video -g 12 -bf 2 -b:v 6M -maxrate 8M -bufsize 1835k -f mpeg2video '" +
                               out.video.string() + "' -f lavfi -i sine=duration=" + n +
                               " -ar 48000 -ac 2 -c:a ac3 -b:a 192k '" + out.audio.string() + "'";
      if (std::system(make.c_str()) != 0) std::abort();
    }
    return out;
  }();
  return s;
}

class CountingSink : public IVobuSink {
public:
  HRESULT Open() override { return S_OK; }
  HRESULT GetBuffer(std::vector<std::uint8_t>** buffer) override {
    *buffer = &m_buffer;
    return S_OK;
  }
  HRESULT Commit(int packs, int, int) override {
    bytes += static_cast<std::uint64_t>(packs) * kPackSize;
    return S_OK;
  }
  HRESULT Close() override { return S_OK; }
  std::uint64_t bytes = 0;

private:
  std::vector<std::uint8_t> m_buffer;
};

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_SuperMux(benchmark::State& state) {
  const Streams& in = Inputs();
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    CSuperMux mux;
    mux.pal = true;
    mux.frameDuration = 3600;
    mux.startTime = 17532;
    mux.firstPts = 17532 + 3600;
    mux.SetAudioCount(1);
    mux.Audio(0).audioLead = 3 * 3600;
    if (FAILED(mux.Audio(0).Open(3, in.audio.c_str(), kSelectRaw, 1, mux.firstPts, 0))) state.SkipWithError("audio");
    CountingSink sink;
    if (FAILED(mux.MuxVideo(in.video.c_str(), 1, &sink))) state.SkipWithError("mux");
    bytes += sink.bytes;
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
  state.counters["peak_MiB"] = static_cast<double>(PeakKiB()) / 1024.0;
}
BENCHMARK(BM_SuperMux)->Unit(benchmark::kMillisecond)->UseRealTime();

void RunTool(benchmark::State& state, const std::string& command, const fs::path& output) {
  for (auto _ : state)
    if (std::system(command.c_str()) != 0) state.SkipWithError("tool failed");
  std::error_code ec;
  const auto size = fs::file_size(output, ec);
  state.SetBytesProcessed(static_cast<std::int64_t>(ec ? 0 : size) * state.iterations());
}

void BM_FfmpegDvdCopy(benchmark::State& state) {
  const Streams& in = Inputs();
  const fs::path out = in.dir / "ffmpeg.vob";
  RunTool(state, "ffmpeg -nostdin -v error -y -i '" + in.video.string() + "' -i '" + in.audio.string() +
                     "' -map 0:v -map 1:a -c copy -f dvd '" + out.string() + "'", out);
}
BENCHMARK(BM_FfmpegDvdCopy)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Mplex(benchmark::State& state) {
  if (std::system("command -v mplex >/dev/null 2>&1") != 0) {
    state.SkipWithError("mplex is not installed");
    for (auto _ : state) {
    }
    return;
  }
  const Streams& in = Inputs();
  const fs::path out = in.dir / "mplex.vob";
  RunTool(state, "mplex -v 0 -f 8 -o '" + out.string() + "' '" + in.video.string() + "' '" + in.audio.string() + "' >/dev/null 2>&1", out);
}
BENCHMARK(BM_Mplex)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
