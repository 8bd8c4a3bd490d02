/*
 * Converts spans of two generated DV files into one MPEG file and measures the result with ffmpeg
 * and ffprobe, which the shell must be able to find. Picture count, sound length and an error-free
 * decode are checked first. The same output path then serves a cancelled and a failing run, so the
 * file of the good run must be gone as well.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "mpegcore/DvConvert.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

namespace {

// Returns standard output only; a command adds 2>&1 where its error messages matter.
std::string Output(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p)) out += buf;
  pclose(p);
  return out;
}

// One second of NTSC DV: 29 frames.
std::string MakeDv(const std::filesystem::path& dir, const char* name) {
  const auto path = (dir / name).string();
  Output("ffmpeg -v error -y -f lavfi -i testsrc=size=720x480:rate=30000/1001 -f lavfi -i sine=sample_rate=48000 "
         "-ac 2 -t 1.0 -target ntsc-dv -f dv " + path);
  return path;
}

MpegOptions DvdNtsc() {
  MpegOptions o = DefaultOptions(16);
  OutputDescription out;
  ApplyStreamPreset(o, EntryOfStreamType(kStreamDvdNtsc), out);
  // The bit rate handed over is the one the preset has just stored, so the preset must come first.
  ApplyOptionsPage(o, o.VideoKbps(), true, false, out);
  return o;
}

}  // namespace

TEST(DvConvert, SpansOfTwoFilesBecomeOneMpeg) {
  const auto dir = vmbtest::MakeScratchDir("dv");
  const std::string a = MakeDv(dir, "a.dv"), b = MakeDv(dir, "b.dv");
  ASSERT_TRUE(std::filesystem::exists(a) && std::filesystem::exists(b));
  // Each span gives its timeline start, its first source frame and its length: 29 + 15 = 44
  // frames.
  const std::vector<Segment> spans = {{0, 0, 29, a, SegmentType::VideoCopy}, {29, 5, 15, b, SegmentType::VideoCopy}};
  const std::string out = (dir / "dv.mpg").string();
  long frames = 0;
  EXPECT_EQ(ConvertDvToMpeg(spans, out, DvdNtsc(), [&] { return ++frames, 1L; }), 1);
  EXPECT_EQ(frames, 44);
  EXPECT_EQ(Output("ffmpeg -v error -i " + out + " -f null - 2>&1"), "");
  EXPECT_EQ(std::atoi(Output("ffprobe -v error -select_streams v:0 -count_frames -show_entries "
                             "stream=nb_read_frames -of csv=p=0 " + out).c_str()),
            44);
  const double sound = std::atof(Output("ffprobe -v error -select_streams a:0 -show_entries stream=duration "
                                        "-of csv=p=0 " + out).c_str());
  EXPECT_NEAR(sound, 44 / 29.97, 0.1);

  // A cancel and a span past the end of its file leave nothing behind.
  long n = 0;
  // The tenth call answers 0 and stops the run. A cancel gives -1, a failure such as the span
  // below gives 0.
  EXPECT_EQ(ConvertDvToMpeg(spans, out, DvdNtsc(), [&] { return ++n < 10 ? 1L : 0L; }), -1);
  EXPECT_FALSE(std::filesystem::exists(out));
  // Frames 10 to 38 are wanted from a file of 29.
  const std::vector<Segment> past = {{0, 10, 29, b, SegmentType::VideoCopy}};
  EXPECT_EQ(ConvertDvToMpeg(past, out, DvdNtsc(), {}), 0);
  EXPECT_FALSE(std::filesystem::exists(out));
}
