/*
 * A scrolling window that shows a single row of thumbnails and turns mouse, keyboard, wheel and
 * drag input into changes of selection, hover, insertion gap and scroll position. That state lives
 * mostly in the layout object, which also draws it and asks back for counts, pictures and labels
 * through a callback. Actions are told to the parent window as numbered messages, many of them in
 * before and after pairs around the change. A drag that leaves the window goes on as a toolkit
 * drag carrying a packed block of item indexes, and drops come back through the nested drop
 * target. CreateList makes the layout and has to succeed before items, scrolling or drawing are
 * used.
 */
#include "ThumbListView.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcclient.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "BalloonTip.h"
#include "ScrollBarEx.h"
#include "platform/ui/KeyState.h"

namespace klcutcf::ui {

wxDEFINE_EVENT(EVT_THUMBLIST_NOTIFY, wxCommandEvent);

namespace {

// A press moves further than this before it drags.
constexpr int kDragDistance = 5;
// The timer repeats at this period and each tick moves the row by one item, so a drag held at the
// edge scrolls four items a second.
constexpr int kAutoScrollMs = 250;
// One-shot wait between the press on a label and the check that opens its editor.
constexpr int kLabelEditWaitMs = 20;
constexpr int kWheelNotch = 120;
// Words before the indexes in a packed block.
constexpr size_t kBlockHeaderWords = 4;

// Before and after messages of the paired notifications, by ListEvent.
constexpr std::array<std::array<int, 2>, 11> kEventMessages{{
    {3025, 3026},  // mouse move
    {3027, 3028},  // left button down
    {3029, 3030},  // right button down
    {3031, 3032},  // double click
    {3033, 3034},  // insert item
    {3035, 3036},  // delete request
    {3037, 3038},  // left button up
    {3039, 3040},  // right button up
    {3048, 3049},  // key down
    {3052, 3053},  // drag start and end
    {3054, 3055},  // reorder by button release
}};

// Live lists by their number. A function-local static is built on first use, so it exists even for
// a list constructed during static initialisation.
std::map<uint32_t, CThumbListView*>& Lists() {
  static std::map<uint32_t, CThumbListView*> lists;
  return lists;
}

// The block of the toolkit drag started in this process, null otherwise. It points at a local of
// RunToolkitDrag and is valid only while DoDragDrop runs there.
const ThumbBlock* g_drag = nullptr;

// Reads four bytes, lowest first: 01 02 00 00 gives 0x0201, or 513. The top byte is widened before
// its shift, since a value of 0x80 or more would run into the sign bit of an int.
uint32_t Word(const uint8_t* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Packs buttons and modifiers into one number for the notifications: left button with Ctrl gives
// 0x1 | 0x8 = 0x9.
long KeyState(const wxMouseState& e) {
  long keys = 0;
  if (e.LeftIsDown()) keys |= 0x1;
  if (e.RightIsDown()) keys |= 0x2;
  if (e.ShiftDown()) keys |= 0x4;
  if (e.ControlDown()) keys |= 0x8;
  return keys;
}

// The scroll flag has no counterpart in the toolkit and is masked off first, so scroll plus move
// becomes a plain move. Anything that is neither copy nor move counts as none.
wxDragResult ToDrag(unsigned effect) {
  switch (effect & ~kDropScroll) {
    case kDropCopy: return wxDragCopy;
    case kDropMove: return wxDragMove;
    default: return wxDragNone;
  }
}

}  // namespace

// The event's numeric value picks the row, so the table's rows must stay in the order of the enum.
// The first row answers 3025 before and 3026 after.
int ListEventMessage(ListEvent event, bool after) {
  return kEventMessages[static_cast<size_t>(event)][after ? 1 : 0];
}

// Writes the header words (mark, process, list, count) and then one word per item, low byte first
// whatever the machine's byte order. Three items make 4 + 3 = 7 words, 28 bytes. Unpack reads the
// same offsets, so the two must change together.
std::vector<uint8_t> ThumbBlock::Pack() const {
  std::vector<uint32_t> words{kThumbBlockMagic, process, list, static_cast<uint32_t>(items.size())};
  words.insert(words.end(), items.begin(), items.end());
  std::vector<uint8_t> bytes;
  bytes.reserve(words.size() * 4);
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return bytes;
}

// Fills the block only when the bytes pass every check; on false the caller's block is left as it
// was.
bool ThumbBlock::Unpack(const void* bytes, size_t size, ThumbBlock& block) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  // The order of the tests matters: pointer and size are checked before Word reads the first four
  // bytes.
  if (!p || size < kBlockHeaderWords * 4 || size % 4 != 0 || Word(p) != kThumbBlockMagic) return false;
  const uint32_t count = Word(p + 12);
  // The count must match the size exactly: 28 bytes are 7 words, less 4 of header, so 3. Dividing
  // the size, instead of multiplying the count, keeps a huge count from overflowing the
  // comparison.
  if (count != size / 4 - kBlockHeaderWords) return false;
  block = ThumbBlock{};
  block.process = Word(p + 4);
  block.list = Word(p + 8);
  for (uint32_t i = 0; i < count; ++i) block.items.push_back(Word(p + 4 * (kBlockHeaderWords + i)));
  block.filled = true;
  return true;
}

// The toolkit's drag and drop, handed to the list's drop rules.
class CThumbListView::DropTargetImpl : public wxDropTarget {
 public:
  // The base class takes ownership of the data object, whose format decides which drags the
  // toolkit offers to this target.
  explicit DropTargetImpl(CThumbListView& list)
      : wxDropTarget(new wxCustomDataObject(wxDataFormat(kThumbListFormat))), m_list(list) {}
  // The toolkit's suggested result is ignored; the list's own rules decide. The contents are not
  // fetched yet at this point, so the block comes from g_drag, which is null for a drag from
  // another process.
  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult) override {
    return ToDrag(m_list.DragEnter(g_drag, wxPoint(x, y), Ctrl()));
  }
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override {
    return ToDrag(m_list.DragOver(wxPoint(x, y), Ctrl()));
  }
  void OnLeave() override { m_list.DragLeave(); }
  // Answering true lets the toolkit go on to OnData, where the drop is carried out.
  bool OnDrop(wxCoord, wxCoord) override { return true; }
  // GetData must succeed before the data object is read, as it is what copies the dropped bytes
  // into it. With unreadable data Drop gets null and keeps the block it received on entering.
  wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult) override {
    ThumbBlock block;
    const bool read = GetData() && ThumbBlock::Unpack(Data().GetData(), Data().GetSize(), block);
    return ToDrag(m_list.Drop(read ? &block : nullptr, wxPoint(x, y)));
  }

 private:
  // The drop target's callbacks carry no key state, so the keyboard is asked directly.
  static bool Ctrl() { return platform::ui::KeyHeld(WXK_CONTROL); }
  // The cast holds because the constructor put a wxCustomDataObject there; another kind of data
  // object would need a change here too.
  wxCustomDataObject& Data() { return *static_cast<wxCustomDataObject*>(GetDataObject()); }
  CThumbListView& m_list;
};

