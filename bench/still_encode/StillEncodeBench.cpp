// 720x576 photo stills coded as MPEG-2 intra pictures, ours beside ffmpeg,
// like for like: each side is a program started for the job, reading the
// same raw BGR frames from a file, coding every one at the same quantiser
// code and writing the pictures to a file. Ours is this program started
// again with "encode" (the DVD engine's still encoder); ffmpeg is its
// mpeg2video encoder in intra-only mode on one thread. The two go in turn,
// round by round on the same cores; each side's time (min / median / max),
// the cores it kept busy and the rounds' ratio of our time over ffmpeg's
// are printed, with the mean luminance PSNR of each side's pictures decoded
// by libavcodec. Then, in this process alone, our encoder as the slide
// source runs it (the finest quantiser that fits) in stills a second.
//
//   still_encode_bench [rounds (5)] [stills (20)]
//   still_encode_bench encode FRAMES.bgr COUNT OUT.m2v   our side's program

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "GeneratedPhoto.h"
#include "Mpeg2Decode.h"
#include "bench/BenchCommon.h"
#include "kdvdrec/media/KMpeg2Enc.h"

namespace fs = std::filesystem;
using kdvdrec::CKMpeg2Enc;

namespace {

constexpr int kWidth = 720, kHeight = 576;
constexpr size_t kFrameBytes = size_t(kWidth) * kHeight * 3;
constexpr int kQuantCode = 2;

// A top-down BGR frame into the encoder (which takes bottom-up rows).
void Place(CKMpeg2Enc& enc, const uint8_t* frame) {
  std::uint8_t* buffer = nullptr;
  enc.GetInputBuffer(true, 0, &buffer);
  const std::size_t row = kWidth * 3;
  for (int r = 0; r < kHeight; ++r) std::memcpy(buffer + r * row, frame + (kHeight - 1 - r) * row, row);
  enc.PlaceImage(kWidth, kHeight, 0);
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// Our side's program: every frame of the file coded at the fixed quantiser
// code, the pictures written one after the other.
int EncodeProgram(const char* frames, int count, const char* out) {
  std::ifstream in(frames, std::ios::binary);
  FILE* f = std::fopen(out, "wb");
  if (!in || !f) return 1;
  std::vector<uint8_t> frame(kFrameBytes);
  CKMpeg2Enc enc;
  bool ok = true;
  for (int i = 0; i < count && ok; ++i) {
    ok = static_cast<bool>(in.read(reinterpret_cast<char*>(frame.data()), std::streamsize(frame.size())));
    if (!ok) break;
    Place(enc, frame.data());
    enc.Setup(kQuantCode, 0, 0);
    enc.Encode();
    ok = std::fwrite(enc.Output(), 1, enc.OutputSize(), f) == enc.OutputSize();
  }
  return std::fclose(f) == 0 && ok ? 0 : 1;
}

// The first picture of a stream: cut at the second picture's start code.
size_t FirstPictureEnd(const std::vector<uint8_t>& s) {
  int pictures = 0;
  for (size_t i = 0; i + 3 < s.size(); ++i)
    if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && s[i + 3] == 0 && ++pictures == 2) return i;
  return s.size();
}

// The luminance PSNR of a stream's first picture against our conversion of
// the first frame; 0 when it cannot be decoded.
double FirstPsnr(const fs::path& stream, const uint8_t* frame) {
  const std::vector<uint8_t> bytes = ReadAll(stream);
  CKMpeg2Enc enc;
  Place(enc, frame);
  enc.Setup(31, 0, 0);
  enc.Encode();
  kdvdrec_test::DecodedPicture pic;
  if (bytes.empty() || !kdvdrec_test::DecodeMpeg2({bytes.data(), FirstPictureEnd(bytes)}, pic)) return 0;
  return kdvdrec_test::Psnr(pic.y, enc.PlaneY());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string(argv[1]) == "encode") return EncodeProgram(argv[2], std::atoi(argv[3]), argv[4]);
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
  const fs::path dir = vmbbench::MakeScratchFolder("still-encode-bench");
  if (dir.empty()) return 1;
  const fs::path raw = dir / "frames.bgr", oursOut = dir / "ours.m2v", peerOut = dir / "ffmpeg.m2v";
  std::vector<std::vector<uint8_t>> frames;
  {
    std::ofstream f(raw, std::ios::binary);
    for (int i = 0; i < count; ++i) {
      frames.push_back(kdvdrec_test::GeneratedPhoto(kWidth, kHeight, 500 + i));
      f.write(reinterpret_cast<const char*>(frames.back().data()), std::streamsize(frames.back().size()));
    }
  }
  const std::string self = (vmbbench::ProgramFolder() / "still_encode_bench").string();
  bool oursOk = true, peerOk = true;
  const std::vector<vmbbench::Contender> sides = {
      {"ours (a process, quantiser code " + std::to_string(kQuantCode) + ")",
       [&] {
         oursOk = vmbbench::RunProgram({self, "encode", raw.string(), std::to_string(count), oursOut.string()}) &&
                  oursOk;
       },
       true},
      {"ffmpeg mpeg2video -g 1 -q:v " + std::to_string(kQuantCode) + " -threads 1",
       [&] {
         peerOk = vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt",
                                        "bgr24", "-s", "720x576", "-r", "25", "-i", raw.string(), "-c:v",
                                        "mpeg2video", "-g", "1", "-bf", "0", "-q:v", std::to_string(kQuantCode),
                                        "-threads", "1", "-f", "mpeg2video", peerOut.string()}) &&
                  peerOk;
       },
       true}};
  vmbbench::PrintHeading(std::to_string(count) + " stills of 720x576 from a raw file to an MPEG-2 file, each side a "
                                                 "program of its own",
                         rounds);
  const auto times = vmbbench::RunInTurn(rounds, sides);
  if (!oursOk || !peerOk) std::printf("  FAILED: ours %s, ffmpeg %s\n", oursOk ? "ran" : "failed", peerOk ? "ran" : "failed");
  vmbbench::PrintRounds(sides, times);
  std::error_code ec;
  std::printf("  first picture's luminance PSNR: ours %.2f dB, ffmpeg %.2f dB; file sizes: ours %.0f KB, ffmpeg %.0f KB\n",
              FirstPsnr(oursOut, frames[0].data()), FirstPsnr(peerOut, frames[0].data()),
              double(fs::file_size(oursOut, ec)) / 1024, double(fs::file_size(peerOut, ec)) / 1024);

  // Our encoder as the slide source runs it: retries from the finest code.
  CKMpeg2Enc enc;
  double psnr = 0;
  int decoded = 0;
  std::vector<double> perStill;
  for (int i = 0; i < count; ++i) {
    Place(enc, frames[size_t(i)].data());
    perStill.push_back(vmbbench::TimeOf([&] { oursOk = kdvdrec::EncodeStillWithRetries(enc, 0) == 0 && oursOk; }));
    kdvdrec_test::DecodedPicture pic;
    if (kdvdrec_test::DecodeMpeg2({enc.Output(), enc.OutputSize()}, pic)) {
      psnr += kdvdrec_test::Psnr(pic.y, enc.PlaneY());
      ++decoded;
    }
  }
  std::printf("\nours in this process, the finest quantiser that fits (as the slide source): %s ms a still "
              "(min/median/max), mean PSNR %.2f dB%s\n",
              vmbbench::Spread(perStill, 1000, 1).c_str(), decoded ? psnr / decoded : 0.0, oursOk ? "" : " (FAILED)");
  fs::remove_all(dir, ec);
  return oursOk && peerOk ? 0 : 1;
}
