/*
 * Calls the driver's exports with settings written to its ini file and with tiny MPEG files built
 * byte by byte. The switch tests write a key first and then read it back, directly or by way of
 * VIODRIVER_Init. The tests of names, file information, time code and private data run between
 * VIODRIVER_Init and VIODRIVER_UnInit. Output buffers are often filled with a pattern beforehand,
 * to tell what the driver wrote from what it left alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "k32Comm/SystemInfo.h"
#include "mpegcore/MpegInfo.h"
#include "mpegcore/Switches.h"
#include "kvmpeg2/kvMPEG2.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"

using namespace kvmpeg2;

namespace {

std::string Ini() {
  char path[260] = {};
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and so can't be used
  // in a function that returns a string.
  EXPECT_TRUE(k32GetKavloIniFileName(path, sizeof path));
  return path;
}

// A null value removes the key, which brings back the default.
void Set(const char* key, const char* value) {
  WritePrivateProfileString("VIODRIVER", key, value, Ini().c_str());
}

}  // namespace

TEST(Switches, DefaultsAndClamps) {
  VioSwitches s = ReadSwitches(Ini());
  EXPECT_EQ(s.performanceLevel, 16);
  EXPECT_EQ(s.enableOpenOption, 1);
  EXPECT_EQ(s.readVideoFrameTimeMs, 5000);
  EXPECT_DOUBLE_EQ(s.dtrThreshold, 0.05);
  // A level outside 0 to 31 is replaced by the default 16 and not moved to the nearest end: 32
  // gives 16, not 31.
  const std::pair<const char*, int> levels[] = {{"32", 16}, {"-1", 16}, {"0", 0}, {"31", 31}};
  for (auto [text, want] : levels) {
    Set("PerformanceLevel", text);
    EXPECT_EQ(ReadSwitches(Ini()).performanceLevel, want) << text;
  }
  // The setting is in seconds and the switch in milliseconds, so 7 becomes 7000. The 2 for
  // KavloVideoPlay is not accepted and reads as 0.
  Set("ReadVideoFrameTime", "7");
  Set("KavloVideoPlay", "2");
  s = ReadSwitches(Ini());
  EXPECT_EQ(s.readVideoFrameTimeMs, 7000);
  EXPECT_EQ(s.kavloVideoPlay, 0);
}

TEST(Switches, CapabilityWord) {
  struct Case {
    const char* userFrameSize;
    const char* playAc3;
    const char* decodeAc3;
    const char* openOption;
    DWORD word;
  };
  // Bit 0x800 is missing only when the frame size switch is 1; "yes" counts as 0, and a missing
  // key keeps the bit. Bit 0x4000 follows DecodeAC3, and 0x8000 appears in the rows where PlayAC3
  // and EnableOpenOption are 1: 0xA11 + 0x8000 + 0x4000 = 0xCA11.
  const Case cases[] = {
      {"1", "0", "0", "0", 0x211},    {"0", "0", "0", "0", 0xA11},   {"yes", "0", "0", "0", 0xA11},
      {nullptr, "1", "1", "1", 0xCA11}, {nullptr, "1", "0", "1", 0x8A11},
  };
  for (const Case& c : cases) {
    Set("MpegEnableUserDefineFrameSize", c.userFrameSize);
    Set("PlayAC3", c.playAc3);
    Set("DecodeAC3", c.decodeAc3);
    Set("EnableOpenOption", c.openOption);
    // Runs after the row's keys are written and before the word is asked for, so that the row's
    // settings are the ones in force.
    ASSERT_TRUE(VIODRIVER_Init());
    DWORD word = 0;
    EXPECT_TRUE(VIODRIVER_GetCapability(&word));
    EXPECT_EQ(word, c.word);
  }
  VIODRIVER_UnInit();
}

TEST(Driver, NamesComeFromTheResourceLibrary) {
  ASSERT_TRUE(VIODRIVER_Init());
  char name[260];
  // Without zeros in the buffer, the comparison holds only if the driver ends the name itself.
  std::memset(name, 0x55, sizeof name);
  ASSERT_TRUE(VIODRIVER_GetDriverName(name));
  EXPECT_EQ(std::string(name), "MPEG-1/MPEG-2 Video Driver");
  ASSERT_TRUE(VIODRIVER_GetEncoderName(name));
  EXPECT_EQ(std::string(name), "MPEG-1/MPEG-2 Software Encoder");
  EXPECT_FALSE(VIODRIVER_GetDriverName(nullptr));
  EXPECT_FALSE(VIODRIVER_GetEncoderName(nullptr));
  VIODRIVER_UnInit();
}

TEST(Driver, FileInfoFillsTheRecordAndKeepsTheCallersTail) {
  ASSERT_TRUE(VIODRIVER_Init());
  // After the start code, 0x16 0x00 0xF0 packs two 12-bit sizes, 0x160 = 352 and 0x0F0 = 240. The
  // next byte, 0x34, is aspect code 3 and rate code 4, which is 30000/1001 pictures a second,
  // reported as 29970.
  std::vector<std::uint8_t> b = {0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x34, 0x00, 0xB3, 0xE0, 0x00, 0, 0, 1, 0xB8};
  b.resize(4096, 0);
  const auto path = vmbtest::TempDir() / "clip.m1v";
  vmbtest::WriteFile(path, std::string(b.begin(), b.end()));
  VIOFILEINFO fi;
  // The pattern shows at the end that the fields belonging to the caller were not touched.
  std::memset(&fi, 0xAB, sizeof fi);
  ASSERT_TRUE(VIODRIVER_GetFileInfo(path.c_str(), &fi));
  EXPECT_EQ(fi.width, 352);
  EXPECT_EQ(fi.frameRate, 29970);
  EXPECT_EQ(fi.fileType, kFileMpeg1VideoOnly);
  EXPECT_EQ(fi.videoFlags & 0x30u, 0x10u);  // aspect code 3
  EXPECT_EQ(fi.audioType, kAudioNone);
  EXPECT_EQ(fi.fileSizeLow, 4096u);
  EXPECT_EQ(fi.callers48, 0xABABABABu);
  EXPECT_EQ(fi.callers72[15], 0xAB);

  EXPECT_FALSE(VIODRIVER_GetFileInfo((vmbtest::TempDir() / "none.mpg").c_str(), &fi));
  EXPECT_FALSE(VIODRIVER_GetFileInfo("$$0000000000000000000000001234", &fi));
  EXPECT_EQ(VIODRIVER_Query(path.c_str(), 8, nullptr, nullptr), -1);
  // Question 8 tells the two kinds of name apart: -1 for the path of a file, 0 for a name in the
  // $$ form, which the file information call refuses.
  EXPECT_EQ(VIODRIVER_Query("$$0000000000000000000000001234", 8, nullptr, nullptr), 0);
  VIODRIVER_UnInit();
}

TEST(Driver, TimeCodeOfTheFirstGroupOfPictures) {
  ASSERT_TRUE(VIODRIVER_Init());
  // Sequence header, then a group of pictures at 01:02:03:04.
  std::vector<std::uint8_t> b = {0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x34, 0x02, 0xCE, 0xE0, 0x00};
  // The fields cross byte borders. Minutes are the last two bits of 0x04 and the first four of
  // 0x28, 000010 = 2; pictures are the last five bits of 0x62 and the top bit of the next byte,
  // 000100 = 4.
  const std::uint8_t gop[] = {0, 0, 1, 0xB8, 0x04, 0x28, 0x62, 0x00};  // drop 0, 1 h, 2 min, marker, 3 s, 4 pictures
  b.insert(b.end(), gop, gop + sizeof gop);
  b.resize(2048, 0);
  const auto path = vmbtest::TempDir() / "tc.m1v";
  vmbtest::WriteFile(path, std::string(b.begin(), b.end()));
  DSTIMECODE tc{};
  ASSERT_TRUE(VIODRIVER_GetMiscData(path.c_str(), 101, &tc, sizeof tc));
  EXPECT_EQ(tc.h, 1);
  EXPECT_EQ(tc.m, 2);
  EXPECT_EQ(tc.s, 3);
  EXPECT_EQ(tc.f, 4);
  EXPECT_FALSE(VIODRIVER_GetMiscData(path.c_str(), 101, &tc, 4));  // too small a buffer
  EXPECT_FALSE(VIODRIVER_GetMiscData(path.c_str(), 102, &tc, sizeof tc));  // no user data in this one
  EXPECT_FALSE(VIODRIVER_GetMiscData(nullptr, 101, &tc, sizeof tc));
  VIODRIVER_UnInit();
}

// Type 102 hands over the file's private data: the first user-data block,
// up to the next start code and at most 260 bytes, the rest of the buffer
// zeroed.
TEST(Driver, PrivateDataIsTheFirstUserDataBlock) {
  ASSERT_TRUE(VIODRIVER_Init());
  const std::vector<std::uint8_t> sequence = {0, 0, 1, 0xB3, 0x16, 0x00, 0xF0, 0x34, 0x02, 0xCE, 0xE0, 0x00};
  const std::uint8_t gop[] = {0, 0, 1, 0xB8, 0x04, 0x28, 0x62, 0x00};
  // Builds sequence header, user data and group header in that order; the group's start code is
  // what ends the user data. The file is then padded to 2048 bytes.
  auto file = [&](const std::string& user, const char* fileName) {
    std::vector<std::uint8_t> b = sequence;
    const std::uint8_t userCode[] = {0, 0, 1, 0xB2};
    b.insert(b.end(), userCode, userCode + 4);
    b.insert(b.end(), user.begin(), user.end());
    b.insert(b.end(), gop, gop + sizeof gop);
    b.resize(2048, 0);
    const auto path = vmbtest::TempDir() / fileName;
    vmbtest::WriteFile(path, std::string(b.begin(), b.end()));
    return path;
  };
  struct Case {
    std::string user;
    int bufferSize;
    std::string want;  // what the buffer holds, zeros after it
  };
  const std::string longText(300, 'x');
  // The last row meets the limit of the driver and not of the buffer: 260 of the 300 characters
  // arrive, and the other 140 bytes of the buffer are zero.
  const Case cases[] = {
      {"camera=DX-1", 32, "camera=DX-1"},
      {"camera=DX-1", 6, "camera"},  // cut to the buffer: data, not text
      {longText, 400, std::string(260, 'x')},
  };
  for (const Case& c : cases) {
    const auto path = file(c.user, "private.m1v");
    std::vector<char> buffer(static_cast<std::size_t>(c.bufferSize), '#');
    ASSERT_TRUE(VIODRIVER_GetMiscData(path.c_str(), 102, buffer.data(), c.bufferSize)) << c.user;
    std::string want = c.want;
    if (static_cast<int>(want.size()) > c.bufferSize) want.resize(static_cast<std::size_t>(c.bufferSize));
    // Padded to the full buffer, so that the comparison also catches a '#' left in the tail.
    want.resize(static_cast<std::size_t>(c.bufferSize), '\0');
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), want) << c.user;
  }
  char one = 0;
  // A buffer of size 0 is refused even though the file has private data.
  EXPECT_FALSE(VIODRIVER_GetMiscData(file("x", "private0.m1v").c_str(), 102, &one, 0));
  VIODRIVER_UnInit();
}

TEST(Driver, DebugLogInTheApplicationDataFolder) {
  Set("DebugLog", "1");
  Set("DebugReadAudio", "1");
  ASSERT_TRUE(VIODRIVER_Init());
  VIODRIVER_UnInit();
  // The switches act on every later reader of the process: they go again.
  Set("DebugLog", nullptr);
  Set("DebugReadAudio", nullptr);
  char folder[260] = {};
  ASSERT_TRUE(k32GetAppDataFolder(folder, sizeof folder, 1, 1));
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".log") log = vmbtest::ReadFile(e.path());
  // Read only after VIODRIVER_UnInit, since its closing line is expected in the log too.
  EXPECT_TRUE(log.starts_with("Mpeg2 vio driver Log file, Time:")) << log;
  EXPECT_NE(log.find("Debug Read Audio set \r\nVIODRIVER_Init() return TRUE \r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("VIODRIVER_UnInit() return\r\n"), std::string::npos) << log;
}
