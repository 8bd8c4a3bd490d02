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

// Gives back only what the command prints to standard output. The exit status is dropped, and a
// failed popen returns "", so a missing tool looks the same as a tag without a value.
std::string Run(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  char buf[256];
  while (fgets(buf, sizeof buf, p)) out += buf;
  ::pclose(p);
  return out;
}

// args goes into the shell command unquoted, so one string can carry several options and quotes of
// its own. -overwrite_original keeps exiftool from leaving a second copy of the picture in the
// folder.
fs::path TaggedJpeg(const fs::path& dir, const char* name, const std::string& args) {
  const fs::path f = vmbtest::WritePicture(dir / name, vmbtest::MakeGradient(16, 16), vmbtest::PictureFormat::Jpeg);
  Run("exiftool -q -overwrite_original " + args + " '" + f.string() + "'");
  return f;
}

// -s3 prints the bare value without the tag's name. An absent tag prints nothing there, so
// comparing with "" is how the tests check that a caption is gone.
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
  // Run hides failures, so this stops the test here when the tagging did not work, before untagged
  // pictures give misleading results below.
  ASSERT_EQ(Tag(dir / "a.jpg", "UserComment"), "Comment") << "exiftool is needed for this test";

  // Each round needs a new list, because a refresh replaces the texts that the round starts from.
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
    // The entry's text is not ASCII and the picture has only an ImageDescription: with the setting
    // at 0 the text stays, with 1 the picture's "Plain" replaces it. The ASCII text of c.jpg gives
    // way under both settings, and a.jpg's UserComment wins over its ImageDescription.
    EXPECT_EQ(b, useExifDescription ? "Plain" : "caf\xC3\xA9");
    EXPECT_EQ(c, "Plain");
    // Holds in both rounds, so an entry counts as updated even when the refresh left its text as
    // it was.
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

  // A non-ASCII text goes into the comment only, and the older ASCII
  // description goes with it: the picture never holds two captions.
  ASSERT_EQ(vmbDesc_SaveDesc(nullptr, f.c_str(), "\xC3\xA9t\xC3\xA9"), 1);
  EXPECT_EQ(Tag(f, "UserComment"), "\xC3\xA9t\xC3\xA9");
  EXPECT_EQ(Tag(f, "ImageDescription"), "");

  // An empty text is a deletion: the caption tags go, and since no entry of the folder has a
  // description left, keyword.bas goes too. Make must survive, as only captions may be touched.
  ASSERT_EQ(vmbDesc_SaveDesc(nullptr, f.c_str(), ""), 1);
  EXPECT_EQ(Tag(f, "UserComment"), "");
  EXPECT_EQ(Tag(f, "ImageDescription"), "");
  EXPECT_EQ(Tag(f, "Make"), "Test");
  EXPECT_FALSE(fs::exists(dir / "keyword.bas"));
}

// The test creates neither path, so the choice rests on the name. The -1 for other files is what
// makes vmbDesc_LoadDesc and vmbDesc_LoadRank return 0.
TEST(DescExif, FindAddsEntriesOnlyForPicturesThatCanCarryExif) {
  CvmbDescList list;
  EXPECT_EQ(list.fnFindItem("/p/new.jpg", DESC_ADD_IF_MISSING), 0);
  EXPECT_EQ(list.fnGetCount(), 1);
  EXPECT_TRUE(list.fnGetAt(0, DESC_NO_REFRESH)->fnItemTextIsEmpty());
  EXPECT_EQ(list.fnFindItem("/p/new.txt", DESC_ADD_IF_MISSING), -1);
  EXPECT_EQ(list.fnGetCount(), 1);
}

// A picture whose caption other programs wrote into XMP or IPTC: a refresh
// takes it where EXIF holds no description (XMP before IPTC), and a saved
// description replaces it there too.
TEST(DescExif, CaptionsOfXmpAndIptcAreReadAndWritten) {
  const fs::path dir = vmbtest::MakeScratchDir("exif");
  TaggedJpeg(dir, "x.jpg", "-Make=Test -XMP-dc:Description=Harbour -IPTC:Caption-Abstract=Quay");
  TaggedJpeg(dir, "i.jpg", "-Make=Test -IPTC:Caption-Abstract=Quay");
  ASSERT_EQ(Tag(dir / "x.jpg", "XMP-dc:Description"), "Harbour") << "exiftool is needed for this test";
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  // The entries start with empty texts, so whatever the refresh yields came from the picture.
  list.fnAdd("x.jpg", "", nullptr, DESCRANK_NONE);
  list.fnAdd("i.jpg", "", nullptr, DESCRANK_NONE);
  std::string x, i;
  list.fnGetAt(0, DESC_REFRESH)->fnGetItemText(x);
  list.fnGetAt(1, DESC_REFRESH)->fnGetItemText(i);
  EXPECT_EQ(x, "Harbour");
  EXPECT_EQ(i, "Quay");

  ASSERT_EQ(vmbDesc_SaveDesc(nullptr, (dir / "x.jpg").c_str(), "Boats"), 1);
  for (const char* tag : {"UserComment", "ImageDescription", "XMP-dc:Description", "IPTC:Caption-Abstract"})
    EXPECT_EQ(Tag(dir / "x.jpg", tag), "Boats") << tag;
  EXPECT_EQ(Tag(dir / "i.jpg", "XMP-dc:Description"), "") << "no XMP caption is added where there was none";
}
