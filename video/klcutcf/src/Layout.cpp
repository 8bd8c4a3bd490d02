/*
 * Keeps an ordered list of thumbnail items and works out where each is drawn, which one a point
 * hits and where a scroll leads. Rectangles are computed in layout coordinates, as if nothing were
 * scrolled, and LayoutToClient then subtracts the scroll, which counts items, or rows in the grid,
 * rather than pixels. SetViewport fits the cell size and derives the page step, so it must follow
 * a change of layout info. The row and grid classes reuse the column's hit test and replace the
 * arithmetic. The layout owns its items and deletes them when it is destroyed.
 */
#include "klcutcf/Layout.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

namespace {

// The right and bottom edges lie outside, so two rectangles that touch cannot both contain a
// point.
bool Contains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// ceil(length / pitch) in floating point; a pitch that is not positive
// counts one step.
int Steps(double length, int pitch) {
  if (pitch <= 0) return 1;
  // A partly visible cell counts as a step: 250 / 100 gives 3. A negative length gives 0 or less,
  // so callers that divide by the result need their own lower limit.
  return static_cast<int>(std::ceil(length / pitch));
}

// The best cell length along one direction: as many cells of at least
// `smallest` as fit, the room shared among them. The search stops at the
// first count that no longer fits; a count past the room is never needed.
int BestFit(int room, int before, int after, int space, int smallest) {
  // The limit ends the search even when smallest is 0 and the test below would not fail.
  const int limit = std::max(room - before - after, 0) + 2;
  int n = 1;
  for (; n < limit; ++n) {
    // With room 500, margins 5 and 5, space 10 and smallest 100, four cells give (489 - 36) / 4 =
    // 113 and five give 88, which is too small. The loop stops at n = 5 and the result is 113.
    const int q = ((1 - space) * n + room - before - after - 1) / n;
    if (q < smallest) break;
  }
  // Not even one cell fits; callers get a cell length of 0.
  if (n == 1) return 0;
  const int m = n - 1;
  return (room - before - after - 1 - (space - 1) * m) / m;
}

}  // namespace

// ---- CLayoutBaseEx ----

CLayoutBaseEx::CLayoutBaseEx(const LAYOUTINFO& info) { SetLayoutInfo(info); }

CLayoutBaseEx::~CLayoutBaseEx() { RemoveAllViewItem(); }

void CLayoutBaseEx::SetLayoutInfo(const LAYOUTINFO& info) {
  m_info = info;
  // This is the plain cell size, one thumbnail with its margins. SetViewport later replaces it
  // with the best fit for the window.
  m_nCellWidth = info.nThumbWidth + info.nLeftMargin + info.nRightMargin;
  m_nCellHeight = info.nThumbHeight + info.nTopMargin + info.nBottomMargin;
  // Only one text line is added to the height; the order ID goes first when both flags are set.
  if (info.dwFlags & LI_SHOW_ORDER_ID)
    m_nCellHeight += info.nOrderIDHeight;
  else if (info.dwFlags & LI_SHOW_NAME)
    m_nCellHeight += info.nLabelHeight;
}

int CLayoutBaseEx::ChangeThumbnailSize(SIZE size) {
  LAYOUTINFO info = m_info;
  info.nThumbWidth = size.cx;
  info.nThumbHeight = size.cy;
  SetLayoutInfo(info);
  // SetLayoutInfo has put the cell size back to its plain value, so the unchanged viewport is set
  // once more to fit the cells again.
  SetViewport(m_viewport);
  for (int i = 0; i < GetItemCount(); ++i) m_items.GetAtIndex(i)->ResetCacheBuf(size);
  return GetItemCount();
}

void CLayoutBaseEx::GetBestFitThumbnailWH(int width, int height, int* bestWidth, int* bestHeight) {
  int smallest = m_info.nThumbHeight;
  if (m_info.dwFlags & LI_SHOW_ORDER_ID) smallest += m_info.nOrderIDHeight;
  if (m_info.dwFlags & LI_SHOW_NAME) smallest += m_info.nLabelHeight;
  if (bestWidth)
    *bestWidth = BestFit(width, m_info.nLeftMargin, m_info.nRightMargin, m_info.nHSpace, m_info.nThumbWidth);
  if (bestHeight)
    *bestHeight = BestFit(height, m_info.nTopMargin, m_info.nBottomMargin, m_info.nVSpace, smallest);
}

int CLayoutBaseEx::EraseAt(int index) {
  CViewItemEx* item = m_items.GetAtIndex(index);
  if (!item) return -1;
  // Remove only takes the item off the list; the delete after it ends its life. Compare
  // RemoveSelectedItem, where the items live on.
  m_items.Remove(item);
  delete item;
  return index;
}

