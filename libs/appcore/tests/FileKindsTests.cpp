#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "appcore/FileKinds.h"
#include "k32Comm/ErrorRecord.h"
#include "settings/SettingsStore.h"
#include "testing/TestPictures.h"
#include "platform/TextCodec.h"

using namespace appcore;

namespace {

// The image list from the file-format library, the video and audio lists
// from the settings (so that they are known here).
class AppCoreFileKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    ForgetFileKindLists();
    ASSERT_EQ(BuildImageExtensionList(), 1);
    CSettingsStore store;
    store.WriteInt(kFileTypeSection, "CheckWhenExit", 1);
    store.WriteString(kFileTypeSection, "Video", "*.AVI;*.MPG;*.MOV;*.KFO;");
    store.WriteString(kFileTypeSection, "Audio", "*.WAV;*.MP3;");
    ASSERT_EQ(InitMediaExtensionLists(1), 1);
  }
  void TearDown() override { ForgetFileKindLists(); }
};

}  // namespace

TEST_F(AppCoreFileKinds, KindsAndFlagsOfNames) {
  const struct {
    const char* name;
    int kind;
    DWORD flags;
  } cases[] = {
      {"a.JPG", FILEKIND_IMAGE, 0},
      {"/p/x.jp", FILEKIND_OTHER, 0},
      {"a.b", FILEKIND_OTHER, 0},           // shorter than 4
      {"/pics.d/noext", FILEKIND_OTHER, 0},  // the only '.' is in a folder
      {"show.kes", FILEKIND_OTHER, FILEKIND_F_SLIDESHOW},
      {"link.LNK", FILEKIND_OTHER, FILEKIND_F_SHORTCUT},
      {"pack.zip", FILEKIND_OTHER, FILEKIND_F_ZIP},
      {"clip.avi", FILEKIND_VIDEO, FILEKIND_F_VIDEO},
      {"song.mp3", FILEKIND_AUDIO, FILEKIND_F_AUDIO},
      {"thumb.THM", FILEKIND_IMAGE, 0},
      // A RAW extension the image list also holds: an image with the RAW flag.
      {"shot.NEF", FILEKIND_IMAGE, FILEKIND_F_RAW},
      {"shot.crw", FILEKIND_IMAGE, FILEKIND_F_RAW},
      // The last RAW entry has no closing ";": no RAW flag from the name.
      {"shot.raw", FILEKIND_OTHER, 0},
      // An editor object file keeps its flag and goes on through the lists.
      {"obj.kfo", FILEKIND_VIDEO, FILEKIND_F_EDITOR_OBJECT | FILEKIND_F_VIDEO},
      {"doc.pdf", FILEKIND_OTHER, 0},  // no document renderer
      {"mpg", FILEKIND_OTHER, 0},
      {"x.mp", FILEKIND_OTHER, 0},      // whole entries only
      {"x.jpg.txt", FILEKIND_OTHER, 0},
  };
  for (const auto& c : cases) {
    DWORD flags = 0;
    EXPECT_EQ(GetFileTypeEx(c.name, &flags), c.kind) << c.name;
    EXPECT_EQ(flags, c.flags) << c.name;
  }
}

TEST_F(AppCoreFileKinds, FlagWordIsKeptOrCleared) {
  DWORD flags = 0x80000000;
  EXPECT_EQ(GetFileTypeEx("a.zip", &flags), FILEKIND_OTHER);
  EXPECT_EQ(flags, 0x80000000u | FILEKIND_F_ZIP);
  EXPECT_EQ(GetFileType("a.zip", &flags), FILEKIND_OTHER);
  EXPECT_EQ(flags, FILEKIND_F_ZIP);
  EXPECT_EQ(GetFileTypeEx("a.jpg", nullptr), FILEKIND_IMAGE);
}

// The answer for an extension is remembered between names, and follows
// every change of the lists.
TEST_F(AppCoreFileKinds, KindsFollowTheListsAsTheyChange) {
  EXPECT_EQ(GetFileTypeEx("one.xyz", nullptr), FILEKIND_OTHER);
  EXPECT_EQ(GetFileTypeEx("two.XYZ", nullptr), FILEKIND_OTHER);
  CSettingsStore store;
  store.WriteString(kFileTypeSection, "Video", "*.AVI;*.XYZ;");
  ASSERT_EQ(InitMediaExtensionLists(1), 1);
  DWORD flags = 0;
  EXPECT_EQ(GetFileTypeEx("three.xyz", &flags), FILEKIND_VIDEO);
  EXPECT_EQ(flags, FILEKIND_F_VIDEO);
  EXPECT_EQ(GetFileTypeEx("a.jpg", nullptr), FILEKIND_IMAGE);
  FreeImageExtensionList();
  EXPECT_EQ(GetFileTypeEx("b.jpg", nullptr), FILEKIND_OTHER);
  ASSERT_EQ(BuildImageExtensionList(), 1);
  EXPECT_EQ(GetFileTypeEx("c.jpg", nullptr), FILEKIND_IMAGE);
}