// Numbers start at 1 and count up as lists are made, so a block left over from a destroyed list
// does not resolve to the next one created.
CThumbListView::CThumbListView() : m_autoScroll(this, kIdAutoScrollTimer), m_editTimer(this, kIdLabelEditTimer) {
  static uint32_t lists = 0;
  m_number = ++lists;
  Lists()[m_number] = this;
}

// Leaves the registry first, so that a block still naming this list finds null. The timers call
// back into this window and the toolkit does not allow a window to die holding the mouse capture,
// so both are given up here.
CThumbListView::~CThumbListView() {
  Lists().erase(m_number);
  m_autoScroll.Stop();
  m_editTimer.Stop();
  if (HasCapture()) ReleaseMouse();
}

CThumbListView* CThumbListView::FromNumber(uint32_t number) {
  auto found = Lists().find(number);
  return found == Lists().end() ? nullptr : found->second;
}

const ThumbBlock* CThumbListView::DragInProgress() { return g_drag; }

wxDropTarget* CThumbListView::DropTarget() const { return m_dropTarget; }

// Builds the layout and the window, binds the input handlers and finishes with OnListCreated,
// whose answer becomes the result. Records other than one horizontal row are refused before
// anything is made.
bool CThumbListView::CreateList(const wxRect& rect, wxWindow* parent, int id, const LAYOUTINFO& info) {
  // Only the single row is drawn on this toolkit.
  if (!(info.dwFlags & LI_HORIZONTAL) || (info.dwFlags & LI_VERTICAL) || info.nRows != 1) return false;
  m_info = info;
  m_layout = std::make_unique<CStripLayout>(info);
  if (!Create(parent, id, rect.GetPosition(), rect.GetSize(), wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE | wxCLIP_CHILDREN,
              "ThumbnailListView"))
    return false;
  // The paint covers the whole client area in one copy, so the toolkit is told not to erase the
  // background first, which would flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  m_layout->SetCB(&CThumbListView::Callback, this);
  Bind(wxEVT_PAINT, [this](wxPaintEvent&) { OnPaintList(); });
  // The viewport comes first: the page size shown by the scroll bar is computed from it.
  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    ApplyViewport();
    UpdateScrollBars();
    Refresh(false);
    e.Skip();
  });
  Bind(wxEVT_MOTION, &CThumbListView::OnMotion, this);
  Bind(wxEVT_LEFT_DOWN, &CThumbListView::OnLeftDown, this);
  Bind(wxEVT_LEFT_UP, &CThumbListView::OnLeftUp, this);
  Bind(wxEVT_LEFT_DCLICK, &CThumbListView::OnDoubleClick, this);
  Bind(wxEVT_RIGHT_DOWN, &CThumbListView::OnRightDown, this);
  Bind(wxEVT_RIGHT_UP, &CThumbListView::OnRightUp, this);
  Bind(wxEVT_MOUSEWHEEL, &CThumbListView::OnWheel, this);
  Bind(wxEVT_KEY_DOWN, &CThumbListView::OnKeyDown, this);
  Bind(wxEVT_KEY_UP, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_SHIFT) m_shift = false;
    if (e.GetKeyCode() == WXK_CONTROL) m_ctrl = false;
    e.Skip();
  });
  Bind(wxEVT_TIMER, &CThumbListView::OnTimer, this);
  // The toolkit requires a window that captures the mouse to handle this event. During a toolkit
  // drag the state is left alone, because RunToolkitDrag still needs it and ends the drag itself.
  Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    if (!m_inToolkitDrag) EndDrag();
  });
  // No motion event tells that the pointer has left, so the hover is taken off here. While
  // dragging it stays.
  Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& e) {
    if (!m_dragging && m_layout->GetHighLightIndex() >= 0) {
      m_layout->SetHighLightIndex(-1);
      Refresh(false);
    }
    e.Skip();
  });
  // Set before OnListCreated, which tells the parent at once: its handler may already insert items
  // or ask what is visible, before CreateList has returned.
  ApplyViewport();
  return OnListCreated();
}

// m_info answers the flag and thumbnail size questions in this class while the layout works from
// its own record, so both are given the same one. Viewport and bars follow because the geometry
// may have changed.
void CThumbListView::SetLayoutRecord(const LAYOUTINFO& info) {
  m_info = info;
  m_layout->SetLayoutInfo(info);
  ApplyViewport();
  UpdateScrollBars();
  Refresh(false);
}

// The bar is pointed at and not deleted by this class's destructor, so it has to outlive its use
// here. Null detaches it, and attaching before CreateList is possible since UpdateScrollBars does
// nothing until the layout exists.
void CThumbListView::AttachScrollBar(CuScrollBarEx* bar) {
  m_bar = bar;
  UpdateScrollBars();
}

// Answers the layout's questions; data is the list given to SetCB. What first and second hold
// depends on the code: an index and an output pointer for 2 and 5, an output pointer in first for
// 1 and 4, a device context and its size for 6. The result is 1 when answered, 0 for an unknown
// code or item.
int CThumbListView::Callback(int code, INT_PTR first, INT_PTR second, void* data) {
  auto* self = static_cast<CThumbListView*>(data);
  // Both must be zero to be refused: item 0 legitimately comes with first equal to 0 and its
  // output pointer in second.
  if (!first && !second) return 0;
  // An index only for codes 2 and 5; for the others first is a pointer and k goes unused.
  const int k = static_cast<int>(first);
  switch (code) {
    case 1: *reinterpret_cast<int*>(first) = self->GetItemCount(); return 1;
    case 2: {
      auto* out = reinterpret_cast<void**>(second);
      CViewItemEx* item = self->m_layout->GetViewItem(k);
      if (!item) return 0;
      if (item->IsAskBuffer())
        self->GetItemPicture(k, out);
      else
        *out = item->GetBuffer();
      return 1;
    }
    case 4:
      *reinterpret_cast<SIZE*>(first) = SIZE{self->m_info.nThumbWidth, self->m_info.nThumbHeight};
      return 1;
    case 5: {
      auto* text = reinterpret_cast<char*>(second);
      CViewItemEx* item = self->m_layout->GetViewItem(k);
      if (!item) return 0;
      // An item that asks for its name starts from an empty label, so a GetItemLabel that adds
      // nothing yields an empty text and not the stored name.
      std::string label = item->GetName();
      if (item->IsAskName()) {
        label.clear();
        self->GetItemLabel(k, label);
      }
      // Cuts the label to VI_NAME_SIZE - 1 bytes and ends it with a zero, which is the buffer size
      // the layout promises for this code.
      std::snprintf(text, VI_NAME_SIZE, "%s", label.c_str());
      return 1;
    }
    case 6: {
      const SIZE* size = reinterpret_cast<const SIZE*>(second);
      self->DrawListBackground(*reinterpret_cast<wxDC*>(first), size->cx, size->cy);
      return 1;
    }
    default: return 0;
  }
}