int CLayoutBaseEx::DeleteViewItemByDataID(const GUID* id) {
  if (!id) return -1;
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items.GetAtIndex(i)->IsEqualDataID(id)) return EraseAt(i);
  return -1;
}

int CLayoutBaseEx::DeleteViewItemByViewOrder(int index) { return EraseAt(index); }

// Builds an item from the tag without adding it to the list, so the caller must hand it to one of
// the add or insert methods. An item that asks for its buffer or name later gets no buffer or an
// empty name here. Returns null when memory runs out.
CViewItemEx* CLayoutBaseEx::NewViewItem(const vitag_& tag, SIZE size) {
  auto* item = new (std::nothrow) CViewItemEx;
  if (!item) return nullptr;
  item->SetBufferType(tag.dwBufferType);
  if (!item->IsAskBuffer()) item->SetBuffer(tag.hBuffer, size);
  item->SetName(item->IsAskName() ? "" : tag.szName);
  item->SetAPData(tag.pAPData);
  item->SetDataID(tag.pDataID);
  return item;
}

int CLayoutBaseEx::AddViewItemHead(CViewItemEx* item) {
  // The list's Add reports failure with a non-zero value; its second argument picks the head with
  // 0 and the tail with 1.
  if (!item || m_items.Add(item, 0)) return -1;
  return 0;
}

int CLayoutBaseEx::AddViewItemTail(CViewItemEx* item) {
  if (!item || m_items.Add(item, 1)) return -1;
  return GetItemCount() - 1;
}

void CLayoutBaseEx::PutFirst(CGenList<CViewItemEx>* list) {
  // Into an empty list the items go in from the tail, each at the head, so
  // that they keep their order.
  if (m_items.IsEmpty())
    m_items.InsertListAfter(nullptr, list);
  else
    m_items.InsertListBefore(m_items.GetHead(), list);
}

void CLayoutBaseEx::PutLast(CGenList<CViewItemEx>* list) { m_items.InsertListAfter(m_items.GetTail(), list); }

int CLayoutBaseEx::AddViewItemHead(CGenList<CViewItemEx>* list) {
  if (!list) return -1;
  PutFirst(list);
  return 0;
}

int CLayoutBaseEx::AddViewItemTail(CGenList<CViewItemEx>* list) {
  if (!list) return -1;
  PutLast(list);
  return GetItemCount() - 1;
}

int CLayoutBaseEx::InsertViewItemBefore(int index, CViewItemEx* item) {
  const int n = GetItemCount();
  // In an empty layout the index is ignored, and an index equal to the count appends.
  if (n == 0 || index == n) return AddViewItemTail(item);
  if (index < 0 || index > n || !item) return -1;
  if (m_items.InsertBeforeAt(index, item)) return -1;
  return index;
}

int CLayoutBaseEx::InsertViewItemAfter(int index, CViewItemEx* item) {
  const int n = GetItemCount();
  if (n == 0) return AddViewItemTail(item);
  if (index < 0 || index >= n || !item) return -1;
  if (index == n - 1) return AddViewItemTail(item);
  if (m_items.InsertAfterAt(index, item)) return -1;
  return index + 1;
}

int CLayoutBaseEx::InsertViewItemBefore(int index, CGenList<CViewItemEx>* list) {
  const int n = GetItemCount();
  if (!list) return -1;
  if (n == 0) return AddViewItemTail(list);
  // Unlike the version for a single item, an index equal to the count is refused here.
  if (index < 0 || index >= n) return -1;
  m_items.InsertListBeforeAt(index, list);
  return index;
}

int CLayoutBaseEx::InsertViewItemAfter(int index, CGenList<CViewItemEx>* list) {
  const int n = GetItemCount();
  if (!list) return -1;
  if (n == 0) return AddViewItemTail(list);
  if (index < 0 || index >= n) return -1;
  // Appending returns the index of the last item, while the insert below returns that of the first
  // new one. With three items and a list of two, index 2 gives 4 and index 1 gives 2.
  if (index == n - 1) return AddViewItemTail(list);
  m_items.InsertListAfterAt(index, list);
  return index + 1;
}

void CLayoutBaseEx::RemoveAllViewItem() {
  m_items.RemoveAllAndDelete();
  // The highlight and scroll positions refer to items that are gone, so they are reset along with
  // the list.
  m_nHighLight = -1;
  m_nVScroll = 0;
  m_nHScroll = 0;
}

