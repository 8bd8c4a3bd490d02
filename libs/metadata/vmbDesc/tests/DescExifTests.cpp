// Descriptions taken from and written into the pictures' EXIF data. The
// pictures are tagged by an independent tool (exiftool).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;

namespace {

std::string Run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  return out;
}

fs::path TaggedJpeg(const fs::path& dir, const char* name, const std::string& args) {
  const fs::path f = vmbtest::WritePicture(dir / name, vmbtest::MakeGradient(16, 16), vmbtest::PictureFormat::Jpeg);
  Run("exiftool -q -overwrite_original " + args + " '" + f.string() + "'");
  return f;
}

std::string Tag(const fs::path& f, const char* tag) {
  std::string v = Run(std::string("exiftool -s3 -") + tag + " '" + f.string() + "'");
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}

}  // namespace

TEST(DescExif, RefreshTakesTheCommentAndTheDescriptionByTheRules) {
  const fs::path dir = vmbtest::MakeScratchDir("exif");
  TaggedJpeg(dir, "a.jpg", "-UserComment=Comment -ImageDescription=Harbour");
  TaggedJpeg(dir, "b.jpg", "-ImageDescription=Plain");
  TaggedJpeg(dir, "c.jpg", "-ImageDescription=Plain");
  ASSERT_EQ(Tag(dir / "a.jpg", "UserComment"), "Comment") << "exiftool is needed for this test";

  for (int useExifDescription : {0, 1}) {
    CvmbDescList list;
    list.fnSetPath(dir.c_str());
    list.fnSetIfUseJFIF_Desc_AsDefault(useExifDescription);
    list.fnAdd("a.jpg", "old", nullptr, DESCRANK_NONE);
    list.fnAdd("b.jpg", "caf\xC3\xA9", nullptr, DESCRANK_NONE);
    list.fnAdd("c.jpg", "ascii", nullptr, DESCRANK_NONE);
    std::string a, b, c;
    list.fnGetAt(0, DESC_REFRESH)->fnGetItemText(a);
    list.fnGetAt(1, DESC_REFRESH)->fnGetItemText(b);
    list.fnGetAt(2, DESC_REFRESH)->fnGetItemText(c);
    EXPECT_EQ(a, "Comment");
    EXPECT_EQ(b, useExifDescription ? "Plain" : "caf\xC3\xA9");
    EXPECT_EQ(c, "Plain");
    EXPECT_EQ(list.fnGetAt(1, DESC_NO_REFRESH)->fnIfUpDated(), 1);
  }
}

TEST(DescExif, SavingADescriptionWritesThePictureAndAnEmptyOneDeletesIt) {
  const fs::path dir = vmbtest::MakeScratchDir("exif");
  // A picture with an Exif IFD (a camera's date), as cameras write them.
  const fs::path f = TaggedJpeg(dir, "a.jpg", "-Make=Test '-DateTimeOriginal=2020:01:02 03:04:05'");
  ASSERT_EQ(vmbDesc_SaveDesc(nullptr, f.c_str(), "Sunset"), 1);
  EXPECT_EQ(Tag(f, "UserComment"), "Sunset");
  EXPECT_EQ(Tag(f, "ImageDescription"), "Sunset");
  ASSERT_TRUE(fs::exists(dir / "keyword.bas"));

  // A non-ASCII text goes into the comment only.
  ASSERT_EQ(vmbDesc_SaveDesc(nullptr, f.c_str(), "\xC3\xA9t\xC3\xA9"), 1);
  EXPECT_EQ(Tag(f, "ImageDescription"), "Sunset");

  ASSERT_EQ(vmbDesc_SaveDesc(nullptr, f.c_str(), ""), 1);
  EXPECT_EQ(Tag(f, "UserComment"), "");
  EXPECT_EQ(Tag(f, "ImageDescription"), "");
  EXPECT_EQ(Tag(f, "Make"), "Test");
  EXPECT_FALSE(fs::exists(dir / "keyword.bas"));
}

TEST(DescExif, FindAddsEntriesOnlyForPicturesThatCanCarryExif) {
  CvmbDescList list;
  EXPECT_EQ(list.fnFindItem("/p/new.jpg", DESC_ADD_IF_MISSING), 0);
  EXPECT_EQ(list.fnGetCount(), 1);
  EXPECT_TRUE(list.fnGetAt(0, DESC_NO_REFRESH)->fnItemTextIsEmpty());
  EXPECT_EQ(list.fnFindItem("/p/new.txt", DESC_ADD_IF_MISSING), -1);
  EXPECT_EQ(list.fnGetCount(), 1);
}
