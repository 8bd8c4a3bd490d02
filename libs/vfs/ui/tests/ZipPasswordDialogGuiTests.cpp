// The zip password dialog and the file system's message boxes, with the
// texts and dialog of the program's resource library.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/ResourceLibrary.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsZipSource.h"
#include "vfsui/ZipPasswordDialog.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace fs = std::filesystem;

namespace {

// Kept at file level because OnSourceNotify has no parameter that could carry the library handle.
HINSTANCE g_lib = nullptr;

// The main window's handling of the zip source's notifications.
int OnSourceNotify(int kind, int, int value, CVfsSource* source) {
  // This test must precede the cast, which is unchecked and valid only for a zip source.
  if (kind != VFS_SOURCE_ZIP) return 0;
  auto& zip = *static_cast<CVfsZipSource*>(source);
  if (value == VFS_ZIP_PASSWORD_NEEDED) return AskZipPassword(zip, nullptr, g_lib);
  if (value == VFS_ZIP_ERROR) ShowZipError(zip, nullptr, g_lib);
  return 0;
}

class ZipDialogTest : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    g_lib = LoadResourceLibrary("Vmb_Res");
    ASSERT_NE(g_lib, nullptr);
    manager.SetNotifyCallback(&OnSourceNotify);
    vmbtest::WriteFile(dir / "in/one.jpg", "first secret");
    vmbtest::WriteFile(dir / "in/two.jpg", "second secret");
    // Running zip inside the folder stores the bare names, so the entry is "one.jpg" without a
    // path, which is what the dialog is expected to show.
    const std::string line = "cd '" + (dir / "in").string() + "' && zip -q -X -P s3cret ../locked.zip one.jpg two.jpg";
    ASSERT_EQ(std::system(line.c_str()), 0);
  }
  void TearDown() override {
    UiTest::TearDown();
    // TearDown also runs after a failed assertion in SetUp, when the handle can still be null.
    if (g_lib) FreeResourceLibrary(g_lib);
    g_lib = nullptr;
  }
  CVfsManager manager;
  fs::path dir = vmbtest::MakeScratchDir();
  std::string zip = (dir / "locked.zip").string();
};

}  // namespace

TEST_F(ZipDialogTest, PasswordTypedInTheDialogUnlocksTheArchive) {
  std::string shownEntry, real;
  vmbuitest::DialogScript script;
  script.Read(601, &shownEntry).Set(541, "s3cret").Press(IDOK);
  // The script's result carries the outcome of GetRealPath: IDOK for true, IDABORT for false.
  EXPECT_EQ(script.Run([&] { return manager.GetRealPath(zip + "/one.jpg", real) ? IDOK : IDABORT; }), IDOK);
  // The streamed front() is evaluated only when the check fails, that is, when the list has an
  // element.
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(shownEntry, "one.jpg");
  EXPECT_EQ(vmbtest::ReadFile(real), "first secret");
  // The same archive again: no dialog.
  std::string second;
  // No script is running here, so the call has to succeed with the password given for the first
  // entry.
  EXPECT_TRUE(manager.GetRealPath(zip + "/two.jpg", second));
  EXPECT_EQ(vmbtest::ReadFile(second), "second secret");
}

TEST_F(ZipDialogTest, CancelledPasswordEndsInTheErrorMessage) {
  vmbuitest::MessageBoxRecorder boxes;
  std::string real;
  vmbuitest::DialogScript script;
  // Text is typed before Cancel to show that the button decides, not the content of the field.
  script.Set(541, "typed but cancelled").Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return manager.GetRealPath(zip + "/one.jpg", real) ? IDOK : IDABORT; }), IDABORT);
  // Cancelling fails the request without a message; the box appears only with the next request.
  EXPECT_EQ(boxes.Count(), 0u);
  // The next entry fails at once, with the message of the cancelled password.
  EXPECT_FALSE(manager.GetRealPath(zip + "/two.jpg", real));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(boxes.Boxes()[0].text, platform::LoadResourceString(g_lib, 24564));
  // Two failed lookups would compare equal above, so the text must also be non-empty.
  EXPECT_FALSE(boxes.Boxes()[0].text.empty());
}

TEST_F(ZipDialogTest, DeleteQuestionNamesThePathAndNoKeepsIt) {
  vmbuitest::MessageBoxRecorder boxes;
  boxes.QueueAnswer(IDNO);
  manager.SetMessageBoxProc(MakeVfsMessageBoxProc(nullptr, g_lib));
  // The folder name holds format specifiers on purpose. Reading the path as a format, or searching
  // the inserted text again for "%s", would alter it, and the search for the quoted path below
  // would fail.
  fs::create_directories(dir / "folder %s %d");
  const std::string folder = (dir / "folder %s %d").string();
  BOOL aborted = FALSE;
  EXPECT_FALSE(manager.DeleteFolderTree(folder, TRUE, &aborted));
  // Answering No is reported as an abort, in addition to the false result.
  EXPECT_TRUE(aborted);
  EXPECT_TRUE(fs::exists(folder));
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("\"" + folder + "\""), std::string::npos) << boxes.Boxes()[0].text;
  // The mask drops the icon and default button bits, leaving the set of buttons to compare.
  EXPECT_EQ(boxes.Boxes()[0].type & MB_TYPEMASK, MB_YESNO);
}