void CLayoutBaseEx::DeleteSelectedItem() {
  // Counting down matters: erasing shifts the indexes behind the erased item, and those have
  // already been visited.
  for (int i = GetItemCount() - 1; i >= 0; --i)
    if (m_items.GetAtIndex(i)->IsSelected()) EraseAt(i);
}

// Takes the selected items off the list without deleting them, so whoever holds pointers to them
// becomes responsible for them.
void CLayoutBaseEx::RemoveSelectedItem() {
  for (int i = GetItemCount() - 1; i >= 0; --i) {
    CViewItemEx* item = m_items.GetAtIndex(i);
    if (item->IsSelected()) m_items.Remove(item);
  }
}

void CLayoutBaseEx::RemoveSelectedItem(CGenList<CViewItemEx>* list) {
  if (!list) return;
  // The items are collected first because each removal would shift the indexes of the search. They
  // reach the target list in view order, and their ownership goes with them.
  std::vector<CViewItemEx*> taken;
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items.GetAtIndex(i)->IsSelected()) taken.push_back(m_items.GetAtIndex(i));
  for (CViewItemEx* item : taken) {
    m_items.Remove(item);
    list->Add(item, 1);
  }
}

void CLayoutBaseEx::SetItemSelected(int index, int selected, int exclusive) {
  CViewItemEx* item = m_items.GetAtIndex(index);
  // A bad index returns before the exclusive clearing, so the present selection survives it.
  if (!item) return;
  if (exclusive) ClearAllSelectState();
  item->SetSelected(selected);
}

void CLayoutBaseEx::ClearAllSelectState() {
  for (int i = 0; i < GetItemCount(); ++i) m_items.GetAtIndex(i)->SetSelected(0);
}

void CLayoutBaseEx::SelectByRange(int from, int to, int exclusive) {
  if (exclusive) ClearAllSelectState();
  // Ends may come in either order and beyond the list: 7 and 2 on five items select 2 to 4. In an
  // empty list the upper end becomes -1 and the loop does not run.
  from = std::max(from, 0);
  to = std::max(to, 0);
  if (from > to) std::swap(from, to);
  to = std::min(to, GetItemCount() - 1);
  for (int i = from; i <= to; ++i) m_items.GetAtIndex(i)->SetSelected(1);
}

int CLayoutBaseEx::GetSelectedItemCount() const {
  int count = 0;
  for (int i = 0; i < GetItemCount(); ++i) count += m_items.GetAtIndex(i)->IsSelected() ? 1 : 0;
  return count;
}

int CLayoutBaseEx::IsItemSelected(int index) const {
  const CViewItemEx* item = m_items.GetAtIndex(index);
  return item ? item->IsSelected() : 0;
}

int CLayoutBaseEx::GetFirstSelectedIndex() const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items.GetAtIndex(i)->IsSelected()) return i;
  return -1;
}

void CLayoutBaseEx::ExchangTwoItemOrder(int a, int b) {
  const int n = GetItemCount();
  if (a == b || a < 0 || b < 0 || a >= n || b >= n) return;
  if (a > b) std::swap(a, b);
  CViewItemEx* first = m_items.GetAtIndex(a);
  CViewItemEx* second = m_items.GetAtIndex(b);
  // The neighbour is looked up before anything moves, since it marks the place where the first
  // item goes. It is null when b is the last item. Swapping 1 and 3 in A B C D runs through A D B
  // C and A D C to A D C B.
  CViewItemEx* afterSecond = m_items.GetAtIndex(b + 1);
  m_items.Remove(second);
  m_items.InsertBefore(first, second);
  m_items.Remove(first);
  if (afterSecond)
    m_items.InsertBefore(afterSecond, first);
  else
    m_items.Add(first, 1);
}

const GUID* CLayoutBaseEx::ViewOrderToDataID(int index) const {
  const CViewItemEx* item = m_items.GetAtIndex(index);
  return item ? item->GetDataID() : nullptr;
}

int CLayoutBaseEx::DataIDToViewOrder(const GUID* id) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items.GetAtIndex(i)->IsEqualDataID(id)) return i;
  return -1;
}

int CLayoutBaseEx::ApDataToViewOrder(const void* data) const {
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items.GetAtIndex(i)->GetAPData() == data) return i;
  return -1;
}

void* CLayoutBaseEx::GetViewItemAPData(int index) const {
  const CViewItemEx* item = m_items.GetAtIndex(index);
  return item ? item->GetAPData() : nullptr;
}

void CLayoutBaseEx::GetViewItemInfo(int index, vitag_* info) const {
  if (const CViewItemEx* item = m_items.GetAtIndex(index)) item->GetItemInfo(info);
}

