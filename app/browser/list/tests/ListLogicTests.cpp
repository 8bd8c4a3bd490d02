// The file list's rules without a display.
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include "browser/BrowserItem.h"
#include "browserlist/ColumnSet.h"
#include "browserlist/DropRules.h"
#include "browserlist/FileClipboardText.h"
#include "browserlist/FileTransfer.h"
#include "browserlist/InvertTables.h"
#include "browserlist/ThumbMarks.h"
#include "browserlist/ThumbTip.h"
#include "browserlist/LabelRules.h"
#include "browserlist/ListGeometry.h"
#include "browserlist/ListNavigation.h"
#include "browserlist/NameBetween.h"
#include "settings/SettingsStore.h"

using namespace browserui;

// The grid's numbers hang together: a 96 pixel cell steps by 96 + 5 across and 96 + 20 down, and
// its picture area is 96 - 8 by 96 - 23. A change to one margin shows up in several of these
// checks.
TEST(ThumbGeometry, CellsPicturesAndVisibleRange) {
  CThumbGeometry g;
  g.SetCellSize(96, 96);
  g.SetShowInfo(true);
  g.SetShowLabels(false);
  g.SetClientWidth(5 * 101 + 50);
  // Labels off: the rows still step by cell height + 20.
  EXPECT_EQ(g.Spacing(), (Size{101, 116}));
  // The client width is 555, and 555 / 101 leaves five whole columns; the 50 pixels over make no
  // sixth.
  EXPECT_EQ(g.ItemsPerRow(), 5);
  EXPECT_EQ(g.ImageArea(), (Size{88, 73}));
  // A 100 x 50 thumbnail: 88 x 44 at (4, 18).
  EXPECT_EQ(g.PictureRect(100, 50), (Rect{4, 18, 88, 44}));
  // Only the last row gets the tall strip without labels.
  EXPECT_EQ(g.CellWithStrip(0, 12).height, 96 + 2);
  // With 12 items at five a row, items 10 and 11 form the last row, so item 10 gets 17 extra
  // pixels where item 0 gets 2.
  EXPECT_EQ(g.CellWithStrip(10, 12).height, 96 + 17);
  // Item 6 stands in row 1, column 1: one step each way, plus an inset of 2 across and 1 down.
  EXPECT_EQ(g.Cell(6).x, 101 + 2);
  EXPECT_EQ(g.Cell(6).y, 116 + 1);
  // The range comes from the scroll position, not from a walk of the items.
  int32_t first = 0, count = 0;
  // The window covers y 116050 to 116350. Row 1000 is cut at the top, and row 1003 starts at
  // 116348, so its first two pixels still count.
  g.VisibleRange(116 * 1000 + 50, 300, 10000, &first, &count);
  EXPECT_EQ(first, 5000);
  EXPECT_EQ(count, 5 * 4);  // rows 1000 to 1003 meet the window
  // 10000 items fill rows 0 to 1999. The window reaches past the last row, and the count stops at
  // the five items left.
  g.VisibleRange(116 * 1999 + 1, 400, 10000, &first, &count);
  EXPECT_EQ(first, 9995);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(g.HitTest(101 + 50, 116 + 50, 12), 6);
  // The same point as above, but with six items the last index is 5, so the empty place is no hit.
  EXPECT_EQ(g.HitTest(101 + 50, 116 + 50, 6), -1);
  EXPECT_EQ(g.HitTest(100, 50, 12), -1);  // the gap between two cells
  // Capacity for the loader: (w / 88 + 2) x (h / 73 + 2).
  EXPECT_EQ(g.VisibleCapacity(880, 730), 12 * 12);
  // The estimate is the capacity of a 1600 x 1200 area: (18 + 2) x (16 + 2) = 360 thumbnails, with
  // whole-number division.
  EXPECT_EQ(g.PageThumbEstimate(), (1600 / 88 + 2) * (1200 / 73 + 2));
  // A cell is never smaller than 64.
  g.SetCellSize(10, 10);
  EXPECT_EQ(g.CellWidth(), 64);
}