// Has to run after each change of the client size or the layout record, since the layout draws and
// counts its page by this rectangle. The size is held at zero or more before it is converted.
void CThumbListView::ApplyViewport() {
  const wxSize size = GetClientSize();
  RECT client{0, 0, std::max(size.x, 0), std::max(size.y, 0)};
  RECT view;
  m_layout->ClientToLayout(&client, &view);
  m_layout->SetViewport(view);
}

// The paint DC must be made in each paint event even if nothing is drawn, or the window stays
// marked as needing a paint.
void CThumbListView::OnPaintList() {
  wxPaintDC dc(this);
  m_layout->OnDraw(dc);
}

// ---------------------------------------------------------------- items

int CThumbListView::InsertItem(int position, const vitag_& tag, bool makeVisible) {
  // Any position is accepted: with 4 items, 10 becomes 4 and appends, -3 becomes 0.
  position = std::clamp(position, 0, GetItemCount());
  CViewItemEx* item = m_layout->NewViewItem(tag, SIZE{m_info.nThumbWidth, m_info.nThumbHeight});
  // Leaves before the first message, so the parent is not told of an insertion without also
  // hearing its end.
  if (!item) return -1;
  Notify(ListEvent::InsertItem, false, 0);
  // Until the layout accepts the item it belongs to this method, which is why a refusal deletes
  // it.
  if (m_layout->InsertViewItemBefore(position, item) < 0) {
    delete item;
    position = -1;
  } else {
    // The hovered index would now name another item; the next move sets it.
    m_layout->SetHighLightIndex(-1);
    // Keeps the anchor on the same item: with the anchor at 3, an insertion at 2 moves it to 4.
    if (m_anchor >= position) ++m_anchor;
  }
  UpdateExtent();
  if (makeVisible) EnsureVisible(std::max(position, 0));
  Notify(ListEvent::InsertItem, true, 0);
  return position;
}

// Remembers the first selected index before the deletion, which takes the selection with it, and
// uses it to pick what stays in view. The list sends no DeleteRequest messages from here; those
// are the key handler's.
void CThumbListView::DeleteSelectedItems() {
  const int first = GetFirstSelected();
  m_layout->DeleteSelectedItem();
  UpdateExtent();
  const int n = GetItemCount();
  // Shows the item just before the removed ones. With first at 6 and 8 items left on a page of 5,
  // it asks for item 5. When all the rest fits, the row goes back to item 0.
  EnsureVisible(n == 0 || n <= VisibleCount() ? 0 : std::clamp(first - 1, 0, n - 1));
  m_anchor = -1;
  Refresh();
}

// A negative answer means nothing was removed, and then no state changes. Otherwise indexes above
// k drop by one: an anchor at 5 becomes 4 when item 2 goes, and the anchor is lost if its own item
// goes.
void CThumbListView::RemoveItemAt(int k) {
  if (m_layout->DeleteViewItemByViewOrder(k) < 0) return;
  m_layout->SetHighLightIndex(-1);
  if (m_anchor == k)
    m_anchor = -1;
  else if (m_anchor > k)
    --m_anchor;
  UpdateExtent();
}

// Indexes come out in ascending order, which is also the order in which MakeBlock packs them.
std::vector<int> CThumbListView::SelectedItems() const {
  std::vector<int> items;
  for (int k = 0; k < GetItemCount(); ++k)
    if (IsSelected(k)) items.push_back(k);
  return items;
}

void CThumbListView::ClearSelection() {
  m_layout->ClearAllSelectState();
  m_anchor = -1;
  Refresh(false);
}

// With exclusive set, an index outside the list simply clears the selection. Deselecting leaves
// the anchor where it was.
void CThumbListView::SelectItem(int k, bool select, bool exclusive) {
  if (exclusive) m_layout->ClearAllSelectState();
  if (k >= 0 && k < GetItemCount()) {
    m_layout->SetItemSelected(k, select ? 1 : 0, 0);
    if (select) m_anchor = k;
  }
  Refresh(false);
}

// Takes window coordinates; a negative result means the point is on no item.
int CThumbListView::HitTest(const wxPoint& clientPoint) const {
  return m_layout->HitTest(POINT{clientPoint.x, clientPoint.y});
}

// ---------------------------------------------------------------- scrolling

int CThumbListView::VisibleCount() const { return std::max(1, m_layout->GetPageStep()); }

int CThumbListView::FirstVisible() const { return m_layout->GetCurHScrollIndex(); }

// A negative k scrolls to the start, while the far end is left to the layout. The repaint is
// spared when the row did not move. The hook at the end receives k as it was asked for, not the
// clamped value.
void CThumbListView::ScrollToItem(int k) {
  if (m_layout->OnHScroll(SB_THUMBPOSITION, std::max(k, 0), nullptr)) Refresh(false);
  UpdateScrollBars();
  OnScrolledToItem(k);
}

// Scrolls as little as possible. With first 2 and 5 visible, items 2 to 6 are in view; item 9 then
// makes 9 - 5 + 1 = 5 the first, showing 5 to 9. An index outside the list changes nothing.
void CThumbListView::EnsureVisible(int k) {
  if (k < 0 || k >= GetItemCount()) return;
  const int first = FirstVisible();
  const int visible = VisibleCount();
  if (k < first)
    ScrollToItem(k);
  else if (k >= first + visible)
    ScrollToItem(k - visible + 1);
  UpdateScrollBars();
}

