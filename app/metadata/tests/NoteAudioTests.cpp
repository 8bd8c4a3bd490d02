// Voice-note sound without sound hardware: a fake device stands in for the
// system's, recording gives what it captured, playing hands the whole note
// to it, and WAV files are read back as written.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>

#include "metadata/NoteAudio.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using namespace metadata;

namespace {

// Records, saves and plays voice notes through a fake device that shares one FakeSound with the
// test. Captured bytes come from a running counter, so the content of a recording can be foretold,
// and played bytes are gathered in a list to compare with the file. The recorder goes first and
// saves a WAV file, then a second CNoteAudio opens that file and plays it through the same
// FakeSound. The mutex guards the shared fields while the device is in use.
struct FakeSound {
  std::mutex lock;
  std::vector<uint8_t> played;
  // Wraps from 255 to 0, so captured byte number i has the value i modulo 256.
  uint8_t next = 0;
  int opened = 0;
  bool failOpen = false;
};

class FakeDevice : public INoteAudioDevice {
 public:
  explicit FakeDevice(FakeSound& s) : s_(s) {}
  bool OpenCapture(const WavFormat&) override { return Opened(); }
  bool OpenPlayback(const WavFormat&) override { return Opened(); }
  long Read(uint8_t* buffer, size_t bytes) override {
    // Paces the capture a little, as hardware would, and sleeps before taking the lock so that the
    // lock is not held meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::lock_guard<std::mutex> hold(s_.lock);
    for (size_t i = 0; i < bytes; ++i) buffer[i] = s_.next++;
    return static_cast<long>(bytes);
  }
  long Write(const uint8_t* buffer, size_t bytes) override {
    std::lock_guard<std::mutex> hold(s_.lock);
    s_.played.insert(s_.played.end(), buffer, buffer + bytes);
    return static_cast<long>(bytes);
  }
  void Close() override {}

 private:
  bool Opened() {
    std::lock_guard<std::mutex> hold(s_.lock);
    // Counts attempts to open, including those that failOpen then refuses.
    ++s_.opened;
    return !s_.failOpen;
  }
  FakeSound& s_;
};

::testing::AssertionResult WaitIdle(const CNoteAudio& a) {
  return vmbtest::WaitUntil([&a] { return a.State() == 0; }, "the sound idle");
}

}  // namespace

TEST(NoteAudio, RecordsSavesAndPlaysBackWhatWasCaptured) {
  FakeSound sound;
  CNoteAudio audio([&] { return std::make_unique<FakeDevice>(sound); });
  EXPECT_FALSE(audio.Record());  // nothing open
  audio.New();
  EXPECT_FALSE(audio.CanPlay());
  ASSERT_TRUE(audio.Record());
  EXPECT_EQ(audio.State(), 1);
  EXPECT_FALSE(audio.Play());  // busy
  // Records until something was captured (however long the recording thread
  // takes to run on a busy machine).
  (void)vmbtest::WaitUntil([&] { return audio.LengthMs() != 0; }, "something recorded");
  ASSERT_TRUE(audio.Stop());
  EXPECT_EQ(audio.State(), 0);
  ASSERT_TRUE(audio.CanPlay());
  // Read only after Stop, because the length may still grow while the recording runs.
  const long length = audio.LengthMs();
  EXPECT_GT(length, 0);
  EXPECT_EQ(audio.PositionMs(), 0);

  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path wav = dir / "note.wav";
  ASSERT_TRUE(audio.Save(wav.string()));
  WavFormat format;
  std::vector<uint8_t> pcm;
  ASSERT_TRUE(ReadWavFile(wav.string(), format, pcm));
  EXPECT_EQ(format.rate, 22050u);
  EXPECT_EQ(format.channels, 1);
  EXPECT_EQ(format.bits, 16);
  ASSERT_FALSE(pcm.empty());
  // The counter started at 0 and only this recording has read from it, so a lost, doubled or
  // reordered byte would show at its index. Byte 256 is expected to be 0 again.
  for (size_t i = 0; i < pcm.size(); ++i) ASSERT_EQ(pcm[i], static_cast<uint8_t>(i)) << i;

  // Played from the file: the device gets every byte, then the player stops.
  CNoteAudio player([&] { return std::make_unique<FakeDevice>(sound); });
  ASSERT_TRUE(player.Open(wav.string()));
  EXPECT_EQ(player.LengthMs(), length);
  ASSERT_TRUE(player.Play());
  ASSERT_TRUE(WaitIdle(player));
  // Compared once the player is idle, since playing appends to this list. The recorder only read
  // from the device, so the list holds the player's bytes alone.
  EXPECT_EQ(sound.played, pcm);
  EXPECT_EQ(player.PositionMs(), player.LengthMs());

  // A device that cannot be opened leaves the player idle.
  sound.failOpen = true;
  EXPECT_FALSE(player.Play());
  EXPECT_EQ(player.State(), 0);
}

TEST(NoteAudio, OnlyPcmWavFilesAreRead) {
  const fs::path dir = vmbtest::MakeScratchDir();
  std::vector<uint8_t> pcm(1000, 7);
  const WavFormat stereo{2, 44100, 16};
  ASSERT_TRUE(WriteWavFile((dir / "ok.wav").string(), stereo, pcm));
  const std::string good = vmbtest::ReadFile(dir / "ok.wav");
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"mp3", "ID3\x03\x00\x00\x00\x00\x00\x00 frames"},
      {"cut in the data", good.substr(0, good.size() - 10)},
      {"cut in the header", good.substr(0, 30)},
      {"compressed", good.substr(0, 20) + std::string("\x02\x00", 2) + good.substr(22)},
  };
  WavFormat f;
  std::vector<uint8_t> out;
  EXPECT_TRUE(ReadWavFile((dir / "ok.wav").string(), f, out));
  EXPECT_EQ(out, pcm);
  EXPECT_EQ(f.channels, 2);
  for (const Case& c : cases) {
    vmbtest::WriteFile(dir / "bad.wav", c.bytes);
    EXPECT_FALSE(ReadWavFile((dir / "bad.wav").string(), f, out)) << c.what;
  }
}

TEST(NoteAudio, PositionText) {
  EXPECT_EQ(NotePositionText(0, 0), "00:00/00:00");
  // Part seconds are dropped, not rounded: 125999 ms is 125 whole seconds, shown as 02:05 and not
  // 02:06.
  EXPECT_EQ(NotePositionText(61500, 125999), "01:01/02:05");
}
