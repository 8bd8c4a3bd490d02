#pragma once
// The thumbnail list window: a child window that shows a strip of items
// through a drawing layout and turns mouse, keys, wheel and drag and drop
// into selection, scrolling, reordering, label editing and transfers
// between lists. It is a base: nearly every step calls an overridable
// operation (a hook) whose default mostly tells the parent window with a
// ThumbListNotify event; a subclass answers the hooks it cares about.
//
// Lists name one another by number, never by address: the block a list puts
// on the clipboard or offers in a drag carries the process id, the source
// list's number and the indexes of its items, so a block from another
// process, or naming a list that has gone, names no list here.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/dnd.h>
#include <wx/timer.h>
#include <wx/window.h>

#include "StripLayout.h"

class wxTextCtrl;

namespace klcutcf::ui {

class CBalloonToolTip;
class CuScrollBarEx;

// The lists' own clipboard and drag format, and the block's first word.
constexpr char kThumbListFormat[] = "THUMBLISTPRIVATECLIPFORMAT";
constexpr uint32_t kThumbBlockMagic = 0x424C434B;  // "KCLB"

// The control id of the label editor and the window's timers.
constexpr int kIdLabelEditor = 10004;
constexpr int kIdAutoScrollTimer = 10002;
constexpr int kIdLabelEditTimer = 10003;
// The editor takes at most this many characters.
constexpr int kLabelEditLimit = 260;

// Drop effects as the hooks answer them.
constexpr unsigned kDropNone = 0;
constexpr unsigned kDropCopy = 1;
constexpr unsigned kDropMove = 2;
constexpr unsigned kDropScroll = 0x80000000u;

// A list's block: little-endian 32-bit words, the magic, the process id,
// the source list's number, the count and that many item indexes.
struct ThumbBlock {
  uint32_t process = 0;
  uint32_t list = 0;
  std::vector<uint32_t> items;
  bool filled = false;  // a hook filled it (else the window does)
  std::vector<uint8_t> Pack() const;
  // False for a block that is too short, has another magic or a count that
  // does not match its length.
  static bool Unpack(const void* bytes, size_t size, ThumbBlock& block);
};

// Told to the parent: GetInt() the message number (3025 to 3059),
// GetExtraLong() the key state or key code of a mouse or key hook.
wxDECLARE_EVENT(EVT_THUMBLIST_NOTIFY, wxCommandEvent);

// The paired notifications, each told before and after its event.
enum class ListEvent {
  MouseMove,
  LeftDown,
  RightDown,
  DoubleClick,
  InsertItem,
  DeleteRequest,
  LeftUp,
  RightUp,
  KeyDown,
  DragStartEnd,
  Reorder,
};
// The message of an event's notification before (after = false) or after.
int ListEventMessage(ListEvent event, bool after);

// The single-message notifications.
constexpr int kMsgRequestPicture = 3046;
constexpr int kMsgListCreated = 3056;
constexpr int kMsgPerformDrop = 3057;
constexpr int kMsgFillDragBlock = 3058;
constexpr int kMsgDrawBackground = 3059;

class CThumbListView : public wxWindow {
 public:
  CThumbListView();
  ~CThumbListView() override;

  // Builds the layout the record names and the window (hidden until
  // shown), then hook OnListCreated; its answer, or false.
  bool CreateList(const wxRect& rect, wxWindow* parent, int id, const LAYOUTINFO& info);
  // Applies a record to the existing layout.
  void SetLayoutRecord(const LAYOUTINFO& info);

  CStripLayout& ListLayout() { return *m_layout; }
  DWORD Flags() const { return m_info.dwFlags; }
  uint32_t Number() const { return m_number; }
  // The live list of this process with that number, or null.
  static CThumbListView* FromNumber(uint32_t number);

  // The bar that scrolls the list and the balloon that shows its tips
  // (both the owner's; either may stay null).
  void AttachScrollBar(CuScrollBarEx* bar);
  void AttachToolTip(CBalloonToolTip* tips) { m_tips = tips; }

  // Item operations.
  int InsertItem(int position, const vitag_& tag, bool makeVisible);
  void DeleteSelectedItems();
  // Item k goes (deleted).
  void RemoveItemAt(int k);
  int GetItemCount() const { return m_layout->GetItemCount(); }
  bool IsSelected(int k) const { return m_layout->IsItemSelected(k) != 0; }
  int GetSelectedCount() const { return m_layout->GetSelectedItemCount(); }
  int GetFirstSelected() const { return m_layout->GetFirstSelectedIndex(); }
  std::vector<int> SelectedItems() const;
  void SetHighlightIndex(int k) { m_layout->SetHighLightIndex(k); }
  void SetActivatedIndex(int k) { m_layout->SetActivatedIndex(k); }
  void ClearSelection();
  void SelectItem(int k, bool select, bool exclusive);
  int Anchor() const { return m_anchor; }
  int HitTest(const wxPoint& clientPoint) const;

  // Scrolling: items wholly in view and the first one; make an item
  // visible; put an item first in view (as far as the row allows); follow
  // the item count on the bar.
  int VisibleCount() const;
  int FirstVisible() const;
  void EnsureVisible(int k);
  void ScrollToItem(int k);
  void UpdateScrollBars();
  // The viewport follows the client area and the bar; the row may have
  // been left scrolled past its end by a deletion.
  void UpdateExtent();