// The bar counts items, not pixels: 20 items give the range 0 to 19. LI_HIDE_SCROLLBAR is tested
// first and so wins over LI_HIDE_SCROLL_THUMB_ONLY; with neither, the bar shows only when some
// items do not fit.
void CThumbListView::UpdateScrollBars() {
  if (!m_bar || !m_layout) return;
  const int count = GetItemCount();
  m_bar->SetPage(VisibleCount(), false);
  m_bar->SetRange(0, std::max(0, count - 1), 0, false);
  m_bar->SetPosition(FirstVisible(), false);
  if (m_info.dwFlags & LI_HIDE_SCROLLBAR) {
    m_bar->Hide();
    return;
  }
  if (m_info.dwFlags & LI_HIDE_SCROLL_THUMB_ONLY) {
    // Everything in view: the bar stays, without a thumb and disabled.
    m_bar->Show();
    // The model is asked only after page, range and position have been set, since its answer
    // depends on them.
    m_bar->SetNothingToScroll(m_bar->Model().NothingToScroll());
  } else {
    m_bar->Show(VisibleCount() < count);
  }
  m_bar->Refresh();
}

// To be called after the number of items changes. It asks the layout for the position it already
// has, which lets the layout pull it back into range, and renews the viewport if that moved the
// row.
void CThumbListView::UpdateExtent() {
  ApplyViewport();
  // A deletion may leave the row scrolled past its end.
  if (m_layout->OnHScroll(SB_THUMBPOSITION, FirstVisible(), nullptr)) ApplyViewport();
  UpdateScrollBars();
  Refresh(false);
}

// Way 3 is towards the start and 4 towards the end; any other value is false. With first 3, 5
// visible and 8 items, 3 + 5 is not below 8, so way 4 is closed.
bool CThumbListView::CanScrollWay(int way) const {
  const int first = FirstVisible();
  return (way == 3 && first > 0) || (way == 4 && first + VisibleCount() < GetItemCount());
}

// ---------------------------------------------------------------- mouse

void CThumbListView::UpdateTip(const wxPoint& point) {
  if (!m_tips) return;
  std::string text;
  OnNeedToolTipText(point, text);
  m_tips->Add(this, wxString::FromUTF8(text));
  m_tips->Restart(this);
}

void CThumbListView::OnMotion(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  // Read before SetHighLightIndex below, so that the end of the method can tell whether the hover
  // changed and a repaint is due.
  const int highlight = m_layout->GetHighLightIndex();
  const int label = m_layout->LabelHitTest(POINT{p.x, p.y});
  const int k = HitTest(p);
  if (label != m_lastLabel || k != m_lastHighlight) {
    // Each item and each label has its own tip: another one starts its delay.
    UpdateTip(p);
    m_lastLabel = label;
    m_lastHighlight = k;
  }
  // With a label editor open the pointer still changes the tips, but neither the hover, the
  // messages nor a drag.
  if (m_editor) return;
  Notify(ListEvent::MouseMove, false, KeyState(event));
  m_layout->SetHighLightIndex(k);
  // The drag needs a press that OnLeftDown recorded on an item, and more than the limit along one
  // axis: 5 pixels is still a click, 6 is a drag.
  if (m_buttonDown && !m_dragging && event.LeftIsDown() && (m_info.dwFlags & LI_ACCEPT_DRAGDROP) &&
      (std::abs(p.x - m_downAt.x) > kDragDistance || std::abs(p.y - m_downAt.y) > kDragDistance)) {
    m_dragging = true;
    // The press has become a drag, so the release must no longer reduce the selection to the
    // pressed item.
    m_reselect = false;
    Notify(ListEvent::DragStartEnd, false, 0);
  }
  if (m_dragging) {
    if (m_info.dwFlags & LI_CHANGE_ORDER) {
      m_layout->SetGapIndex(m_layout->GapHitTest(POINT{p.x, p.y}));
      m_layout->ShowGapIndex(1);
    }
    AutoScrollCheck(p);
    Refresh(false);
    // Out of the window the drag goes on as the toolkit's, which other
    // lists and windows can take.
    if (!GetClientRect().Contains(p)) RunToolkitDrag();
  } else if (highlight != k) {
    Refresh(false);
  }
  // RunToolkitDrag returns after the drop, so when the drag left the window this message follows
  // the whole drag.
  Notify(ListEvent::MouseMove, true, KeyState(event));
  event.Skip();
}

// Decides the selection at the press, with the anchor as the fixed end of later Shift ranges, and
// arms a possible drag. The drag itself starts in OnMotion once the pointer has moved far enough.
void CThumbListView::OnLeftDown(wxMouseEvent& event) {
  const long keys = KeyState(event);
  Notify(ListEvent::LeftDown, false, keys);
  // Brings the keys to the list and takes the focus from an open label editor, which ends that
  // edit.
  SetFocus();
  const wxPoint p = event.GetPosition();
  m_pressedAt = p;
  // A press on the label of an item already selected only starts the wait for the editor;
  // selection and drag are left alone.
  if ((m_info.dwFlags & LI_EDIT_LABEL) && StartLabelEditOnClick(p)) return;
  const int k = HitTest(p);
  const bool ctrl = event.ControlDown(), shift = event.ShiftDown();
  const bool multiple = m_info.dwFlags & LI_MULTIPLE_SELECTION;
  m_reselect = false;
  m_buttonDown = false;
  bool changed = true;
  if (k < 0) {
    // A press beside the items clears the selection, unless Ctrl or Shift is held in a multiple
    // selection list: a missed click then costs nothing.
    if (GetSelectedCount() > 0 && (ctrl || shift) && multiple) {
      changed = false;
    } else {
      m_anchor = -1;
      m_layout->ClearAllSelectState();
    }
  } else if (!multiple) {
    m_layout->SetItemSelected(k, 1, 1);
    m_anchor = k;
  } else if (shift) {
    // A missing or outdated anchor is replaced by k. Otherwise it stays put, so with the anchor at
    // 2, Shift presses on 6 and then on 4 span 2 to 6 and then 2 to 4.
    if (m_anchor < 0 || m_anchor >= GetItemCount()) m_anchor = k;
    m_layout->SelectByRange(m_anchor, k, ctrl ? 0 : 1);
  } else if (ctrl) {
    m_layout->SetItemSelected(k, IsSelected(k) ? 0 : 1, 0);
    m_anchor = k;
  } else if (GetSelectedCount() > 1 && IsSelected(k)) {
    // Several selected: they stay for a drag, else the release keeps k.
    m_reselect = true;
    changed = false;
  } else {
    m_layout->SetItemSelected(k, 1, 1);
    m_anchor = k;
  }
  // The capture keeps motion and release events coming when the pointer is outside the window,
  // which the start of the toolkit drag relies on.
  if ((m_info.dwFlags & LI_ACCEPT_DRAGDROP) && k >= 0) {
    m_buttonDown = true;
    m_downAt = p;
    if (!HasCapture()) CaptureMouse();
  }
  if (changed) Refresh(false);
  Notify(ListEvent::LeftDown, true, keys);
}

