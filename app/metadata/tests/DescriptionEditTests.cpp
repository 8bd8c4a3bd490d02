// Descriptions into EXIF comments and the description list (read back by
// exiftool), the description dialog's files, the bar's layout and ranks.

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "ExifTestSupport.h"
#include "metadata/DescriptionEdit.h"
#include "testing/TestEnvironment.h"
#include "vmbDesc/CvmbDescList.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;
using namespace metadata;

// Runs the description code against real camera files and reads the outcome back with exiftool, so
// the checks do not depend on the code that wrote the tags. The save tests pass in a callback that
// answers whether a read-only picture may be made writable, and count its calls. SaveDescription
// works on a description list held in memory, while SaveBarDescription is checked through
// vmbDesc_LoadDesc. The session and layout tests need no files. Steps within a test build on each
// other: the EXIF, list and counters left by one step are the start of the next.
TEST(DescriptionEdit, WrittenIntoExifAndListThenCleared) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path p = exiftest::CopyCameraFile("NikonD70.jpg", dir);
  CvmbDescList list;
  int asked = 0;
  // The callback gets the bare file name, although the save calls pass the full path.
  const AskMakeWritable yes = [&](const std::string& name) {
    EXPECT_EQ(name, "NikonD70.jpg");
    return ++asked, true;
  };

  // The list has no entry for this picture yet, and the result is -1. The later saves find the
  // entry made here, return 0 and leave the count at 1.
  EXPECT_EQ(SaveDescription(p.string(), "Lake at dawn", list, yes), -1);
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:UserComment"), "Lake at dawn");
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:ImageDescription"), "Lake at dawn");
  ASSERT_EQ(list.fnGetCount(), 1);

  // UTF-8 bytes for an accented e, a dash and a Japanese character. A hex escape takes in every
  // hex digit after it, so the space behind \xA9 matters: a letter such as "a" there would become
  // part of the escape.
  const std::string accented = "Caf\xC3\xA9 au bord du lac \xE2\x80\x94 \xE6\x97\xA5";
  EXPECT_EQ(SaveDescription(p.string(), accented, list, yes), 0);
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:UserComment"), accented);
  // Text beyond ASCII goes into UserComment only. The old "Lake at dawn" must leave
  // ImageDescription, or the two tags would contradict each other.
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:ImageDescription"), "");

  EXPECT_EQ(SaveDescription(p.string(), "", list, yes), 0);
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:UserComment"), "");
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:ImageDescription"), "");
  // Starts as "x" so that an empty result proves the call overwrote it.
  std::string text = "x";
  list.fnGetAt(0, 0)->fnGetItemText(text);
  EXPECT_EQ(text, "");
  // Clearing a description empties the entry's text but keeps the entry.
  EXPECT_EQ(list.fnGetCount(), 1);
  EXPECT_EQ(asked, 0);
  // Starts at -1 so that the check fails if the tool's status is never filled in.
  int status = -1;
  exiftest::RunTool({"exiftool", "-validate", "-warning", "-a", p.string()}, &status);
  EXPECT_EQ(status, 0);

  // A read-only picture: refused, its EXIF stays but the list takes the text;
  // agreed, it is made writable and written.
  ::chmod(p.c_str(), 0444);
  const AskMakeWritable no = [&](const std::string&) { return ++asked, false; };
  EXPECT_EQ(WriteExifDescription(p.string(), "Refused", no), ExifDescriptionResult::Refused);
  // The refusal stops only the EXIF part here: the tag stays empty from the clearing above, yet
  // the list entry changes to "Refused".
  SaveDescription(p.string(), "Refused", list, no);
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:UserComment"), "");
  list.fnGetAt(0, 0)->fnGetItemText(text);
  EXPECT_EQ(text, "Refused");
  EXPECT_EQ(WriteExifDescription(p.string(), "Agreed", yes), ExifDescriptionResult::Written);
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:UserComment"), "Agreed");
  // Two refusals, one from WriteExifDescription and one from SaveDescription, plus one agreement.
  EXPECT_EQ(asked, 3);

  // A picture without EXIF keeps its bytes; the list still takes the text.
  vmbtest::WriteFile(dir / "plain.txt", "text");
  // The callback expects the name NikonD70.jpg, so a question about plain.txt would fail the test
  // inside it.
  EXPECT_EQ(WriteExifDescription((dir / "plain.txt").string(), "x", yes), ExifDescriptionResult::NoExif);
  EXPECT_EQ(vmbtest::ReadFile(dir / "plain.txt"), "text");
}