// The measure gives 10 to each character by skipping UTF-8 continuation bytes. The dots count
// towards the limit: at 60, "abc..." is six characters and fits exactly. When not even the dots
// fit, as at 15, they are returned alone.
TEST(ThumbGeometry, LabelsShortenOnCharacterEdges) {
  auto measure = [](std::string_view s) {
    int w = 0;
    for (unsigned char c : s) w += (c & 0xC0) == 0x80 ? 0 : 10;
    return w;
  };
  EXPECT_EQ(FitTextToWidth("short", 60, measure), "short");
  EXPECT_EQ(FitTextToWidth("abcdefghij", 60, measure), "abc...");
  EXPECT_EQ(FitTextToWidth("\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 50, measure),
            "\xC3\xA9\xC3\xA9...");
  EXPECT_EQ(FitTextToWidth("\xE6\xBC\xA2\xE5\xAD\x97", 15, measure), "...");
}

// A key that has nowhere to go answers nullopt instead of the focus it started from, so a caller
// can tell "no move" from a move.
TEST(Navigation, KeyTargetsOnTheGrid) {
  struct Case {
    NavKey key;
    int32_t focus;
    std::optional<int32_t> target;
  };
  // 15 items, 5 a row, 2 rows a page.
  const Case cases[] = {
      {NavKey::Down, 12, std::nullopt}, {NavKey::Down, 2, 7},        {NavKey::Right, 14, std::nullopt},
      {NavKey::Left, 0, std::nullopt},  {NavKey::Left, -1, std::nullopt}, {NavKey::Up, 4, std::nullopt},
      {NavKey::Up, 9, 4},               {NavKey::Home, 9, 0},        {NavKey::End, 3, 14},
      {NavKey::PageDown, 1, 11},        {NavKey::PageDown, 7, 12},   {NavKey::PageDown, 11, std::nullopt},
      {NavKey::PageUp, 13, 3},          {NavKey::PageUp, 3, std::nullopt},
  };
  // Down from 12 would be 17, past the end, and gives nothing. Page down is more lenient: from 7
  // it also aims at 17 but settles for 12, the same column in the last row. From 11, already in
  // that row, it gives nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(NavigationTarget(c.key, c.focus, 15, 5, 2), c.target)
        << "key " << static_cast<int>(c.key) << " from " << c.focus;
  }
  // An empty list has no first item, so even Home has no target.
  EXPECT_EQ(NavigationTarget(NavKey::Home, -1, 0, 5, 2), std::nullopt);
}