// Finishes a drag inside the window as a reorder, or a plain click on one of several selected
// items. After a drag the parent hears 3037, 3054, 3055, 3053, 3038: the reorder and the drag's
// end are nested inside the release.
void CThumbListView::OnLeftUp(wxMouseEvent& event) {
  if (m_editor) {
    m_buttonDown = false;
    if (HasCapture()) ReleaseMouse();
    return;
  }
  const long keys = KeyState(event);
  Notify(ListEvent::LeftUp, false, keys);
  // This flag, the gap and the item are read before the drag state is reset below.
  const bool dragged = m_dragging && (m_info.dwFlags & LI_ACCEPT_DRAGDROP);
  const int gap = m_layout->GetGapIndex();
  const int k = HitTest(event.GetPosition());
  m_autoScrolling = false;
  m_autoScroll.Stop();
  m_buttonDown = false;
  m_layout->ShowGapIndex(0);
  if (dragged) {
    // The move waits for a non-zero answer to the before message; Notify as written in this class
    // answers 1.
    if (Notify(ListEvent::Reorder, false, keys)) m_layout->MoveSelectedItemTo(gap, 0);
    Notify(ListEvent::Reorder, true, keys);
  } else if (m_reselect) {
    // The press left several items selected in case a drag followed. None did, so only the item
    // under the pointer stays, or none if the pointer is beside the items.
    m_layout->ClearAllSelectState();
    if (k >= 0) m_layout->SetItemSelected(k, 1, 0);
    m_anchor = k;
  }
  m_reselect = false;
  m_dragging = false;
  if (HasCapture()) ReleaseMouse();
  Refresh(false);
  if (dragged) Notify(ListEvent::DragStartEnd, true, 0);
  Notify(ListEvent::LeftUp, true, keys);
}

// The activated item is set between the two messages, so a handler of the second can already read
// it.
void CThumbListView::OnDoubleClick(wxMouseEvent& event) {
  if (m_editor) return;
  Notify(ListEvent::DoubleClick, false, KeyState(event));
  const int k = HitTest(event.GetPosition());
  if (k >= 0) m_layout->SetActivatedIndex(k);
  Notify(ListEvent::DoubleClick, true, KeyState(event));
}

void CThumbListView::OnRightDown(wxMouseEvent& event) {
  Notify(ListEvent::RightDown, false, KeyState(event));
  Notify(ListEvent::RightDown, true, KeyState(event));
}

void CThumbListView::OnRightUp(wxMouseEvent& event) {
  Notify(ListEvent::RightUp, false, KeyState(event));
  Notify(ListEvent::RightUp, true, KeyState(event));
}

// Turning the wheel away gives a positive rotation and scrolls back, hence the negative divisor.
// With a line step of 1 and first at 3, -120 goes to 4 and 240 goes to 1. The target stops at n -
// page, so the last page stays full.
void CThumbListView::OnWheel(wxMouseEvent& event) {
  const int n = GetItemCount(), page = VisibleCount();
  if (n < page || event.GetWheelRotation() == 0) return;
  const int line = std::max(1, m_layout->GetLineStep());
  const int p = std::max(0, FirstVisible() + (event.GetWheelRotation() / -kWheelNotch) * line);
  ScrollToItem(std::min(n - page, p));
}

// Resets what a drag has set, without any message to the parent; the caller sends those. The flags
// are cleared before the capture is released.
void CThumbListView::EndDrag() {
  m_autoScroll.Stop();
  m_autoScrolling = false;
  m_scrollWay = 0;
  m_buttonDown = false;
  m_dragging = false;
  m_layout->ShowGapIndex(0);
  if (HasCapture()) ReleaseMouse();
  Refresh(false);
}

// Moves the hover to the point and starts the scroll timer when a drag is in an edge zone with
// items left that way. The result says whether the zone or a changed hover calls for a repaint.
bool CThumbListView::AutoScrollCheck(const wxPoint& point) {
  const int highlight = m_layout->GetHighLightIndex();
  m_layout->SetHighLightIndex(HitTest(point));
  int way = 0;
  const bool zone = m_layout->IsInAutoScrollBoundary(POINT{point.x, point.y}, &way, nullptr) != 0;
  // A running timer is not started again: each mouse move would begin its period anew and put off
  // the tick.
  if (zone && m_dragging && CanScrollWay(way) && !m_autoScrolling) {
    m_scrollWay = way;
    m_autoScrolling = true;
    m_autoScroll.Start(kAutoScrollMs);
  }
  return zone || highlight != m_layout->GetHighLightIndex();
}

// The pointer is asked for at each tick because it may rest still in the zone and send no events.
// Leaving the zone or reaching the end of the row stops the timer.
void CThumbListView::AutoScrollTick() {
  const wxPoint p = ScreenToClient(wxGetMousePosition());
  int way = 0;
  const int first = FirstVisible();
  if (!m_autoScrolling || !m_layout->IsInAutoScrollBoundary(POINT{p.x, p.y}, &way, nullptr) || !CanScrollWay(way)) {
    m_autoScrolling = false;
    m_autoScroll.Stop();
    m_scrollWay = 0;
    Refresh(false);
    return;
  }
  ScrollToItem(way == 3 ? first - 1 : first + 1);
  // The items have moved beneath the pointer, so the gap under it is a different one even if the
  // pointer did not move.
  m_layout->SetGapIndex(m_layout->GapHitTest(POINT{p.x, p.y}));
  Refresh(false);
}

// Both timers arrive here and are told apart by id.
void CThumbListView::OnTimer(wxTimerEvent& event) {
  if (event.GetId() == kIdAutoScrollTimer) {
    AutoScrollTick();
    return;
  }
  if (event.GetId() != kIdLabelEditTimer || !m_editPending) return;
  m_editPending = false;
  const wxPoint p = ScreenToClient(wxGetMousePosition());
  // The editor opens only if the pointer is still on the label that was pressed; moving away
  // within the wait cancels it.
  if (m_layout->LabelHitTest(POINT{p.x, p.y}) == m_editItem) OpenLabelEditor(m_editItem);
}

