// 720x576 photo stills coded by our encoder (the finest quantiser that fits,
// as the slide source codes them) and by ffmpeg's mpeg2video encoder in
// intra-only mode at the same quantiser, on the same generated frames. Each
// reports stills per second and the mean luminance PSNR of its pictures
// decoded by libavcodec.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GeneratedPhoto.h"
#include "Mpeg2Decode.h"
#include "kdvdrec/media/KMpeg2Enc.h"

namespace fs = std::filesystem;
using kdvdrec::CKMpeg2Enc;

namespace {

constexpr int kFrames = 20;
constexpr int kQuantCode = 2;

const std::vector<std::vector<std::uint8_t>>& Frames() {
  static const std::vector<std::vector<std::uint8_t>> frames = [] {
    std::vector<std::vector<std::uint8_t>> f;
    for (int i = 0; i < kFrames; ++i) f.push_back(kdvdrec_test::GeneratedPhoto(720, 576, 500 + i));
    return f;
  }();
  return frames;
}

void Place(CKMpeg2Enc& enc, const std::vector<std::uint8_t>& frame) {
  std::uint8_t* buffer = nullptr;
  enc.GetInputBuffer(true, 0, &buffer);
  const std::size_t row = 720 * 3;
  for (int r = 0; r < 576; ++r) std::memcpy(buffer + r * row, frame.data() + (575 - r) * row, row);
  enc.PlaceImage(720, 576, 0);
}

// Our encoder as the slide source runs it: retries from the finest code.
void BM_StillEncodeOurs(benchmark::State& state) {
  CKMpeg2Enc enc;
  double psnr = 0;
  int n = 0, i = 0;
  for (auto _ : state) {
    Place(enc, Frames()[static_cast<std::size_t>(i++ % kFrames)]);
    if (kdvdrec::EncodeStillWithRetries(enc, 0) != 0) state.SkipWithError("no fit");
    benchmark::DoNotOptimize(enc.OutputSize());
    state.PauseTiming();
    kdvdrec_test::DecodedPicture pic;
    if (kdvdrec_test::DecodeMpeg2({enc.Output(), enc.OutputSize()}, pic)) {
      psnr += kdvdrec_test::Psnr(pic.y, enc.PlaneY());
      ++n;
    }
    state.ResumeTiming();
  }
  state.counters["stills_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["psnr_y"] = n ? psnr / n : 0;
}
BENCHMARK(BM_StillEncodeOurs)->Unit(benchmark::kMillisecond);

// Our encoder at the fixed quantiser code ffmpeg is given below.
void BM_StillEncodeOursFixedQuantiser(benchmark::State& state) {
  CKMpeg2Enc enc;
  int i = 0;
  for (auto _ : state) {
    Place(enc, Frames()[static_cast<std::size_t>(i++ % kFrames)]);
    enc.Setup(kQuantCode, 0, 0);
    enc.Encode();
    benchmark::DoNotOptimize(enc.OutputSize());
  }
  state.counters["stills_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  // The PSNR of the first frame, as measured for ffmpeg below.
  Place(enc, Frames()[0]);
  enc.Setup(kQuantCode, 0, 0);
  enc.Encode();
  kdvdrec_test::DecodedPicture pic;
  if (kdvdrec_test::DecodeMpeg2({enc.Output(), enc.OutputSize()}, pic)) state.counters["psnr_y"] = kdvdrec_test::Psnr(pic.y, enc.PlaneY());
}
BENCHMARK(BM_StillEncodeOursFixedQuantiser)->Unit(benchmark::kMillisecond);

// ffmpeg on the same frames (as raw BGR24), all of them in one run; the time
// per still includes starting the process once per run of kFrames.
void BM_StillEncodeFfmpegIntra(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / "vmb-still-encode-bench";
  fs::create_directories(dir);
  const fs::path raw = dir / "frames.bgr", out = dir / "out.m2v";
  {
    std::ofstream f(raw, std::ios::binary);
    for (const auto& frame : Frames()) f.write(reinterpret_cast<const char*>(frame.data()), static_cast<std::streamsize>(frame.size()));
  }
  const std::string cmd = "ffmpeg -nostdin -v error -y -f rawvideo -pix_fmt bgr24 -s 720x576 -r 25 -i " + raw.string() +
                          " -c:v mpeg2video -g 1 -bf 0 -q:v " + std::to_string(kQuantCode) + " -threads 1 -f mpeg2video " +
                          out.string();
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("ffmpeg failed");
  }
  state.counters["stills_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kFrames, benchmark::Counter::kIsRate);
  // PSNR of ffmpeg's pictures against our conversion of the same frames.
  std::ifstream f(out, std::ios::binary);
  const std::vector<std::uint8_t> stream{std::istreambuf_iterator<char>(f), {}};
  CKMpeg2Enc enc;
  Place(enc, Frames()[0]);
  enc.Setup(31, 0, 0);
  enc.Encode();
  // The first picture of ffmpeg's stream: cut at the second picture's sequence or picture start.
  kdvdrec_test::DecodedPicture pic;
  std::size_t cut = stream.size();
  int pictures = 0;
  for (std::size_t i = 0; i + 3 < stream.size(); ++i)
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1 && stream[i + 3] == 0 && ++pictures == 2) {
      cut = i;
      break;
    }
  if (kdvdrec_test::DecodeMpeg2({stream.data(), cut}, pic)) state.counters["psnr_y"] = kdvdrec_test::Psnr(pic.y, enc.PlaneY());
}
BENCHMARK(BM_StillEncodeFfmpegIntra)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