// The two flags of MoveFocus are Shift and Ctrl, in that order. The steps build on each other:
// each check rests on the selection, focus and anchor left by the moves before it.
TEST(Navigation, ShiftExtendsFromTheAnchorCtrlMovesOnlyTheFocus) {
  CListSelection s;
  s.Resize(15);
  s.MoveFocus(2, false, false);
  EXPECT_EQ(s.Anchor(), 2);
  // The range runs from the anchor to the new focus, both included, and the anchor stays at 2 so
  // that a further Shift move would start from the same item.
  s.MoveFocus(7, true, false);
  EXPECT_EQ(s.SelectedIndexes(), (std::vector<int32_t>{2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(s.Focus(), 7);
  EXPECT_EQ(s.Anchor(), 2);
  // Ctrl leaves the six selected items alone although the focus moves out of their range.
  s.MoveFocus(12, false, true);
  EXPECT_EQ(s.Focus(), 12);
  EXPECT_EQ(s.SelectedCount(), 6);
  // Of the selected 2 to 7 the items 2, 3 and 4 remain. The focus at 12 no longer exists and
  // becomes -1; it is not moved to the new last item.
  s.Resize(5);  // shrinking drops the states past the end
  EXPECT_EQ(s.SelectedCount(), 3);
  EXPECT_EQ(s.Focus(), -1);
}

// Add puts the character into the buffer and answers whether a search should follow; FindByPrefix
// then looks from the item after the given anchor. The two share no state, so the caller has to
// pass the last match on as the next anchor.
TEST(TypeAhead, SearchesAfterTheAnchorAndWraps) {
  const std::vector<std::string> names = {"..", "apple.jpg", "Apricot.jpg", "banana.jpg", "cherry.jpg"};
  auto at = [&](int32_t i) { return std::string_view(names[i]); };
  CTypeAhead t;
  EXPECT_TRUE(t.Add('a', false, false));
  const int32_t first = FindByPrefix(t.Text(), 0, 5, at);
  EXPECT_EQ(first, 1);
  // "ap" searches from after the first match, so "apple" itself is passed over.
  EXPECT_TRUE(t.Add('p', false, false));
  // Case is ignored in the comparison: "ap" finds "Apricot.jpg".
  EXPECT_EQ(FindByPrefix(t.Text(), first, 5, at), 2);
  // The anchor's own item is never a candidate: the only "b" name finds nothing.
  EXPECT_EQ(FindByPrefix("b", 3, 5, at), -1);
  // This fails because of the anchor, not the capitals: "cherry.jpg" is item 4 itself.
  EXPECT_EQ(FindByPrefix("CH", 4, 5, at), -1);
  EXPECT_EQ(FindByPrefix("ch", 1, 5, at), 4);
  // A full stop or blank goes into the buffer without a search; Shift never searches.
  t.Clear();
  EXPECT_TRUE(t.Add('a', false, false));
  EXPECT_FALSE(t.Add('.', false, false));
  EXPECT_FALSE(t.Add('B', false, true));
  // All three characters are in the buffer, with their case kept, whatever Add answered.
  EXPECT_EQ(t.Text(), "a.B");
}

// A verdict other than Rename comes with an empty name, so the name may be used for Rename only.
// Blanks alone count as no edit, while a change of case alone is a real rename. The names "." and
// ".." are refused, but "..x" merely starts with dots and is allowed.
TEST(LabelRules, TrimsRefusesAndKeepsShortcutExtensions) {
  struct Case {
    const char* typed;
    const char* old;
    bool shortcut;
    LabelVerdict verdict;
    const char* name;
  };
  const Case cases[] = {
      {"  new.jpg ", "old.jpg", false, LabelVerdict::Rename, "new.jpg"},
      {"old.jpg", "old.jpg", false, LabelVerdict::Unchanged, ""},
      {"Old.jpg", "old.jpg", false, LabelVerdict::Rename, "Old.jpg"},
      {"   ", "old.jpg", false, LabelVerdict::Unchanged, ""},
      {"a/b.jpg", "old.jpg", false, LabelVerdict::BadName, ""},
      {"a\\b.jpg", "old.jpg", false, LabelVerdict::BadName, ""},
      {"..", "old.jpg", false, LabelVerdict::BadName, ""},
      {".", "old.jpg", false, LabelVerdict::BadName, ""},
      {"..x", "old.jpg", false, LabelVerdict::Rename, "..x"},
      {"Holiday", "Beach.lnk", true, LabelVerdict::Rename, "Holiday.lnk"},
  };
  for (const Case& c : cases) {
    const LabelDecision d = DecideLabelEdit(c.typed, c.old, c.shortcut);
    EXPECT_EQ(d.verdict, c.verdict) << c.typed;
    EXPECT_EQ(d.name, c.name) << c.typed;
  }
  // The editor shows a shortcut without its extension, which is why the decision above has to put
  // ".lnk" back: "Holiday" becomes "Holiday.lnk".
  EXPECT_EQ(LabelEditText("Beach.lnk", true), "Beach");
  EXPECT_EQ(LabelEditLimit("/home/me/"), 250);
  // A 255-byte name in that folder is shown whole (the editor would cut it
  // to 250 and Enter would rename the file to the cut name).
  EXPECT_EQ(LabelEditLimit("/home/me/", std::string(251, 'L') + ".jpg"), 255);
  EXPECT_EQ(LabelEditLimit("/home/me/", "\xC3\xA9t\xC3\xA9.jpg"), 250);  // characters, not bytes
}

// Both functions must agree on what an extension is: the part from the last dot, unless that dot
// is the name's first character.
TEST(LabelRules, TheNameWithoutItsExtensionAndChangedExtensions) {
  // The stem is counted in bytes: the accented name has three characters but a stem of 5. A folder
  // has no extension, so "Trip.2020" is stem to its end, and "clip.tar.gz" loses its last part
  // only.
  const struct {
    const char* text;
    bool folder;
    size_t stem;
  } stems[] = {
      {"Canon EOS 1000D.jpg", false, 15}, {"clip.tar.gz", false, 8}, {"README", false, 6},
      {".profile", false, 8},             {"Trip.2020", true, 9},     {"\xc3\xa9t\xc3\xa9.png", false, 5},
  };
  for (const auto& c : stems) EXPECT_EQ(LabelStemLength(c.text, c.folder), c.stem) << c.text;

  // The question is asked when an existing extension is lost or replaced. Gaining one
  // ("README.txt") or changing its case does not ask. Renaming to ".jpg" asks, since that name
  // consists of a stem alone.
  const struct {
    const char* from;
    const char* to;
    bool asks;
  } renames[] = {
      {"Canon EOS 1000D.jpg", "Renamed shot", true},  {"a.jpg", "b.png", true},
      {"a.jpg", "b.JPG", false},                      {"a.jpg", "b.jpg", false},
      {"README", "README.txt", false},                {"a.tar.gz", "b.gz", false},
      {"a.jpg", ".jpg", true},                        {".profile", "profile", false},
  };
  for (const auto& c : renames) EXPECT_EQ(ExtensionChanges(c.from, c.to), c.asks) << c.from << " -> " << c.to;
}

// The number is the run of digits at the end of the stem, and the digit count keeps the leading
// zeros that a new name needs. Without a number the result is -1. A stem of a single digit also
// gives -1, though its digit is counted.
TEST(NameBetween, SplitsNumberedNames) {
  struct Case {
    const char* name;
    int number;
    const char* prefix;
    int digits;
  };
  const Case cases[] = {{"img0012.jpg", 12, "img", 4},
                        {"beach.jpg", -1, "beach", 0},
                        {"2004.jpg", 2004, "", 4},
                        {"7.jpg", -1, "", 1},
                        {"img99999999999.jpg", kSplitOverflow, "", 0},
                        {"img0000000000000000012.jpg", 12, "img", 19}};
  // Overflow is judged by value, not by length: 99999999999 does not fit an int, while 19 digits
  // with the value 12 do.
  for (const Case& c : cases) {
    std::string prefix;
    int digits = -1;
    EXPECT_EQ(SplitNumberedName(c.name, &prefix, &digits), c.number) << c.name;
    // After an overflow the prefix and digit count are not part of the contract, so they are left
    // unchecked.
    if (c.number != kSplitOverflow) {
      EXPECT_EQ(prefix, c.prefix) << c.name;
      EXPECT_EQ(digits, c.digits) << c.name;
    }
  }
}

// The folder's contents matter to the last case: "photo.jpg" before "zzz.jpg" leads to
// "photo50.jpg", which is there already, and the answer is nullopt, not a second attempt.
TEST(NameBetween, MakesNamesThatSortBetweenAndAreFree) {
  std::set<std::string> folder = {"img0012.jpg", "img0013.jpg", "img0020.jpg", "photo50.jpg"};
  auto taken = [&](const std::string& n) { return folder.count(n) > 0; };
  using O = std::optional<std::string>;
  struct Case {
    O prev, next;
    O result;
  };
  // Between two numbers the middle is taken (12 and 20 give 16), and with no room between them a
  // letter is added (12 and 13 give "0012a"). Without a next name the number grows by 10, and
  // without a previous one it is halved (8 gives 4). The width of four digits is kept. Before
  // "img0000" no lower number exists, so the digits are dropped.
  const Case cases[] = {
      {"img0012.jpg", "img0020.jpg", "img0016.jpg"},
      {"img0012.jpg", "img0013.jpg", "img0012a.jpg"},
      {"img0012.jpg", std::nullopt, "img0022.jpg"},
      {std::nullopt, "img0008.jpg", "img0004.jpg"},
      {"beach.jpg", "sea.jpg", "beach50.jpg"},
      {std::nullopt, "a.jpg", "100.jpg"},
      {std::nullopt, "zoo.jpg", "zon.jpg"},
      {std::nullopt, "img0000.jpg", "img.jpg"},
      {"img0019.jpg", "img02.jpg", "img0019a.jpg"},
      {"img0019.jpg", "img99999999999.jpg", std::nullopt},
      {std::nullopt, "0.jpg", std::nullopt},
      // A name that is taken is never handed out.
      {"photo.jpg", "zzz.jpg", std::nullopt},
  };
  // The order is that of text, not of value: "img02" follows "img0019" although 2 is less than 19,
  // so that pair still gets a name between them.
  for (const Case& c : cases) {
    EXPECT_EQ(MakeNameBetween(c.prev, c.next, ".jpg", taken), c.result)
        << c.prev.value_or("-") << " / " << c.next.value_or("-");
  }
}

// An insertion point is the pair of items on either side of the gap, so "after 3" and "before 4"
// give the same pair. At the ends of the list both halves are equal: {0, 0} is before the first
// item and {9, 9} after the last of ten.
TEST(DropRules, InsertionPointAndEffects) {
  EXPECT_EQ(InsertionPair(3, true, 10), (std::pair<int32_t, int32_t>{3, 4}));
  EXPECT_EQ(InsertionPair(9, true, 10), (std::pair<int32_t, int32_t>{9, 9}));
  EXPECT_EQ(InsertionPair(0, false, 10), (std::pair<int32_t, int32_t>{0, 0}));
  EXPECT_EQ(InsertionPair(4, false, 10), (std::pair<int32_t, int32_t>{3, 4}));

  // One state is changed step by step, and flags set earlier stay in force; inserting a step in
  // the middle changes what the later checks test.
  DragOverState s;
  s.hasFiles = s.folderShown = true;
  EXPECT_EQ(DragOverEffect(s), DropEffect::Copy);  // from outside onto empty space
  // A drag running in the tree blocks the drop even though files are present and a folder is
  // shown.
  s.treeDragRunning = true;
  EXPECT_EQ(DragOverEffect(s), DropEffect::None);
  s.treeDragRunning = false;
  s.fromList = true;
  s.overItem = 4;
  s.overFolder = true;
  EXPECT_EQ(DragOverEffect(s), DropEffect::Move);
  s.folderRefused = true;  // ".." or "Recycled"
  EXPECT_EQ(DragOverEffect(s), DropEffect::None);
  // With the folder flags off the drop is no longer into a folder but a reorder within the list.
  s.overFolder = s.folderRefused = false;
  s.canReorder = true;
  s.draggedCount = 1;
  s.singleDraggedIsHighlighted = true;  // onto its own neighbour: nothing moves
  EXPECT_EQ(DragOverEffect(s), DropEffect::None);
  s.singleDraggedIsHighlighted = false;
  // Ctrl turns the reorder into a copy. It does not lift the ban below: once reordering is not
  // possible the effect is None with Ctrl still held.
  s.ctrl = true;
  EXPECT_EQ(DragOverEffect(s), DropEffect::Copy);
  s.canReorder = false;  // a folder among the dragged items
  EXPECT_EQ(DragOverEffect(s), DropEffect::None);
}

// The dragged indexes come in any order and are put down in list order, here 1, 2, 5. The last two
// arguments are a pair as InsertionPair makes it.
TEST(DropRules, ReorderKeepsRelativeOrder) {
  // Items 0..6; drag 1, 2 and 5.
  const std::vector<int32_t> dragged = {5, 1, 2};
  EXPECT_EQ(ReorderedIndexes(7, dragged, 3, 4), (std::vector<int32_t>{0, 3, 1, 2, 5, 4, 6}));
  // An equal pair means an end of the list: {0, 0} puts the items in front, {6, 6} behind all
  // others.
  EXPECT_EQ(ReorderedIndexes(7, dragged, 0, 0), (std::vector<int32_t>{1, 2, 5, 0, 3, 4, 6}));
  EXPECT_EQ(ReorderedIndexes(7, dragged, 6, 6), (std::vector<int32_t>{0, 3, 4, 6, 1, 2, 5}));
  // Item 5, the right half of the pair, is itself dragged. The left half still fixes the place:
  // the block follows 4 and stands before 6.
  EXPECT_EQ(ReorderedIndexes(7, dragged, 4, 5), (std::vector<int32_t>{0, 3, 4, 1, 2, 5, 6}));
}

// The steps share the settings store: the first load needs it without a stored order, and the
// later ones read what Save wrote.
TEST(ColumnSet, StoredOrderFallsBackToTheDefault) {
  CColumnSet set;
  set.SetTitles(SplitTitles("Name@Size@Type@Modified@Description@Dimensions"));
  set.Load();  // first run
  // The sixth title, id 5, is hidden by default.
  EXPECT_EQ(set.ShownIds(), (std::vector<int>{0, 1, 2, 3, 4}));
  // Each entry is a column id with the shown flag added, and its place in the list is its place on
  // screen. Hidden columns keep a place too, so the display index 1 below is id 3.
  set.SetOrder({0 | kColumnShown, 3 | kColumnShown, 1, 2, 4, 5 | kColumnShown});
  ASSERT_TRUE(set.Save());
  CColumnSet again;
  again.SetTitles(set.Titles());
  again.Load();
  EXPECT_EQ(again.ShownIds(), (std::vector<int>{0, 3, 5}));
  EXPECT_EQ(again.IdAtDisplay(1), 3);
  EXPECT_EQ(SortKeyForColumn(again.IdAtDisplay(1)), 3);
  // A missing or negative entry no longer stops the list from being made.
  const CSettingsStore store;
  // The other entries of the saved order stay valid. 77 is no column's id, and 3 is already stored
  // at another place, so it would be there twice. One bad entry is enough to drop the whole order
  // for the default.
  for (int bad : {-1, 0x4000 | 77, 0x4000 | 3}) {
    ASSERT_TRUE(store.WriteInt("BrowserList", "Header4", bad));
    CColumnSet broken;
    broken.SetTitles(set.Titles());
    broken.Load();
    EXPECT_EQ(broken.ShownIds(), (std::vector<int>{0, 1, 2, 3, 4})) << bad;
  }
}

// The first line is fixed: it cannot go down, and the second cannot go up past it. The moves
// answer the line where the entry ends up, so the caller can keep it selected.
TEST(ColumnSet, ChooserMovesAndRefusesNoColumns) {
  CColumnChooserModel m;
  m.Init({0 | kColumnShown, 1}, 4);  // too short: the default
  EXPECT_EQ(m.Lines(), 4u);
  EXPECT_FALSE(m.CanMoveUp(1));  // nothing moves above the first line
  EXPECT_FALSE(m.CanMoveDown(0));
  EXPECT_EQ(m.MoveDown(1), 2);
  EXPECT_EQ(m.Order()[2] & kColumnIdMask, 1u);
  // The last of four lines has nowhere to go and answers its own index.
  EXPECT_EQ(m.MoveDown(3), 3);
  // Even the fixed first line can be unchecked, so a caller has to ask AnyShown before it accepts
  // the choice.
  for (size_t i = 0; i < m.Lines(); ++i) m.SetChecked(i, false);
  EXPECT_FALSE(m.AnyShown());
}

// Dots mark any loss of text, be it at the first CR or LF or after 256 characters. A folder's type
// is the given word even when its name looks like it has an extension, as "pics.d" does.
TEST(ReportCells, DescriptionAndType) {
  EXPECT_EQ(ReportDescription("first line\r\nsecond"), "first line...");
  EXPECT_EQ(ReportDescription("first\nsecond"), "first...");
  EXPECT_EQ(ReportDescription(std::string(300, 'x')), std::string(256, 'x') + "...");
  EXPECT_EQ(ReportTypeFromName("photo.jpg", false, "Folder"), "JPG");
  EXPECT_EQ(ReportTypeFromName("README", false, "Folder"), "");
  EXPECT_EQ(ReportTypeFromName("pics.d", true, "Folder"), "Folder");
}

TEST(FileClipboardText, RoundTripsWithOtherFileManagers) {
  // The blank, the "#" and the bytes above 0x7F need percent escapes in a URI; an unescaped "#"
  // would start a fragment and cut the name short.
  const std::vector<std::string> paths = {"/tmp/a b.jpg", "/tmp/\xC3\xA9t\xC3\xA9#1.png"};
  const std::string copied = MakeCopiedFilesText(paths, false);
  EXPECT_EQ(copied.substr(0, 5), "copy\n");
  EXPECT_NE(copied.find("file:///tmp/a%20b.jpg"), std::string::npos);
  std::vector<std::string> back;
  // Preset to the opposite of what is expected, so the check proves that the parser writes it.
  bool cut = true;
  ASSERT_TRUE(ParseCopiedFilesText(copied, &back, &cut));
  EXPECT_FALSE(cut);
  EXPECT_EQ(back, paths);
  // The length is given so that the NUL bytes reach the parser: 22 characters of text, the written
  // \0 and the literal's own terminator make 24. Without it the string would end at the first NUL.
  ASSERT_TRUE(ParseCopiedFilesText(std::string("cut\nfile:///tmp/x.jpg\n\0", 24), &back, &cut));
  EXPECT_TRUE(cut);
  // Only "copy" and "cut" appear here as accepted first lines; another word makes the whole text
  // fail.
  EXPECT_FALSE(ParseCopiedFilesText("move\nfile:///tmp/x.jpg", &back, &cut));
  // Comment lines and addresses that are not files are skipped without failing the rest, and the
  // result replaces what the vector held from the call before.
  ASSERT_TRUE(ParseUriListText("# comment\r\n" + MakeUriListText(paths) + "http://example.org/x\r\n", &back));
  EXPECT_EQ(back, paths);
  // A camera's virtual path goes through in the program's own scheme.
  const std::vector<std::string> virtualPaths = {"Directory Browse/DCIM/100TEST/IMG 1#2.JPG", "/tmp/a.jpg"};
  const std::string mixed = MakeCopiedFilesText(virtualPaths, false);
  EXPECT_NE(mixed.find("x-vmb-vfs:Directory%20Browse/DCIM/100TEST/IMG%201%232.JPG"), std::string::npos);
  ASSERT_TRUE(ParseCopiedFilesText(mixed, &back, &cut));
  EXPECT_EQ(back, virtualPaths);
  // The escapes decode to a path with a leading slash, /etc/passwd. In the program's own scheme
  // such a text is refused, not read as a local file.
  EXPECT_FALSE(ParseCopiedFilesText("copy\nx-vmb-vfs:%2Fetc%2Fpasswd", &back, &cut));
}

// The two flags of TransferFiles are move and the permission to copy in place. The steps share one
// folder, and the numbers in the names depend on the files made before.
TEST(FileTransfer, NeverReplacesAndCopiesInPlaceUnderNewNames) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "vmb-transfer";
  // The folder has a fixed name, so leftovers of a run that stopped early would change the
  // numbers.
  fs::remove_all(root);
  fs::create_directories(root / "src");
  fs::create_directories(root / "dst");
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a transfer reads the file.
  auto write = [](const fs::path& p, const std::string& s) { std::ofstream(p) << s; };
  write(root / "src/a.jpg", "new");
  write(root / "dst/a.jpg", "old");
  write(root / "dst/.hidden", "h");
  const TransferResult copied = TransferFiles({(root / "src/a.jpg").string()}, (root / "dst").string(), false, false);
  ASSERT_EQ(copied.made.size(), 1u);
  EXPECT_EQ(fs::path(copied.made[0]).filename(), "a (2).jpg");
  std::ifstream old(root / "dst/a.jpg");
  std::string text;
  old >> text;
  EXPECT_EQ(text, "old");
  // In its own folder a copy needs the in-place permission; a move does nothing.
  EXPECT_TRUE(TransferFiles({(root / "dst/a.jpg").string()}, (root / "dst").string(), false, false).made.empty());
  // The leading dot starts no extension, so the number goes to the end and not before ".hidden".
  EXPECT_EQ(TransferFiles({(root / "dst/.hidden").string()}, (root / "dst").string(), false, true).made.at(0),
            (root / "dst/.hidden (2)").string());
  // A folder never goes into itself.
  EXPECT_EQ(TransferFiles({(root / "dst").string()}, (root / "dst").string(), true, false).failed.size(), 1u);
  // "a.jpg" and "a (2).jpg" are both taken by now, which makes 3 the first free number. Unlike the
  // copy, the move also takes the source away.
  const TransferResult moved = TransferFiles({(root / "src/a.jpg").string()}, (root / "dst").string(), true, false);
  EXPECT_EQ(fs::path(moved.made.at(0)).filename(), "a (3).jpg");
  EXPECT_FALSE(fs::exists(root / "src/a.jpg"));
  fs::remove_all(root);
}

// Each table is flat at 255, falls, and is flat at 0. The sample names the last index of the first
// part and the first index of the last one.
TEST(InvertTables, PlateausZerosAndSamples) {
  struct Sample {
    const InvertTable* table;
    int plateauEnd, zeroAt;
    std::vector<std::pair<int, int>> points;
  };
  const Sample samples[] = {
      {&InvertBlueTable(), 63, 181, {{64, 254}, {65, 249}, {80, 181}, {128, 44}, {176, 1}, {180, 1}}},
      {&InvertGreenTable(), 64, 191, {{65, 253}, {100, 183}, {187, 9}, {188, 6}, {190, 2}}},
      {&InvertRedTable(), 64, 192, {{65, 254}, {120, 191}, {184, 61}, {191, 11}}},
  };
  for (const Sample& s : samples) {
    const InvertTable& t = *s.table;
    EXPECT_EQ(t[s.plateauEnd], 255);
    EXPECT_LT(t[s.plateauEnd + 1], 255);
    EXPECT_EQ(t[s.zeroAt], 0);
    EXPECT_GT(t[s.zeroAt - 1], 0);
    // Together with the checks on the two edges this covers the flat parts: nothing before
    // plateauEnd is below 255 and nothing after zeroAt is above 0.
    for (int i = 1; i < 256; ++i) EXPECT_LE(t[i], t[i - 1]) << i;
    for (const auto& [in, out] : s.points) EXPECT_EQ(t[in], out) << in;
  }
  // The middle value tells the tables apart: 100 gives 183 in the green one, while blue is at most
  // 181 there and red at least 191. The outer values, 0 and 255, come out the same in all three.
  std::vector<uint8_t> rgb = {0, 100, 255};
  InvertRgb(rgb);
  EXPECT_EQ(rgb, (std::vector<uint8_t>{255, 183, 0}));
}

// The test does not set showDescription or isFile at first, so the expected lines rest on both
// being true by default.
TEST(ThumbTip, DescriptionOrNameSizeAndDate) {
  TipInput in;
  in.name = "beach.jpg";
  in.sizeText = "3 KB";
  in.dateText = "12/13/2026 14:00";
  // The leading break is dropped, and both "\r\n" and "\n" end a line without leaving a "\r" in
  // the text.
  in.description = "\r\nfirst\r\nsecond\nthird";
  EXPECT_EQ(ThumbTipLines(in), (std::vector<std::string>{"first", "second", "third"}));
  in.showDescription = false;
  EXPECT_EQ(ThumbTipLines(in), (std::vector<std::string>{"beach.jpg", "3 KB", "12/13/2026 14:00"}));
  // Size and date are still set, but a shell item shows its name alone.
  in.isShellItem = true;
  in.name = std::string(80, 'n');
  EXPECT_EQ(ThumbTipLines(in), (std::vector<std::string>{std::string(76, 'n') + "..."}));
  // Near the bottom right corner of a single screen the tip ends at its edges.
  EXPECT_EQ(PlaceTip(1900, 1060, 120, 40, Rect{0, 0, 1920, 1080}, true), (Rect{1800, 1040, 120, 40}));
  EXPECT_EQ(PlaceTip(100, 100, 120, 40, Rect{0, 0, 1920, 1080}, true), (Rect{102, 118, 120, 40}));
}

// Each mark is an icon number and its x position. The row starts at 3, and rankX is where whatever
// follows the flag icons goes, so an empty row answers 3.
TEST(ThumbMarks, FlagIconsInTheirOrderWithTheVoiceNoteMarks) {
  struct Case {
    DWORD flags;
    bool noteFile;
    std::vector<MarkSlot> marks;
    int rankX;
  };
  const Case cases[] = {
      {0, false, {}, 3},
      // Each flag bit 0x1 to 0x10 its own icon, 15 pixels apart.
      {0x1 | 0x4 | 0x10, false, {{0, 3}, {2, 18}, {4, 33}}, 48},
      {0x8 | 0x2, false, {{1, 3}, {3, 18}}, 33},
      // Higher bits have no icon of their own.
      {0x20 | 0x40 | 0x80 | 0x200, false, {}, 3},
      // The voice-note flag shows the first icon where the row has got to
      // without moving on; a note file beside the picture moves on.
      {BI_FLAG_VOICE_NOTE, false, {{0, 3}}, 3},
      {0x10 | BI_FLAG_VOICE_NOTE, true, {{4, 3}, {0, 18}, {0, 18}}, 33},
      {0, true, {{0, 3}}, 18},
  };
  for (const Case& c : cases) {
    // Preset to a value no case expects, so a row without marks still has to write its position.
    int rankX = -1;
    EXPECT_EQ(FlagMarks(c.flags, c.noteFile, &rankX), c.marks) << std::hex << c.flags;
    EXPECT_EQ(rankX, c.rankX) << std::hex << c.flags;
  }
}

// The result says whether the flags changed, and the last argument whether the mark was newly set.
// They differ when the mark goes: the item changed and needs a repaint, but nothing went missing.
TEST(ThumbMarks, OnlyAlbumItemsWithoutTheirFileAreMissing) {
  BROWSERITEM item;
  InitBrowserItem(&item);
  item.dwFlags = BI_FLAG_EXIF;
  // Starts as true, so the check below proves that it is cleared when nothing happens.
  bool became = true;
  // A file that exists, or an item of another list, is never missing.
  EXPECT_FALSE(UpdateMissingMark(item, true, true, &became));
  EXPECT_FALSE(became);
  EXPECT_FALSE(UpdateMissingMark(item, false, false, &became));
  // Gone: set once, reported once.
  EXPECT_TRUE(UpdateMissingMark(item, true, false, &became));
  EXPECT_TRUE(became);
  EXPECT_EQ(item.dwFlags, DWORD{BI_FLAG_EXIF | BI_FLAG_MISSING});
  EXPECT_FALSE(UpdateMissingMark(item, true, false, &became));
  EXPECT_FALSE(became);
  // Back again (or the list is no album any more): the mark goes, the
  // other flags stay.
  EXPECT_TRUE(UpdateMissingMark(item, true, true, &became));
  EXPECT_FALSE(became);
  EXPECT_EQ(item.dwFlags, DWORD{BI_FLAG_EXIF});
  item.dwFlags |= BI_FLAG_MISSING;
  // The file is still absent here; the mark goes because the list is not an album.
  EXPECT_TRUE(UpdateMissingMark(item, false, false, &became));
  EXPECT_EQ(item.dwFlags, DWORD{BI_FLAG_EXIF});
}

// The rectangle is the text width plus 2 and ends 2 pixels inside the cell: 160 - 2 - 52 = 106.
TEST(ThumbMarks, MediaLayoutPutsTheNameInTheCellsBottomLine) {
  // 160 x 160 cell, text 50 wide: (106, 143) to (158, 158).
  EXPECT_EQ(MediaLabelRect(160, 160, 50), (Rect{106, 143, 52, 15}));
  // With the flag set the label gives up 45 of the 160 pixels; without it the whole width is free.
  EXPECT_EQ(LabelLimit(160, true), 115);
  EXPECT_EQ(LabelLimit(160, false), 160);
}