// ---------------------------------------------------------------- keys

void CThumbListView::OnKeyDown(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // Modifier keys are just remembered and go no further: no message is sent for them.
  if (key == WXK_SHIFT || key == WXK_CONTROL) {
    (key == WXK_SHIFT ? m_shift : m_ctrl) = true;
    return;
  }
  const bool ctrlOnly = event.ControlDown() && !event.ShiftDown();
  if (ctrlOnly && (key == 'C' || key == 'D' || key == 'V')) {
    if (key == 'C') {
      CopySelection();
    } else if (key == 'D') {
      // The list deletes nothing itself on this key; the two messages ask the owner to. The
      // indexes concerned are gathered by Notify between them.
      Notify(ListEvent::DeleteRequest, false, 0);
      Notify(ListEvent::DeleteRequest, true, 0);
    } else {
      PasteItems();
    }
    // The messages above may have led to a dialog that took the key release, so both flags are
    // read afresh from the keyboard.
    m_shift = platform::ui::KeyHeld(WXK_SHIFT);
    m_ctrl = platform::ui::KeyHeld(WXK_CONTROL);
    return;
  }
  // The key code with bit 16 added: 'A', 65, is sent as 65601.
  const long code = key | (1L << 16);
  if ((key == WXK_RETURN || key == WXK_ESCAPE) && m_editor) SetFocus();
  // Unlike Ctrl+D, the Delete key is also reported as a key press below.
  if (key == WXK_DELETE) {
    Notify(ListEvent::DeleteRequest, false, 0);
    Notify(ListEvent::DeleteRequest, true, 0);
  }
  Notify(ListEvent::KeyDown, false, code);
  Notify(ListEvent::KeyDown, true, code);
  event.Skip();
}

// ---------------------------------------------------------------- labels

bool CThumbListView::StartLabelEditOnClick(const wxPoint& point) {
  // True means an edit is pending and the press is used up. A label of an unselected item answers
  // false, so the first press selects the item and a later one edits it.
  const int k = m_layout->LabelHitTest(POINT{point.x, point.y});
  if (k < 0 || !CanEditLabelAt(point.x, point.y)) return false;
  // An earlier wait is dropped before the selection test, so it cannot open an editor for the
  // previous item.
  m_editPending = false;
  m_editTimer.Stop();
  if (!IsSelected(k)) return false;
  m_editPending = true;
  m_editItem = k;
  m_editTimer.StartOnce(kLabelEditWaitMs);
  return true;
}

// Puts a text field over the label strip of item k. One editor can be open at a time; false means
// one already was, or that k is outside the list.
bool CThumbListView::OpenLabelEditor(int k) {
  if (m_editor || k < 0 || k >= GetItemCount()) return false;
  m_editItem = k;
  m_editCancelled = false;
  RECT r;
  m_layout->GetLabelClientRect(k, &r);
  std::string text;
  GetItemLabel(k, text);
  m_editor = new wxTextCtrl(this, kIdLabelEditor, wxString::FromUTF8(text), wxPoint(r.left, r.top),
                            wxSize(r.right - r.left, -1), wxBORDER_SIMPLE);
  wxTextCtrl* editor = m_editor;
  editor->SetFont(m_layout->GetFont());
  editor->SetMaxLength(kLabelEditLimit);
  // The toolkit's field is taller than the label strip: it keeps its own
  // height, its bottom on the strip's bottom edge when it would pass it.
  const int height = editor->GetSize().y;
  // With the strip at 100, a client height of 120 and a field 26 high, the field goes to 94 and
  // ends at 120. A window lower than the field puts it at 0.
  const int top = std::min<int>(r.top, GetClientSize().y - height);
  editor->SetSize(r.left, std::max(0, top), r.right - r.left, height);
  // Bound after the field was built with its text, so the initial text is not taken for a change.
  editor->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnLabelEditChange(); });
  editor->Bind(wxEVT_TEXT_MAXLEN, [this](wxCommandEvent&) { OnLabelEditMaxText(); });
  editor->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
    OnLabelEditSetFocus();
    e.Skip();
  });
  editor->Bind(wxEVT_KILL_FOCUS, [this, editor](wxFocusEvent& e) {
    e.Skip();
    // Ended after the toolkit is done with the field's focus change.
    CallAfter([this, editor] {
      // The pointers are only compared: by the time this runs the field may have been destroyed or
      // replaced by another editor.
      if (m_editor == editor) OnLabelEditKillFocus();
    });
  });
  editor->Bind(wxEVT_CHAR_HOOK, [this, editor](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER || key == WXK_ESCAPE) {
      // Set before the focus moves, so that the code ending the edit can tell Escape from Enter.
      m_editCancelled = key == WXK_ESCAPE;
      SetFocus();
      // A window that is not the active one hears of no focus change: the
      // edit ends all the same, once.
      CallAfter([this, editor] {
        if (m_editor == editor) OnLabelEditKillFocus();
      });
      return;
    }
    e.Skip();
  });
  editor->Raise();
  editor->SetFocus();
  editor->SelectAll();
  return true;
}

// The typed text as UTF-8, empty when no editor is open.
std::string CThumbListView::LabelEditText() const {
  if (!m_editor) return {};
  std::string text = m_editor->GetValue().ToStdString(wxConvUTF8);
  return text;
}

// m_editor is cleared before Destroy, so a focus loss caused by the destruction no longer matches
// and does not end the edit twice.
void CThumbListView::DestroyLabelEditor() {
  if (!m_editor) return;
  wxTextCtrl* editor = m_editor;
  m_editor = nullptr;
  editor->Destroy();
  Refresh(false);
}

// ---------------------------------------------------------------- transfers

ThumbBlock CThumbListView::MakeBlock() {
  // The hook may supply its own block. Its return value alone is not enough: the default answers 1
  // without filling anything, and the filled test then leads to the selected indexes.
  ThumbBlock block;
  if (!FillDragBlock(block) || !block.filled) {
    RefillPointerList();
    block.process = static_cast<uint32_t>(wxGetProcessId());
    block.list = m_number;
    block.items = m_pointers;
    block.filled = true;
  }
  return block;
}

// The list holds item indexes, so it is good only until the next insertion, deletion or reorder.
void CThumbListView::RefillPointerList() {
  m_pointers.clear();
  for (int k : SelectedItems()) m_pointers.push_back(static_cast<uint32_t>(k));
}