const char* CLayoutBaseEx::GetViewItemName(int index) const {
  const CViewItemEx* item = m_items.GetAtIndex(index);
  return item ? item->GetName() : "";
}

// Moves the selected items together, in their present order, to the target index. The destination
// is settled before they are taken out, because their removal shifts the indexes. A target of 0 or
// less means the head and one at or past the count the tail, whatever after says. Returns 0 when
// nothing is selected.
int CLayoutBaseEx::MoveSelectedItemTo(int target, int after) {
  if (GetSelectedItemCount() == 0) return 0;
  const int n = GetItemCount();
  enum { kHead, kTail, kAnchor } where = kAnchor;
  const GUID* anchor = nullptr;
  if (target <= 0) {
    where = kHead;
  } else if (target >= n) {
    where = kTail;
  } else {
    // A selected target is about to move itself, so the search goes back to the nearest item that
    // stays. With B and C selected in A B C D and target 2, the anchor becomes A and the items go
    // after it.
    int i = target;
    while (i >= 0 && m_items.GetAtIndex(i)->IsSelected()) --i;
    if (i < 0) {
      where = kHead;
    } else {
      // The anchor is remembered by its data ID, which outlasts the index shift. IDs must be
      // unique, as the lookup later takes the first match.
      anchor = m_items.GetAtIndex(i)->GetDataID();
      if (i != target) after = 1;
      if (!anchor) where = kHead;
    }
  }
  CGenList<CViewItemEx> moving;
  RemoveSelectedItem(&moving);
  if (where == kHead) {
    PutFirst(&moving);
  } else if (where == kTail) {
    PutLast(&moving);
  } else {
    const int at = DataIDToViewOrder(anchor);
    if (after)
      m_items.InsertListAfterAt(at, &moving);
    else
      m_items.InsertListBeforeAt(at, &moving);
  }
  // The items now belong to m_items. RemoveAll empties the temporary list without deleting them,
  // which RemoveAllAndDelete would do.
  moving.RemoveAll();
  return 1;
}

// ---- COneColumnLayoutEx ----

COneColumnLayoutEx::COneColumnLayoutEx(const LAYOUTINFO& info) : CLayoutBaseEx(info) {
  // Starting value until SetViewport computes the step from the window height.
  m_nPageStep = 2;
  m_nLineStep = 1;
}

void COneColumnLayoutEx::SetCB(LAYOUTCALLBACK callback, void* data) {
  m_pfnCallback = callback;
  m_pCallbackData = data;
}

// Pitches stay at 1 or more even when no cell fits and the best fit has set the cell size to 0.
int COneColumnLayoutEx::PitchX() const { return std::max(m_nCellWidth + m_info.nHSpace, 1); }
int COneColumnLayoutEx::PitchY() const { return std::max(m_nCellHeight + m_info.nVSpace, 1); }

// Corrects the highlight after a deletion; result is the deleted index, or -1 for a failure, which
// is passed on. Deleting index 3 or 4 of five items leaves four and moves the highlight to 3,
// while deleting index 2 leaves it alone.
int COneColumnLayoutEx::AfterDelete(int result) {
  if (result < 0) return result;
  const int n = GetItemCount();
  if (n == 0)
    m_nHighLight = -1;
  else if (result != 0 && result + 1 >= n)
    m_nHighLight = n - 1;
  return result;
}

int COneColumnLayoutEx::DeleteViewItemByDataID(const GUID* id) {
  return AfterDelete(CLayoutBaseEx::DeleteViewItemByDataID(id));
}

int COneColumnLayoutEx::DeleteViewItemByViewOrder(int index) {
  return AfterDelete(CLayoutBaseEx::DeleteViewItemByViewOrder(index));
}

SIZE COneColumnLayoutEx::ThumbnailSize() {
  SIZE size{m_info.nThumbWidth, m_info.nThumbHeight};
  // The callback receives the address of size with code 4 and may overwrite it. Its return value
  // is not used, so the configured size stands if it writes nothing.
  if (m_pfnCallback) m_pfnCallback(4, reinterpret_cast<INT_PTR>(&size), 0, m_pCallbackData);
  return size;
}

