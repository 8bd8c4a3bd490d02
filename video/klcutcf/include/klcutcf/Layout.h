#pragma once
// The layout engine of the thumbnail strips: where each thumbnail of an
// item list sits, how the strip scrolls, which items are selected,
// highlighted and activated, and where an insertion gap lies during a drag.
// CLayoutBaseEx holds the items and the layout record; the concrete layouts
// are a single column, a single row and a grid of several columns. All
// geometry is in pixels; layout coordinates have item 0's cell at the
// margins, client coordinates are those of the window showing the viewport.

#include <memory>

#include "klcutcf/ViewItemEx.h"
#include "platform/WinTypes.h"

// Flags of the layout record.
constexpr DWORD LI_SHOW_NAME = 0x1;
constexpr DWORD LI_SHOW_ORDER_ID = 0x2;
constexpr DWORD LI_SHOW_TOOLTIP = 0x4;
constexpr DWORD LI_HORIZONTAL = 0x8;
constexpr DWORD LI_VERTICAL = 0x10;
constexpr DWORD LI_ACCEPT_DRAGDROP = 0x20;
constexpr DWORD LI_MULTIPLE_SELECTION = 0x40;
constexpr DWORD LI_CHANGE_ORDER = 0x80;
constexpr DWORD LI_HIDE_SCROLL_THUMB_ONLY = 0x100;
constexpr DWORD LI_USER_DRAW_BACKGROUND = 0x200;
constexpr DWORD LI_HIDE_SCROLLBAR = 0x400;
constexpr DWORD LI_HIDE_HOVER_BOX = 0x800;
constexpr DWORD LI_TRANSPARENT_NORMAL_TEXT = 0x1000;
constexpr DWORD LI_EDIT_LABEL = 0x2000;

// Scroll codes of OnHScroll and OnVScroll.
constexpr UINT SB_LINEUP = 0;
constexpr UINT SB_LINEDOWN = 1;
constexpr UINT SB_PAGEUP = 2;
constexpr UINT SB_PAGEDOWN = 3;
constexpr UINT SB_THUMBPOSITION = 4;
constexpr UINT SB_THUMBTRACK = 5;
constexpr UINT SB_TOP = 6;
constexpr UINT SB_BOTTOM = 7;

// Distance from the viewport's edge within which a drag scrolls the strip.
constexpr int kAutoScrollZone = 20;

// The layout record (65 words; the skin instance keeps a handle's size).
struct _LAYOUTINFO_tag {
  DWORD dwFlags;          // 0: LI_* flags
  LONG nTopMargin;        // 1
  LONG nBottomMargin;     // 2
  LONG nLeftMargin;       // 3
  LONG nRightMargin;      // 4
  LONG nHSpace;           // 5: between cells
  LONG nVSpace;           // 6
  LONG nOrderIDHeight;    // 7: sequence number strip above a thumbnail
  LONG nLabelHeight;      // 8: label strip below a thumbnail, the font's height
  LONG nThumbWidth;       // 9
  LONG nThumbHeight;      // 10
  LONG nRows;             // 11: of a horizontal layout
  LONG nColumns;          // 12: of a vertical layout
  LONG nScrollBarSize;    // 13
  COLORREF crOrderIDBack; // 14
  COLORREF crText;        // 15
  COLORREF crSelText;     // 16
  COLORREF crHighLight;   // 17
  COLORREF crSelected;    // 18
  DWORD dwReserved19;     // 19
  COLORREF crActivated;   // 20
  COLORREF crGap;         // 21
  char szFaceName[32];    // 22..29
  DWORD dwSkinFlags;      // 30: bit 0 nine skin bitmaps, bit 1 colour of word 31
  COLORREF crBack;        // 31
  HINSTANCE hSkinInstance;// 32: null: the module's resource library
  DWORD dwReserved33;     // 33
  DWORD nSkinIDs[9];      // 34..42
  DWORD dwReserved43[22]; // 43..64
};
using LAYOUTINFO = _LAYOUTINFO_tag;

// The owner's answers: code 2 an item's buffer, 4 the thumbnail size, 5 an
// item's label, 6 the background; the result is not used.
using LAYOUTCALLBACK = int (*)(int code, INT_PTR first, INT_PTR second, void* data);

class CLayoutBaseEx {
 public:
  explicit CLayoutBaseEx(const LAYOUTINFO& info);
  virtual ~CLayoutBaseEx();
  CLayoutBaseEx(const CLayoutBaseEx&) = delete;
  CLayoutBaseEx& operator=(const CLayoutBaseEx&) = delete;