// Hands the drag over to the toolkit and returns when it is over. The list's own drop target may
// be called in the meantime, and Drop then notes whether the items landed back on this list.
void CThumbListView::RunToolkitDrag() {
  if (m_inToolkitDrag) return;
  // Set before the capture is given up, so a capture-lost event in between does not run EndDrag.
  m_inToolkitDrag = true;
  m_autoScroll.Stop();
  m_autoScrolling = false;
  m_layout->ShowGapIndex(0);
  if (HasCapture()) ReleaseMouse();
  // Has to outlive DoDragDrop, since g_drag points to it for drop targets in this process.
  const ThumbBlock block = MakeBlock();
  const std::vector<uint8_t> bytes = block.Pack();
  wxCustomDataObject data{wxDataFormat(kThumbListFormat)};
  data.SetData(bytes.size(), bytes.data());
  m_droppedOnSelf = false;
  g_drag = &block;
  wxDropSource source(data, this);
  source.DoDragDrop(wxDrag_AllowMove);
  g_drag = nullptr;
  // Copied before the flags are reset. The gap is the one the last drag-over set, so it must
  // survive the hiding of the mark in OnDropExList.
  const bool self = m_droppedOnSelf;
  const int gap = m_layout->GetGapIndex();
  m_inToolkitDrag = false;
  m_droppedOnSelf = false;
  if (self && (m_info.dwFlags & LI_CHANGE_ORDER)) {
    // Brought back and dropped in place: the same reorder as a release.
    if (Notify(ListEvent::Reorder, false, 0)) m_layout->MoveSelectedItemTo(gap, 0);
    Notify(ListEvent::Reorder, true, 0);
  }
  m_reselect = false;
  EndDrag();
  Notify(ListEvent::DragStartEnd, true, 0);
  // The button came up inside the toolkit's drag: its release is told now.
  Notify(ListEvent::LeftUp, false, 0);
  Notify(ListEvent::LeftUp, true, 0);
}

bool CThumbListView::CopySelection() {
  if (GetSelectedCount() == 0) return false;
  // The block is made before the clipboard is opened, as making it sends a message to the parent
  // and the clipboard would be held meanwhile.
  const std::vector<uint8_t> bytes = MakeBlock().Pack();
  wxClipboardLocker locker;
  if (!locker) return false;
  auto* data = new wxCustomDataObject(wxDataFormat(kThumbListFormat));
  data->SetData(bytes.size(), bytes.data());
  // The clipboard takes ownership of the data object, so it is not deleted here.
  return wxTheClipboard->SetData(data);
}

// Without a block an empty one is stored; ReceivedSource then gives null and the drag counts as
// one from elsewhere.
unsigned CThumbListView::DragEnter(const ThumbBlock* block, const wxPoint& point, bool ctrl) {
  m_received = block ? *block : ThumbBlock{};
  return OnDragEnterList(point, ctrl);
}

// Scrolling is tried first. If it reports the scroll flag, its effect is kept without the flag for
// the drop to use, and OnDragOverList is skipped. Otherwise its answer is dropped and
// OnDragOverList decides.
unsigned CThumbListView::DragOver(const wxPoint& point, bool ctrl) {
  const unsigned scroll = OnDragScrollList(point, ctrl);
  if (scroll & kDropScroll) {
    m_effect = scroll & ~kDropScroll;
    return scroll;
  }
  return OnDragOverList(point, ctrl);
}

void CThumbListView::DragLeave() { OnDragLeaveList(); }

unsigned CThumbListView::Drop(const ThumbBlock* block, const wxPoint& point) {
  // What was dropped is what the data says, not what the drag began with.
  if (block) m_received = *block;
  // Settled before the hook runs, as m_received may be reset there. The reorder itself is left to
  // RunToolkitDrag, once the toolkit's drag has returned.
  const bool self = ReceivedSource() == this;
  const unsigned effect = OnDropExList(point);
  if (self && m_inToolkitDrag) m_droppedOnSelf = true;
  return effect;
}

// List numbers mean something only within one process, so the process id is compared first. Null
// stands for another process, an empty block or a list already destroyed.
CThumbListView* CThumbListView::ReceivedSource() const {
  if (!m_received.filled || m_received.process != static_cast<uint32_t>(wxGetProcessId())) return nullptr;
  return FromNumber(m_received.list);
}

// ---------------------------------------------------------------- hooks

int CThumbListView::Tell(int message, long keys) {
  // The parent's handler runs to its end before this returns. Its outcome is not passed on: the
  // result is 1 even without a parent.
  wxCommandEvent event(EVT_THUMBLIST_NOTIFY, GetId());
  event.SetEventObject(this);
  event.SetInt(message);
  event.SetExtraLong(keys);
  if (wxWindow* parent = GetParent()) parent->GetEventHandler()->ProcessEvent(event);
  return 1;
}

// Does the list's own part of an event around telling the parent. A right press adjusts the
// selection first, so a handler that opens a menu finds the item under the pointer selected.
int CThumbListView::Notify(ListEvent event, bool after, long keys) {
  if (event == ListEvent::RightDown && !after) {
    // Outside every item the selection goes; on an item not yet selected
    // that item alone is selected.
    const int k = m_layout->GetHighLightIndex();
    if (k < 0) {
      ClearSelection();
    } else if (!IsSelected(k)) {
      m_layout->SetItemSelected(k, 1, 1);
      m_anchor = k;
      Refresh(false);
    }
  }
  // The indexes are held only between the two messages: gathered once the first has been handled,
  // so that selection changes made there count, and cleared before the second is sent.
  if (event == ListEvent::DeleteRequest && after) m_pointers.clear();
  Tell(ListEventMessage(event, after), keys);
  if (event == ListEvent::DeleteRequest && !after) RefillPointerList();
  return 1;
}

void CThumbListView::MoveList(const wxRect& rect) {
  if (rect == GetRect()) return;
  // Compared before SetSize changes the answer. A move without a new size leaves viewport and bars
  // as they are.
  const bool resized = rect.GetSize() != GetSize();
  SetSize(rect);
  if (!resized) return;
  ApplyViewport();
  UpdateScrollBars();
}

void CThumbListView::RemoveAllItems() {
  m_layout->RemoveAllViewItem();
  // Converted pictures are kept by buffer handle, and a handle freed with its item could come back
  // for another picture.
  m_layout->ForgetPictures();
  m_anchor = -1;
  UpdateExtent();
  Refresh();
}

int CThumbListView::CanEditLabelAt(int, int) { return 1; }

// The default leaves the caller's pointer as it was.
int CThumbListView::GetItemPicture(int, void**) { return 0; }

