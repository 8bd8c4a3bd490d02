// The private world and the picture helpers that every other test relies on.
#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "testing/FileSizeLimit.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"

namespace fs = std::filesystem;
using namespace vmbtest;

namespace {

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

TEST(PrivateWorld, EveryFolderPointsIntoTheTestRoot) {
  const std::string root = TestRoot().string();
  ASSERT_FALSE(root.empty());
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                           "XDG_RUNTIME_DIR", "TMPDIR"}) {
    EXPECT_EQ(Env(name).rfind(root, 0), 0u) << name << " = " << Env(name);
    EXPECT_TRUE(fs::is_directory(Env(name))) << name;
  }
  EXPECT_EQ(fs::temp_directory_path(), TempDir());
}

// Run whole, one program's tests share a process: the world of a test is
// emptied for the next one and keeps its paths (libraries keep what they
// read of the environment).
fs::path g_earlierRoot;

TEST(PrivateWorld, LeavesSomethingBehind) {
  g_earlierRoot = TestRoot();
  vmbtest::WriteFile(HomeDir() / "left.txt", "x");
  vmbtest::WriteFile(TempDir() / "deep" / "er" / "left.txt", "x");
  fs::permissions(TempDir() / "deep", fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
}

TEST(PrivateWorld, StartsEmpty) {
  if (!g_earlierRoot.empty()) {
    EXPECT_EQ(TestRoot(), g_earlierRoot);
  }
  EXPECT_TRUE(fs::is_empty(HomeDir()));
  EXPECT_TRUE(fs::is_empty(ConfigDir()));
  EXPECT_TRUE(fs::is_empty(TempDir()));
  EXPECT_EQ(fs::status(RuntimeDir()).permissions() & fs::perms::all, fs::perms::owner_all);
}

// A program's sound fails to open, as on a machine without a sound card,
// whatever cards the machine has, and says nothing doing so; ALSA's own
// devices stay (its configuration is extended, not replaced).
TEST(PrivateWorld, TheMachinesSoundCardsStayOutQuietly) {
  ::testing::internal::CaptureStderr();
  for (const snd_pcm_stream_t stream : {SND_PCM_STREAM_PLAYBACK, SND_PCM_STREAM_CAPTURE}) {
    snd_pcm_t* pcm = nullptr;
    EXPECT_LT(snd_pcm_open(&pcm, "default", stream, 0), 0) << "stream " << stream;
    if (pcm) snd_pcm_close(pcm);
  }
  snd_ctl_t* ctl = nullptr;
  EXPECT_LT(snd_ctl_open(&ctl, "default", 0), 0);
  if (ctl) snd_ctl_close(ctl);
  snd_pcm_t* null = nullptr;
  EXPECT_EQ(snd_pcm_open(&null, "null", SND_PCM_STREAM_PLAYBACK, 0), 0);
  if (null) snd_pcm_close(null);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(TestPictures, EncodedPicturesCarryTheirSignatureAndDecode) {
  Picture p = MakeGradient(17, 9, 3);
  const std::string jpeg = EncodeJpeg(p, 95);
  EXPECT_EQ(jpeg.substr(0, 2), "\xFF\xD8");
  Picture j = DecodeJpeg(jpeg);
  EXPECT_EQ(j.width, 17);
  EXPECT_EQ(j.height, 9);

  const std::string png = EncodePng(p);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  Picture q = DecodePng(png);
  EXPECT_EQ(q.pixels, p.pixels);

  EXPECT_EQ(EncodeTiff(p).substr(0, 2), "II");
  const std::string bmp = EncodeBmp(p);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  // 17 pixels of 3 bytes pad to 52 bytes a row.
  EXPECT_EQ(bmp.size(), 14u + 40u + 52u * 9u);

  const fs::path f = WritePicture(MakeScratchDir() / "a.png", MakeGradient(4, 4, 4), PictureFormat::Png);
  EXPECT_EQ(DecodePng(ReadFile(f)).channels, 4);
}

// The full disk of the save tests: the write that crosses the limit keeps
// what fits, the next one fails; the limit goes with its scope.
TEST(FileSizeLimit, StopsAWriterAtTheLimitWithinItsScopeOnly) {
  const fs::path f = MakeScratchDir("limit") / "f";
  const int fd = ::open(f.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  const std::string bytes(100, 'x');
  {
    FileSizeLimit limit(10);
    EXPECT_EQ(::write(fd, bytes.data(), 4), 4);
    EXPECT_EQ(::write(fd, bytes.data(), 20), 6);
    errno = 0;
    EXPECT_EQ(::write(fd, bytes.data(), 1), -1);
    EXPECT_EQ(errno, EFBIG);
  }
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), 100);
  ::close(fd);
  EXPECT_EQ(fs::file_size(f), 110u);
}
