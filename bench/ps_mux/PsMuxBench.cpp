// Multiplexing MPEG-2 video with AC-3 audio into DVD VOBUs: our multiplexer
// writing a VOB file through the title writer (its navigation pass included)
// against ffmpeg's DVD muxer with stream copy and mplex when it is installed,
// each writing its file to the same folder, in rounds that turn the order of
// the sides on the same cores. The streams are made once by ffmpeg; PS_MUX_SECONDS sets
// their length (default 300; 3600 for the hour-long run). Each side's time
// (min / median / max) with the cores it kept busy, the rounds' ratios of
// our time over each peer's, MB/s of program stream (medians) and our peak
// resident memory.
//
//   ps_mux_bench [rounds (5)]

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "kdvdrec/mux/KdvdVobWriter.h"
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

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// One multiplex of the streams into `out`; the program stream's bytes, 0 on failure.
std::uint64_t SuperMux(const Streams& in, const fs::path& out) {
  CSuperMux mux;
  mux.pal = true;
  mux.frameDuration = 3600;
  mux.startTime = 17532;
  mux.firstPts = 17532 + 3600;
  mux.SetAudioCount(1);
  mux.Audio(0).audioLead = 3 * 3600;
  if (FAILED(mux.Audio(0).Open(3, in.audio.c_str(), kSelectRaw, 1, mux.firstPts, 0))) return 0;
  KdvdVobWriter writer;
  if (FAILED(writer.Open(out.string()))) return 0;
  KdvdVobWriter::Sink sink(writer);
  if (FAILED(mux.MuxVideo(in.video.c_str(), 1, &sink))) return 0;
  auto& segment = writer.AddSegment(mux.firstVobuPts, mux.endPts, static_cast<std::uint32_t>(mux.frameCount), true, 1);
  segment.cells[0].lastVobu = static_cast<int>(writer.Vobus().size()) - 1;
  if (FAILED(writer.Finish(nullptr))) return 0;
  return std::uint64_t{writer.PackCount()} * kPackSize;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const Streams& in = Inputs();
  const fs::path oursOut = in.dir / "ours.vob", ffmpegOut = in.dir / "ffmpeg.vob", mplexOut = in.dir / "mplex.vob";
  std::uint64_t oursBytes = 0;
  bool ok = true;
  std::vector<vmbbench::Contender> sides = {
      {"ours: CSuperMux into KdvdVobWriter", [&] { ok = (oursBytes = SuperMux(in, oursOut)) > 0 && ok; }, false},
      {"ffmpeg -c copy -f dvd",
       [&] {
         ok = vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", in.video.string(), "-i",
                                    in.audio.string(), "-map", "0:v", "-map", "1:a", "-c", "copy", "-f", "dvd",
                                    ffmpegOut.string()}) &&
              ok;
       },
       true}};
  if (std::system("command -v mplex >/dev/null 2>&1") == 0)
    sides.push_back({"mplex -f 8",
                     [&] {
                       ok = vmbbench::RunProgram({"sh", "-c",
                                                  "mplex -v 0 -f 8 -o '" + mplexOut.string() + "' '" +
                                                      in.video.string() + "' '" + in.audio.string() +
                                                      "' >/dev/null 2>&1"}) &&
                            ok;
                     },
                     true});
  else
    std::printf("mplex is not installed: ours beside ffmpeg only\n");
  vmbbench::PrintHeading(std::to_string(in.seconds) + " s of MPEG-2 video and AC-3 sound into DVD VOBUs", rounds);
  const auto times = vmbbench::RunInTurn(rounds, sides);
  if (!ok) std::printf("  a side failed: the figures do not count\n");
  vmbbench::PrintRounds(sides, times);
  std::error_code ec;
  const double sizes[] = {double(oursBytes), double(fs::file_size(ffmpegOut, ec)), double(fs::file_size(mplexOut, ec))};
  for (size_t k = 0; k < sides.size(); ++k)
    std::printf("  %-44s %.1f MB/s of program stream (median)\n", sides[k].name.c_str(),
                sizes[k] / 1048576.0 / vmbbench::Median(vmbbench::Walls(times[k])));
  std::printf("  our peak resident memory %.1f MiB\n", static_cast<double>(PeakKiB()) / 1024.0);
  return ok ? 0 : 1;
}
