// Sound readers: samples by position, across jumps back and forth, and
// silence past the end of the track.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "platform/ByteOrder.h"
#include "testing/TestEnvironment.h"

namespace {

// A mono 16-bit WAV whose sample i is i % 30000.
std::filesystem::path MakeRamp(int rate, int samples) {
  // Builds the file in memory, header first, so both length fields must be worked out from the
  // sample count before any sample is appended.
  std::vector<uint8_t> s = {'R', 'I', 'F', 'F'};
  auto tag = [&s](const char* t) { s.insert(s.end(), t, t + 4); };
  // The RIFF length leaves out the 8 bytes before its end: 36 bytes of header remain, plus two per
  // sample, so 24000 samples give 48036.
  platform::AppendLE32(s, static_cast<uint32_t>(36 + samples * 2));
  tag("WAVE");
  tag("fmt ");
  platform::AppendLE32(s, 16);
  platform::AppendLE16(s, 1);
  platform::AppendLE16(s, 1);
  platform::AppendLE32(s, static_cast<uint32_t>(rate));
  platform::AppendLE32(s, static_cast<uint32_t>(rate * 2));
  platform::AppendLE16(s, 2);
  platform::AppendLE16(s, 16);
  tag("data");
  platform::AppendLE32(s, static_cast<uint32_t>(samples * 2));
  // The wrap at 30000 keeps values within a signed 16-bit sample, so a sample tells its own
  // position up to there.
  for (int i = 0; i < samples; ++i) platform::AppendLE16(s, static_cast<uint16_t>(i % 30000));
  const auto path = vmbtest::MakeScratchDir() / "ramp.wav";
  vmbtest::WriteFile(path, std::string(s.begin(), s.end()));
  return path;
}

TEST(K32VIDEOReadAudio, SamplesByPositionAndSilencePastTheEnd) {
  const int rate = 8000, total = 3 * rate;
  // The union gives the record at least 424 bytes of storage, whatever size its declaration has.
  union {
    KVIDEOFILEINFO record;
    BYTE bytes[424];
  } info{};
  const std::string path = MakeRamp(rate, total).string();
  std::strcpy(info.record.szFileName, path.c_str());
  ASSERT_EQ(kVideoGetFileInfo(&info.record), 1);
  KVIDEOREADSTATE state{};
  ASSERT_EQ(kVideoReadAudioBegin(&info.record, &state), 1);

  std::vector<int16_t> buf(200);
  DWORD got = 0;
  // In order, then a jump ahead, a jump back and a read across the end.
  for (DWORD first : {0u, 200u, 17000u, 50u, static_cast<DWORD>(total - 100)}) {
    // No sample of the ramp is -1 and silence is 0, so an element the read did not write fails the
    // comparison below.
    std::fill(buf.begin(), buf.end(), -1);
    ASSERT_EQ(kVideoReadAudio(&info.record, first, 200, buf.data(), &got, state.hReader), 1) << first;
    // The last read starts at 23900 of 24000: 100 samples count as read, and the other 100 must
    // still be written, as zeros.
    const DWORD inFile = std::min<DWORD>(200, total - first);
    EXPECT_EQ(got, inFile) << first;
    for (DWORD i = 0; i < 200; ++i) {
      const int expected = i < inFile ? static_cast<int>((first + i) % 30000) : 0;
      ASSERT_EQ(buf[i], expected) << "sample " << first + i;
    }
  }
  // A read that starts past the end fails, unlike one that merely crosses it.
  EXPECT_EQ(kVideoReadAudio(&info.record, total + 10, 5, buf.data(), &got, state.hReader), 0);
  EXPECT_TRUE(kVideoReadAudioEnd(&info.record, state.hReader));
  // Once ended, the handle must be refused both by a second end and by a read.
  EXPECT_FALSE(kVideoReadAudioEnd(&info.record, state.hReader));
  EXPECT_EQ(kVideoReadAudio(&info.record, 0, 5, buf.data(), &got, state.hReader), 0);
}

}  // namespace