TEST_F(AppCoreFileKinds, DocumentsFollowTheRendererSwitches) {
  DWORD flags = 0;
  DocumentRendererSwitches pdfOnly;
  pdfOnly.pdf = true;
  SetDocumentRendererSwitches(&pdfOnly);
  EXPECT_EQ(GetFileType("a.pdf", &flags), FILEKIND_OTHER);
  EXPECT_EQ(flags, FILEKIND_F_DOCUMENT);
  EXPECT_EQ(GetFileType("a.ps", &flags), FILEKIND_OTHER);
  EXPECT_EQ(flags, 0u);
  // The PDF switch alone makes every one of the three a document file.
  EXPECT_EQ(IsPdfPsEpsFile("a.ps"), 1);
  EXPECT_EQ(IsPdfPsEpsFile("a.eps"), 1);
  EXPECT_EQ(IsPdfPsEpsFile("a.jpg"), 0);
  DocumentRendererSwitches psOnly;
  psOnly.ps = true;
  SetDocumentRendererSwitches(&psOnly);
  EXPECT_EQ(IsPdfPsEpsFile("a.ps"), 0);
  EXPECT_EQ(GetFileType("a.ps", &flags), FILEKIND_OTHER);
  EXPECT_EQ(flags, FILEKIND_F_DOCUMENT);
  SetDocumentRendererSwitches(nullptr);
  EXPECT_EQ(GetFileType("a.pdf", &flags), FILEKIND_OTHER);
  EXPECT_EQ(flags, 0u);
}