  bool IsDragging() const { return m_dragging; }
  wxTextCtrl* LabelEditor() const { return m_editor; }
  int LabelEditItem() const { return m_editItem; }
  bool LabelEditPending() const { return m_editPending; }
  // The editor ended by Escape.
  bool LabelEditCancelled() const { return m_editCancelled; }
  // Opens the editor over item k's label at once (what the click and the
  // short wait lead to); false when it cannot open.
  bool OpenLabelEditor(int k);
  // The drop target: the toolkit's drag and drop reaches the hooks through
  // it.
  wxDropTarget* DropTarget() const;
  // The block a drag or copy of the selection offers (hook FillDragBlock,
  // else this list and the selected items).
  ThumbBlock MakeBlock();
  // What the toolkit's drop target hands on (and what a test drives): a
  // drag entered with the block it carries (null when it carries none of
  // this process), moves over the point, leaves, or drops (with the block
  // read from the dropped data). Each answers the drop effect.
  unsigned DragEnter(const ThumbBlock* block, const wxPoint& point, bool ctrl);
  unsigned DragOver(const wxPoint& point, bool ctrl);
  void DragLeave();
  unsigned Drop(const ThumbBlock* block, const wxPoint& point);
  // The live list of this process that the received block names, or null.
  CThumbListView* ReceivedSource() const;
  // The block of the drag that entered last (empty when none).
  const ThumbBlock& ReceivedBlock() const { return m_received; }
  // The block a drag started in this process offers, while it runs.
  static const ThumbBlock* DragInProgress();

  // ---- hooks
  // The paired notifications: the default tells the parent; 1.
  virtual int Notify(ListEvent event, bool after, long keys);
  virtual void MoveList(const wxRect& rect);
  virtual void RemoveAllItems();
  virtual int CanEditLabelAt(int x, int y);
  virtual int GetItemPicture(int index, void** buffer);
  virtual int RequestItemPicture(int index, void* buffer);
  virtual int GetItemLabel(int index, std::string& text);
  virtual int GetItemTipText(int index, std::string& text);
  virtual int GetEmptyTipText(const wxPoint& point, std::string& text);
  virtual int GetLabelTipText(int index, std::string& text);
  virtual unsigned OnDragOverList(const wxPoint& point, bool ctrl);
  virtual unsigned OnDragScrollList(const wxPoint& point, bool ctrl);
  virtual int ScrollNext();
  virtual int ScrollPrev();
  virtual int CanScrollNext();
  virtual int CanScrollPrev();
  virtual bool CopySelection();
  virtual void PasteItems();
  virtual bool OnListCreated();
  virtual int FillDragBlock(ThumbBlock& block);
  virtual int OnScrolledToItem(int index);
  virtual void DrawListBackground(wxDC& dc, int width, int height);
  virtual unsigned OnDragEnterList(const wxPoint& point, bool ctrl);
  virtual int OnDragLeaveList();
  virtual int OnDropList();
  virtual unsigned OnDropExList(const wxPoint& point);
  virtual unsigned PerformDrop(const wxPoint& point);
  virtual int AcceptDragEnter();
  virtual int AcceptDragOver();
  virtual int AcceptDrop();
  virtual int AcceptDragScroll();
  virtual void ClearGapAndHighlight();
  virtual int OnItemsMovedOut();
  virtual void OnNeedToolTipText(const wxPoint& point, std::string& text);
  virtual void OnLabelEditChange();
  virtual void OnLabelEditKillFocus();
  virtual void OnLabelEditSetFocus();
  virtual void OnLabelEditMaxText();

 protected:
  // Tells the parent one message; 1.
  int Tell(int message, long keys = 0);
  // The label editor's text and how it ended, for OnLabelEditKillFocus.
  std::string LabelEditText() const;
  // Where the left button last went down, in client coordinates.
  wxPoint PressPoint() const { return m_pressedAt; }
  // Closes the editor (the base end of an edit).
  void DestroyLabelEditor();

 private:
  class DropTargetImpl;
  friend class DropTargetImpl;
  static int Callback(int code, INT_PTR first, INT_PTR second, void* data);
  void ApplyViewport();
  void OnPaintList();
  void OnMotion(wxMouseEvent& event);
  void OnLeftDown(wxMouseEvent& event);
  void OnLeftUp(wxMouseEvent& event);
  void OnDoubleClick(wxMouseEvent& event);
  void OnRightDown(wxMouseEvent& event);
  void OnRightUp(wxMouseEvent& event);
  void OnWheel(wxMouseEvent& event);
  void OnKeyDown(wxKeyEvent& event);
  void OnTimer(wxTimerEvent& event);
  bool StartLabelEditOnClick(const wxPoint& point);
  void StartDrag(const wxPoint& point);
  void RunToolkitDrag();
  void EndDrag();
  bool AutoScrollCheck(const wxPoint& point);
  void AutoScrollTick();
  bool CanScrollWay(int way) const;
  void UpdateTip(const wxPoint& point);
  void RefillPointerList();

  LAYOUTINFO m_info{};
  std::unique_ptr<CStripLayout> m_layout;
  CuScrollBarEx* m_bar = nullptr;
  CBalloonToolTip* m_tips = nullptr;
  DropTargetImpl* m_dropTarget = nullptr;
  ThumbBlock m_received;
  unsigned m_effect = kDropNone;
  std::vector<uint32_t> m_pointers;
  wxTimer m_autoScroll;
  wxTimer m_editTimer;
  wxPoint m_downAt;
  wxPoint m_pressedAt{-1, -1};
  int m_anchor = -1;
  int m_lastLabel = -2;
  int m_lastHighlight = -2;
  int m_scrollWay = 0;
  int m_editItem = -1;
  wxTextCtrl* m_editor = nullptr;
  uint32_t m_number = 0;
  bool m_ctrl = false;
  bool m_shift = false;
  bool m_reselect = false;
  bool m_dragging = false;
  bool m_buttonDown = false;
  bool m_editPending = false;
  bool m_editCancelled = false;
  bool m_autoScrolling = false;
  bool m_inToolkitDrag = false;
  bool m_droppedOnSelf = false;
};

}  // namespace klcutcf::ui