// The item's index travels to the parent in the field that otherwise carries the key state.
int CThumbListView::RequestItemPicture(int index, void*) { return Tell(kMsgRequestPicture, index); }

int CThumbListView::GetItemLabel(int, std::string&) { return 0; }

int CThumbListView::GetItemTipText(int, std::string&) { return 0; }

int CThumbListView::GetEmptyTipText(const wxPoint&, std::string&) { return 0; }

// The drawn label may be cut to the thumbnail's width, so its tip gives the whole text.
int CThumbListView::GetLabelTipText(int index, std::string& text) { return GetItemLabel(index, text); }

// Items from elsewhere are copied. The list's own are refused unless LI_CHANGE_ORDER is set; then
// they move, or copy with Ctrl held, and the gap follows the pointer.
unsigned CThumbListView::OnDragOverList(const wxPoint& point, bool ctrl) {
  if (!AcceptDragOver()) return kDropNone;
  unsigned effect = kDropCopy;
  if (ReceivedSource() == this) {
    effect = kDropNone;
    if (m_info.dwFlags & LI_CHANGE_ORDER) {
      m_layout->SetHighLightIndex(HitTest(point));
      m_layout->SetGapIndex(m_layout->GapHitTest(POINT{point.x, point.y}));
      if (m_dragging) m_layout->ShowGapIndex(1);
      effect = ctrl ? kDropCopy : kDropMove;
      Refresh(false);
    }
  }
  // Set for foreign drags too: OnDropExList and the start of the scroll timer both require it.
  if (effect != kDropNone) m_dragging = true;
  m_effect = effect;
  return effect;
}

// Returns the scroll flag only when AutoScrollCheck found an edge zone or a changed hover. A drag
// from another process has no filled block until the drop, so it gets none here and DragOver goes
// on to OnDragOverList.
unsigned CThumbListView::OnDragScrollList(const wxPoint& point, bool) {
  if (!AcceptDragScroll() || !m_received.filled) return kDropNone;
  const bool work = AutoScrollCheck(point);
  if (work) Refresh(false);
  if (ReceivedSource() != this) return work ? (kDropScroll | kDropCopy) : kDropCopy;
  return (m_info.dwFlags & LI_CHANGE_ORDER) && work ? (kDropScroll | kDropMove) : kDropMove;
}

int CThumbListView::ScrollNext() {
  ScrollToItem(FirstVisible() + 1);
  return 1;
}

int CThumbListView::ScrollPrev() {
  ScrollToItem(FirstVisible() - 1);
  return 1;
}

int CThumbListView::CanScrollNext() { return FirstVisible() < GetItemCount() - 1 ? 1 : 0; }

int CThumbListView::CanScrollPrev() { return FirstVisible() > 0 ? 1 : 0; }

void CThumbListView::PasteItems() {}

// The parent is told before the drop target is installed. The window owns the target from
// SetDropTarget on, so m_dropTarget must not be deleted.
bool CThumbListView::OnListCreated() {
  Tell(kMsgListCreated);
  m_dropTarget = new DropTargetImpl(*this);
  SetDropTarget(m_dropTarget);
  return true;
}

int CThumbListView::FillDragBlock(ThumbBlock&) { return Tell(kMsgFillDragBlock); }

int CThumbListView::OnScrolledToItem(int) { return 1; }

void CThumbListView::DrawListBackground(wxDC&, int, int) { Tell(kMsgDrawBackground); }

unsigned CThumbListView::OnDragEnterList(const wxPoint& point, bool ctrl) {
  m_effect = kDropNone;
  return AcceptDragEnter() ? OnDragOverList(point, ctrl) : kDropNone;
}

// A drag this list started itself is still running when it leaves, so m_dragging stays set and the
// gap mark returns with the pointer. A foreign drag is forgotten; entering again delivers its
// block anew.
int CThumbListView::OnDragLeaveList() {
  m_received = ThumbBlock{};
  m_dragging = m_inToolkitDrag;
  m_buttonDown = false;
  m_effect = kDropNone;
  m_autoScroll.Stop();
  m_autoScrolling = false;
  m_layout->ShowGapIndex(0);
  Refresh(false);
  return 0;
}

int CThumbListView::OnDropList() { return 0; }

// Stops scrolling before the drop is handled. The effect starts as the one last shown while
// dragging, and a drag in progress on a list with LI_ACCEPT_DRAGDROP replaces it with
// PerformDrop's answer, or none if the drop is refused.
unsigned CThumbListView::OnDropExList(const wxPoint& point) {
  m_autoScrolling = false;
  m_autoScroll.Stop();
  m_buttonDown = false;
  m_layout->ShowGapIndex(0);
  unsigned effect = m_effect;
  if (m_dragging && (m_info.dwFlags & LI_ACCEPT_DRAGDROP)) effect = AcceptDrop() ? PerformDrop(point) : kDropNone;
  m_dragging = false;
  Refresh(false);
  return effect;
}

// The default leaves the work to the parent and reports no effect, so the source sees neither a
// copy nor a move.
unsigned CThumbListView::PerformDrop(const wxPoint&) {
  Tell(kMsgPerformDrop);
  return kDropNone;
}

int CThumbListView::AcceptDragEnter() { return 1; }
int CThumbListView::AcceptDragOver() { return 1; }
int CThumbListView::AcceptDrop() { return 1; }
int CThumbListView::AcceptDragScroll() { return 1; }

void CThumbListView::ClearGapAndHighlight() {
  m_layout->ShowGapIndex(0);
  m_layout->SetHighLightIndex(-1);
  Refresh(false);
}

int CThumbListView::OnItemsMovedOut() { return 1; }

// A point beside the items, on a thumbnail or on its label leads to a different hook. The text is
// cleared first, so a hook that adds nothing means an empty tip.
void CThumbListView::OnNeedToolTipText(const wxPoint& point, std::string& text) {
  text.clear();
  const int k = HitTest(point);
  const int label = m_layout->LabelHitTest(POINT{point.x, point.y});
  if (k < 0)
    GetEmptyTipText(point, text);
  else if (label < 0)
    GetItemTipText(k, text);
  else
    GetLabelTipText(label, text);
}

void CThumbListView::OnLabelEditChange() {}
// Removes the field without storing its text, so LabelEditText has to be read before this runs.
void CThumbListView::OnLabelEditKillFocus() { DestroyLabelEditor(); }
void CThumbListView::OnLabelEditSetFocus() {}
void CThumbListView::OnLabelEditMaxText() {}

}  // namespace klcutcf::ui
