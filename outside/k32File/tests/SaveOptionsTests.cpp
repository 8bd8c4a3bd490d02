// The save options of the JPEG writer, driven by control number: the
// dialog shows what the shared ini file holds and OK stores the new values
// where the writer reads them; Cancel and formats without options store
// nothing.
#include <gtest/gtest.h>

#include "k32File/FormatInfo.h"
#include "platform/LastError.h"
#include "platform/Profile.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

// Owns the record that kfFileGetFileData makes and frees it on leaving scope. A failed call leaves
// h null, so a test checks h before relying on the format; copying a FileData would free the
// handle twice.
struct FileData {
  explicit FileData(int format) : h(kfFileGetFileData(nullptr, nullptr)) {
    if (h) static_cast<IMAGEFILEINFO*>(h)->dwFormatId = static_cast<DWORD>(format);
  }
  ~FileData() { if (h) k32FileFreeFileData(h); }
  HGLOBAL h;
};

// The default of -1 tells a missing key from a stored 0, which the Sample and JFIF checks rely on.
int Stored(const char* key) { return static_cast<int>(GetPrivateProfileInt("KF_IJPG", key, -1, "kavlo32.ini")); }

}  // namespace

TEST(K32FileSaveOptions, JpegOptionsShowTheStoredValuesAndOkStoresTheNewOnes) {
  vmbtest::MakeScratchDir();
  WritePrivateProfileString("KF_IJPG", "Quality", "75", "kavlo32.ini");
  WritePrivateProfileString("KF_IJPG", "Sample", "1", "kavlo32.ini");
  FileData fd(KF_FORMAT_JPG);
  ASSERT_NE(fd.h, nullptr);
  std::string quality, sampling;
  vmbuitest::DialogScript script;
  // Both reads are queued ahead of the edits, so they catch the seeded values: Quality 75, and
  // Sample 1 shown as "Half across".
  script.Read(1001, &quality).Read(1002, &sampling);
  script.Do([](wxDialog* d) { EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "jpeg-save-options").empty()); });
  script.Set(1001, "40").Select(1002, 0).Check(1003, 0).Press(wxID_OK);
  EXPECT_EQ(script.Run([&] { return kfFileShowDlgSaveOption(nullptr, nullptr, fd.h, 1000); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << (script.Errors().empty() ? "" : script.Errors()[0]);
  EXPECT_EQ(quality, "75");
  EXPECT_EQ(sampling, "Half across");
  EXPECT_EQ(Stored("Quality"), 40);
  EXPECT_EQ(Stored("Sample"), 0);
  EXPECT_EQ(Stored("JFIF"), 0);

  // Builds on the first run: 90 is typed but Cancel returns 0, and Quality must still be the 40
  // that OK stored.
  vmbuitest::DialogScript cancel;
  cancel.Set(1001, "90").Press(wxID_CANCEL);
  EXPECT_EQ(cancel.Run([&] { return kfFileShowDlgSaveOption(nullptr, nullptr, fd.h, 1000); }), 0);
  EXPECT_EQ(Stored("Quality"), 40);
}

TEST(K32FileSaveOptions, FormatsWithoutOptionsAreRefused) {
  FileData png(KF_FORMAT_PNG);
  // Cleared first, so the error checked below must come from this call.
  SetLastError(0);
  EXPECT_EQ(kfFileShowDlgSaveOption(nullptr, nullptr, png.h, 1000), -1);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_SUPPORTED));
  // A null handle also gives -1, distinct from 0 for Cancel.
  EXPECT_EQ(kfFileShowDlgSaveOption(nullptr, nullptr, nullptr, 1000), -1);
}
