/*
 * Drives the message box functions while a recorder takes the place of the user, then checks the
 * recorded boxes and the returned answers. A test sets the pending library error and makes a call;
 * the call uses up that error, so the next one needs it set again. Boxes are compared in the order
 * shown, so an added or dropped box shifts the later checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "AppCoreTestSupport.h"
#include "appcore/AppResources.h"
#include "appcore/MessageBoxes.h"
#include "k32Comm/ErrorRecord.h"
#include "k32Comm/Strings.h"
#include "platform/ui/Application.h"
#include "vmbuitest/UiTest.h"

using namespace appcore;

namespace {

class AppCoreMessageBoxes : public vmbuitest::UiTest {
 protected:
  // The base set-up runs first. The pending error is cleared last, so that a code left by an
  // earlier test or by the steps before it cannot turn up in the first box.
  void SetUp() override {
    vmbuitest::UiTest::SetUp();
    test::UseProgramResources();
    platform::ui::SetApplicationName("Vimbra");
    c32ResetDLLErrInfo();
  }
  void Pending(int code) { c32SetDLLErrInfo(nullptr, code, 0, 0, 0, 0); }
  static int PendingCode() { return c32GetDLLErrorInfo(nullptr, 0, nullptr, nullptr, nullptr, nullptr); }
  vmbuitest::MessageBoxRecorder boxes;
};

constexpr UINT kFolderMissing = 25119;

}  // namespace

TEST_F(AppCoreMessageBoxes, TextWithAndWithoutThePendingError) {
  const std::string memory = k32comm::LoadOwnString(1001);
  const std::string folderMissing = LoadAppString(kFolderMissing);
  // Plays the user's click on Yes, which ShowMessageBoxEx has to return.
  boxes.QueueAnswer(IDYES);
  Pending(1001);
  EXPECT_EQ(ShowMessageBoxEx(nullptr, "Cannot save.", MB_YESNO, kMbNumber1, kMbNumber2, 0, TRUE), IDYES);
  // A resource error code (its low 16 bits name the text): the text is
  // shown as the extra text.
  Pending(0x30000 | kFolderMissing);
  // 0x30000 | 25119 is 0x3621F; its low 16 bits, 0x621F, are 25119 again, so the text of
  // kFolderMissing follows the caller's text after a blank line.
  ShowMessageBoxEx(nullptr, "Cannot open.", MB_OK, kMbNumber1, kMbNumber2, 0, TRUE);
  // Without the flag the pending error is dropped, not shown.
  Pending(1001);
  ShowMessageBoxEx(nullptr, "Plain.", MB_OK, 0, 0, 0, FALSE);
  // Codes 0 and 5200 add nothing.
  Pending(5200);
  ShowMessageBoxEx(nullptr, "Cancelled.", MB_OK, 0, 0, 0, TRUE);

  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].text, "Cannot save.\n\n" + memory);
  EXPECT_EQ(shown[0].type, MB_YESNO);
  EXPECT_EQ(shown[0].caption, "Vimbra");
  EXPECT_EQ(shown[0].owner, nullptr);
  EXPECT_EQ(shown[1].text, "Cannot open.\n\n" + folderMissing);
  EXPECT_EQ(shown[2].text, "Plain.");
  EXPECT_EQ(shown[3].text, "Cancelled.");
  EXPECT_EQ(PendingCode(), 0);
}

TEST_F(AppCoreMessageBoxes, MissingResourceTextOfThePendingErrorShowsNothing) {
  Pending(29999);
  // A pending code without a text suppresses the whole box, even the caller's own text, and the
  // result is 0. The error is used up all the same.
  EXPECT_EQ(ShowMessageBoxEx(nullptr, "Text.", MB_OK, 0, 0, 0, TRUE), 0);
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(PendingCode(), 0);
}

TEST_F(AppCoreMessageBoxes, TextsById) {
  EXPECT_EQ(ShowMessageBoxById(nullptr, kFolderMissing, MB_OK, kMbNumber1, kMbNumber2, 0), IDOK);
  // A missing text still gives a box here, with an internal text naming the ID in decimal and hex
  // (29998 is 752e). MessageBoxByIdEx below shows none, so eight calls leave seven boxes.
  EXPECT_EQ(ShowMessageBoxById(nullptr, 29998, MB_OK, 0, 0, 0), IDOK);
  // MessageBoxByIdEx shows nothing for a missing text.
  EXPECT_EQ(MessageBoxByIdEx(nullptr, 29998, MB_OK, 0, 0, 0, FALSE), 0);
  EXPECT_EQ(MessageBoxByIdEx(nullptr, kFolderMissing, MB_OKCANCEL, 0, 0, 0, FALSE), IDOK);
  // Formats: below 20000 from the common library, from 20000 from ours.
  FormatMessageBox(nullptr, 1001, MB_OK, kMbNumber1, kMbNumber2);
  FormatMessageBox(nullptr, kFolderMissing, MB_OK, kMbNumber1, kMbNumber2);
  FormatMessageBox(nullptr, 1999, MB_OK, 7);
  ShowMessageBoxText(nullptr, MB_ICONEXCLAMATION, "Direct.");

  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 7u);
  EXPECT_EQ(shown[0].text, LoadAppString(kFolderMissing));
  EXPECT_EQ(shown[1].text, "<INTERNAL> Err string load fail, string ID:29998 [752e]");
  EXPECT_EQ(shown[2].type, MB_OKCANCEL);
  EXPECT_EQ(shown[3].text, k32comm::LoadOwnString(1001));
  EXPECT_EQ(shown[4].text, LoadAppString(kFolderMissing));
  EXPECT_EQ(shown[5].text, "<INTERNAL> Err string load fail, string ID:1999 [7cf]");
  EXPECT_EQ(shown[6].type, MB_ICONEXCLAMATION);
}

TEST_F(AppCoreMessageBoxes, ReportingThePendingError) {
  // Nothing pending, or a cancel: 1 without a box.
  EXPECT_EQ(ReportDllError(nullptr, "", 0, 0, 0), 1);
  Pending(5200);
  EXPECT_EQ(ReportDllError(nullptr, "x", 0, 0, 0), 1);
  // IDOK is 1 as well, so the return value cannot tell a skipped box from a click on OK; the count
  // can.
  EXPECT_EQ(boxes.Count(), 0u);
  EXPECT_EQ(PendingCode(), 0);

  boxes.QueueAnswer(IDOK);
  Pending(1001);
  EXPECT_EQ(ReportDllError(nullptr, "/pics/a.jpg", kMbNumber1, kMbNumber2, 0), IDOK);
  Pending(kFolderMissing);
  ReportDllErrorById(nullptr, 0);
  Pending(29997);
  ReportDllErrorById(nullptr, kFolderMissing);
  const auto shown = boxes.Boxes();
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0].text, k32comm::LoadOwnString(1001) + "\n\n/pics/a.jpg");
  EXPECT_EQ(shown[0].type, MB_OK);
  EXPECT_EQ(shown[1].text, LoadAppString(kFolderMissing));
  // A resource code without text: the internal text, then the library's
  // naming of the code, then the extra text.
  EXPECT_EQ(shown[2].text.rfind("<INTERNAL> Err string load fail, string ID:29997 [752d]", 0), 0u) << shown[2].text;
  EXPECT_NE(shown[2].text.find(LoadAppString(kFolderMissing)), std::string::npos);
  EXPECT_EQ(PendingCode(), 0);
}
