// Both sides encode the same 60 seconds of 720x576 frames: 100 distinct
// 24-bit frames made once by ffmpeg's test source, played 15 times over. Ours
// takes them from memory, ffmpeg reads them as raw BGR from a file. The sound
// is left out, so the figures compare the picture coding and multiplexing.
//
// The two go in turn, round by round on the same cores: each side's time
// (min / median / max), the cores it kept busy and the rounds' ratio of our
// time over ffmpeg's.
//
// The writer's segment re-use: a one-cut edit of a 60-second DVD file (two
// spans of 28 seconds) written through the driver's write export, once with
// its unchanged groups of pictures copied and once encoded in full from the
// frames and sound the driver reads from the source, as a caller would hand
// them over, in alternating rounds as well, with the ratio of the two.
//
//   mpeg_write_bench [rounds (3)]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "mpegcore/MpegEncoder.h"
#include "mpegcore/MpegOptions.h"
#include "kvmpeg2/kvMPEG2.h"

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

void EncodeOurs(const std::vector<std::uint8_t>& frames, const std::string& out) {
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

void EncodeFfmpeg(const std::string& out) {
  if (!vmbbench::RunProgram({"ffmpeg", "-v", "error", "-y", "-stream_loop", std::to_string(kLoops - 1), "-f",
                             "rawvideo", "-pix_fmt", "bgr24", "-s", "720x576", "-r", "25", "-i", RawFrames().string(),
                             "-vf", "vflip", "-target", "pal-dvd", "-an", out}))
    std::abort();
}

// The source of the edit: the test pictures with a tone, written by ffmpeg
// as a PAL DVD program stream with MPEG audio.
const std::string& EditSource() {
  static const std::string source = [] {
    const fs::path p = Folder() / "source.mpg";
    if (!fs::exists(p)) {
      const std::string cmd = "ffmpeg -v error -y -stream_loop " + std::to_string(kLoops - 1) +
                              " -f rawvideo -pix_fmt bgr24 -s 720x576 -r 25 -i " + RawFrames().string() +
                              " -f lavfi -i sine=sample_rate=48000:duration=60 -vf vflip -ac 2 -target pal-dvd "
                              "-c:a mp2 -b:a 224k -shortest " + p.string();
      if (std::system(cmd.c_str()) != 0) std::abort();
    }
    return p.string();
  }();
  return source;
}

// Two spans of the source, 0..700 and 800..1500 frames, and their sound.
struct OneCutEdit {
  bool reuse = true;
  void* video = nullptr;
  void* audio = nullptr;
  DTRSOURCEINFO info{};

  static long SourcePosition(long timeline, long scale) { return timeline < 700 * scale ? timeline : timeline + 100 * scale; }

  static long Callback(void* user, int code, long index, long count, void* out) {
    auto* e = static_cast<OneCutEdit*>(user);
    switch (code) {
      case 1: case 2: return e->reuse ? kMayCopy : 0;
      case 7: case 8: {
        const long scale = code == 7 ? 1 : 1920;
        const long in = SourcePosition(index, scale);
        e->info = {EditSource().c_str(), static_cast<std::int32_t>(in),
                   static_cast<std::int32_t>((index < 700 * scale ? 700 : 1500) * scale)};
        *static_cast<DTRSOURCEINFO*>(out) = e->info;
        return 1;
      }
      case 5: {
        BITMAPINFOHEADER* dib = nullptr;
        if (!VIODRIVER_ReadVideo(e->video, static_cast<int>(SourcePosition(index, 1)), &dib, nullptr)) return 0;
        *static_cast<void**>(out) = dib;
        return 1;
      }
      case 6:
        return VIODRIVER_ReadAudio(e->audio, static_cast<DWORD>(SourcePosition(index, 1920)), static_cast<DWORD>(count),
                                   static_cast<void**>(out), 0)
                   ? 1
                   : 0;
      default:
        return 1;
    }
  }
};

// The edit written once, its unchanged spans copied or encoded in full.
void WriteEdit(bool reuse) {
  if (!VIODRIVER_Init()) std::abort();
  const std::string source = EditSource();
  MPEGOPTIONS* options = nullptr;
  if (!VIODRIVER_GetOptions(&options, source.c_str())) std::abort();
  const std::string out = (Folder() / (reuse ? "reuse.mpg" : "full.mpg")).string();
  OneCutEdit edit;
  edit.reuse = reuse;
  edit.video = VIODRIVER_ReadVideoBegin(source.c_str(), nullptr, 0);
  edit.audio = VIODRIVER_ReadAudioBegin(source.c_str(), nullptr, nullptr);
  VIOWRITEPARAM p{};
  p.bVideo = 1;
  p.dwFrameRate = 25000;
  p.dwWidth = kWidth;
  p.dwHeight = kHeight;
  p.dwTotalFrames = 1400;
  p.bAudio = 1;
  p.wChannels = 2;
  p.dwSampleRate = 48000;
  p.dwTotalSamples = 1400 * 1920;
  p.callback = &OneCutEdit::Callback;
  p.options = options;
  p.wFieldOrder = 1;
  if (!VIODRIVER_Write(&edit, out.c_str(), &p, nullptr)) std::abort();
  VIODRIVER_ReadVideoEnd(edit.video);
  VIODRIVER_ReadAudioEnd(edit.audio);
  VIODRIVER_FreeOptions(options);
  VIODRIVER_UnInit();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  std::vector<std::uint8_t> frames(kFrameBytes * kDistinct);
  std::ifstream(RawFrames(), std::ios::binary)
      .read(reinterpret_cast<char*>(frames.data()), static_cast<std::streamsize>(frames.size()));
  const std::string ours = (Folder() / "ours.mpg").string(), peer = (Folder() / "ffmpeg.mpg").string();
  const std::vector<vmbbench::Contender> encode = {
      {"ours: MpegEncoder, frames from memory", [&] { EncodeOurs(frames, ours); }, false},
      {"ffmpeg -target pal-dvd -an, frames from a file", [&] { EncodeFfmpeg(peer); }, true}};
  vmbbench::PrintHeading("60 s of 720x576 pictures to a PAL DVD program stream, no sound", rounds);
  vmbbench::PrintRounds(encode, vmbbench::RunInTurn(rounds, encode));
  std::error_code ec;
  std::printf("  file sizes: ours %.1f MB, ffmpeg %.1f MB\n", double(std::filesystem::file_size(ours, ec)) / 1e6,
              double(std::filesystem::file_size(peer, ec)) / 1e6);

  EditSource();
  const std::vector<vmbbench::Contender> edit = {
      {"one-cut edit, unchanged spans copied", [] { WriteEdit(true); }, false},
      {"one-cut edit, encoded in full", [] { WriteEdit(false); }, false}};
  vmbbench::PrintHeading("a one-cut edit of a 60 s DVD file written through the driver", rounds);
  vmbbench::PrintRounds(edit, vmbbench::RunInTurn(rounds, edit));
  return 0;
}
