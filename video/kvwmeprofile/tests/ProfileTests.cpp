// The encoding profile library over its catalogue: the starting set, the
// current profile by name, the filter of the selection dialogs (variable bit
// rate included) and the records it hands out.

#include "kvwmeprofile/kvWMEProfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>

#include "../src/ProfileCatalog.h"
#include "k32Comm/SystemInfo.h"
#include "kvCaptureRC/kvCaptureRC.h"
#include "platform/ResourceLibrary.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// The tests drive the profile library through its C interface, finding profiles by name because
// the numbers they pass on are positions in the catalogue. Starts are counted: the fixture records
// each successful one and ends those still open, so a test that calls kvWMEProfileUninit itself
// must also lower started_. Files or settings that a test changes have to be in place before the
// start or reload that should pick them up. The last two tests need no started library and check
// the file functions in folders under the temporary directory.
fs::path Folder() {
  char buf[MAX_PATH] = {};
  EXPECT_TRUE(kvWMEGetProfileFolder(buf, sizeof buf));
  return buf;
}

// Compares whole names, unlike kvWMESetCurWMFProfile, which accepts a part of one. The result is
// -1 when no profile has the name, and it should be looked up again after a reload.
int IndexOf(const std::string& name) {
  for (int i = 0; i < kvWMEGetProfileCount(); ++i) {
    KVPROFILEINFO info{};
    if (kvWMEGetWMFProfileInfo(i, &info, KVP_INFO_NAME) && name == info.name) return i;
  }
  return -1;
}

class ProfileTest : public ::testing::Test {
 protected:
  void TearDown() override {
    for (; started_ > 0; --started_) kvWMEProfileUninit();
  }
  // A failed assertion returns before the increment, so TearDown never ends a start that did not
  // succeed.
  void Init() {
    ASSERT_EQ(kvWMEProfileInit(nullptr), 1);
    ++started_;
  }
  int started_ = 0;
};

TEST_F(ProfileTest, StartingSetAndTheCurrentProfileByName) {
  // Must stay ahead of Init, as it checks the answer of a library that has not been started.
  EXPECT_EQ(kvWMESetCurWMFProfile("MPEG"), 0);  // not started
  Init();
  EXPECT_TRUE(fs::exists(Folder() / "01-mpeg4-avi-640.prx"));
  EXPECT_EQ(kvWMEGetProfileCount(), 7);
  const char* name = nullptr;
  ASSERT_EQ(kvWMEGetCurProfileName(&name), 1);
  EXPECT_STREQ(name, "MPEG-4 video in AVI (640 x 480)");

  // A word that several names hold selects the first of them.
  ASSERT_EQ(kvWMESetCurWMFProfile("MPEG-2"), 1);
  ASSERT_EQ(kvWMEGetCurProfileName(&name), 1);
  EXPECT_STREQ(name, "MPEG-2 video (720 x 576)");
  const KVPROFILE* p = nullptr;
  ASSERT_EQ(kvWMEGetCurWMFProfile(&p), 1);
  EXPECT_STREQ(p->videoCodec, "mpeg2video");
  EXPECT_STREQ(p->container, "vob");
  EXPECT_EQ(p->width, 720);

  // None of the three refused calls may disturb the selection made above, which is why the name is
  // fetched again afterwards.
  EXPECT_EQ(kvWMESetCurWMFProfile("mpeg-2"), 0);  // letter case counts
  EXPECT_EQ(kvWMESetCurWMFProfile(""), 0);
  EXPECT_EQ(kvWMESetCurWMFProfile(nullptr), 0);
  ASSERT_EQ(kvWMEGetCurProfileName(&name), 1);
  EXPECT_STREQ(name, "MPEG-2 video (720 x 576)");  // unchanged

  // Counted starts: the library lives until the last end.
  Init();
  kvWMEProfileUninit();
  --started_;
  EXPECT_EQ(kvWMEGetCurProfileName(&name), 1);
  kvWMEProfileUninit();
  --started_;
  EXPECT_EQ(kvWMEGetCurProfileName(&name), 0);
}

