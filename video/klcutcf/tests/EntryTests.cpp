/*
 * Runs the library's entry points from start to end without showing a window. The fixture puts
 * FakeDialog in place of the trim dialog; it marks the clips listed in g_clips, records what the
 * document held and returns g_answer. The tests then check the return value together with the
 * result pointer, since the different failures treat that pointer differently. The last test
 * covers the picture open dialog in the same way, with a replaced file chooser.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestVideos.h"
#include "VmbComm/FileDialogs.h"
#include "k32Comm/SystemInfo.h"
#include "klcutcf/CutDocument.h"
#include "klcutcf/klCutCF.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"

using namespace klcutcf;

namespace {

// What the stand-in dialog does: the clips to make and the button to end with.
std::vector<std::pair<int, int>> g_clips;
int g_answer = IDOK;
// Written by FakeDialog, so a test can see which range and rate klCutCF passed on.
int g_rangeEnd = -1;
double g_rate = 0;

int FakeDialog(void*, CCutDocument& doc) {
  g_rangeEnd = doc.RangeEnd();
  g_rate = doc.TimeBaseRate();
  CMarkEditor editor(doc.Marks());
  for (auto [in, out] : g_clips) {
    editor.MarkIn(in);
    editor.MarkOut(out);
  }
  return g_answer;
}

// Gives each test a video of 300 frames, 150 black and 150 white. klInitCutCF is left to the
// tests, because one of them checks what happens before it is called.
class Entry : public ::testing::Test {
 protected:
  void SetUp() override {
    video = klcutcftest::MakeSegments(vmbtest::TempDir() / "clip.avi", {{"black", 150}, {"white", 150}}).string();
    previous = SetTrimDialogRunner(FakeDialog);
    g_clips.clear();
    g_answer = IDOK;
  }
  // Puts the earlier dialog runner back, so later tests do not end up in FakeDialog.
  void TearDown() override {
    klDeInitCutCF();
    SetTrimDialogRunner(previous);
  }
  std::string video;
  TrimDialogRunner previous = nullptr;
};

// A marker that is compared and never followed; finding it unchanged proves that the call did not
// write to the pointer.
CUTRESULT* const kUntouched = reinterpret_cast<CUTRESULT*>(0x1234);

}  // namespace

TEST_F(Entry, ResultTable) {
  // Before klInitCutCF nothing happens, and the caller's pointer is left alone.
  CUTRESULT* result = kUntouched;
  EXPECT_EQ(klCutCF(nullptr, 0, 299, 0, &result), 0);
  EXPECT_EQ(result, kUntouched);

  // OK with no clips: 1, count 0, no array.
  ASSERT_EQ(klInitCutCF(video.c_str(), nullptr), 1);
  EXPECT_EQ(klCutCF(nullptr, 0, 299, 0, &result), 1);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->size, static_cast<int32_t>(sizeof(CUTRESULT)));
  EXPECT_EQ(result->count, 0);
  EXPECT_EQ(result->clips, nullptr);

  // Two clips, in order, each with its size and zero reserved bytes.
  g_clips = {{200, 299}, {0, 99}};
  EXPECT_EQ(klCutCF(nullptr, 0, 299, 0, &result), 1);
  ASSERT_EQ(result->count, 2);
  // Each entry starts with its own size, 52. memcmp compares the reserved bytes too, so they have
  // to be zero.
  const CUTCLIP expected[2] = {{52, 0, 99, {}}, {52, 200, 299, {}}};
  EXPECT_EQ(std::memcmp(result->clips, expected, sizeof expected), 0);

  // Cancel: 0 and a null result.
  g_answer = IDCANCEL;
  EXPECT_EQ(klCutCF(nullptr, 0, 299, 0, &result), 0);
  // Cancelling does write to the pointer, unlike a call made without klInitCutCF.
  EXPECT_EQ(result, nullptr);

  // Freed twice without harm; the size stays.
  klDeInitCutCF();
  klDeInitCutCF();
  CUTRESULT* none = kUntouched;
  EXPECT_EQ(klCutCF(nullptr, 0, 299, 0, &none), 0);
  EXPECT_EQ(none, kUntouched);
  ASSERT_EQ(klInitCutCF(video.c_str(), ""), 1);
  g_answer = IDOK;
  g_clips.clear();
  EXPECT_EQ(klCutCF(nullptr, 0, 299, 0, &result), 1);
  EXPECT_EQ(result->size, static_cast<int32_t>(sizeof(CUTRESULT)));
}

TEST_F(Entry, TimeBaseAndUnopenableVideo) {
  ASSERT_EQ(klInitCutCF(video.c_str(), nullptr), 1);
  CUTRESULT* result = nullptr;
  EXPECT_EQ(klCutCF(nullptr, 0, 299, 7, &result), 1);
  EXPECT_EQ(g_rate, 30.0);  // an unknown code counts 30 a second
  EXPECT_EQ(klCutCF(nullptr, 0, 249, 2, &result), 1);
  EXPECT_EQ(g_rate, 25.0);
  EXPECT_EQ(g_rangeEnd, 249);

  const auto text = vmbtest::TempDir() / "not-a-video.avi";
  vmbtest::WriteFile(text, "this is no video");
  // Initialising does not look into the file, so it succeeds here; klCutCF is the call that fails,
  // and it leaves the pointer alone.
  ASSERT_EQ(klInitCutCF(text.c_str(), nullptr), 1);
  result = kUntouched;
  EXPECT_EQ(klCutCF(nullptr, 0, 10, 0, &result), 0);
  EXPECT_EQ(result, kUntouched);
}

TEST(FlashPix, OpenDialogResetsTheOptions) {
  char ini[MAX_PATH];
  ASSERT_TRUE(k32GetKavloIniFileName(ini, sizeof ini));
  WritePrivateProfileString("K32_FPX", "Resolution", "3", ini);
  std::string offered;
  // The path is 314 characters long and has to come back uncut.
  std::string chosen = "/pictures/" + std::string(300, 'p') + ".fpx";
  auto old = vmbcomm::SetFileChooser([&](const vmbcomm::FileDialogRequest& r, std::string& path, int& index) {
    offered = r.folder;
    path = chosen;
    index = 0;
    return !chosen.empty();
  });
  // Filled with x, so a missing terminator would show in the comparison below.
  std::vector<char> buffer(kOnFileOpenBufferSize, 'x');
  EXPECT_EQ(OnFileOpen(buffer.data(), nullptr, nullptr), 1);
  EXPECT_EQ(std::string(buffer.data()), chosen);
  // A null folder is offered to the chooser as the root.
  EXPECT_EQ(offered, "/");
  // The option was 3 before the call, and the default of 0 would show a missing key, so -2 can
  // only have been written by OnFileOpen.
  EXPECT_EQ(GetPrivateProfileInt("K32_FPX", "Resolution", 0, ini), -2);
  EXPECT_EQ(GetPrivateProfileInt("K32_FPX", "Transform", 0, ini), 1);
  // Cancelled, or nowhere to put the name: 0 and the ini left alone.
  WritePrivateProfileString("K32_FPX", "Resolution", "3", ini);
  EXPECT_EQ(OnFileOpen(nullptr, "/tmp", nullptr), 0);
  // An empty choice makes the chooser return false, as if the user had cancelled.
  chosen.clear();
  EXPECT_EQ(OnFileOpen(buffer.data(), "/tmp", nullptr), 0);
  EXPECT_EQ(offered, "/tmp");
  EXPECT_EQ(GetPrivateProfileInt("K32_FPX", "Resolution", 0, ini), 3);
  // The chooser refers to local variables, so it has to be taken out before they go.
  vmbcomm::SetFileChooser(old);
}
