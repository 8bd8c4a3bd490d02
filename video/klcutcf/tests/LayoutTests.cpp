/*
 * Checks the thumbnail layouts for one column, one row and a grid, and the items and lists they
 * are built on. Record makes the settings and Strip a layout with items named A, B, C and so on,
 * so an order can be compared as a short string such as "ACEBD". The expected scroll positions and
 * sizes follow from cell and viewport sizes chosen to divide evenly or to miss by one pixel. Lists
 * and picture wrappers in the tests often only borrow, and are emptied before they go out of
 * scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Bufwrap/CBuf.h"
#include "klcutcf/Layout.h"

namespace {

// A cell is the thumbnail plus the spacing: 80 + 6 wide and 60 + 6 high, inside margins of 4. The
// label height counts when LI_SHOW_NAME is set.
LAYOUTINFO Record(DWORD flags, int columns = 1, int rows = 1) {
  LAYOUTINFO info{};
  info.dwFlags = flags;
  info.nTopMargin = info.nBottomMargin = info.nLeftMargin = info.nRightMargin = 4;
  info.nHSpace = info.nVSpace = 6;
  info.nLabelHeight = 12;
  info.nOrderIDHeight = 10;
  info.nThumbWidth = 80;
  info.nThumbHeight = 60;
  info.nColumns = columns;
  info.nRows = rows;
  return info;
}

// A layout with named items A, B, C, ... whose identifiers it can find.
struct Strip {
  // Sized once in the constructor. The tags carry addresses of its elements, so it must not grow
  // afterwards.
  std::vector<GUID> ids;
  std::unique_ptr<COneColumnLayoutEx> layout;

  Strip(const LAYOUTINFO& info, int count) : ids(static_cast<size_t>(count)), layout(CreateLayout(info)) {
    for (int i = 0; i < count; ++i) {
      ids[static_cast<size_t>(i)] = GUID{static_cast<DWORD>(0x1000 + i), 1, 2, {0, 1, 2, 3, 4, 5, 6, 7}};
      // Zeroed first, so setting one letter leaves a terminated name.
      vitag_ tag{};
      tag.pDataID = &ids[static_cast<size_t>(i)];
      tag.dwBufferType = VI_ASK_BUFFER;
      tag.szName[0] = static_cast<char>('A' + i);
      layout->AddViewItemTail(layout->NewViewItem(tag, SIZE{80, 60}));
    }
  }
  std::string Order() const {
    std::string s;
    for (int i = 0; i < layout->GetItemCount(); ++i) s += layout->GetViewItemName(i);
    return s;
  }
};

}  // namespace

TEST(Layout, BuiltFromTheRecord) {
  EXPECT_NE(dynamic_cast<COneRowLayoutEx*>(CreateLayout(Record(LI_HORIZONTAL)).get()), nullptr);
  EXPECT_NE(dynamic_cast<CMultiColumnLayoutEx*>(CreateLayout(Record(LI_VERTICAL, 3)).get()), nullptr);
  auto column = CreateLayout(Record(LI_VERTICAL, 1));
  const COneColumnLayoutEx& columnLayout = *column;
  // Compares the exact class; a cast to COneColumnLayoutEx would not do, since CreateLayout
  // returns the row and grid layouts through that type too.
  EXPECT_EQ(typeid(columnLayout), typeid(COneColumnLayoutEx));
  // A row layout with two rows, and a record without a direction, give no layout at all.
  EXPECT_EQ(CreateLayout(Record(LI_HORIZONTAL, 1, 2)), nullptr);
  EXPECT_EQ(CreateLayout(Record(0)), nullptr);
}

TEST(Layout, InsertionAtTheEnds) {
  Strip strip(Record(LI_VERTICAL), 3);
  GUID extra{9, 9, 9, {}};
  vitag_ tag{};
  tag.pDataID = &extra;
  std::strcpy(tag.szName, "X");
  // A single item at index = count goes last; a list at the same index is refused.
  EXPECT_EQ(strip.layout->InsertViewItemBefore(3, strip.layout->NewViewItem(tag, SIZE{8, 8})), 3);
  EXPECT_EQ(strip.Order(), "ABCX");
  CGenList<CViewItemEx> list;
  CViewItemEx* y = strip.layout->NewViewItem(tag, SIZE{8, 8});
  y->SetName("Y");
  list.Add(y, 1);
  EXPECT_EQ(strip.layout->InsertViewItemBefore(4, &list), -1);
  // The refused call above left the list as it was, so it can be used again; the result is the
  // index of the inserted item.
  EXPECT_EQ(strip.layout->InsertViewItemAfter(0, &list), 1);
  // The item now stands in the strip, so the list lets go of it.
  list.RemoveAll();
  EXPECT_EQ(strip.Order(), "AYBCX");
  // The cast chooses the overload for a single item; a bare nullptr would fit the list overload as
  // well.
  EXPECT_EQ(strip.layout->InsertViewItemAfter(5, static_cast<CViewItemEx*>(nullptr)), -1);
  EXPECT_EQ(strip.layout->DeleteViewItemByDataID(&strip.ids[0]), 0);
  GUID none{77, 0, 0, {}};
  EXPECT_EQ(strip.layout->DeleteViewItemByDataID(&none), -1);
  // Y and X share one identifier: the first of them answers.
  EXPECT_EQ(strip.Order(), "YBCX");
  EXPECT_EQ(strip.layout->DataIDToViewOrder(&extra), 0);
}

TEST(Layout, MoveSelectionTable) {
  // target is an index in the order before the move, and after says whether the selection goes
  // behind that item (1) or in front of it (0). Selected items keep their order among themselves.
  struct Case {
    std::vector<int> selected;
    int target, after;
    const char* order;
  } cases[] = {
      {{2, 3}, 3, 0, "ABCDE"},  // the anchor is B, the selection goes after it
      {{2, 4}, 1, 0, "ACEBD"},  // B itself is the anchor
      {{1, 3}, 0, 0, "BDACE"},  // head
      {{0, 1}, 5, 0, "CDEAB"},  // tail
      {{0, 1}, 1, 0, "ABCDE"},  // nothing unselected before the target: head
      {{0, 1, 2, 3, 4}, 2, 0, "ABCDE"},
      {{3}, 1, 1, "ABDCE"},
  };
  for (const Case& c : cases) {
    Strip strip(Record(LI_VERTICAL), 5);
    for (int i : c.selected) strip.layout->SetItemSelected(i, 1, 0);
    EXPECT_EQ(strip.layout->MoveSelectedItemTo(c.target, c.after), 1);
    EXPECT_EQ(strip.Order(), c.order) << c.target;
    // The items stay selected after the move.
    EXPECT_EQ(strip.layout->GetSelectedItemCount(), static_cast<int>(c.selected.size()));
  }
  Strip strip(Record(LI_VERTICAL), 3);
  // With nothing selected there is nothing to move, and the result is 0.
  EXPECT_EQ(strip.layout->MoveSelectedItemTo(1, 0), 0);
}

TEST(Layout, SelectionAndOrder) {
  Strip strip(Record(LI_VERTICAL), 8);
  strip.layout->SetItemSelected(7, 1, 0);
  // The ends may come in reverse order, and the last argument of 0 keeps item 7 selected beside 2
  // to 5.
  strip.layout->SelectByRange(5, 2, 0);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(strip.layout->IsItemSelected(i), (i >= 2 && i <= 5) || i == 7) << i;
  EXPECT_EQ(strip.layout->GetFirstSelectedIndex(), 2);
  // A last argument of 1 clears the rest of the selection first.
  strip.layout->SetItemSelected(0, 1, 1);
  EXPECT_EQ(strip.layout->GetSelectedItemCount(), 1);
  strip.layout->ExchangTwoItemOrder(1, 6);
  // There are eight items, so index 8 does not exist and the exchange changes nothing.
  strip.layout->ExchangTwoItemOrder(0, 8);
  EXPECT_EQ(strip.Order(), "AGCDEFBH");
  strip.layout->DeleteSelectedItem();
  EXPECT_EQ(strip.Order(), "GCDEFBH");
  // An index out of range gives an empty name and not a null pointer.
  EXPECT_EQ(strip.layout->GetViewItemName(99), std::string());
}

TEST(Layout, BestFit) {
  Strip strip(Record(LI_VERTICAL), 1);
  int w = -1, h = -1;
  // Below margins + spacing + thumbnail: not even one cell fits.
  strip.layout->GetBestFitThumbnailWH(4 + 4 + 6 + 80 - 1, 200, &w, &h);
  EXPECT_EQ(w, 0);
  strip.layout->GetBestFitThumbnailWH(200, 100, &w, &h);
  // 200 less the margins is 192; two cells get 96 each, and without the spacing 90. Three would
  // get 64 - 6 = 58.
  EXPECT_EQ(w, 90);  // two cells share the room; three would fall below 80
  // 100 less the margins is 92, and without the spacing 86.
  EXPECT_EQ(h, 86);  // one cell of at least 60
  // Thumbnails of 0 and 1 pixels with no spacing still end the search.
  LAYOUTINFO tiny = Record(LI_VERTICAL);
  tiny.nThumbWidth = tiny.nThumbHeight = 0;
  tiny.nHSpace = tiny.nVSpace = 0;
  COneColumnLayoutEx layout(tiny);
  layout.GetBestFitThumbnailWH(50, 50, &w, &h);
  EXPECT_GE(w, 0);
  // A viewport of no size never divides by a zero pitch.
  layout.SetViewport(RECT{0, 0, 0, 0});
  EXPECT_GE(layout.GetPageStep(), 0);
  EXPECT_EQ(layout.OnVScroll(3, 0, nullptr), 0);
}

TEST(Layout, ColumnScrolling) {
  LAYOUTINFO info = Record(LI_VERTICAL);
  info.nTopMargin = info.nBottomMargin = 0;
  info.nVSpace = 0;
  Strip strip(info, 10);
  auto& column = *strip.layout;
  // Cells 100 high in a viewport of 400: a page of 4.
  info.nThumbHeight = 100;
  column.SetLayoutInfo(info);
  column.SetViewport(RECT{0, 0, 200, 400});
  ASSERT_EQ(column.GetCellHeight(), 100);
  ASSERT_EQ(column.GetPageStep(), 4);
  // Code 4 goes to the given index, 3 and 2 move a page forward and back, and 0 moves one line
  // back. The result is 1 when the position changed.
  EXPECT_EQ(column.OnVScroll(4, 7, nullptr), 1);
  EXPECT_EQ(column.OnVScroll(3, 0, nullptr), 1);
  EXPECT_EQ(column.GetCurVScrollIndex(), 9);  // clamped to n - 1, not 11
  EXPECT_EQ(column.OnVScroll(4, 7, nullptr), 1);
  EXPECT_EQ(column.OnVScroll(2, 0, nullptr), 1);
  // A page back from 7 is 7 - 4 = 3, and the next one stops at 0.
  EXPECT_EQ(column.GetCurVScrollIndex(), 3);
  EXPECT_EQ(column.OnVScroll(2, 0, nullptr), 1);
  EXPECT_EQ(column.OnVScroll(0, 0, nullptr), 0);  // already at the top
  // Item 8 is below the page, so it becomes the last visible one: 8 - 4 + 1 = 5.
  EXPECT_EQ(column.CalcNewScrollPos(8), 5);
  EXPECT_EQ(column.IsInCurrentPage(3), 1);
  EXPECT_EQ(column.IsInCurrentPage(4), 0);
  RECT vp;
  column.GetViewport(&vp);
  // Scrolling changes the index of the first item, not the viewport rectangle.
  EXPECT_EQ(vp.top, 0);
}

TEST(Layout, RowAndGridScrolling) {
  LAYOUTINFO info = Record(LI_HORIZONTAL);
  info.nLeftMargin = info.nRightMargin = 0;
  info.nHSpace = 0;
  info.nThumbWidth = 100;
  Strip row(info, 10);
  row.layout->SetViewport(RECT{0, 0, 400, 100});
  ASSERT_EQ(row.layout->GetPageStep(), 4);
  EXPECT_EQ(row.layout->OnHScroll(4, 8, nullptr), 1);
  // Unlike the column, which may scroll to its last item, the row stops while its page is still
  // full: 10 - 4 = 6.
  EXPECT_EQ(row.layout->GetCurHScrollIndex(), 6);  // n - page
  EXPECT_EQ(row.layout->NeedToScroll(7), 0);
  Strip fits(info, 3);
  fits.layout->SetViewport(RECT{0, 0, 400, 100});
  // Three items fit into a page of four, so there is nowhere to scroll.
  EXPECT_EQ(fits.layout->OnHScroll(4, 2, nullptr), 0);
  EXPECT_EQ(fits.layout->CalcNewScrollPos(2), 0);

  LAYOUTINFO g = Record(LI_VERTICAL, 3);
  g.nLeftMargin = g.nRightMargin = g.nTopMargin = g.nBottomMargin = 0;
  g.nHSpace = g.nVSpace = 0;
  g.nThumbWidth = g.nThumbHeight = 100;
  Strip grid(g, 18);
  grid.layout->SetViewport(RECT{0, 0, 300, 200});
  ASSERT_EQ(grid.layout->GetLineStep(), 3);
  // Three columns and two visible rows make a page of 6 items.
  ASSERT_EQ(grid.layout->GetPageStep(), 6);
  EXPECT_EQ(grid.layout->OnVScroll(4, 7, nullptr), 1);
  // The vertical position counts rows: item 7 is in row 7 / 3 = 2, so items 6 to 11 are visible.
  EXPECT_EQ(grid.layout->GetCurVScrollIndex(), 2);
  EXPECT_EQ(grid.layout->NeedToScroll(7), 0);
  EXPECT_EQ(grid.layout->NeedToScroll(1), 1);
  EXPECT_EQ(grid.layout->CalcNewScrollPos(11), 11);  // already visible
  // Item 17 is in row 5. With two visible rows, row 4 has to be on top, and it starts with item
  // 12.
  EXPECT_EQ(grid.layout->CalcNewScrollPos(17), 12);  // row 5 shown as the last visible row
  EXPECT_EQ(grid.layout->CalcNewScrollPos(1), 0);
  RECT r;
  grid.layout->GetThumbnailClientRect(7, &r);
  // Item 7 is the second in its row, and that row is the first visible one, so it lies at 100, 0.
  EXPECT_EQ(r.left, 100);
  EXPECT_EQ(r.top, 0);
}

TEST(Layout, HitTests) {
  LAYOUTINFO info = Record(LI_VERTICAL | LI_SHOW_NAME);
  Strip strip(info, 3);
  auto& column = *strip.layout;
  column.SetViewport(RECT{0, 0, 120, 300});
  RECT r;
  column.GetThumbnailClientRect(1, &r);
  ASSERT_GT(r.bottom, r.top);
  EXPECT_EQ(column.HitTest(POINT{r.left + 1, r.top + 1}), 1);
  // The label strip below the thumbnail belongs to its item.
  EXPECT_EQ(column.HitTest(POINT{r.left + 1, r.bottom + info.nLabelHeight}), 1);
  EXPECT_EQ(column.LabelHitTest(POINT{r.left + 1, r.bottom + 1}), 1);
  EXPECT_EQ(column.GapHitTest(POINT{r.left + 1, r.top + 1}), -1);
  RECT last;
  column.GetThumbnailClientRect(2, &last);
  // A point below the last label is the gap behind all three items, so the result is the item
  // count.
  EXPECT_EQ(column.GapHitTest(POINT{r.left, last.bottom + info.nLabelHeight + 10}), 3);
  EXPECT_EQ(column.GapHitTest(POINT{0, 0}), 0);
  // There is no item 5, so the rectangle comes back empty.
  column.GetThumbnailClientRect(5, &r);
  EXPECT_EQ(r.right, 0);
  // The auto-scroll zone: 19 pixels inside the top edge scrolls by 1.
  int direction = 0, distance = 0;
  EXPECT_EQ(column.IsInAutoScrollBoundary(POINT{10, 19}, &direction, &distance), 1);
  EXPECT_EQ(direction, 1);
  // The zone covers rows 0 to 19, and the distance is 20 - 19 = 1; at 20 the point is outside.
  EXPECT_EQ(distance, 1);
  direction = 0;
  EXPECT_EQ(column.IsInAutoScrollBoundary(POINT{10, 20}, &direction, &distance), 0);
  EXPECT_EQ(column.IsInAutoScrollBoundary(POINT{10, 290}, &direction, &distance), 1);
  // 290 is within the zone at the bottom edge of 300, and direction 2 stands for that side.
  EXPECT_EQ(direction, 2);
}

TEST(Layout, DeletionMovesTheHighlight) {
  Strip strip(Record(LI_VERTICAL), 3);
  strip.layout->SetHighLightIndex(2);
  EXPECT_EQ(strip.layout->DeleteViewItemByViewOrder(2), 2);
  // The highlighted item was the last one, so the highlight moves to the new last item.
  EXPECT_EQ(strip.layout->GetHighLightIndex(), 1);
  EXPECT_EQ(strip.layout->DeleteViewItemByViewOrder(0), 0);
  EXPECT_EQ(strip.layout->GetHighLightIndex(), 1);
  EXPECT_EQ(strip.layout->DeleteViewItemByViewOrder(5), -1);
  EXPECT_EQ(strip.layout->DeleteViewItemByViewOrder(0), 0);
  // The strip is empty now, and -1 means no highlight.
  EXPECT_EQ(strip.layout->GetHighLightIndex(), -1);
}

TEST(ViewItems, IdentifiersAndBuffers) {
  Strip strip(Record(LI_VERTICAL), 2);
  // A copy at another address, so the match has to come from the contents of the identifier.
  GUID same = strip.ids[1];
  EXPECT_EQ(strip.layout->GetViewItem(1)->IsEqualDataID(&same), 1);
  vitag_ tag{};
  tag.dwBufferType = VI_BUFFER_RESIZED;
  CBuf picture;
  ASSERT_TRUE(picture.AllocOneColor(24, 200, 100, 0x0000FF));
  tag.hBuffer = picture.GetBuffer();
  CViewItemEx* resized = strip.layout->NewViewItem(tag, SIZE{50, 50});
  EXPECT_EQ(resized->IsEqualDataID(&same), 0);  // no identifier matches nothing
  tag.dwBufferType = VI_BUFFER_OWN;
  CViewItemEx* fixed = strip.layout->NewViewItem(tag, SIZE{50, 50});
  // A second SetBuffer frees the first pair; the caller's buffer stays usable.
  ASSERT_TRUE(fixed->SetBuffer(picture.GetBuffer(), SIZE{50, 50}));
  int w = 0, h = 0;
  ASSERT_TRUE(picture.GetWHU(&w, &h, nullptr));
  EXPECT_EQ(w, 200);
  strip.layout->AddViewItemTail(resized);
  strip.layout->AddViewItemTail(fixed);
  // Only the item of type VI_BUFFER_RESIZED follows the new size. Its 200 by 100 picture keeps its
  // proportions inside 20 by 20 and becomes 20 by 10; the other one stays 50 wide.
  strip.layout->ChangeThumbnailSize(SIZE{20, 20});
  CBuf r(resized->GetBuffer()), f(fixed->GetBuffer());
  ASSERT_TRUE(r.GetWHU(&w, &h, nullptr));
  EXPECT_EQ(w, 20);
  EXPECT_EQ(h, 10);
  ASSERT_TRUE(f.GetWHU(&w, &h, nullptr));
  EXPECT_EQ(w, 50);
  // The wrappers borrowed the items' pictures, so they give them up before they are destroyed.
  r = nullptr;
  f = nullptr;
  vitag_ back{};
  strip.layout->GetViewItemInfo(3, &back);
  // Item 3 is the last one added, and its info carries the item's own buffer, not a copy.
  EXPECT_EQ(back.hBuffer, fixed->GetBuffer());
}

// The lists here hold pointers to items that stay in the strip, so one item can be in several
// lists, but only once in each of them.
TEST(ViewItems, ListRefusesDuplicatesAndCopies) {
  Strip strip(Record(LI_VERTICAL), 4);
  CGenList<CViewItemEx> list;
  CViewItemEx* a = strip.layout->GetViewItem(0);
  CViewItemEx* b = strip.layout->GetViewItem(1);
  CViewItemEx* c = strip.layout->GetViewItem(2);
  CViewItemEx* x = strip.layout->GetViewItem(3);
  EXPECT_EQ(list.Add(x, 1), 0);
  // A null position means the head of the list. The call fails because x is already in it.
  EXPECT_EQ(list.InsertBefore(nullptr, x), E_FAIL);
  CGenList<CViewItemEx> abc;
  abc.Add(a, 1), abc.Add(b, 1), abc.Add(c, 1);
  EXPECT_EQ(list.InsertListAfter(x, &abc), 0);
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.GetAt(0), x);
  EXPECT_EQ(list.GetAt(3), c);
  EXPECT_EQ(list.GetNext(a), b);
  EXPECT_EQ(list.GetPrev(x), nullptr);
  // The order goes from x a b c to a b c x, and the next move to the head makes it c a b x.
  EXPECT_EQ(list.MoveAfter(c, x), 0);
  EXPECT_EQ(list.IndexOf(x), 3);
  EXPECT_EQ(list.MoveBefore(nullptr, c), 0);
  EXPECT_EQ(list.GetHead(), c);
  EXPECT_EQ(list.Clone(), nullptr);
  // Items give no copies: the target is left empty.
  CGenList<CViewItemEx> target;
  EXPECT_EQ(list.CopyTo(&target), E_FAIL);
  EXPECT_TRUE(target.IsEmpty());
  // An empty list has no item to copy, so cloning works here.
  CGenList<CViewItemEx> empty;
  std::unique_ptr<CGenList<CViewItemEx>> clone(empty.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_TRUE(clone->IsEmpty());
  // Pointers copied onto a list that already holds some of the same items
  // leave every item alive; copying a list into itself changes nothing.
  EXPECT_EQ(list.CopyPointersTo(&abc), 0);
  EXPECT_EQ(abc.GetCount(), 4);
  EXPECT_STREQ(abc.GetAt(0)->GetName(), "C");
  EXPECT_EQ(list.CopyTo(&list), E_FAIL);
  EXPECT_EQ(list.GetCount(), 4);
  // The strip owns the items.
  list.RemoveAll();
  abc.RemoveAll();
}