void COneColumnLayoutEx::GetThumbnailRect(int index, RECT* rect) {
  if (!rect) return;
  const SIZE t = ThumbnailSize();
  const int s = IsShowOrderID() ? m_info.nOrderIDHeight : 0;
  const int label = IsShowName() ? m_info.nLabelHeight : 0;
  const int vw = m_viewport.right - m_viewport.left;
  // Centres twice: the cell between the margins of the viewport, then the thumbnail in the cell.
  // With width 210, margins of 5, a cell of 100 and a thumbnail of 80, x is 5 + 50 + 10 = 65.
  const int x = m_info.nLeftMargin + (vw - m_info.nRightMargin - m_info.nLeftMargin - m_nCellWidth) / 2 +
                (m_nCellWidth - t.cx) / 2;
  // The order ID takes a strip above the thumbnail and the label one below; the thumbnail is
  // centred in the height left between them.
  const int y = m_info.nTopMargin + index * PitchY() + s + (m_nCellHeight - label - s - t.cy) / 2;
  *rect = RECT{x, y, x + t.cx, y + t.cy};
}

void COneColumnLayoutEx::LayoutToClient(const RECT* source, RECT* target) {
  if (!source || !target) return;
  if (source != target) *target = *source;
  // A scroll of 3 items at a pitch of 120 moves the rectangle up by 360. Source and target may be
  // the same rectangle, as they are in the auto-scroll test.
  const int shift = m_nVScroll * PitchY();
  target->top -= shift;
  target->bottom -= shift;
}

void COneColumnLayoutEx::ClientToLayout(const RECT* source, RECT* target) {
  if (!source || !target) return;
  if (source != target) *target = *source;
  const int shift = m_nVScroll * PitchY();
  target->top += shift;
  target->bottom += shift;
}

void COneColumnLayoutEx::GetThumbnailClientRect(int index, RECT* rect) {
  if (!rect) return;
  // An unknown index yields an empty rectangle, which Contains cannot match.
  if (index < 0 || index >= GetItemCount()) {
    *rect = RECT{0, 0, 0, 0};
    return;
  }
  RECT r;
  GetThumbnailRect(index, &r);
  LayoutToClient(&r, rect);
}

void COneColumnLayoutEx::GetLabelClientRect(int index, RECT* rect) {
  if (!rect) return;
  if (index < 0 || index >= GetItemCount()) {
    *rect = RECT{0, 0, 0, 0};
    return;
  }
  RECT r;
  GetThumbnailClientRect(index, &r);
  *rect = RECT{r.left, r.bottom, r.right, r.bottom + m_info.nLabelHeight + 3};
}

int COneColumnLayoutEx::HitTest(POINT point) {
  for (int i = 0; i < GetItemCount(); ++i) {
    RECT r;
    GetThumbnailClientRect(i, &r);
    // The label below the thumbnail counts as part of the item.
    if (IsShowName()) r.bottom += m_info.nLabelHeight + 2;
    if (Contains(r, point)) return i;
  }
  return -1;
}

int COneColumnLayoutEx::LabelHitTest(POINT point) {
  if (!IsShowName()) return -1;
  for (int i = 0; i < GetItemCount(); ++i) {
    RECT r;
    GetLabelClientRect(i, &r);
    if (Contains(r, point)) return i;
  }
  return -1;
}

// Finds the insertion position for a point between items, from 0 to the item count, or -1 when the
// point is on an item. Midpoints divide the gaps: with thumbnails at 10-90 and 130-210, y = 110 is
// past 50 but before 170 and gives 1.
int COneColumnLayoutEx::GapHitTest(POINT point) {
  if (HitTest(point) != -1) return -1;
  const int n = GetItemCount();
  for (int i = 0; i < n; ++i) {
    RECT r;
    GetThumbnailClientRect(i, &r);
    if (point.y < (r.top + r.bottom) / 2) return i;
  }
  return n;
}

int COneColumnLayoutEx::IsInAutoScrollBoundary(POINT point, int* direction, int* distance) {
  RECT p{point.x, point.y, point.x, point.y};
  // OnVScroll places the viewport in layout coordinates, so the point has to be converted before
  // the two are compared.
  ClientToLayout(&p, &p);
  int dir = 0, dist = 0;
  // Direction 1 is towards the top and 2 towards the bottom. The distance starts at 1 on the inner
  // border of the zone and grows towards the edge and beyond it. Outside both zones the outputs
  // are not written.
  if (p.top < m_viewport.top + kAutoScrollZone) {
    dir = 1;
    dist = m_viewport.top - p.top + kAutoScrollZone;
  } else if (p.top > m_viewport.bottom - kAutoScrollZone) {
    dir = 2;
    dist = p.top - m_viewport.bottom + kAutoScrollZone;
  } else {
    return 0;
  }
  if (direction) *direction = dir;
  if (distance) *distance = dist;
  return 1;
}