TEST_F(ProfileTest, FilterOfTheSelectionDialogs) {
  Init();
  const fs::path folder = Folder();
  // A stream of other than 24 bits has no frame size; a file that is no
  // profile is never offered.
  vmbtest::WriteFile(folder / "08-grey.prx",
                     "[Profile]\nName=Grey\nContainer=avi\n[Video]\nCodec=mpeg4\nWidth=320\nHeight=240\nBits=8\n"
                     "[Audio]\nCodec=mp2\n");
  vmbtest::WriteFile(folder / "09-broken.prx", "not a profile");
  // The library is already running, so the two files just written enter the catalogue only through
  // this reload.
  ASSERT_EQ(kvWMEReloadProfiles(), 1);

  const std::string avi = "MPEG-4 video in AVI (640 x 480)", vbr = "MPEG-4 video in AVI, constant quality",
                    silent = "MPEG-4 video without sound (320 x 240)", wav = "Sound only (WAV)", grey = "Grey";
  // One row per set of flags, with the expected answer for each of the five profiles. Asking for a
  // frame size drops the sound-only profile and the 8-bit one. Accepting only silent video leaves
  // just the silent profile, and both accept flags together give the union of their results.
  struct Case {
    DWORD flags;
    bool avi, vbr, silent, wav, grey;
  };
  // Variable bit rate is not allowed (the default): it is always filtered.
  const Case cases[] = {
      {KVP_ACCEPT_AUDIO, true, false, false, true, true},
      {KVP_ACCEPT_AUDIO | KVP_NEED_FRAME_SIZE, true, false, false, false, false},
      {KVP_ACCEPT_VIDEO_ONLY, false, false, true, false, false},
      {KVP_ACCEPT_AUDIO | KVP_ACCEPT_VIDEO_ONLY, true, false, true, true, true},
  };
  // The answers are 0 or 1, so they compare directly with the bool columns; the flags are printed
  // to show which row failed.
  for (const Case& c : cases) {
    EXPECT_EQ(kvWMEProfileAccepted(IndexOf(avi), c.flags), c.avi) << c.flags;
    EXPECT_EQ(kvWMEProfileAccepted(IndexOf(vbr), c.flags), c.vbr) << c.flags;
    EXPECT_EQ(kvWMEProfileAccepted(IndexOf(silent), c.flags), c.silent) << c.flags;
    EXPECT_EQ(kvWMEProfileAccepted(IndexOf(wav), c.flags), c.wav) << c.flags;
    EXPECT_EQ(kvWMEProfileAccepted(IndexOf(grey), c.flags), c.grey) << c.flags;
  }
  // Addressed by position because this file supplies no profile name to search for: with nine
  // entries, the last index is 8.
  EXPECT_EQ(kvWMEProfileAccepted(8, KVP_ACCEPT_AUDIO | KVP_ACCEPT_VIDEO_ONLY), 0);  // the broken file
  // The unreadable file keeps its place in the count: seven starting profiles plus the two written
  // here.
  EXPECT_EQ(kvWMEGetProfileCount(), 9);
}

TEST_F(ProfileTest, VariableBitRateProfilesWhenTheSettingAllowsThem) {
  char ini[MAX_PATH] = {};
  ASSERT_TRUE(k32GetKavloIniFileName(ini, sizeof ini));
  // Written before Init so that the library starts with the setting already in the file.
  WritePrivateProfileString("WMF_Profiles", "EnableVBRProfiles", "1", ini);
  Init();
  int allowed = 0;
  ASSERT_EQ(kvWMEGetDllStatus(&allowed), 1);
  EXPECT_EQ(allowed, 1);
  const int vbr = IndexOf("MPEG-4 video in AVI, constant quality");
  EXPECT_EQ(kvWMEProfileAccepted(vbr, KVP_ACCEPT_AUDIO), 1);
  // The caller's flag wins over the setting: a variable bit rate profile is refused here although
  // the settings allow it.
  EXPECT_EQ(kvWMEProfileAccepted(vbr, KVP_ACCEPT_AUDIO | KVP_REJECT_VBR), 0);
  KVPROFILEINFO info{};
  ASSERT_EQ(kvWMEGetWMFProfileInfo(vbr, &info, KVP_INFO_VBR), 1);
  EXPECT_EQ(info.vbr, 1);
}

