/*
 * Checks the dialog entry points without a window: a scripted chooser stands in for the user, so
 * the path runs from the record through the request and back into the record. The tests look at
 * both ends, at what the chooser was asked and at what the caller's buffers hold afterwards. The
 * last test feeds wildcard texts straight to CaseFreeFilePatterns.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "VmbComm/FileDialogs.h"
#include "testing/TestEnvironment.h"

namespace {

// Answers the dialogs in place of the user and keeps what they were asked.
class ScriptedChooser {
 public:
  ScriptedChooser() {
    // The installed function holds this object's address, so the object must stay in place until
    // its destructor puts an empty chooser back.
    vmbcomm::SetFileChooser([this](const vmbcomm::FileDialogRequest& r, std::string& path, int& index) {
      ++calls;
      asked = r;
      // An empty answer plays the user cancelling.
      if (answer.empty()) return false;
      path = answer;
      index = answerIndex;
      return true;
    });
  }
  ~ScriptedChooser() { vmbcomm::SetFileChooser({}); }
  int calls = 0;
  vmbcomm::FileDialogRequest asked;
  std::string answer;
  int answerIndex = 0;
};

// Two pairs; the zero that the compiler adds to the literal gives the second zero in a row that
// ends the list. The '|' in the first description tests its replacement.
constexpr char kFilter[] = "Pictures (a|b)\0*.jpg;*.png\0All files\0*.*\0";

}  // namespace

TEST(VmbCommFileDialogs, OpenAsksWithTheRecordAndAnswersTheChosenFile) {
  const auto dir = vmbtest::MakeScratchDir("photos");
  vmbtest::WriteFile(dir / "beach.jpg", "x");
  ScriptedChooser chooser;
  chooser.answer = (dir / "beach.jpg").string();
  chooser.answerIndex = 0;

  char file[260] = "";
  char title[16];
  OPENFILENAME ofn{};
  ofn.lStructSize = 76;
  ofn.lpstrFilter = kFilter;
  // Counted from 1, so this is "All files" and the chooser is asked with index 1.
  ofn.nFilterIndex = 2;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrFileTitle = title;
  ofn.nMaxFileTitle = sizeof title;
  ofn.lpstrInitialDir = dir.c_str();
  ofn.lpstrTitle = "Open";
  ofn.Flags = 0x1024;
  ASSERT_EQ(kGetOpenFileName(&ofn), 1);

  EXPECT_FALSE(chooser.asked.save);
  EXPECT_EQ(chooser.asked.wildcard, "Pictures (a/b)|*.jpg;*.png|All files|*.*");
  EXPECT_EQ(chooser.asked.filterIndex, 1);
  EXPECT_EQ(chooser.asked.folder, dir.string());
  EXPECT_EQ(chooser.asked.name, "");
  EXPECT_EQ(chooser.asked.title, "Open");
  EXPECT_TRUE(chooser.asked.mustExist);

  EXPECT_EQ(std::string(file), chooser.answer);
  // The offsets count from the start of the buffer, so adding them to file gives the name and the
  // extension as texts.
  EXPECT_STREQ(file + ofn.nFileOffset, "beach.jpg");
  EXPECT_STREQ(file + ofn.nFileExtension, "jpg");
  EXPECT_STREQ(title, "beach.jpg");
  // The chooser answered 0, the first filter, which the record counts as 1.
  EXPECT_EQ(ofn.nFilterIndex, 1u);

  // A file that is not there is not taken when it must exist.
  chooser.answer = (dir / "gone.jpg").string();
  // A known text in the buffer shows that a refused choice writes nothing.
  std::strcpy(file, "keep");
  EXPECT_EQ(kGetOpenFileName(&ofn), 0);
  EXPECT_STREQ(file, "keep");
}

TEST(VmbCommFileDialogs, SaveProposesTheNameAndAddsTheDefaultExtension) {
  const auto dir = vmbtest::MakeScratchDir("out");
  ScriptedChooser chooser;
  char file[260];
  // A full path in the buffer is split into the proposed folder and name.
  std::snprintf(file, sizeof file, "%s/album.zip", dir.c_str());
  OPENFILENAME ofn{};
  ofn.lpstrFilter = "Zip archives\0*.zip\0";
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.lpstrDefExt = "zip";
  ofn.Flags = 0x826;

  chooser.answer = (dir / "holiday").string();
  ASSERT_EQ(kGetSaveFileName(&ofn), 1);
  EXPECT_TRUE(chooser.asked.save);
  EXPECT_EQ(chooser.asked.title, "Save As");  // no title given: called what it does
  EXPECT_TRUE(chooser.asked.overwritePrompt);
  EXPECT_FALSE(chooser.asked.mustExist);
  EXPECT_EQ(chooser.asked.folder, dir.string());
  EXPECT_EQ(chooser.asked.name, "album.zip");
  EXPECT_EQ(std::string(file), (dir / "holiday.zip").string());
  EXPECT_STREQ(file + ofn.nFileExtension, "zip");

  // A name with its own extension keeps it.
  chooser.answer = (dir / "holiday.tar").string();
  ASSERT_EQ(kGetSaveFileName(&ofn), 1);
  EXPECT_EQ(std::string(file), chooser.answer);

  // The folder must exist when the flags say so.
  chooser.answer = (dir / "missing" / "a.zip").string();
  EXPECT_EQ(kGetSaveFileName(&ofn), 0);
  // The buffer still holds the result of the previous save.
  EXPECT_EQ(std::string(file), (dir / "holiday.tar").string());
}

TEST(VmbCommFileDialogs, CancelAndUnusableRecordsLeaveTheBufferAlone) {
  ScriptedChooser chooser;
  char file[32] = "start.kes";
  OPENFILENAME ofn{};
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;

  EXPECT_EQ(kGetSaveFileName(&ofn), 0) << "cancelled";
  EXPECT_STREQ(file, "start.kes");
  // The chooser was reached, so the 0 came from cancelling and not from the record.
  EXPECT_EQ(chooser.calls, 1);

  // The path has 5 + 40 + 4 = 49 characters and needs 50 bytes with its zero, while the buffer has
  // 32.
  chooser.answer = "/tmp/" + std::string(40, 'n') + ".kes";
  EXPECT_EQ(kGetSaveFileName(&ofn), 0) << "does not fit the buffer";
  EXPECT_STREQ(file, "start.kes");

  // No zero within the four bytes, so BuildRequest refuses the record before a chooser is called.
  char unended[4] = {'a', 'b', 'c', 'd'};
  ofn.lpstrFile = unended;
  ofn.nMaxFile = sizeof unended;
  EXPECT_EQ(kGetOpenFileName(&ofn), 0);
  EXPECT_EQ(kGetOpenFileName(nullptr), 0);
  // The two calls are the cancelled one and the one with the long path.
  EXPECT_EQ(chooser.calls, 2) << "an unusable record asks nobody";
}

TEST(FileDialogFilters, PatternsMatchEitherLetterCase) {
  struct Case {
    const char* given;
    const char* shown;
  } cases[] = {
      {"Videos (*.avi)|*.avi", "Videos (*.avi)|*.avi;*.AVI"},
      {"Movies|*.AVI;*.mov|All files|*", "Movies|*.AVI;*.mov;*.avi;*.MOV|All files|*"},
      {"Mixed|*.Jpg", "Mixed|*.Jpg;*.jpg;*.JPG"},
      {"Any|*.*", "Any|*.*"},
      {"", ""},
  };
  // Patterns without letters, such as "*" and "*.*", come out unchanged because their lower and
  // upper case forms are repeats.
  for (const Case& c : cases) EXPECT_EQ(vmbcomm::CaseFreeFilePatterns(c.given), c.shown) << c.given;
}