void COneColumnLayoutEx::SetViewport(const RECT& rect) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  // The cached background depends on the size here, not the position, so scrolling keeps it.
  if (w != m_viewport.right - m_viewport.left || h != m_viewport.bottom - m_viewport.top)
    ClearBackgroundDrawingCache();
  GetBestFitThumbnailWH(w, h, &m_nCellWidth, &m_nCellHeight);
  m_viewport = rect;
  // The cell height must be fitted before this line. Rounding up makes good the space that the
  // last cell does not need: height 500, margins of 5, cells of 113 and space 10 give 490 / 123,
  // just under 4, and so 4 items.
  m_nPageStep = Steps(h - m_info.nBottomMargin - m_info.nTopMargin, m_nCellHeight + m_info.nVSpace);
}

int COneColumnLayoutEx::OnVScroll(UINT code, int position, void*) {
  const int n = GetItemCount();
  const int cur = m_nVScroll;
  int a = cur;
  switch (code) {
    case SB_LINEUP: a = std::max(cur - m_nLineStep, 0); break;
    // With no items n - 1 is -1; the outer max keeps the position at 0.
    case SB_LINEDOWN: a = std::max(std::min(cur + m_nLineStep, n - 1), 0); break;
    case SB_PAGEUP: a = std::max(cur - m_nPageStep, 0); break;
    case SB_PAGEDOWN: a = std::max(std::min(cur + m_nPageStep, n - 1), 0); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK: a = std::max(position, 0); break;
    case SB_TOP: a = 0; break;
    case SB_BOTTOM: a = position; break;
    default: break;
  }
  // Returning 0 tells the caller that nothing moved. Codes not listed above end here too.
  if (a == cur) return 0;
  m_nVScroll = a;
  const int vw = m_viewport.right - m_viewport.left, vh = m_viewport.bottom - m_viewport.top;
  const int top = a * PitchY();
  // The viewport keeps its size and slides to the new first item, so it agrees with m_nVScroll.
  SetViewport(RECT{0, top, vw, top + vh});
  return 1;
}

int COneColumnLayoutEx::IsInCurrentPage(int index) {
  return index >= 0 && index < GetItemCount() && index >= m_nVScroll && index < m_nVScroll + m_nPageStep;
}

int COneColumnLayoutEx::NeedToScroll(int index) {
  // An item that is visible but not at the top still counts as needing a scroll.
  return index >= 0 && index < GetItemCount() && index != m_nVScroll;
}

int COneColumnLayoutEx::CalcNewScrollPos(int index) {
  if (IsInCurrentPage(index)) return index;
  index = std::clamp(index, 0, std::max(GetItemCount() - 1, 0));
  // An item below the page is brought in as the last one: with a page of 4 at position 0, index 9
  // gives 6 and shows 6 to 9. An item above the page becomes the first.
  return index > m_nVScroll ? index - m_nPageStep + 1 : index;
}

// ---- COneRowLayoutEx ----

COneRowLayoutEx::COneRowLayoutEx(const LAYOUTINFO& info) : COneColumnLayoutEx(info) { m_nLineStep = 1; }

void COneRowLayoutEx::GetThumbnailRect(int index, RECT* rect) {
  if (!rect) return;
  const SIZE t = ThumbnailSize();
  const int s = IsShowOrderID() ? m_info.nOrderIDHeight : 0;
  const int label = IsShowName() ? m_info.nLabelHeight : 0;
  const int vh = m_viewport.bottom - m_viewport.top;
  // The column's arithmetic with the axes exchanged: the index moves the cell along x, and the
  // cell is centred between the top and bottom margins.
  const int x = m_info.nLeftMargin + index * PitchX() + (m_nCellWidth - t.cx) / 2;
  const int y = m_info.nTopMargin + (vh - m_info.nBottomMargin - m_info.nTopMargin - m_nCellHeight) / 2 + s +
                (m_nCellHeight - label - s - t.cy) / 2;
  *rect = RECT{x, y, x + t.cx, y + t.cy};
}

void COneRowLayoutEx::LayoutToClient(const RECT* source, RECT* target) {
  if (!source || !target) return;
  if (source != target) *target = *source;
  // The horizontal scroll counts items too, so it is multiplied by the width pitch.
  const int shift = m_nHScroll * PitchX();
  target->left -= shift;
  target->right -= shift;
}

void COneRowLayoutEx::ClientToLayout(const RECT* source, RECT* target) {
  if (!source || !target) return;
  if (source != target) *target = *source;
  const int shift = m_nHScroll * PitchX();
  target->left += shift;
  target->right += shift;
}

int COneRowLayoutEx::GapHitTest(POINT point) {
  if (HitTest(point) != -1) return -1;
  const int n = GetItemCount();
  for (int i = 0; i < n; ++i) {
    RECT r;
    GetThumbnailClientRect(i, &r);
    if (point.x < (r.left + r.right) / 2) return i;
  }
  return n;
}