  virtual int DeleteViewItemByDataID(const GUID* id);
  virtual int DeleteViewItemByViewOrder(int index);
  virtual int OnHScroll(UINT /*code*/, int /*position*/, void* /*scrollBar*/) { return 0; }
  virtual int OnVScroll(UINT /*code*/, int /*position*/, void* /*scrollBar*/) { return 0; }
  virtual int OnDraw(HDC /*dc*/) { return 0; }
  virtual int HitTest(POINT /*point*/) { return 0; }
  virtual int GapHitTest(POINT /*point*/) { return 0; }
  virtual void GetBestFitThumbnailWH(int width, int height, int* bestWidth, int* bestHeight);
  virtual int GetCurVScrollIndex() const { return m_nVScroll; }
  virtual int GetCurHScrollIndex() const { return m_nHScroll; }
  virtual int IsInAutoScrollBoundary(POINT /*point*/, int* /*direction*/, int* /*distance*/) { return 0; }
  virtual int MoveSelectedItemTo(int target, int after);
  virtual void SetViewport(const RECT& /*rect*/) {}
  virtual int NeedToScroll(int /*index*/) { return 0; }
  virtual int IsInCurrentPage(int /*index*/) { return 0; }
  virtual int CalcNewScrollPos(int /*index*/) { return -1; }
  virtual void OnSetFocus(int focus) { m_bFocus = focus; }
  virtual int HasFocus() const { return m_bFocus; }

  void SetLayoutInfo(const LAYOUTINFO& info);
  void GetLayoutInfo(LAYOUTINFO& info) const { info = m_info; }
  int ChangeThumbnailSize(SIZE size);

  // A new item from the description, in no list yet; null on failure.
  CViewItemEx* NewViewItem(const vitag_& tag, SIZE size);
  int AddViewItemHead(CViewItemEx* item);
  int AddViewItemTail(CViewItemEx* item);
  int AddViewItemHead(CGenList<CViewItemEx>* list);
  int AddViewItemTail(CGenList<CViewItemEx>* list);
  int InsertViewItemBefore(int index, CViewItemEx* item);
  int InsertViewItemAfter(int index, CViewItemEx* item);
  int InsertViewItemBefore(int index, CGenList<CViewItemEx>* list);
  int InsertViewItemAfter(int index, CGenList<CViewItemEx>* list);
  void RemoveAllViewItem();
  void DeleteSelectedItem();
  void RemoveSelectedItem();
  void RemoveSelectedItem(CGenList<CViewItemEx>* list);

  void SetItemSelected(int index, int selected, int exclusive);
  void ClearAllSelectState();
  void SelectByRange(int from, int to, int exclusive);
  int GetSelectedItemCount() const;
  int IsItemSelected(int index) const;
  int GetFirstSelectedIndex() const;
  void ExchangTwoItemOrder(int a, int b);

  const GUID* ViewOrderToDataID(int index) const;
  int DataIDToViewOrder(const GUID* id) const;
  int ApDataToViewOrder(const void* data) const;
  void* GetViewItemAPData(int index) const;
  void GetViewItemInfo(int index, vitag_* info) const;
  const char* GetViewItemName(int index) const;
  CViewItemEx* GetViewItem(int index) const { return m_items.GetAtIndex(index); }

  int GetItemCount() const { return m_items.GetCount(); }
  int GetPageStep() const { return m_nPageStep; }
  int GetLineStep() const { return m_nLineStep; }
  int GetHighLightIndex() const { return m_nHighLight; }
  void SetHighLightIndex(int i) { m_nHighLight = i; }
  int GetActivatedIndex() const { return m_nActivated; }
  void SetActivatedIndex(int i) { m_nActivated = i; }
  int GetGapIndex() const { return m_nGap; }
  void SetGapIndex(int i) { m_nGap = i; }
  int IsShowGapIndex() const { return m_bShowGap; }
  void ShowGapIndex(int show) { m_bShowGap = show; }
  int IsShowActivatedBoundingBox() const { return m_bShowActivated; }
  void ShowHideActivatedBoundingBox(int show) { m_bShowActivated = show; }
  int GetCellWidth() const { return m_nCellWidth; }
  int GetCellHeight() const { return m_nCellHeight; }

  DWORD IsShowName() const { return m_info.dwFlags & LI_SHOW_NAME; }
  DWORD IsShowOrderID() const { return m_info.dwFlags & LI_SHOW_ORDER_ID; }
  DWORD IsShowToolTip() const { return m_info.dwFlags & LI_SHOW_TOOLTIP; }
  DWORD IsHorizontal() const { return m_info.dwFlags & LI_HORIZONTAL; }
  DWORD IsVertical() const { return m_info.dwFlags & LI_VERTICAL; }
  DWORD IsAcceptDragDrop() const { return m_info.dwFlags & LI_ACCEPT_DRAGDROP; }
  DWORD IsAcceptMultipleSelection() const { return m_info.dwFlags & LI_MULTIPLE_SELECTION; }
  DWORD IsAcceptChangeOrder() const { return m_info.dwFlags & LI_CHANGE_ORDER; }
  DWORD IsHideScrollThumbOnly() const { return m_info.dwFlags & LI_HIDE_SCROLL_THUMB_ONLY; }
  DWORD IsUserDrawBackground() const { return m_info.dwFlags & LI_USER_DRAW_BACKGROUND; }
  DWORD IsHideScrollBar() const { return m_info.dwFlags & LI_HIDE_SCROLLBAR; }
  DWORD IsHideHoverBoundingBox() const { return m_info.dwFlags & LI_HIDE_HOVER_BOX; }
  DWORD IsTransparentNormalText() const { return m_info.dwFlags & LI_TRANSPARENT_NORMAL_TEXT; }