TEST_F(ProfileTest, InformationRecordsOfAProfile) {
  Init();
  const int avi = IndexOf("MPEG-4 video in AVI (640 x 480)");
  KVPROFILEINFO info{};
  ASSERT_EQ(kvWMEGetWMFProfileInfo(avi, &info, KVP_INFO_STREAMS | KVP_INFO_SIZE | KVP_INFO_DETAILS), 1);
  // The returned mask names the parts that were filled in, which here are exactly the ones
  // requested.
  EXPECT_EQ(info.mask, KVP_INFO_STREAMS | KVP_INFO_SIZE | KVP_INFO_DETAILS);
  EXPECT_EQ(info.hasVideo, 1);
  EXPECT_EQ(info.hasAudio, 1);
  EXPECT_EQ(info.width, 640);
  EXPECT_EQ(info.height, 480);
  EXPECT_STREQ(info.name, "");  // not asked for
  EXPECT_STREQ(info.details, "Video\r\n640 x 480 pixels, 24 bits\r\n\r\nAudio\r\n44100 Hz, 16 bits, Stereo\r\n");
  // Valid indexes run from 0 to count - 1, so the count itself is the first one past the end.
  EXPECT_EQ(kvWMEGetWMFProfileInfo(kvWMEGetProfileCount(), &info, KVP_INFO_NAME), 0);
  EXPECT_EQ(kvWMEGetWMFProfileInfo(-1, &info, KVP_INFO_NAME), 0);

  KV_VIDEOINFOHEADER vih{};
  ASSERT_EQ(kvWMEGetWmfProfileVideoInfo(avi, &vih), 1);
  EXPECT_EQ(vih.biWidth, 640);
  EXPECT_EQ(vih.biBitCount, 24);
  EXPECT_EQ(vih.dwBitRate, 2000000u);

  // Compressed sound: the query runs and the record stays as it was.
  WAVEFORMATEX w{};
  // An arbitrary marker that the query would overwrite if it filled the record. The call still
  // returns 1, so success alone does not tell a caller that the format was written.
  w.nChannels = 77;
  ASSERT_EQ(kvWMEGetWmfProfileAudioInfo(avi, &w), 1);
  EXPECT_EQ(w.nChannels, 77);
  ASSERT_EQ(kvWMEGetWmfProfileAudioInfo(IndexOf("Sound only (WAV)"), &w), 1);
  EXPECT_EQ(w.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(w.nChannels, 2);
  EXPECT_EQ(w.nSamplesPerSec, 44100u);
  // Two channels of 2 bytes each make a block of 4 bytes, and 44100 blocks a second give the
  // 176400 bytes checked next.
  EXPECT_EQ(w.nBlockAlign, 4);
  EXPECT_EQ(w.nAvgBytesPerSec, 176400u);
}

TEST_F(ProfileTest, AnEmptyProfileFolderFailsTheStart) {
  Init();
  // Fetched while the library is running, because the files are removed only after it has ended.
  const fs::path folder = Folder();
  kvWMEProfileUninit();
  --started_;
  for (const auto& e : fs::directory_iterator(folder)) fs::remove(e.path());
  // A folder that exists but is empty is not filled with the starting set again. This failed start
  // is not counted in started_, so TearDown must not end it.
  EXPECT_EQ(kvWMEProfileInit(nullptr), 0);
  EXPECT_EQ(kvWMEGetProfileCount(), 0);
}

// The texts come from the instance that the capture resource library hands
// out: the library loaded by name, and nothing once it is unloaded.
TEST_F(ProfileTest, TextsComeFromTheCaptureResourceInstance) {
  EXPECT_EQ(kvCaptureGetNewRCInstanceHandle(), nullptr) << "not loaded as a resource library";
  Init();
  HINSTANCE loaded = LoadResourceLibrary("kvCaptureRC");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(kvCaptureGetNewRCInstanceHandle(), loaded);
  const std::string caption = platform::LoadResourceString(loaded, IDS_KVP_VIDEO_CAPTION);
  // Stops the test here if the caption is missing, since the prefix check below would then compare
  // little more than a line break.
  ASSERT_FALSE(caption.empty());
  KVPROFILEINFO info{};
  ASSERT_TRUE(kvWMEGetWMFProfileInfo(0, &info, KVP_INFO_DETAILS));
  // rfind with position 0 can match only at the very start, which makes this a test for a prefix.
  EXPECT_EQ(std::string(info.details).rfind(caption + "\r\n", 0), 0u) << info.details;
  // Two references are held, the module's and this test's. Freeing one leaves the library loaded;
  // the kvWMEProfileUninit below drops the other, and the handle becomes null.
  EXPECT_TRUE(FreeResourceLibrary(loaded));
  EXPECT_EQ(kvCaptureGetNewRCInstanceHandle(), loaded) << "the profile module's reference keeps it";
  kvWMEProfileUninit();
  --started_;
  EXPECT_EQ(kvCaptureGetNewRCInstanceHandle(), nullptr);
}

// The profile editor's and the import's file work.
TEST(ProfileFilesTest, WrittenProfilesReadBackAndKeepTheirKeys) {
  const fs::path folder = fs::temp_directory_path() / "profiles";
  fs::create_directories(folder);
  KVPROFILE p{};
  std::strcpy(p.name, "Mine");
  // A line break in a field must not start a key of its own.
  std::strcpy(p.description, "two\nlines\n[Video]\nCodec=evil");
  std::strcpy(p.container, "avi");
  std::strcpy(p.extension, "avi");
  std::strcpy(p.audioCodec, "mp2");
  p.sampleRate = 48000;
  p.channels = 1;
  p.sampleBits = 16;
  p.audioBitRate = 128000;
  // With no video codec set, the variable bit rate mark sits on the sound, and IsVbr must still
  // report it after the round trip.
  p.audioVbr = 1;
  const fs::path file = kvp::NewProfilePath(folder, p.name);
  EXPECT_EQ(file.filename(), "user-mine.prx");
  ASSERT_TRUE(kvp::WriteProfile(file, p));
  // "Mine!" reduces to the same file name as "Mine", and that file now exists, so a number is
  // added. Before the write above there would have been no clash.
  EXPECT_EQ(kvp::NewProfilePath(folder, "Mine!").filename(), "user-mine-2.prx");
  KVPROFILE back{};
  ASSERT_TRUE(kvp::ReadProfile(file, back));
  EXPECT_STREQ(back.name, "Mine");
  // Each line break is written as a space, so the whole text stays the value of one key and the
  // video codec checked next remains empty.
  EXPECT_STREQ(back.description, "two lines [Video] Codec=evil");
  EXPECT_STREQ(back.videoCodec, "");
  EXPECT_STREQ(back.audioCodec, "mp2");
  EXPECT_EQ(back.sampleRate, 48000);
  EXPECT_EQ(back.channels, 1);
  EXPECT_EQ(back.audioBitRate, 128000);
  EXPECT_TRUE(kvp::IsVbr(back));

  // The test writes no file of this name, so the answer depends on the path and not on any
  // contents.
  EXPECT_TRUE(kvp::IsShipped(folder / "01-mpeg4-avi-640.prx"));
  EXPECT_FALSE(kvp::IsShipped(file));
}

TEST(ProfileFilesTest, ImportNeverReplacesAProfileUnasked) {
  const fs::path from = fs::temp_directory_path() / "from", to = fs::temp_directory_path() / "to";
  fs::create_directories(from);
  fs::create_directories(to);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // import reads it.
  std::ofstream(from / "a.prx") << "[Profile]\nName=New\nContainer=avi\n";
  std::ofstream(to / "a.prx") << "[Profile]\nName=Old\nContainer=avi\n";
  KVPROFILE p{};
  // Without leave to replace, the import reports the clash and the target keeps its old contents,
  // which the next read confirms.
  EXPECT_EQ(kvp::ImportProfile(from / "a.prx", to, false), kvp::kImportExists);
  ASSERT_TRUE(kvp::ReadProfile(to / "a.prx", p));
  EXPECT_STREQ(p.name, "Old");
  EXPECT_EQ(kvp::ImportProfile(from / "a.prx", to, true), kvp::kImported);
  ASSERT_TRUE(kvp::ReadProfile(to / "a.prx", p));
  EXPECT_STREQ(p.name, "New");
  // Leave to replace does not help when the source does not exist; that is a failure of its own,
  // distinct from the clash.
  EXPECT_EQ(kvp::ImportProfile(from / "missing.prx", to, true), kvp::kImportFailed);
  std::ofstream(from / "b.prx") << "[Profile]\nName=B\nContainer=avi\n";
  EXPECT_EQ(kvp::ImportProfile(from / "b.prx", to, false), kvp::kImported);
  EXPECT_TRUE(fs::exists(to / "b.prx"));
}

}  // namespace
