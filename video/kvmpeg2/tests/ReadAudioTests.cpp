#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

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