int COneRowLayoutEx::IsInAutoScrollBoundary(POINT point, int* direction, int* distance) {
  RECT p{point.x, point.y, point.x, point.y};
  ClientToLayout(&p, &p);
  int dir = 0, dist = 0;
  // The row uses direction 3 for left and 4 for right, distinct from the column's 1 and 2, so the
  // caller can tell the axis from the code.
  if (p.left < m_viewport.left + kAutoScrollZone) {
    dir = 3;
    dist = m_viewport.left - p.left + kAutoScrollZone;
  } else if (p.left > m_viewport.right - kAutoScrollZone) {
    dir = 4;
    dist = p.left - m_viewport.right + kAutoScrollZone;
  } else {
    return 0;
  }
  if (direction) *direction = dir;
  if (distance) *distance = dist;
  return 1;
}

void COneRowLayoutEx::SetViewport(const RECT& rect) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w != m_viewport.right - m_viewport.left || h != m_viewport.bottom - m_viewport.top)
    ClearBackgroundDrawingCache();
  GetBestFitThumbnailWH(w, h, &m_nCellWidth, &m_nCellHeight);
  m_viewport = rect;
  // The page runs along the width here, so it counts the items side by side.
  m_nPageStep = Steps(w - m_info.nRightMargin - m_info.nLeftMargin, m_nCellWidth + m_info.nHSpace);
}

int COneRowLayoutEx::OnHScroll(UINT code, int position, void*) {
  const int n = GetItemCount();
  const int cur = m_nHScroll;
  int b = cur;
  switch (code) {
    case SB_LINEUP: b = std::max(cur - m_nLineStep, 0); break;
    case SB_LINEDOWN: b = std::min(cur + m_nLineStep, n - 1); break;
    case SB_PAGEUP: b = std::max(cur - m_nPageStep, 0); break;
    case SB_PAGEDOWN: b = std::min(cur + m_nPageStep, n - 1); break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
    case SB_BOTTOM: b = position; break;
    case SB_TOP: b = 0; break;
    default: break;
  }
  // Raw positions may be negative or past the end up to here; this call brings them into range.
  // That is why the cases above need no full limits, even for an empty list where n - 1 is -1.
  b = CalcNewScrollPos(b);
  if (b == cur) return 0;
  m_nHScroll = b;
  const int vw = m_viewport.right - m_viewport.left, vh = m_viewport.bottom - m_viewport.top;
  const int left = b * PitchX();
  SetViewport(RECT{left, 0, left + vw, vh});
  return 1;
}

int COneRowLayoutEx::IsInCurrentPage(int index) {
  return index >= 0 && index < GetItemCount() && index >= m_nHScroll && index < m_nHScroll + m_nPageStep;
}

// Compares with the limited position, so an item near the end needs no scroll once the last page
// is shown.
int COneRowLayoutEx::NeedToScroll(int index) { return CalcNewScrollPos(index) != m_nHScroll; }

int COneRowLayoutEx::CalcNewScrollPos(int index) {
  const int n = GetItemCount();
  // When the items fit on one page, there is nothing to scroll.
  if (n <= 0 || m_nPageStep >= n) return 0;
  index = std::clamp(index, 0, n - 1);
  // The last page stays full: with 10 items and a page of 4, index 8 gives 6 and shows 6 to 9.
  return index + m_nPageStep > n ? n - m_nPageStep : index;
}

// ---- CMultiColumnLayoutEx ----

CMultiColumnLayoutEx::CMultiColumnLayoutEx(const LAYOUTINFO& info) : COneColumnLayoutEx(info) {}

void CMultiColumnLayoutEx::GetThumbnailRect(int index, RECT* rect) {
  // A negative index leaves the rectangle as it was.
  if (!rect || index < 0) return;
  const SIZE t = ThumbnailSize();
  const int s = IsShowOrderID() ? m_info.nOrderIDHeight : 0;
  const int label = IsShowName() ? m_info.nLabelHeight : 0;
  const int cols = Columns();
  // Items fill the grid row by row: with 4 columns, index 6 lies in column 2 of row 1, both
  // counted from 0.
  const int x = m_info.nLeftMargin + (index % cols) * PitchX() + (m_nCellWidth - t.cx) / 2;
  const int y = m_info.nTopMargin + (index / cols) * PitchY() + s + (m_nCellHeight - label - s - t.cy) / 2;
  *rect = RECT{x, y, x + t.cx, y + t.cy};
}

