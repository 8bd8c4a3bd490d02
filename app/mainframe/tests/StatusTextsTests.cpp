/*
 * Checks the texts and numbers behind a status bar: counting and sizing a set of items, wording a
 * media length, filling printf-style templates from typed arguments, cutting UTF-8 text, and
 * choosing the command for a double-click. The last test joins the stages: a folder entry becomes
 * facts, the facts become a StatusItem, and the collected items go through Summarise. The tests
 * share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "browser/BrowserItem.h"
#include "browser/ItemFacts.h"
#include "mainframe/StatusTexts.h"

using namespace status;

// With no real selection the summary covers the whole folder without "..": four items, three of
// them media. The total is 3 x 1024 = 3072, so the 4096 given for "sub" is left out. firstMedia
// stays -1 here although the folder holds pictures, because it refers to the selection.
TEST(StatusTexts, SummaryFollowsTheParentRule) {
  const std::vector<StatusItem> all = {
      {"..", 0, kKindFolder, true},  {"a.jpg", 1024, kKindImage, false},
      {"b.jpg", 1024, kKindImage, false}, {"c.jpg", 1024, kKindImage, false},
      {"sub", 4096, kKindFolder, false},
  };
  // Nothing selected, and only ".." selected, both speak of the folder.
  for (const std::vector<StatusItem>& sel : {std::vector<StatusItem>{}, std::vector<StatusItem>{all[0]}}) {
    const StatusSummary s = Summarise(sel, all);
    EXPECT_EQ(s.selectedCount, 0);
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(s.mediaCount, 3);
    EXPECT_EQ(s.total, 3072u);
    EXPECT_EQ(s.firstMedia, -1);
  }
  const std::vector<StatusItem> sel = {all[4], all[2], {"big.mp4", 5'000'000'000ull, kKindVideo, false}};
  const StatusSummary s = Summarise(sel, all);
  EXPECT_EQ(s.selectedCount, 3);
  EXPECT_EQ(s.count, 3);
  // firstMedia is an index into the selection, not the folder: "sub" is 0 and b.jpg is 1, although
  // b.jpg stands at 2 in the full list.
  EXPECT_EQ(s.firstMedia, 1);
  EXPECT_EQ(s.total, 5'000'001'024ull) << "sizes over 4 GB count whole";
  EXPECT_EQ(s.mediaTotal, 5'000'001'024ull);
}

// Parts that are zero are dropped, so 3605 seconds gives hours and seconds without "0 min". Below
// one second the fourth template takes over, with 0.01 s as the least value shown, which is why
// 0.004 does not read as 0.00.
TEST(StatusTexts, Durations) {
  const DurationTemplates t{"%d h ", "%d min ", "%d s", "%.2f s"};
  EXPECT_EQ(DurationText(3605, t), "1 h 5 s");
  EXPECT_EQ(DurationText(61, t), "1 min 1 s");
  EXPECT_EQ(DurationText(0.004, t), "0.01 s");
  EXPECT_EQ(DurationText(0.5, t), "0.50 s");
  EXPECT_EQ(DurationText(MediaSeconds(false, 0, 0, 10, 0), t), "0.01 s") << "a zero rate";
  // The first form takes its rate in thousandths: 250 / (25000 / 1000) = 10 seconds. The second
  // divides plainly: 88200 / 44100 = 2.
  EXPECT_DOUBLE_EQ(MediaSeconds(true, 250, 25000, 0, 0), 10.0);
  EXPECT_DOUBLE_EQ(MediaSeconds(false, 0, 0, 88200, 44100), 2.0);
}

// Arguments are used up in order and each is checked against its specifier: %s prints the number
// 7, %d given a string prints 0, a %s with nothing left prints nothing, and the unsupported %n is
// copied as it stands.
TEST(StatusTexts, TemplatesAreFilledSafely) {
  const std::vector<FormatArg> args = {int64_t{4}, std::string("3.0 KB"), int64_t{3}, std::string("3.0 KB")};
  EXPECT_EQ(FormatTemplate("%d objects (%s), %d media (%s)", args), "4 objects (3.0 KB), 3 media (3.0 KB)");
  // Missing or mistyped arguments never read beyond what was given.
  EXPECT_EQ(FormatTemplate("%s %d %s %s %n", std::vector<FormatArg>{int64_t{7}, std::string("x")}), "7 0   %n");
  EXPECT_EQ(FormatTemplate("100%% %5.1f|%-4d|", std::vector<FormatArg>{2.25, int64_t{3}}), "100%   2.2|3   |");
  // The width comes from the template text, so it is capped; without the cap this one line would
  // ask for about 100 MB of padding.
  EXPECT_EQ(FormatTemplate("%99999999d", std::vector<FormatArg>{int64_t{1}}).size(), 999u);
  std::string sep = "a";
  AppendListSeparator(sep, true);
  AppendListSeparator(sep, false);
  EXPECT_EQ(sep, "a, ,");
}

TEST(StatusTexts, PromptsNeverCutACharacter) {
  EXPECT_EQ(PromptPart("Open a folder\nOpen"), "Open a folder");
  std::string text(254, 'a');
  text += "\xc3\xa9";  // bytes 254 and 255 are one character
  EXPECT_EQ(PromptPart(text), std::string(254, 'a'));
  // Each character here takes three bytes, so a limit of 4 falls inside the second one and the cut
  // moves back to byte 3.
  EXPECT_EQ(CutUtf8("\xe2\x82\xac\xe2\x82\xac", 4), "\xe2\x82\xac");
  // A long path is never cut by the formatter.
  const std::string path(600, 'p');
  EXPECT_EQ(FormatTemplate("%s", std::vector<FormatArg>{path}), path);
}

// Panes 0 and 3 expect the same command, while pane 2 changes both its command and its target once
// the viewer is open.
TEST(StatusTexts, DoubleClicksByPaneAndMode) {
  const struct {
    int pane;
    bool viewer;
    UINT command;
    bool toViewer;
  } cases[] = {{2, false, 10116, false}, {2, true, 11030, true}, {0, false, 10017, false},
               {1, true, 10815, true},  {3, false, 10017, false}};
  for (const auto& c : cases) {
    const StatusClick got = DoubleClickCommand(c.pane, c.viewer);
    EXPECT_EQ(got.command, c.command) << c.pane << " " << c.viewer;
    EXPECT_EQ(got.toViewer, c.toViewer) << c.pane << " " << c.viewer;
  }
}

TEST(StatusTexts, ItemsTakeSizeAndKindFromTheFolderModel) {
  auto entry = [](const char* name, int32_t kind, uint64_t size, DWORD flags) {
    BROWSERITEM item{};
    std::snprintf(item.szName, sizeof(item.szName), "%s", name);
    item.nKind = kind;
    item.nSizeLow = static_cast<DWORD>(size);
    // The size is split into two 32-bit halves: 5,000,000,000 is stored as high 1 and low
    // 705,032,704. Losing the high half on the way to StatusItem would fail the film row.
    item.nSizeHigh = static_cast<DWORD>(size >> 32);
    item.dwFlags = flags;
    return item;
  };
  const struct {
    BROWSERITEM item;
    int kind;
    uint64_t size;
    bool parent;
  } cases[] = {
      {entry("IMG_1.JPG", BI_KIND_IMAGE, 1234, 0), kKindImage, 1234, false},
      {entry("film.mp4", BI_KIND_VIDEO, 5'000'000'000ull, 0), kKindVideo, 5'000'000'000ull, false},
      // An archive listed as a folder is a folder: its file's size is not counted.
      {entry("trip.zip", BI_KIND_FOLDER, 90'000, BI_FLAG_ZIP), kKindFolder, 0, false},
      {entry("..", BI_KIND_FOLDER, 0, 0), kKindFolder, 0, true},
      {entry("notes.txt", BI_KIND_OTHER, 12, 0), BI_KIND_OTHER, 12, false},
  };
  std::vector<StatusItem> all;
  for (const auto& c : cases) {
    const StatusItem it = ItemOf(FactsOfItem(c.item, 0, "/pics/"));
    EXPECT_EQ(it.name, c.item.szName);
    EXPECT_EQ(it.kind, c.kind) << it.name;
    EXPECT_EQ(it.size, c.size) << it.name;
    EXPECT_EQ(it.isParent, c.parent) << it.name;
    all.push_back(it);
  }
  const StatusSummary s = Summarise({}, all);
  EXPECT_EQ(s.count, 4);
  EXPECT_EQ(s.mediaCount, 2);
  // 1234 + 5,000,000,000 + 12: the text file counts towards the total though not towards
  // mediaCount, and the archive adds nothing.
  EXPECT_EQ(s.total, 5'000'001'246ull);
}