 protected:
  // Takes item `index` out of the list and deletes it.
  int EraseAt(int index);
  // Puts a list's items first or last, in their order.
  void PutFirst(CGenList<CViewItemEx>* list);
  void PutLast(CGenList<CViewItemEx>* list);

  LAYOUTINFO m_info{};
  CGenList<CViewItemEx> m_items;
  int m_nPageStep = 0;
  int m_nLineStep = 0;
  int m_nHighLight = -1;
  int m_nActivated = -1;
  int m_bShowActivated = 1;
  int m_nCellWidth = 0;
  int m_nCellHeight = 0;
  RECT m_viewport{};
  int m_nVScroll = 0;
  int m_nHScroll = 0;
  int m_nGap = 0;
  int m_bShowGap = 0;
  int m_bFocus = 0;
};

// A single vertical column; the base of the row and the grid.
class COneColumnLayoutEx : public CLayoutBaseEx {
 public:
  explicit COneColumnLayoutEx(const LAYOUTINFO& info);

  int DeleteViewItemByDataID(const GUID* id) override;
  int DeleteViewItemByViewOrder(int index) override;
  int OnVScroll(UINT code, int position, void* scrollBar) override;
  int HitTest(POINT point) override;
  int GapHitTest(POINT point) override;
  int IsInAutoScrollBoundary(POINT point, int* direction, int* distance) override;
  void SetViewport(const RECT& rect) override;
  int NeedToScroll(int index) override;
  int IsInCurrentPage(int index) override;
  int CalcNewScrollPos(int index) override;

  virtual void SetCB(LAYOUTCALLBACK callback, void* data);
  // The drawing caches go with a size change; drawing makes them again.
  virtual void ClearBackgroundDrawingCache() {}
  virtual void GetLabelClientRect(int index, RECT* rect);
  virtual void GetThumbnailRect(int index, RECT* rect);
  virtual void LayoutToClient(const RECT* source, RECT* target);
  virtual void ClientToLayout(const RECT* source, RECT* target);

  void GetHighLightRect(int index, RECT* rect) { GetThumbnailRect(index, rect); }
  void GetSelectedRect(int index, RECT* rect) { GetThumbnailRect(index, rect); }
  void GetThumbnailClientRect(int index, RECT* rect);
  int LabelHitTest(POINT point);
  void GetViewport(RECT* rect) const { *rect = m_viewport; }

 protected:
  // Thumbnail size: the owner's answer, else the record's.
  SIZE ThumbnailSize();
  // Cell pitch along the rows and along the columns (never below 1).
  int PitchX() const;
  int PitchY() const;
  int AfterDelete(int result);

  LAYOUTCALLBACK m_pfnCallback = nullptr;
  void* m_pCallbackData = nullptr;
};

class COneRowLayoutEx : public COneColumnLayoutEx {
 public:
  explicit COneRowLayoutEx(const LAYOUTINFO& info);
  int OnHScroll(UINT code, int position, void* scrollBar) override;
  int GapHitTest(POINT point) override;
  int IsInAutoScrollBoundary(POINT point, int* direction, int* distance) override;
  void SetViewport(const RECT& rect) override;
  int NeedToScroll(int index) override;
  int IsInCurrentPage(int index) override;
  int CalcNewScrollPos(int index) override;
  void GetThumbnailRect(int index, RECT* rect) override;
  void LayoutToClient(const RECT* source, RECT* target) override;
  void ClientToLayout(const RECT* source, RECT* target) override;
};

class CMultiColumnLayoutEx : public COneColumnLayoutEx {
 public:
  explicit CMultiColumnLayoutEx(const LAYOUTINFO& info);
  int OnVScroll(UINT code, int position, void* scrollBar) override;
  int GapHitTest(POINT point) override;
  void SetViewport(const RECT& rect) override;
  int NeedToScroll(int index) override;
  int IsInCurrentPage(int index) override;
  int CalcNewScrollPos(int index) override;
  void GetThumbnailRect(int index, RECT* rect) override;

 private:
  int Columns() const { return m_nLineStep > 0 ? m_nLineStep : 1; }
};

// The layout that a record asks for: a column (vertical, one column), a
// grid (vertical, other column counts) or a row (horizontal, one row);
// null for any other record.
std::unique_ptr<COneColumnLayoutEx> CreateLayout(const LAYOUTINFO& info);