TEST(DescriptionEdit, SessionNavigatesAppliesAndSavesOnlyWhatItHolds) {
  int fetched = 0;
  CDescriptionSession one({"/a.jpg"}, 0, [&](const std::string&) { return ++fetched, std::string("stored"); });
  // With one picture all three must be false, since a single true makes the whole expression true.
  EXPECT_FALSE(one.CanGoBack() || one.CanGoForward() || one.CanApplyToAll());
  EXPECT_EQ(one.CurrentText(), "stored");

  // Starts on the middle picture, so both directions are open.
  CDescriptionSession s({"/a.jpg", "/b.jpg", "/c.jpg"}, 1, [](const std::string& p) { return "was " + p; });
  EXPECT_EQ(s.CurrentText(), "was /b.jpg");
  EXPECT_TRUE(s.CanGoBack() && s.CanGoForward() && s.CanApplyToAll());
  // Next stores the passed text for the picture being left, /b.jpg, and then moves to index 2, the
  // last one.
  s.Next("edited b");
  EXPECT_FALSE(s.CanGoForward());
  EXPECT_EQ(s.TextAt(1), "edited b");
  EXPECT_EQ(s.CurrentText(), "was /c.jpg");
  // The current picture, index 2, is left out. Index 0 was never shown, so the suffix lands on its
  // fetched text; index 1 keeps its edit and gets the suffix behind it.
  s.AppendToOthers(" +x");
  EXPECT_EQ(s.TextAt(0), "was /a.jpg +x");
  EXPECT_EQ(s.TextAt(1), "edited b +x");
  EXPECT_EQ(s.Revert(), "was /c.jpg");
  // Apply to all takes the edit's unsaved text.
  s.ApplyToAll("unsaved");
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(s.TextAt(i), "unsaved");
  s.First("unsaved");
  EXPECT_EQ(s.Current(), 0u);
  EXPECT_EQ(s.CurrentText(), "unsaved");
}

TEST(DescriptionEdit, BarLayoutAndRanks) {
  // label 40, save 50, dialog 30: save goes first, then the dialog button.
  const struct {
    // The edit starts at 42, two past the label. At 400 the buttons and gaps take 82, so 400 - 42
    // - 82 = 276. At 150 the same sum would leave 26, so save is hidden and the rest takes 32,
    // leaving 76. At 100 the dialog button would also leave only 26, so it goes too and the edit
    // gets 54.
    int width;
    bool save, dialog;
    int editWidth;
  } cases[] = {{400, true, true, 276}, {200, true, true, 76}, {150, false, true, 76}, {100, false, false, 54}};
  for (const auto& c : cases) {
    const DescriptionBarLayout l = LayOutDescriptionBar(c.width, 40, 50, 30);
    EXPECT_EQ(l.saveShown, c.save) << c.width;
    EXPECT_EQ(l.dialogShown, c.dialog) << c.width;
    EXPECT_EQ(l.editWidth, c.editWidth) << c.width;
    EXPECT_EQ(l.editLeft, 42);
  }
  for (emDescRank r : {DESCRANK_NONE, DESCRANK_1, DESCRANK_2, DESCRANK_3}) EXPECT_EQ(ButtonToRank(RankToButton(r)), r);
  EXPECT_EQ(RankToButton(DESCRANK_1), 501);
  EXPECT_EQ(RankToButton(DESCRANK_NONE), 504);
  // An id that belongs to no rank button reads as no rank.
  EXPECT_EQ(ButtonToRank(0), DESCRANK_NONE);
}

TEST(DescriptionEdit, BarSaveAsksForReadOnlyPictureAndStoresText) {
  const fs::path dir = vmbtest::MakeScratchDir();
  const fs::path p = exiftest::CopyCameraFile("NikonD70.jpg", dir);
  ASSERT_EQ(::chmod(p.c_str(), 0444), 0);
  int asked = 0;
  const auto answer = [&](bool yes) {
    // The answer is captured by value because it is a parameter that ends with this call, while
    // the returned callback lives on. The counter outlives both and is shared by reference.
    return AskMakeWritable([&asked, yes](const std::string&) { return ++asked, yes; });
  };
  std::string stored;

  // Unlike SaveDescription with its list, a refused bar save must leave both the EXIF and the
  // store without the text.
  EXPECT_EQ(SaveBarDescription(nullptr, p.string(), "Boats", answer(false)), BarSaveResult::Refused);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:UserComment"), "");
  // Either outcome is accepted: no description found, or an empty one.
  EXPECT_FALSE(vmbDesc_LoadDesc(nullptr, p.c_str(), stored) && !stored.empty());

  EXPECT_EQ(SaveBarDescription(nullptr, p.string(), "Boats", answer(true)), BarSaveResult::Saved);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(exiftest::ExifTool(p, "EXIF:UserComment"), "Boats");
  ASSERT_TRUE(vmbDesc_LoadDesc(nullptr, p.c_str(), stored));
  EXPECT_EQ(stored, "Boats");

  // A file without EXIF goes into the store without a question.
  const fs::path txt = dir / "notes.png";
  vmbtest::WriteFile(txt, "not a picture");
  ASSERT_EQ(::chmod(txt.c_str(), 0444), 0);
  // The file is read-only and the answer would be no, so Saved is possible only if the question is
  // not asked.
  EXPECT_EQ(SaveBarDescription(nullptr, txt.string(), "Plain", answer(false)), BarSaveResult::Saved);
  EXPECT_EQ(asked, 2);
}
