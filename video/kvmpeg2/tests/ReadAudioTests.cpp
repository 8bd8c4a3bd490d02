#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "mpegcore/SoundBlockRead.h"
#include "kvmpeg2/kvMPEG2.h"
#include "testing/TestEnvironment.h"

namespace {

std::string Output(const std::string& cmd) {
  std::string out;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char buf[4096];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  pclose(p);
  return out;
}

}  // namespace

// Sound windows equal the decoder's PCM, shifted by where the sound starts
// after the picture; before that start they are silent.
TEST(ReadAudio, WindowsEqualTheDecodedSound) {
  const auto path = (vmbtest::TempDir() / "sound.mpg").string();
  Output("ffmpeg -v error -y -f lavfi -i testsrc=duration=3:size=320x240:rate=25 -f lavfi -i "
         "sine=frequency=440:duration=3:sample_rate=48000 -ac 2 -c:v mpeg2video -c:a mp2 -f vob " + path);
  const std::string pcm = Output("ffmpeg -v error -i " + path + " -map 0:a -f s16le -ac 2 -");
  ASSERT_GT(pcm.size(), 48000u * 4);
  const std::string starts = Output("ffprobe -v error -show_entries stream=codec_type,start_time -of csv=p=0 " + path);
  double v = 0, a = 0;
  for (std::size_t at = 0; at < starts.size();) {
    const std::size_t end = starts.find('\n', at);
    const std::string line = starts.substr(at, end - at);
    if (line.starts_with("video,")) v = std::stod(line.substr(6));
    if (line.starts_with("audio,")) a = std::stod(line.substr(6));
    at = end == std::string::npos ? starts.size() : end + 1;
  }
  const long offset = std::lround((a - v) * 48000);

  ASSERT_TRUE(VIODRIVER_Init());
  void* reader = VIODRIVER_ReadAudioBegin(path.c_str(), nullptr, nullptr);
  ASSERT_NE(reader, nullptr);
  const std::vector<long> firsts = {48000, 96000, 1000, 48000 + 1152};  // forward, back, forward again
  for (long first : firsts) {
    SCOPED_TRACE(first);
    void* buffer = nullptr;
    ASSERT_TRUE(VIODRIVER_ReadAudio(reader, static_cast<DWORD>(first), 4800, &buffer, 0));
    const auto* got = static_cast<const std::int16_t*>(buffer);
    const auto* want = reinterpret_cast<const std::int16_t*>(pcm.data()) + (first - offset) * 2;
    int differ = 0;
    for (int i = 0; i < 4800 * 2; ++i) differ += got[i] != want[i];
    EXPECT_EQ(differ, 0);
  }
  if (offset > 0) {
    void* buffer = nullptr;
    ASSERT_TRUE(VIODRIVER_ReadAudio(reader, 0, static_cast<DWORD>(offset), &buffer, 0));
    const auto* got = static_cast<const std::int16_t*>(buffer);
    for (long i = 0; i < offset * 2; ++i) ASSERT_EQ(got[i], 0);
  }
  void* buffer = nullptr;  // past the end: silence, not a failure
  EXPECT_TRUE(VIODRIVER_ReadAudio(reader, 48000 * 10, 100, &buffer, 0));
  VIODRIVER_ReadAudioEnd(reader);
  EXPECT_FALSE(VIODRIVER_ReadAudio(reader, 0, 10, &buffer, 0));
  VIODRIVER_UnInit();
}

// A decoder that stops answering part-way through a file: the request is
// tried again in half-second pieces, and a short answer is completed a frame
// at a time. The sound is a file's decoded PCM; the faults are laid on it.
TEST(ReadAudio, RecoversFromAFailingDecoder) {
  const auto path = (vmbtest::TempDir() / "failing.mp2").string();
  Output("ffmpeg -v error -y -f lavfi -i sine=frequency=440:duration=3:sample_rate=48000 -ac 2 -c:a mp2 " + path);
  const std::string bytes = Output("ffmpeg -v error -i " + path + " -f s16le -ac 2 -");
  ASSERT_GE(bytes.size(), 144000u * 4);
  const auto* pcm = reinterpret_cast<const std::int16_t*>(bytes.data());
  const std::int64_t total = 144000;

  struct Case {
    const char* what;
    std::int64_t failFrom, failTo;  // answers that would hold these samples fail
    std::int64_t longest;           // longer requests fail
    std::int64_t partial;           // longer requests answer only this many (0: all)
    std::int64_t first, count;
    bool ok;
    std::int64_t realUntil;  // samples before this are the sound, the rest silence
  };
  const Case cases[] = {
      {"long requests fail, pieces do not", 0, 0, 30000, 0, 10000, 60000, true, 70000},
      {"fails mid-way", 60000, 61000, total, 0, 30000, 60000, false, 0},
      {"short request fails mid-way", 60000, 61000, total, 0, 60500, 100, false, 0},
      {"fails in the last second", 120000, total, total, 0, 90000, 54000, true, 114000},
      {"short request fails in the last second", 120000, total, total, 0, 121000, 100, true, 121000},
      {"short answers are completed", 0, 0, total, 1000, 20000, 4800, true, 24800},
      {"short answer, then a failing frame", 22000, 23000, total, 1000, 20000, 4800, true, 21000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const kvmpeg2::SoundPieceReader source = [&](std::int64_t first, std::int64_t count, std::span<std::int16_t> out,
                                            std::int64_t& got) {
      got = 0;
      const std::int64_t n = c.partial && count > 1152 ? c.partial : count;
      if (count > c.longest || (first < c.failTo && first + n > c.failFrom)) return kvmpeg2::SoundPiece::kFailed;
      std::copy(pcm + first * 2, pcm + (first + n) * 2, out.begin());
      got = n;
      return n < count ? kvmpeg2::SoundPiece::kPartial : kvmpeg2::SoundPiece::kComplete;
    };
    std::vector<std::int16_t> out(static_cast<std::size_t>(c.count) * 2, 7);
    ASSERT_EQ(kvmpeg2::ReadSoundBlock(source, c.first, c.count, 2, 48000, total, out), c.ok);
    if (!c.ok) continue;
    int wrong = 0;
    for (std::int64_t i = 0; i < c.count * 2; ++i) {
      const std::int64_t sample = c.first + i / 2;
      wrong += out[static_cast<std::size_t>(i)] != (sample < c.realUntil ? pcm[c.first * 2 + i] : 0);
    }
    EXPECT_EQ(wrong, 0);
  }
}