void CMultiColumnLayoutEx::SetViewport(const RECT& rect) {
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w != m_viewport.right - m_viewport.left || h != m_viewport.bottom - m_viewport.top)
    ClearBackgroundDrawingCache();
  GetBestFitThumbnailWH(w, h, &m_nCellWidth, &m_nCellHeight);
  m_viewport = rect;
  // The line step is the number of cells side by side. It is held at 1 or more because a window
  // narrower than its margins would give 0 or less.
  m_nLineStep = std::max(Steps(w - m_info.nRightMargin - m_info.nLeftMargin, m_nCellWidth + m_info.nHSpace), 1);
  const int pitch = m_nCellHeight + m_info.nVSpace;
  const double rows = pitch > 0 ? static_cast<double>(h - m_info.nBottomMargin - m_info.nTopMargin) / pitch : 1.0;
  // The page step counts items, and the row count keeps its fraction until this point: 2.5 rows of
  // 4 give 10.
  m_nPageStep = static_cast<int>(std::ceil(rows * m_nLineStep));
}

int CMultiColumnLayoutEx::OnVScroll(UINT code, int position, void*) {
  const int cur = m_nVScroll;
  // The position is an item index for each scroll code, line and page steps included, so the
  // caller has to work out the new index itself. With 4 columns, position 9 leads to row 2. Codes
  // above SB_BOTTOM, such as SB_ENDSCROLL, change nothing.
  const int row = code <= SB_BOTTOM ? position / Columns() : cur;
  if (row == cur) return 0;
  m_nVScroll = row;
  const int vw = m_viewport.right - m_viewport.left, vh = m_viewport.bottom - m_viewport.top;
  const int top = row * PitchY();
  SetViewport(RECT{0, top, vw, top + vh});
  return 1;
}

int CMultiColumnLayoutEx::IsInCurrentPage(int index) {
  const int cols = Columns();
  // Dividing the page step by the columns drops a partly visible row: 10 / 4 gives 2, so items in
  // a third, cut-off row are not on the page.
  return index >= 0 && index < GetItemCount() && m_nVScroll <= index / cols &&
         index / cols < m_nVScroll + m_nPageStep / cols;
}

int CMultiColumnLayoutEx::NeedToScroll(int index) {
  const int cols = Columns();
  // Rounded up so that an unfilled last row counts: 10 items in 4 columns make 3 rows.
  const int rows = (GetItemCount() + cols - 1) / cols;
  const int r = index / cols;
  return index >= 0 && r < rows && r != m_nVScroll;
}

int CMultiColumnLayoutEx::CalcNewScrollPos(int index) {
  if (IsInCurrentPage(index)) return index;
  const int cols = Columns();
  int r = std::max(index, 0) / cols;
  // A row below the page becomes its last full row. With 4 columns, a page step of 12 and scroll
  // 0, index 17 lies in row 4 and gives row 2, so rows 2 to 4 are shown.
  if (r > m_nVScroll) r = r + 1 - m_nPageStep / cols;
  // The answer is an item index again, as OnVScroll divides its position by the columns.
  return r * cols;
}

int CMultiColumnLayoutEx::GapHitTest(POINT point) {
  if (HitTest(point) != -1) return -1;
  const int n = GetItemCount();
  const int cols = Columns();
  const int rows = (n + cols - 1) / cols;
  for (int row = 0; row < rows; ++row) {
    RECT first;
    GetThumbnailClientRect(row * cols, &first);
    // Half the vertical space below a row still belongs to it; points further down go on to the
    // next row.
    if (first.bottom + m_info.nVSpace / 2 < point.y) continue;
    const int end = std::min((row + 1) * cols, n);
    for (int i = row * cols; i < end; ++i) {
      RECT r;
      GetThumbnailClientRect(i, &r);
      if (point.x < (r.left + r.right) / 2) return i;
    }
    // Right of the last midpoint the position is the one after the row's last item. For a full row
    // that is also the place before the first item of the next.
    return end;
  }
  return n;
}

// Picks the layout class from the flags; vertical wins when both directions are set. One column
// gives the plain column and another column count the grid. Horizontal is available with exactly
// one row, and other combinations return null, so the caller must check the pointer.
std::unique_ptr<COneColumnLayoutEx> CreateLayout(const LAYOUTINFO& info) {
  if (info.dwFlags & LI_VERTICAL) {
    if (info.nColumns == 1) return std::make_unique<COneColumnLayoutEx>(info);
    return std::make_unique<CMultiColumnLayoutEx>(info);
  }
  if ((info.dwFlags & LI_HORIZONTAL) && info.nRows == 1) return std::make_unique<COneRowLayoutEx>(info);
  return nullptr;
}