TEST(AppCoreFileKindLists, ExtensionInList) {
  const struct {
    const char* path;
    const char* list;
    int result;
  } cases[] = {
      {"a.txt", "JPG;TXT", 1},
      {"/x/A.Jpg", "jpg", 1},
      {"noext", "JPG;", 1},  // the empty last entry
      {"noext", "JPG", 0},
      {"/a.d/noext", "JPG;D", 0},
      {"a.", "JPG;;TIF", 1},
      {"a.tiff", "TIF", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(IsExtensionInList(c.path, c.list), c.result) << c.path << " " << c.list;
}

TEST(AppCoreFileKindLists, SplitPatternList) {
  std::vector<std::string> out = {"stale"};
  SplitPatternList("*.jpg;*.Tif;", out);
  EXPECT_EQ(out, (std::vector<std::string>{"*.JPG", "*.TIF", ""}));
  SplitPatternList(nullptr, out);
  EXPECT_TRUE(out.empty());
}

TEST(AppCoreFileKindLists, RawListAndDecodeOptions) {
  CRawFormatList& raw = GetRawFormatList();
  const std::string list = raw.GetPatternList();
  ASSERT_GE(list.size(), 8u);
  EXPECT_EQ(list.substr(0, 2), "*.");
  EXPECT_EQ(list.substr(list.size() - 6), ";*.raw");
  EXPECT_EQ(list, raw.GetPatternList());
  EXPECT_TRUE(raw.HasRawExtension("/p/a.NEF"));
  EXPECT_TRUE(raw.HasRawExtension("/p/a.raw"));
  EXPECT_FALSE(raw.HasRawExtension("/p/a.jpg"));
  EXPECT_FALSE(raw.HasRawExtension("/p/a.cr"));  // not a part of ".cr2"
  EXPECT_FALSE(raw.HasRawExtension("/p/noext"));
  EXPECT_TRUE(raw.IsRawFormatId(6));
  EXPECT_FALSE(raw.IsRawFormatId(1));
  EXPECT_EQ(raw.GetResolution(), 960000);
  int32_t words[19];
  std::memset(words, 0x55, sizeof words);
  ASSERT_TRUE(raw.GetDefaultDecodeOptions(words));
  for (int i = 0; i < 19; ++i) {
    const int expected = i == 3 ? -43 : i == 8 ? 5 : i == 12 ? 2 : 0;
    EXPECT_EQ(words[i], expected) << i;
  }
}

TEST(AppCoreFileKindLists, RawFileByContent) {
  // A JPEG picture under a RAW name is no RAW file.
  const auto jpeg = vmbtest::WritePicture(std::filesystem::temp_directory_path() / "plain.nef",
                                          vmbtest::MakeGradient(8, 8), vmbtest::PictureFormat::Jpeg);
  EXPECT_FALSE(GetRawFormatList().IsRawFile(jpeg.c_str()));
  EXPECT_FALSE(GetRawFormatList().IsRawFile("/no/such/file.nef"));
}

TEST(AppCoreFileKindLists, VideoLibraryFormatsLeaveOutGif) {
  CVideoFormatList list;
  EXPECT_FALSE(list.IsLoaded());
  EXPECT_EQ(list.IsVideoFile("a.avi"), list.IsVideoFile("b.AVI"));
  EXPECT_TRUE(list.IsLoaded());
  for (const std::string& ext : list.Extensions()) EXPECT_NE(ext, "GIF");
  EXPECT_EQ(list.IsVideoFile("a.gif"), 0);
  EXPECT_EQ(list.IsVideoFile(".avi"), 0);  // a leading dot only: no extension
  EXPECT_EQ(list.IsVideoFile("noext"), 0);

  char video[MAX_PATH];
  char audio[MAX_PATH];
  ASSERT_EQ(list.Load(video, audio), 1);
  // Cut after whole entries only.
  const std::string v = video;
  if (!v.empty()) {
    EXPECT_EQ(v.back(), ';');
  }
  std::string fullVideo, fullAudio;
  ASSERT_EQ(list.LoadTexts(fullVideo, fullAudio), 1);
  EXPECT_EQ(fullVideo.compare(0, v.size(), v), 0);
  EXPECT_EQ(fullVideo.find("*.GIF;"), std::string::npos);
  EXPECT_EQ(fullAudio.find("*.GIF;"), std::string::npos);
}

namespace {

long g_now = 0;
long g_step = 0;
// Each reading of the clock moves it on by g_step / 2, so one timed query
// takes g_step milliseconds.
long FakeClock() {
  const long t = g_now;
  g_now += g_step / 2;
  return t;
}

int CheckWhenExitAfter(int stored, int atStart, long queryMs) {
  ForgetFileKindLists();
  CSettingsStore store;
  store.WriteInt(kFileTypeSection, "CheckWhenExit", stored);
  g_step = queryMs * 2;
  EXPECT_EQ(InitMediaExtensionLists(atStart, FakeClock), 1);
  ForgetFileKindLists();
  return store.GetInt(kFileTypeSection, "CheckWhenExit", -1);
}

}  // namespace

TEST(AppCoreFileKindLists, SlowQueryMovesToShutDownAndBack) {
  EXPECT_EQ(CheckWhenExitAfter(0, 1, 1501), 1);
  EXPECT_EQ(CheckWhenExitAfter(0, 1, 1500), 0);
  EXPECT_EQ(CheckWhenExitAfter(1, 0, 1499), 0);
  EXPECT_EQ(CheckWhenExitAfter(1, 0, 1500), 1);
  // At shut-down nothing is asked while the query runs at start-up.
  EXPECT_EQ(CheckWhenExitAfter(0, 0, 5000), 0);
}

TEST(AppCoreFileKindLists, ListsComeFromTheLibraryAndAreStored) {
  ForgetFileKindLists();
  ASSERT_EQ(LoadMediaExtensionLists(0), 1);  // nothing stored: the library is asked
  CSettingsStore store;
  const std::string video = store.GetString(kFileTypeSection, "Video", "");
  EXPECT_FALSE(video.empty());
  EXPECT_EQ(GetVideoPatternList(), platform::AsciiLower(video));

  // Stored lists are used as they are when both are present.
  store.WriteString(kFileTypeSection, "Video", "*.ABC;");
  store.WriteString(kFileTypeSection, "Audio", "*.DEF;");
  ASSERT_EQ(LoadMediaExtensionLists(0), 1);
  EXPECT_EQ(GetVideoPatternList(), "*.abc;");
  EXPECT_EQ(GetAudioPatternList(), "*.def;");
  std::vector<std::string> image, vids, auds;
  ASSERT_EQ(BuildImageExtensionList(), 1);
  GetMediaExtensionLists(image, vids, auds);
  EXPECT_EQ(vids, std::vector<std::string>{"ABC"});
  EXPECT_EQ(auds, std::vector<std::string>{"DEF"});
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.front(), "JPG");
  EXPECT_EQ(image.back(), "THM");
  ForgetFileKindLists();
}

namespace {

// A short mono 8 kHz 16-bit WAV file.
std::filesystem::path WriteWav(const std::filesystem::path& path) {
  std::string data(1600, '\0');
  auto le = [](std::string& out, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  std::string out = "RIFF";
  le(out, static_cast<uint32_t>(36 + data.size()), 4);
  out += "WAVEfmt ";
  le(out, 16, 4);
  le(out, 1, 2);     // PCM
  le(out, 1, 2);     // mono
  le(out, 8000, 4);  // rate
  le(out, 16000, 4);
  le(out, 2, 2);
  le(out, 16, 2);
  out += "data";
  le(out, static_cast<uint32_t>(data.size()), 4);
  out += data;
  std::ofstream(path, std::ios::binary) << out;
  return path;
}

}  // namespace

TEST(AppCoreFileKindLists, FoldersAndFormatsOfFiles) {
  namespace fs = std::filesystem;
  const fs::path folder = fs::temp_directory_path() / "album.jpg";
  fs::create_directories(folder);
  EXPECT_EQ(GetPathItemType(folder.c_str()), FILEKIND_FOLDER);
  EXPECT_EQ(GetPathItemType((folder / "missing.kes").c_str()), FILEKIND_OTHER);

  const fs::path wav = WriteWav(fs::temp_directory_path() / "sound.bin");
  EXPECT_EQ(IsVideoOfFormat(wav.c_str(), "AVI;wav"), 1);
  EXPECT_EQ(IsVideoOfFormat(wav.c_str(), "AVI;MP3"), 0);
  EXPECT_EQ(IsVideoOfFormat((fs::temp_directory_path() / "none.wav").c_str(), "WAV"), 0);
}
