// The font dialog's lists and values, and the colour-picker plug-in call.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "AlbumTestSupport.h"
#include "albumgen/ColorPicker.h"
#include "albumgen/FontPick.h"

namespace fs = std::filesystem;
using namespace albumgen;

namespace {

// OK on the lists as they are shown, then what GetResult hands back.
FontPickValues OkAsOpened(const FontPickValues& opening, int faceEntry, const std::string& faceText) {
  FontPick pick(opening);
  FontPick::Choice choice;
  EXPECT_TRUE(pick.GetChoice(faceEntry, faceText, pick.StyleEntry(), pick.SizeEntry(), opening.color, choice));
  pick.Accept(choice);
  return pick.Result();
}

}  // namespace

TEST(FontPick, SizesMapBetweenEntriesPointsAndHtml) {
  struct Case {
    int html, entry, stored;
  } cases[] = {{0, 0, 3}, {9, 0, 3}, {-1, 0, 3}, {1, 1, 1}, {2, 2, 2},
               {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(FontSizeEntry(c.html), c.entry);
    EXPECT_EQ(OkAsOpened({"Arial", false, false, c.html, 0}, 1, "Arial").htmlSize, c.stored);
  }
  // Points the list never offers store 2.
  for (auto [points, html] : {std::pair{10, 2}, {11, 2}, {13, 2}, {72, 2}, {8, 1}, {36, 7}})
    EXPECT_EQ(FontHtmlSize(points), html) << points;
}

TEST(FontPick, StyleAndFaceChoices) {
  FontPick pick({"", false, false, 3, 0x123456});
  FontPick::Choice c;
  // Style entries: normal, bold, italic, bold italic.
  for (auto [entry, weight, italic] : {std::tuple{0, 400, false}, {1, 700, false}, {2, 400, true}, {3, 700, true}}) {
    ASSERT_TRUE(pick.GetChoice(2, "Sans", entry, 2, 0xABCDEF, c));
    EXPECT_EQ(c.weight, weight);
    EXPECT_EQ(c.italic, italic);
    EXPECT_EQ(FontStyleEntry(weight, italic), entry);
  }
  EXPECT_EQ(c.face, "Sans");
  EXPECT_EQ(c.points, 10);
  EXPECT_EQ(c.color, 0xABCDEFu);
  EXPECT_EQ(FontStyleEntry(500, false), -1);

  // The first face entry stands for the default face.
  ASSERT_TRUE(pick.GetChoice(0, "(Default)", 0, 0, 0, c));
  EXPECT_EQ(c.face, kDefaultFontFace);

  // Selections outside the lists change nothing.
  FontPick::Choice untouched;
  untouched.face = "keep";
  EXPECT_FALSE(pick.GetChoice(1, "Sans", 4, 0, 0, untouched));
  EXPECT_FALSE(pick.GetChoice(1, "Sans", -1, 0, 0, untouched));
  EXPECT_FALSE(pick.GetChoice(1, "Sans", 0, 8, 0, untouched));
  EXPECT_EQ(untouched.face, "keep");
}

TEST(FontPick, OkAndCancelResults) {
  // An empty face opens on the default entry and OK stores its face.
  const FontPickValues empty = OkAsOpened({"", true, true, 0, 0xFF}, 0, "(Default)");
  EXPECT_EQ(empty.face, kDefaultFontFace);
  EXPECT_TRUE(empty.bold);
  EXPECT_TRUE(empty.italic);
  EXPECT_EQ(empty.htmlSize, 3);
  EXPECT_EQ(empty.color, 0xFFu);

  // A face the list does not hold is kept, not lost.
  EXPECT_EQ(OkAsOpened({"Not Installed", false, false, 4, 0}, -1, "").face, "Not Installed");

  // Cancel: whatever the lists showed, the opening values come back.
  const FontPickValues opening{"", false, true, 9, 0x0000FF};
  FontPick cancelled(opening);
  FontPick::Choice c;
  ASSERT_TRUE(cancelled.GetChoice(3, "Serif", 1, 2, 0x00FF00, c));
  const FontPickValues r = cancelled.Result();
  EXPECT_EQ(r.face, "");
  EXPECT_FALSE(r.bold);
  EXPECT_TRUE(r.italic);
  EXPECT_EQ(r.htmlSize, 9);
  EXPECT_EQ(r.color, 0x0000FFu);
}

TEST(FontPick, FaceListDropsVerticalAndRepeatedFamilies) {
  EXPECT_EQ(FontFaceList({"Arial", "Arial", "@MS Mincho", "Courier", "Arial", "@Arial", "Serif", "Serif"}),
            (std::vector<std::string>{"Arial", "Courier", "Arial", "Serif"}));
}

TEST(FontPick, FaceEntrySearch) {
  const std::vector<std::string> list = {"(Default)", "Arial", "Arial Black", "DejaVu Sans"};
  struct Case {
    const char* face;
    int entry;
  } cases[] = {{"", 0}, {"Arial", 1}, {"arial black", 2}, {"DejaVu", 3}, {"Times New Roman", 0},
               {"Times", -1}, {"Missing", -1}};
  for (const Case& c : cases) EXPECT_EQ(FontFaceEntry(list, c.face), c.entry) << c.face;
}

// The plug-in beside the library or in its PlugIn folder; its answers.
TEST(ColorPickerPlugin, RecordAndAnswers) {
  albumtest::TempFolder none;
  uint32_t color = 0x010101;
  int result = 0;
  EXPECT_FALSE(PickColorByPlugin(none.Path(), nullptr, color, result));
  EXPECT_EQ(result, kPickUnchanged);
  EXPECT_EQ(color, 0x010101u);

  // A file that is no library, or a library without the entry.
  albumtest::TempFolder notLibrary;
  std::ofstream(notLibrary / kColorPickerFile) << "not a library";
  EXPECT_FALSE(PickColorByPlugin(notLibrary.Path(), nullptr, color, result));
  albumtest::TempFolder noEntry;
  fs::copy_file(ALBUMGEN_TEST_PICKER_NO_ENTRY, noEntry / kColorPickerFile);
  EXPECT_FALSE(PickColorByPlugin(noEntry.Path(), nullptr, color, result));
  EXPECT_EQ(color, 0x010101u);

  for (const bool inPlugInFolder : {false, true}) {
    SCOPED_TRACE(inPlugInFolder);
    albumtest::TempFolder folder;
    const fs::path where = inPlugInFolder ? folder / "PlugIn" : fs::path(folder.Path());
    fs::create_directories(where);
    fs::copy_file(ALBUMGEN_TEST_PICKER, where / kColorPickerFile);
    EXPECT_EQ(ColorPickerPath(folder.Path()), (where / kColorPickerFile).string());

    struct Case {
      uint32_t in;
      bool ran;
      int result;
      uint32_t out;
    } cases[] = {
        {0x030201, true, kPickChosen, 0x102030},    // chosen: red, green, blue of offsets 56-58
        {0x030200, true, kPickUnchanged, 0x030200},  // closed: unchanged, no other dialog
        {0x030202, false, kPickUnchanged, 0x030202},  // declined: the standard dialog instead
    };
    for (const Case& c : cases) {
      color = c.in;
      result = 0;
      EXPECT_EQ(PickColorByPlugin(folder.Path(), nullptr, color, result), c.ran) << std::hex << c.in;
      EXPECT_EQ(result, c.result) << std::hex << c.in;
      EXPECT_EQ(color, c.out) << std::hex << c.in;
    }
  }
}
