/*
 * Shows the items of one folder as a report with columns or as a grid of thumbnails, and turns
 * keys, mouse, menus and drags into selection changes and file operations. The model owns the
 * items; the list keeps indexes beside it (selection, focus, cut marks, scaled pictures), which
 * hold only until the model's order or size changes and the list is synchronised with it again.
 * The thumbnail view changes the selection object and pushes it into the control, whereas in the
 * report view the control's events are read back into that object. News for the main window goes
 * out as posted messages.
 */
#include "browserui/BrowserList.h"

#include "platform/ResourceLibrary.h"
#include "platform/ResourceUi.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <wx/dcbuffer.h>
#include <wx/dnd.h>
#include <wx/display.h>
#include <wx/eventfilter.h>
#include <wx/menu.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "appcommon/AppText.h"
#include "appcommon/DropFiles.h"
#include "appcore/AppResources.h"
#include "appcore/FileKinds.h"
#include "appcore/SizeText.h"
#include "browser/BrowserItem.h"
#include "browser/FolderModel.h"
#include "browserui/ColumnChooserDlg.h"
#include "browserui/FileClipboard.h"
#include "browserlist/FileTransfer.h"
#include "browserui/IconCache.h"
#include "browserlist/InvertTables.h"
#include "browserlist/ThumbMarks.h"
#include "browserlist/ThumbTip.h"
#include "browserlist/LabelRules.h"
#include "browserlist/NameBetween.h"
#include "platform/Files.h"
#include "platform/LastError.h"
#include "platform/TextCodec.h"
#include "platform/ui/DibImage.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/ui/TextLayouts.h"
#include "platform/ui/ToolkitIds.h"
#include "platform/ResourceBlob.h"
#include "platform/ui/WindowSystem.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsPath.h"
#include "vfs/VfsTypes.h"

namespace fs = std::filesystem;
using namespace browserui;

namespace {

// The common library's "not enough memory" text, shown when a drag's file
// list cannot be made.
constexpr UINT kIdsOutOfMemory = 1001;

// The list built last. The destructor clears it only while it still points at the list being
// destroyed, so a newer list stays reachable; it is null before the first list and after the last
// one registered here is gone.
CBrowserList* g_list = nullptr;

// What the in-place name box needs beside its text: the entry's padding,
// border and caret.
constexpr int kEditorPadding = 24;

// Reads no further than 260 bytes, so a name that fills its field without a closing zero still
// ends there.
std::string ItemName(const BROWSERITEM& item) { return std::string(item.szName, strnlen(item.szName, 260)); }

// The parent entry is told by its name alone, not by its kind; the code below leaves it out of
// select all, renaming, reordering and the file menu.
bool IsParent(const BROWSERITEM& item) { return ItemName(item) == ".."; }

void ShowText(UINT id, UINT type) {
  // An id without a text in the resources shows as its number instead of an empty box. The
  // temporary number string lives until the call has returned, so handing out its characters is
  // valid.
  const std::string text = appcore::LoadAppString(id);
  ::MessageBox(nullptr, text.empty() ? std::to_string(id).c_str() : text.c_str(), nullptr, type);
}

// Colours of the rank marks 1, 2 and 3.
const wxColour kRankColours[3] = {wxColour(230, 160, 20), wxColour(60, 150, 60), wxColour(50, 110, 200)};

}  // namespace

// ---------------------------------------------------------------------------
// The small pale yellow window that tells about the item under the mouse.
class CThumbTipWnd : public wxPopupWindow {
 public:
  // The paint handler draws what ShowLines stored, from 3 pixels in and 2 down, which matches the
  // 6 and 4 pixels ShowLines adds to the measured size. An empty line takes the height of "Ag" in
  // both places; three lines of 15 pixels start at 2, 17 and 32 in a window 49 high.
  explicit CThumbTipWnd(wxWindow* parent) : wxPopupWindow(parent, wxBORDER_SIMPLE) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetBrush(wxBrush(wxColour(0xFF, 0xFF, 0xD2)));
      dc.SetPen(*wxTRANSPARENT_PEN);
      dc.DrawRectangle(GetClientSize());
      dc.SetFont(font_);
      dc.SetTextForeground(*wxBLACK);
      int y = 2;
      for (const wxString& line : lines_) {
        dc.DrawText(line, 3, y);
        y += dc.GetTextExtent(line.empty() ? wxString("Ag") : line).y;
      }
    });
  }
  // Stores the lines and the font before showing, because the paint handler has no other source
  // for them. The width is that of the longest line and the height the sum of the lines, measured
  // with the same font that draws them.
  void ShowLines(const std::vector<std::string>& lines, const wxFont& font, const wxPoint& screenPoint) {
    lines_.clear();
    font_ = font;
    wxClientDC dc(this);
    dc.SetFont(font);
    int width = 0, height = 0;
    for (const std::string& l : lines) {
      lines_.push_back(wxString::FromUTF8(l));
      const wxSize s = dc.GetTextExtent(lines_.back().empty() ? wxString("Ag") : lines_.back());
      width = std::max(width, s.x);
      height += s.y;
    }
    // A point that lies on no display is placed as if it were on the first one, since wxNOT_FOUND
    // is no valid display number.
    const int display = wxDisplay::GetFromPoint(screenPoint);
    const wxRect screen = wxDisplay(display == wxNOT_FOUND ? 0 : display).GetGeometry();
    const browserui::Rect r = PlaceTip(screenPoint.x, screenPoint.y, width + 6, height + 4,
                                       {screen.x, screen.y, screen.width, screen.height}, wxDisplay::GetCount() == 1);
    SetSize(r.x, r.y, r.width, r.height);
    Show();
    Refresh();
  }

 private:
  std::vector<wxString> lines_;
  wxFont font_;
};

// ---------------------------------------------------------------------------
// The tip is a popup above every window, menus and dialogs included: it goes
// when a menu opens (the menu bar's, a right-click menu, by mouse or key)
// and when the list's window stops being the active one (a dialog, a
// preview, a message), and waits to show until that window is active again.
class CThumbTipGuard : public wxEventFilter {
 public:
  // The filter is registered for exactly as long as this object lives. It holds a bare pointer to
  // the list, so the list's destructor drops the guard before the rest of the list goes.
  explicit CThumbTipGuard(CBrowserList* list) : list_(list) { wxEvtHandler::AddFilter(this); }
  ~CThumbTipGuard() override { wxEvtHandler::RemoveFilter(this); }
  CThumbTipGuard(const CThumbTipGuard&) = delete;
  CThumbTipGuard& operator=(const CThumbTipGuard&) = delete;

  // Sees events before their own handlers do and returns Event_Skip, so they all go on as usual;
  // it just watches. Activation counts for the list's own top-level window alone: a dialog's
  // activation event has another object, but the loss of activation it causes in the list's window
  // arrives here.
  int FilterEvent(wxEvent& event) override {
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_MENU_OPEN) {
      list_->DropThumbTip();
    } else if (type == wxEVT_ACTIVATE && event.GetEventObject() == wxGetTopLevelParent(list_)) {
      // The tip timer reads this flag when it fires, which keeps a tip from appearing over a
      // dialog that opened during the wait.
      list_->windowActive_ = static_cast<wxActivateEvent&>(event).GetActive();
      if (!list_->windowActive_) list_->DropThumbTip();
    }
    return Event_Skip;
  }

 private:
  CBrowserList* list_;
};

// ---------------------------------------------------------------------------
// The thumbnail view's window: paints the list's cells, and takes the keys
// and the mouse while the thumbnail view is shown.
class CThumbView : public wxWindow {
 public:
  // wxWANTS_CHARS brings the arrow keys and Enter here instead of leaving them to dialog
  // navigation. The paint background style stops the toolkit from erasing first, since OnPaint
  // covers the whole updated area itself.
  explicit CThumbView(CBrowserList* list)
      : wxWindow(list, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxWANTS_CHARS | wxBORDER_NONE,
                 "CThumbView"),
        list_(list) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CThumbView::OnPaint, this);
    // The width decides how many cells fit in a row, so it goes to the geometry first; the
    // scrollbar's range and the model's page estimate are worked out from it.
    Bind(wxEVT_SIZE, [this](wxSizeEvent&) {
      list_->geo_.SetClientWidth(GetClientSize().x);
      list_->UpdateScrollbar();
      list_->UpdateVisibleCapacity();
      Refresh(false);
    });
    Bind(wxEVT_SCROLLWIN_TOP, &CThumbView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_BOTTOM, &CThumbView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEUP, &CThumbView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_LINEDOWN, &CThumbView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEUP, &CThumbView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_PAGEDOWN, &CThumbView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBTRACK, &CThumbView::OnScroll, this);
    Bind(wxEVT_SCROLLWIN_THUMBRELEASE, &CThumbView::OnScroll, this);
    Bind(wxEVT_MOUSEWHEEL, [this](wxMouseEvent& e) {
      // Turning the wheel one notch away from the user gives 120 / 120, so lines is -1 and the
      // view goes up by half a row: with rows 150 pixels apart, by 75. The lower bound of 1 keeps
      // a zero delta from dividing.
      const int lines = -e.GetWheelRotation() / std::max(1, e.GetWheelDelta());
      list_->ScrollTo(list_->scrollTop_ + lines * list_->geo_.Spacing().height / 2);
    });
    tipTimer_.SetOwner(this);
    // The pointer may have moved on or the window lost its activation during the wait, so both are
    // checked again. When nothing is hovered both sides of the comparison can be -1; ShowThumbTip
    // turns that index away.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
      const wxPoint p = ScreenToClient(wxGetMousePosition());
      if (list_->windowActive_ && GetClientRect().Contains(p) && Hit(p) == list_->tipHovered_)
        list_->ShowThumbTip(list_->tipHovered_);
    });
    // Leaving forgets the hovered item too, so coming back to the same item starts a new wait in
    // OnMotion.
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { list_->DropThumbTip(); });
    Bind(wxEVT_RIGHT_DOWN, [this](wxMouseEvent&) { list_->HideThumbTip(); });
    Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& e) { list_->ShowContextMenu(this, e.GetPosition(), Hit(e.GetPosition())); });
    Bind(wxEVT_LEFT_DOWN, &CThumbView::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CThumbView::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CThumbView::OnDoubleClick, this);
    Bind(wxEVT_MOTION, &CThumbView::OnMotion, this);
    Bind(wxEVT_KEY_DOWN, &CThumbView::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CThumbView::OnChar, this);
  }

 public:
  // Everything that changes what the view shows asks for a repaint through
  // here: the part asked for is drawn again into the kept picture of the view.
  void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override {
    // RedrawItem's RefreshRect ends up here with its rectangle, so one changed item costs one
    // cell. Without a rectangle the kept picture counts as worthless and OnPaint composes all of
    // it again.
    if (rect) stale_.Union(*rect);
    else viewOk_ = false;
    wxWindow::Refresh(eraseBackground, rect);
  }

  // The view's content moved by `dy` pixels (the list scrolled): the kept
  // picture moves with it and only the uncovered band is drawn anew. The
  // kept picture is a ring of rows, so moving it is turning the ring: no
  // pixel is copied, and the band is drawn over the rows that scrolled out.
  void ScrollContent(int dy) {
    // A positive `dy` moves the content down, as when scrolling towards the top. If the kept
    // picture is out of date, has another size, or would move by a full view height, nothing of it
    // can be reused. That last test also catches a view of height 0, before the modulo below would
    // divide by it.
    const wxSize client = GetClientSize();
    if (!viewOk_ || view_.GetWidth() != client.x || view_.GetHeight() != client.y || std::abs(dy) >= client.y) {
      Refresh(false);
      return;
    }
    // With a view 400 high, ring_ 0 and dy -50 (scrolled down by 50) ring_ becomes 50: window row
    // 0 is now picture row 50. The second modulo step brings a negative remainder back into 0 to
    // 399.
    ring_ = ((ring_ - dy) % client.y + client.y) % client.y;
    // Follows the list's new scroll position, so that OnPaint finds both equal and does not take
    // the move for an unknown change that needs a full repaint.
    viewTop_ -= dy;
    // Parts still waiting to be drawn move with the content, and they must do so before the
    // uncovered band is added, since the band is already in the new coordinates. In the example
    // above the band is rows 350 to 399.
    if (stale_.IsOk() && !stale_.IsEmpty()) stale_.Offset(0, dy);
    stale_.Union(wxRect(0, dy > 0 ? 0 : client.y + dy, client.x, std::abs(dy)));
    // Every pixel on screen has moved, so the whole window must be copied again. The base class is
    // called on purpose: the override above would mark the kept picture as worthless and undo the
    // saving.
    wxWindow::Refresh(false);
  }

 private:
  void OnPaint(wxPaintEvent&) {
    // The view is composed off-screen and copied at once, so that frames,
    // pictures and labels appear together without flicker. The composed
    // picture is kept: a paint draws only what changed since, or what a
    // scroll uncovered, and copies the rest.
    wxPaintDC dc(this);
    const wxRect client(GetClientSize());
    // The update region's bounding box is enough here, as copying a little more than needed from
    // the kept picture does no harm.
    const wxRect update = GetUpdateRegion().GetBox().Intersect(client);
    if (update.IsEmpty()) return;
    // A scroll position changed other than through ScrollContent: all again.
    if (viewTop_ != list_->scrollTop_) viewOk_ = false;
    viewTop_ = list_->scrollTop_;
    if (!viewOk_ || view_.GetWidth() != client.width || view_.GetHeight() != client.height) {
      // A new bitmap is made only when the size differs; otherwise the old one is drawn over.
      // Fresh rows have no turn yet, so ring_ starts at 0 again with the new bitmap.
      if (!view_.IsOk() || view_.GetWidth() != client.width || view_.GetHeight() != client.height) {
        view_ = wxBitmap(client.width, client.height, 24);
        ring_ = 0;
      }
      stale_ = wxRegion(client);
      viewOk_ = true;
    }
    // The region is cut to the window, because parts moved by ScrollContent may lie outside it and
    // have no rows in the picture.
    if (stale_.IsOk() && !stale_.IsEmpty() && stale_.Intersect(client) && !stale_.IsEmpty()) {
      // A bitmap may be selected into one memory DC at a time. This one ends with the block,
      // before the second one below takes the same bitmap for copying.
      wxMemoryDC mem(view_);
      for (wxRegionIterator part(stale_); part; ++part) {
        // Drawn in the window's coordinates, moved down the ring.
        ForEachRingPiece(part.GetRect(), [&](const wxRect& piece, int shift) {
          mem.SetDeviceOrigin(0, shift);
          mem.SetClippingRegion(piece);
          list_->PaintThumbnails(mem, piece);
          mem.DestroyClippingRegion();
        });
      }
    }
    // The stale parts are in the kept picture now, even those outside this paint's update area; a
    // later paint finds them there and merely copies them.
    stale_.Clear();
    wxMemoryDC mem(view_);
    ForEachRingPiece(update, [&](const wxRect& piece, int shift) {
      dc.Blit(piece.x, piece.y, piece.width, piece.height, &mem, piece.x, piece.y + shift);
    });
    ++list_->windowPaints_;
    list_->ReportPaint();
  }

  // Calls `f` for the parts of window rectangle `r` that lie in one run of
  // the kept picture's rows, each with how far down the picture it lies.
  template <typename F>
  void ForEachRingPiece(const wxRect& r, F&& f) const {
    // With a picture 400 high and ring_ 50, wrap is 350. Window rows 300 to 399 split in two: 300
    // to 349 with shift 50 lie at picture rows 350 to 399, and 350 to 399 with shift -350 lie at
    // picture rows 0 to 49. A rectangle on one side of wrap gives a single call.
    const int wrap = view_.GetHeight() - ring_;  // the first window row stored at the picture's top
    const int top = r.y, bottom = r.y + r.height;
    if (top < std::min(bottom, wrap)) f(wxRect(r.x, top, r.width, std::min(bottom, wrap) - top), ring_);
    if (std::max(top, wrap) < bottom)
      f(wxRect(r.x, std::max(top, wrap), r.width, bottom - std::max(top, wrap)), ring_ - view_.GetHeight());
  }

  // Works out the wanted top and leaves the limits to ScrollTo, which is why the jump to the end
  // may ask for a huge position and a line up from the top may go negative. Dragging the thumb and
  // letting it go both use the event's position.
  void OnScroll(wxScrollWinEvent& e) {
    const int page = GetClientSize().y;
    const int line = list_->geo_.Spacing().height;
    int top = list_->scrollTop_;
    const wxEventType t = e.GetEventType();
    if (t == wxEVT_SCROLLWIN_TOP) top = 0;
    else if (t == wxEVT_SCROLLWIN_BOTTOM) top = INT32_MAX / 2;
    else if (t == wxEVT_SCROLLWIN_LINEUP) top -= line;
    else if (t == wxEVT_SCROLLWIN_LINEDOWN) top += line;
    else if (t == wxEVT_SCROLLWIN_PAGEUP) top -= page;
    else if (t == wxEVT_SCROLLWIN_PAGEDOWN) top += page;
    else top = e.GetPosition();
    list_->ScrollTo(top);
  }

  // Turns a window point into a content point by adding the scroll position. A negative result
  // means no item lies there, which the callers test for.
  int32_t Hit(const wxPoint& p) const {
    return list_->geo_.HitTest(p.x, p.y + list_->scrollTop_, static_cast<int32_t>(list_->GetItemCount()));
  }

  void OnLeftDown(wxMouseEvent& e) {
    list_->HideThumbTip();
    SetFocus();
    // A press beside the name box accepts the typed name. Taking the focus above also makes the
    // box queue a commit of its own; that one finds no editor any more and does nothing.
    if (list_->IsLabelEditing()) list_->EndLabelEdit(true);
    const int32_t hit = Hit(e.GetPosition());
    pressed_ = -1;
    if (hit < 0) {
      // A press on empty ground clears the selection unless Shift or Ctrl is held, so a slip while
      // gathering items does not lose them.
      if (!e.ShiftDown() && !e.ControlDown()) list_->DeselectAll();
      list_->UserSelectionChanged();
      return;
    }
    if (e.ShiftDown() && !e.ControlDown()) {
      // The range runs from the anchor to the pressed item in either direction: anchor 7 and a
      // press on 3 select 3 to 7 with the focus on 3.
      list_->SelectRange(std::min(list_->sel_.Anchor(), hit), std::max(list_->sel_.Anchor(), hit), hit);
    } else if (e.ControlDown()) {
      list_->SetState(hit, !list_->sel_.IsSelected(hit));
      list_->sel_.SetFocus(hit);
      list_->sel_.SetAnchor(hit);
      Refresh(false);
    } else {
      if (!list_->sel_.IsSelected(hit)) {
        list_->SelectOnly(hit);
      } else {
        // A press on a selected item may start a drag; the release selects it alone.
        list_->sel_.SetFocus(hit);
        list_->sel_.SetAnchor(hit);
        releaseSelects_ = true;
      }
      // Arms a drag for a plain press. After a Shift or Ctrl press pressed_ stays -1, so OnMotion
      // starts nothing.
      pressed_ = hit;
      pressPoint_ = e.GetPosition();
    }
    list_->PushStatesToControl();
    list_->UserSelectionChanged();
  }

  void OnLeftUp(wxMouseEvent&) {
    // A drag that has begun cleared both fields in OnMotion, so the dragged group stays selected.
    // Without a drag the release narrows the group to the pressed item.
    if (releaseSelects_ && pressed_ >= 0) list_->SelectOnly(pressed_);
    releaseSelects_ = false;
    pressed_ = -1;
    list_->UserSelectionChanged();
  }

  void OnMotion(wxMouseEvent& e) {
    if (!e.LeftIsDown()) {
      const int32_t hit = Hit(e.GetPosition());
      // Acts only when the item under the pointer changes: moving about within one item neither
      // hides its tip nor starts the 600 millisecond wait again.
      if (hit != list_->tipHovered_) {
        list_->HideThumbTip();
        list_->tipHovered_ = hit;
        if (hit >= 0) tipTimer_.StartOnce(600);
      }
      return;
    }
    if (pressed_ < 0) return;
    const wxPoint d = e.GetPosition() - pressPoint_;
    // The distance is the sum of both directions, so a shaky click is no drag: 3 across and 1 down
    // is 4 and waits, 3 across and 2 down is 5 and starts.
    if (std::abs(d.x) + std::abs(d.y) < 5) return;
    // The press is forgotten before BeginDrag, which returns only when the whole drag is over.
    pressed_ = -1;
    releaseSelects_ = false;
    list_->BeginDrag();
  }

  void OnDoubleClick(wxMouseEvent& e) {
    const int32_t hit = Hit(e.GetPosition());
    if (hit < 0) return;
    // Sends the event the control itself sends for an activated row, so that one handler serves
    // both views. The item index, id and name are filled in as a handler of that event expects.
    wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list_->GetId());
    activated.SetEventObject(list_);
    activated.m_itemIndex = hit;
    activated.m_item.SetId(hit);
    activated.m_item.SetText(wxString::FromUTF8(list_->NameAt(hit)));
    list_->GetEventHandler()->ProcessEvent(activated);
  }

  void OnKeyDown(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    // Arrow and paging keys are used up here, even when the focus cannot move. In an empty list
    // the call returns false and the key travels on.
    if (list_->HandleNavigationKey(key, e.ShiftDown(), e.ControlDown())) return;
    if (key == WXK_DELETE) {
      list_->DeleteSelected(e.ShiftDown());
    } else if (key == WXK_F2) {
      list_->RenameFocused();
    } else if (e.ControlDown() && (key == 'C' || key == 'X' || key == 'V' || key == 'A')) {
      if (key == 'C') list_->CopySelected();
      if (key == 'X') list_->CutSelected();
      if (key == 'V') list_->PasteFiles();
      if (key == 'A') list_->SelectAll();
    } else if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
      const int32_t f = list_->GetFocusIndex();
      if (f >= 0) {
        wxListEvent activated(wxEVT_LIST_ITEM_ACTIVATED, list_->GetId());
        activated.SetEventObject(list_);
        activated.m_itemIndex = f;
        activated.m_item.SetId(f);
        activated.m_item.SetText(wxString::FromUTF8(list_->NameAt(f)));
        list_->GetEventHandler()->ProcessEvent(activated);
      }
    } else {
      // Skipping is what lets the toolkit make a character event from the key; without it OnChar
      // would not hear letters and type-ahead would stop working.
      e.Skip();
    }
  }

  void OnChar(wxKeyEvent& e) {
    const wxChar ch = e.GetUnicodeKey();
    // Alt with a letter belongs to the menu bar's mnemonics, not type-ahead.
    if (ch == WXK_NONE || ch < 32 || e.AltDown()) {
      // Keys without a character and control codes below 32 go on to other handlers as well; the
      // rest is type-ahead text.
      e.Skip();
      return;
    }
    list_->TypeAheadChar(static_cast<char32_t>(ch), e.ControlDown(), e.ShiftDown());
  }

  CBrowserList* list_;
  wxTimer tipTimer_;
  // The view as last painted (client size, at the list's scroll position),
  // its row that shows at the window's top, and the parts of it to draw again.
  wxBitmap view_;
  // Picture row shown at the window's top, from 0 to the picture's height less 1.
  int ring_ = 0;
  wxRegion stale_;
  // Scroll position the kept picture was made for. OnPaint compares it with the list's own to
  // notice a change that did not come through ScrollContent.
  int viewTop_ = 0;
  bool viewOk_ = false;
  // Item of a plain press that may still become a drag, or -1.
  int32_t pressed_ = -1;
  wxPoint pressPoint_;
  // Set while a press on an already selected item waits: the release selects that item alone, a
  // drag takes the whole group.
  bool releaseSelects_ = false;
};

// ---------------------------------------------------------------------------
// The list's drop target: file lists from anywhere; the list's own items
// dragged over file items reorder.
class CBrowserDropTarget : public wxFileDropTarget {
 public:
  explicit CBrowserDropTarget(CBrowserList* list) : list_(list) {}

  wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override {
    list_->ClearDropHilite(-1);
    // The button is noted on entering, since at the time of the drop it has already been let go.
    rightButton_ = wxGetMouseState().RightIsDown();
    return OnDragOver(x, y, def);
  }

  // Collects the facts of the moment into one state, moves the highlight, and lets DragOverEffect
  // decide from the state. The effect is kept in effect_, because OnDropFiles acts on the last one
  // shown to the user.
  wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override {
    DragOverState s;
    s.hasFiles = true;
    s.folderShown = !list_->FolderPath().empty();
    s.fromList = list_->draggingFromList_;
    s.ctrl = wxGetKeyState(WXK_CONTROL);
    s.canReorder = list_->canReorder_;
    s.draggedCount = static_cast<int32_t>(list_->dragged_.size());
    // Scrolls before the hit test, as scrolling changes which item lies under the pointer.
    AutoScroll(y);
    const int32_t over = HitAt(x, y);
    s.overItem = over;
    if (over >= 0) {
      const std::string name = list_->NameAt(over);
      s.overFolder = IsFolder(over);
      s.folderRefused = name == ".." || platform::EqualsNoCase(name, "Recycled");
    }
    if (s.overFolder) {
      Hilite(over, -1);
    } else if (!s.fromList || over < 0) {
      Hilite(-1, -1);
    } else if (s.canReorder) {
      // The list's own items over a file mean a place between two items. The half of the cell
      // under the pointer picks the side, and the pair of neighbours is highlighted as the gap.
      const auto [a, b] = InsertionPair(over, RightHalf(over, x), static_cast<int32_t>(list_->GetItemCount()));
      Hilite(a, b);
      // Tells the decision that the gap borders on the one item being dragged. The count is tested
      // first, so the first element is read only when there is one.
      s.singleDraggedIsHighlighted =
          s.draggedCount == 1 && (list_->dragged_[0] == a || list_->dragged_[0] == b);
    }
    effect_ = DragOverEffect(s);
    return effect_ == DropEffect::Move ? wxDragMove : effect_ == DropEffect::Copy ? wxDragCopy : wxDragNone;
  }

  void OnLeave() override { list_->ClearDropHilite(-1); }

  bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override {
    std::vector<std::string> files;
    if (const std::vector<std::string>* listed = RunningListDragFiles()) {
      files = *listed;
    } else {
      for (const wxString& n : names) files.push_back(n.utf8_string());
    }
    // Reads the gap before the highlight is cleared. With the highlight at 3 and 4 the pair is 3
    // and 4; with one end unset, as in 5 and -1, both become 5, which later means the very start
    // or end of the list; with neither set both are -1 and DropReorder refuses.
    const int32_t lo = std::min(list_->hilite_[0] < 0 ? list_->hilite_[1] : list_->hilite_[0], list_->hilite_[1] < 0 ? list_->hilite_[0] : list_->hilite_[1]);
    const int32_t hi = std::max(list_->hilite_[0], list_->hilite_[1]);
    list_->ClearDropHilite(-1);
    const int32_t over = HitAt(x, y);
    if (effect_ == DropEffect::None) return false;
    const bool onFolder = over >= 0 && IsFolder(over);
    // Own items dropped on a file: copying makes duplicates beside the originals (target -2),
    // moving changes the order. Drops on a folder or from elsewhere go on below as ordinary file
    // transfers.
    if (!onFolder && over >= 0 && list_->draggingFromList_) {
      if (effect_ == DropEffect::Copy) return list_->DropFiles(files, -2, false);
      return list_->DropReorder(list_->dragged_, lo, hi);
    }
    if (rightButton_) {
      // A right-button drag asks with the drop menu once the drop is over.
      list_->AskDropMenu(files, onFolder ? over : -1, effect_ == DropEffect::Move);
      return true;
    }
    return list_->DropFiles(files, onFolder ? over : -1, effect_ == DropEffect::Move);
  }

  DropEffect LastEffect() const { return effect_; }

 private:
  int32_t HitAt(wxCoord x, wxCoord y) const {
    if (list_->IsIconView()) {
      return list_->geo_.HitTest(x, y + list_->scrollTop_, static_cast<int32_t>(list_->GetItemCount()));
    }
    // The report view asks the control, and a point that is not on an item counts as no item.
    int flags = 0;
    const long hit = list_->HitTest(wxPoint(x, y), flags);
    return hit >= 0 && (flags & wxLIST_HITTEST_ONITEM) ? static_cast<int32_t>(hit) : -1;
  }
  // A cell at 100 with width 120 has its right half from 160 on. Vertical scrolling does not
  // matter to a horizontal test, and report rows have no halves.
  bool RightHalf(int32_t index, wxCoord x) const {
    if (!list_->IsIconView()) return false;
    const Rect cell = list_->geo_.Cell(index);
    return x >= cell.x + cell.width / 2;
  }
  bool IsFolder(int32_t index) const {
    CFolderModel* m = list_->model_;
    if (!m) return false;
    // The model may hand over null for an index it no longer has, so the item is tested before its
    // kind.
    return m->WithItem(index, [](const BROWSERITEM* item) { return item && item->nKind == BI_KIND_FOLDER; });
  }
  void Hilite(int32_t a, int32_t b) {
    // Drag events come in quick succession; leaving early for an unchanged pair avoids repainting
    // the same cells each time. RedrawItem ignores an end that is -1.
    if (a == list_->hilite_[0] && b == list_->hilite_[1]) return;
    list_->ClearDropHilite(-1);
    list_->hilite_[0] = a;
    list_->hilite_[1] = b;
    list_->RedrawItem(a);
    list_->RedrawItem(b);
  }
  // Runs with each drag-over event, so holding the pointer near an edge keeps the view moving by
  // half a row at a time. In a view 600 high the zones are above row 20 and below row 570;
  // ScrollTo stops at the ends.
  void AutoScroll(wxCoord y) {
    if (!list_->IsIconView()) return;
    const int h = list_->thumbView_->GetClientSize().y;
    const int line = list_->geo_.Spacing().height / 2;
    if (y < 20 && list_->scrollTop_ > 0) list_->ScrollTo(list_->scrollTop_ - line);
    else if (y > h - 30) list_->ScrollTo(list_->scrollTop_ + line);
  }

  CBrowserList* list_;
  DropEffect effect_ = DropEffect::None;
  bool rightButton_ = false;
};

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBrowserList, platform::ui::MessageTarget)
  ON_MESSAGE(WM_VMB_THUMBREADY, OnThumbReady)
  ON_MESSAGE(WM_VMB_FOLDERCHANGED, OnFolderChanged)
END_MESSAGE_MAP()

CBrowserList::CBrowserList(wxWindow* parent, wxWindowID id)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize,
                 wxLC_REPORT | wxLC_VIRTUAL | wxLC_EDIT_LABELS | wxBORDER_NONE, wxDefaultValidator, "CBrowserList"),
      platform::ui::MessageTarget("CBrowserList"),
      texts_(std::make_unique<platform::ui::CTextLayouts>()) {
  AttachWindow(this);
  g_list = this;
  back_ = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
  text_ = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
  cell_ = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
  selection_ = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
  selectionText_ = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
  labelFont_ = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
  parentLabel_ = appcore::LoadAppString(IDS_PARENTLABEL);
  if (parentLabel_.empty()) parentLabel_ = "..";

  columns_.SetTitles(SplitTitles(appcore::LoadAppString(IDS_COLUMNTITLES)));
  // Titles are looked up by column id, so there must be one for every id. With five titles in the
  // resources, ids 5 and up get "#5", "#6" and so on instead of an index past the end.
  if (columns_.Titles().size() < static_cast<size_t>(kColumnCount)) {
    std::vector<std::string> titles = columns_.Titles();
    for (size_t i = titles.size(); i < static_cast<size_t>(kColumnCount); ++i) {
      char title[16];
      std::snprintf(title, sizeof title, "#%zu", i);
      titles.emplace_back(title);
    }
    columns_.SetTitles(std::move(titles));
  }
  columns_.Load();
  InsertColumns();
  // SetImageList leaves the ownership with the icon store, which the thumbnail view and other
  // lists may share; the control does not delete it.
  SetImageList(&CIconCache::Instance().SmallList(), wxIMAGE_LIST_SMALL);

  thumbView_ = new CThumbView(this);
  tipGuard_ = std::make_unique<CThumbTipGuard>(this);
  // A window owns the drop target it is given, so the list, its rows and the thumbnail view get
  // one each. They share the highlight and drag state, which lives in the list.
  SetDropTarget(new CBrowserDropTarget(this));
  // The control's own window of rows (beside its header).
  for (wxWindow* child : GetChildren()) {
    // The rows window is found by its class name. Where the control has no such child, the list
    // itself takes its place, and code using rows_ need not care.
    if (child != thumbView_ && wxString(child->GetClassInfo()->GetClassName()) == "wxListMainWindow") rows_ = child;
  }
  if (!rows_) rows_ = this;
  // The report view's rows take drops too.
  rows_->SetDropTarget(new CBrowserDropTarget(this));
  thumbView_->SetDropTarget(new CBrowserDropTarget(this));

  Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
    e.Skip();
    LayoutThumbView();
  });
  Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& e) { SortByDisplayColumn(e.GetColumn()); });
  Bind(wxEVT_LIST_COL_RIGHT_CLICK, [this](wxListEvent& e) {
    // The header menu: sort by the column either way, or choose the columns.
    if (e.GetColumn() >= 0) headerColumn_ = e.GetColumn();
    wxMenu menu;
    menu.Append(ID_SORT_ASCENDING, "Sort &Ascending");
    menu.Append(ID_SORT_DESCENDING, "Sort &Descending");
    menu.AppendSeparator();
    menu.Append(ID_CHOOSE_COLUMNS, "&Choose Columns...");
    const int chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(wxGetMousePosition()));
    if (chosen == ID_SORT_ASCENDING || chosen == ID_SORT_DESCENDING) OnSortHeader(chosen == ID_SORT_ASCENDING);
    else if (chosen == ID_CHOOSE_COLUMNS) OnChooseColumns();
  });
  // The next three handlers take the control's states over in the report view alone. In the
  // thumbnail view the selection object leads, and during a push the events are echoes of states
  // being set one by one; reading them back would lose those not yet pushed.
  Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
    e.Skip();
    if (!iconView_ && !pushingStates_) ReadStatesFromControl();
  });
  Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent& e) {
    e.Skip();
    if (!iconView_ && !pushingStates_) ReadStatesFromControl();
  });
  Bind(wxEVT_LIST_ITEM_FOCUSED, [this](wxListEvent& e) {
    e.Skip();
    if (!iconView_ && !pushingStates_) ReadStatesFromControl();
  });
  Bind(wxEVT_LIST_BEGIN_DRAG, [this](wxListEvent&) { BeginDrag(); });
  Bind(wxEVT_LIST_BEGIN_LABEL_EDIT, [this](wxListEvent& e) {
    // Our own editor does the editing in both views.
    e.Veto();
    RenameFocused();
  });
  // The report view's keys follow the same grid rules as the thumbnails.
  rows_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    if (HandleNavigationKey(key, e.ShiftDown(), e.ControlDown())) return;
    if (key == WXK_DELETE) DeleteSelected(e.ShiftDown());
    else if (key == WXK_F2) RenameFocused();
    else e.Skip();
  });
  Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, [this](wxListEvent& e) {
    ShowContextMenu(rows_, rows_->ScreenToClient(wxGetMousePosition()), static_cast<int32_t>(e.GetIndex()));
  });
  rows_->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
    e.Skip();
    // Deferred until the control has finished with the click itself, so that the states read are
    // those after it.
    CallAfter([this] { ReadStatesFromControl(); UserSelectionChanged(); });
  });
  rows_->Bind(wxEVT_CHAR, [this](wxKeyEvent& e) {
    const wxChar ch = e.GetUnicodeKey();
    if (ch == WXK_NONE || ch < 32 || e.AltDown()) {
      e.Skip();
      return;
    }
    TypeAheadChar(static_cast<char32_t>(ch), e.ControlDown(), e.ShiftDown());
  });
  // Comes last, since it lays out and paints through the thumbnail view created above.
  SetIconView(true);
}

CBrowserList::~CBrowserList() {
  // The control's own destruction still sends item events; nothing of this
  // object may hear them any more.
  SetEvtHandlerEnabled(false);
  // Unregisters the event filter while the list is still whole, because the filter reaches into
  // the list on menu and activation events.
  tipGuard_.reset();
  // When rows_ is the list itself, its handlers were already switched off above.
  if (rows_ && rows_ != this) rows_->SetEvtHandlerEnabled(false);
  if (thumbView_) thumbView_->SetEvtHandlerEnabled(false);
  if (editor_) editor_->SetEvtHandlerEnabled(false);
  columns_.Save();
  if (g_list == this) g_list = nullptr;
  DestroyHandle();
}

CBrowserList* CBrowserList::Instance() { return g_list; }

// The model learns the picture size before the list shows its items, so that thumbnails are asked
// for at the size they are drawn. A null model is allowed and gives an empty list.
void CBrowserList::SetModel(CFolderModel* model) {
  model_ = model;
  if (model_) model_->SetCellSize({geo_.ImageArea().width, geo_.ImageArea().height});
  SyncWithModel(true, true);
}

wxWindow* CBrowserList::GetThumbWindow() const { return thumbView_; }

// The main window's handle is looked up on first use and then kept. Where no surrounding window
// takes messages, a folder change is posted to the list itself and ends in OnFolderChanged, while
// other news is dropped.
void CBrowserList::PostToMain(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!mainWnd_) {
    // The main window is the frame around the list, when it hears messages.
    if (auto* target = dynamic_cast<platform::ui::MessageTarget*>(wxGetTopLevelParent(this))) {
      mainWnd_ = target->GetSafeHwnd();
    }
  }
  if (mainWnd_) {
    platform::ui::PostMessageCollapsed(mainWnd_, msg, wParam, lParam);
  } else if (msg == WM_VMB_FOLDERCHANGED) {
    platform::ui::PostMessageCollapsed(GetSafeHwnd(), msg, wParam, lParam);
  }
}

LRESULT CBrowserList::OnFolderChanged(WPARAM wParam, LPARAM lParam) {
  // With a main window the message is handed on to it; a list on its own calls its refresh
  // function instead.
  if (mainWnd_) {
    platform::ui::PostMessageCollapsed(mainWnd_, WM_VMB_FOLDERCHANGED, wParam, lParam);
  } else if (refresh_) {
    refresh_();
  }
  return 0;
}

void CBrowserList::SelectionChanged() { PostToMain(WM_VMB_SELECTIONCHANGED); }

void CBrowserList::UserSelectionChanged() {
  // The media layout shows no preview, status or information bars: the
  // main window hears of its own selections only.
  if (!mediaLayout_) SelectionChanged();
}

void CBrowserList::LayoutThumbView() {
  if (!thumbView_) return;
  const wxSize size = GetClientSize();
  thumbView_->SetSize(0, 0, size.x, size.y);
  // The report view's own windows go with it; popups (the thumbnail tip)
  // are children too, but show only when asked.
  for (wxWindow* child : GetChildren()) {
    // The thumbnail view is dealt with below, the name box belongs to the running edit, and
    // top-level children such as the tip must not appear just because the view changed.
    if (child == thumbView_ || child == editor_ || child->IsTopLevel()) continue;
    child->Show(!iconView_);
  }
  thumbView_->Show(iconView_);
  if (iconView_) thumbView_->Raise();
}

void CBrowserList::SetGridLines(bool on) {
  if (on == HasGridLines()) return;
  SetSingleStyle(wxLC_HRULES, on);
  SetSingleStyle(wxLC_VRULES, on);
  if (!iconView_) Refresh();
}

void CBrowserList::SetIconView(bool iconView) {
  // The name box is a child of the view it was opened in and would vanish with it, so the typed
  // name is accepted before the switch.
  if (editor_) EndLabelEdit(true);
  iconView_ = iconView;
  LayoutThumbView();
  if (iconView_) {
    UpdateScrollbar();
    EnsureShown(sel_.Focus());
    thumbView_->Refresh(false);
  } else {
    // The control may lack changes made in the thumbnail view; it gets the whole selection before
    // its rows show.
    PushStatesToControl();
    if (sel_.Focus() >= 0) wxListCtrl::EnsureVisible(sel_.Focus());
    Refresh();
  }
}

// --- Model ---------------------------------------------------------------

void CBrowserList::SyncWithModel(bool clearSelection, bool repaint) {
  // What was kept for the old content is dropped first: cut marks, the EXIF texts of the last file
  // and the tip. They go by index or path and could otherwise be shown for another item.
  MarkCutItems(false);
  exifPath_.clear();
  DropThumbTip();
  const int32_t n = static_cast<int32_t>(GetItemCount());
  const int32_t m = model_ ? model_->GetSize() : 0;
  const int32_t selectedBefore = sel_.SelectedCount();
  const int32_t focusBefore = sel_.Focus();
  // Scaled pictures are stored by index, and after a change an index may mean another item.
  scaled_.clear();
  // From 100 items to 40 the selection starts anew, since 80 is less than 100; from 100 to 60 it
  // is kept for the places that remain.
  if (m < n && 2 * m < n) {
    // Few items stay: start again from scratch.
    sel_.Resize(0);
  } else if (clearSelection) {
    sel_.DeselectAll();
  }
  sel_.Resize(m);
  cut_.assign(static_cast<size_t>(m), false);
  SetItemCount(m);
  // A cleared selection leaves no focus, the anchor at the first item and the view at the top.
  // Otherwise, if nothing was selected but an item had the focus and its place still exists, that
  // item becomes selected, so commands have something to work on.
  if (clearSelection) {
    sel_.SetFocus(-1);
    sel_.SetAnchor(0);
    scrollTop_ = 0;
  } else if (selectedBefore == 0 && focusBefore >= 0 && focusBefore < m) {
    sel_.Select(focusBefore, true);
    sel_.SetFocus(focusBefore);
    sel_.SetAnchor(focusBefore);
  }
  PushStatesToControl();
  UpdateScrollbar();
  if (repaint) {
    if (iconView_) {
      if (sel_.Focus() >= 0) EnsureShown(sel_.Focus());
      thumbView_->Refresh(false);
      platform::ui::PaintNow(thumbView_);
    } else {
      Refresh();
    }
  }
  SelectionChanged();
}

// For a folder still being read: the list only grows, so selection, focus and scroll position
// stay. A model that shrank or stayed the same is left to SyncWithModel.
void CBrowserList::AppendMissingItems() {
  const int32_t m = model_ ? model_->GetSize() : 0;
  if (m <= GetItemCount()) return;
  sel_.Resize(m);
  cut_.resize(static_cast<size_t>(m), false);
  SetItemCount(m);
  UpdateScrollbar();
  if (iconView_) thumbView_->Refresh(false);
}

LRESULT CBrowserList::OnThumbReady(WPARAM wParam, LPARAM) {
  const auto index = static_cast<int32_t>(wParam);
  // The message was posted earlier, and the list may have become shorter since; an index that no
  // longer exists is ignored.
  if (index >= 0 && index < GetItemCount()) RedrawItem(index);
  return 0;
}

void CBrowserList::RedrawItem(int32_t index) {
  if (index < 0 || index >= GetItemCount()) return;
  // The item's thumbnail may have been replaced, so its scaled copy goes and ThumbBitmap makes it
  // again at the next paint.
  scaled_.erase(index);
  if (!iconView_) {
    RefreshItem(index);
    return;
  }
  Rect r = geo_.CellWithStrip(index, static_cast<int32_t>(GetItemCount()));
  // The rectangle reaches 3 pixels past the cell for the selection ring, which is drawn outside
  // the picture, and a text line below it for the name.
  thumbView_->RefreshRect(wxRect(r.x - 3, r.y - scrollTop_ - 3, r.width + 6, r.height + kTextLine + 6), false);
}

// --- Geometry and colours ------------------------------------------------

void CBrowserList::SetThumbSize(ThumbSize cell) {
  // The picture area follows from the cell size, so the model must hear of it for new thumbnails,
  // and the copies scaled for the old area are useless.
  geo_.SetCellSize(cell.width, cell.height);
  scaled_.clear();
  if (model_) model_->SetCellSize({geo_.ImageArea().width, geo_.ImageArea().height});
  UpdateScrollbar();
  UpdateVisibleCapacity();
  // The cells moved: the focused item stays in sight (the selection itself
  // does not change).
  if (thumbView_ && iconView_ && sel_.Focus() >= 0) EnsureShown(sel_.Focus());
  if (thumbView_) thumbView_->Refresh(false);
}

void CBrowserList::SetShowLabels(bool show) {
  geo_.SetShowLabels(show);
  UpdateScrollbar();
  if (thumbView_) thumbView_->Refresh(false);
}

void CBrowserList::SetShowInfo(bool show, bool repaint) {
  geo_.SetShowInfo(show);
  // The information line takes its room from the picture, so the pictures have to be scaled
  // afresh. Passing false for `repaint` leaves the repainting to the caller.
  scaled_.clear();
  if (repaint && thumbView_) thumbView_->Refresh(false);
}

void CBrowserList::SetInvertedThumbnails(bool inverted) {
  inverted_ = inverted;
  // Negatives are made while scaling and kept that way, so a switch must throw the scaled pictures
  // away.
  scaled_.clear();
  if (thumbView_) thumbView_->Refresh(false);
}

void CBrowserList::SetMediaLayout(bool on) {
  if (mediaLayout_ == on) return;
  mediaLayout_ = on;
  if (thumbView_) thumbView_->Refresh(false);
}

void CBrowserList::SetFrameStyle(int style) {
  frameStyle_ = style;
  if (thumbView_) thumbView_->Refresh(false);
}

void CBrowserList::SetBkColor(const wxColour& colour) {
  back_ = colour;
  SetBackgroundColour(colour);
  if (thumbView_) thumbView_->Refresh(false);
}

void CBrowserList::SetThumbBkColor(const wxColour& colour) {
  // The kept cell faces need no clearing here, because DrawCellFace compares their colours with
  // the current ones and makes new ones on a difference.
  cell_ = colour;
  if (thumbView_) thumbView_->Refresh(false);
}

void CBrowserList::SetTextColor(const wxColour& colour) {
  text_ = colour;
  SetTextColour(colour);
  if (thumbView_) thumbView_->Refresh(false);
}

void CBrowserList::UpdateVisibleCapacity() {
  if (!model_ || !thumbView_) return;
  const wxSize size = thumbView_->GetClientSize();
  model_->SetPageEstimate(geo_.VisibleCapacity(size.x, size.y));
}

void CBrowserList::UpdateScrollbar() {
  if (!thumbView_) return;
  // The width comes first, as it decides the number of rows and with it the content's height.
  geo_.SetClientWidth(thumbView_->GetClientSize().x);
  const int content = geo_.ContentHeight(static_cast<int32_t>(GetItemCount()));
  const int page = thumbView_->GetClientSize().y;
  // With content 1000 high and a page of 400 the top may lie between 0 and 600. Content shorter
  // than the page leaves 0 alone, which the inner maximum ensures.
  scrollTop_ = std::clamp(scrollTop_, 0, std::max(0, content - page));
  thumbView_->SetScrollbar(wxVERTICAL, scrollTop_, page, content);
}

// The way to scroll for wheel, scrollbar, keys and drags. It limits the position, tells the model
// which items come into view, and then lets the view move its kept picture where it can.
void CBrowserList::ScrollTo(int top) {
  if (!thumbView_) return;
  const int content = geo_.ContentHeight(static_cast<int32_t>(GetItemCount()));
  const int page = thumbView_->GetClientSize().y;
  top = std::clamp(top, 0, std::max(0, content - page));
  // Stops here at either end, so that turning the wheel on does not restart the loader again and
  // again.
  if (top == scrollTop_) return;
  if (model_) {
    // The loader starts again at the new top; far thumbnails are let go.
    if (model_) model_->PauseLoader();
    // The visible range is worked out for the new top before scrollTop_ changes, and set before
    // trimming. The range starts one item early.
    model_->WithItems([&] {
      int32_t first = 0, count = 0;
      geo_.VisibleRange(top, page, static_cast<int32_t>(GetItemCount()), &first, &count);
      model_->SetVisibleRange(std::max(0, first - 1), count);
      model_->TrimThumbnails();
    });
    if (model_) model_->WakeLoader();
  }
  // Old top less new top: from 100 to 150 gives -50, and the content moves up by 50, as
  // ScrollContent expects.
  const int delta = scrollTop_ - top;
  // Must be stored before the view is asked to repaint, since both its hit tests and its painting
  // use it.
  scrollTop_ = top;
  thumbView_->SetScrollPos(wxVERTICAL, scrollTop_);
  // What stays in view moves; only the uncovered band is painted.
  if (std::abs(delta) < page && !editor_) {
    thumbView_->ScrollContent(delta);
  } else {
    thumbView_->Refresh(false);
  }
}

void CBrowserList::EnsureShown(int32_t index) {
  // Callers pass the focus as it is, so -1 for no focus has to be harmless.
  if (index < 0 || index >= GetItemCount()) return;
  if (!iconView_) {
    wxListCtrl::EnsureVisible(index);
    return;
  }
  ScrollTo(geo_.ScrollToShow(index, scrollTop_, thumbView_->GetClientSize().y));
}

// --- States ----------------------------------------------------------------

void CBrowserList::SetState(int32_t i, bool selected) {
  // Tells the control in the report view only; in the thumbnail view the caller follows with
  // PushStatesToControl once its changes are complete.
  sel_.Select(i, selected);
  if (!iconView_) SetItemState(i, selected ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
}

void CBrowserList::PushStatesToControl() {
  // The control keeps the states too, for the report view and for callers
  // that ask it (the main window's status texts).
  const int32_t count = static_cast<int32_t>(GetItemCount());
  if (count == 0) return;
  // The control reports each state set here as a change of its own; those
  // reports must not be read back into the states being pushed.
  const bool wasPushing = pushingStates_;
  // The old value is put back at the end rather than false, so a push within a push does not open
  // the outer one to echoes.
  pushingStates_ = true;
  // Index -1 addresses all items at once: the old selection goes first, then the chosen items are
  // set one by one.
  SetItemState(-1, 0, wxLIST_STATE_SELECTED);
  for (int32_t i : sel_.SelectedIndexes()) SetItemState(i, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
  if (sel_.Focus() >= 0) SetItemState(sel_.Focus(), wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
  pushingStates_ = wasPushing;
  if (iconView_ && thumbView_) thumbView_->Refresh(false);
}

// The opposite of PushStatesToControl: the selection object is filled anew from the control. While
// Shift is down the anchor stays where it is: a click on 2 and then a Shift click on 6 gives focus
// 6 and anchor 2, the start for the next range.
void CBrowserList::ReadStatesFromControl() {
  sel_.DeselectAll();
  for (long i = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i >= 0;
       i = GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    sel_.Select(static_cast<int32_t>(i), true);
  const long focus = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED);
  if (focus >= 0) {
    sel_.SetFocus(static_cast<int32_t>(focus));
    if (!wxGetKeyState(WXK_SHIFT)) sel_.SetAnchor(static_cast<int32_t>(focus));
  }
}

void CBrowserList::DeselectAll() {
  sel_.DeselectAll();
  PushStatesToControl();
}

int32_t CBrowserList::SelectRange(int32_t first, int32_t last, int32_t focus) {
  sel_.SelectRange(first, last, focus);
  PushStatesToControl();
  EnsureShown(focus);
  return sel_.SelectedCount();
}

void CBrowserList::MoveFocus(int32_t target, bool shift, bool ctrl) {
  sel_.MoveFocus(target, shift, ctrl);
  PushStatesToControl();
  EnsureShown(target);
}

void CBrowserList::SelectOnly(int32_t index) {
  if (index < 0 || index >= GetItemCount()) return;
  // Moving the focus with neither Shift nor Ctrl is the plain move, which selects the target
  // alone.
  sel_.MoveFocus(index, false, false);
  PushStatesToControl();
  EnsureShown(index);
}

// Tells whether the key was a navigation key that has been dealt with. It returns true even if
// there is nowhere to go, so the control does not add a movement of its own. The report view
// counts as a grid with one item per row.
bool CBrowserList::HandleNavigationKey(int keyCode, bool shift, bool ctrl) {
  NavKey key;
  switch (keyCode) {
    case WXK_PAGEUP: key = NavKey::PageUp; break;
    case WXK_PAGEDOWN: key = NavKey::PageDown; break;
    case WXK_END: key = NavKey::End; break;
    case WXK_HOME: key = NavKey::Home; break;
    case WXK_LEFT: key = NavKey::Left; break;
    case WXK_UP: key = NavKey::Up; break;
    case WXK_RIGHT: key = NavKey::Right; break;
    case WXK_DOWN: key = NavKey::Down; break;
    default: return false;
  }
  const int32_t count = static_cast<int32_t>(GetItemCount());
  if (count == 0) return false;
  int32_t perRow = 1, rows = 1;
  if (iconView_) {
    perRow = geo_.ItemsPerRow();
    rows = geo_.RowsPerPage(thumbView_->GetClientSize().y);
  } else {
    // A report window too low for a full row still pages by one row.
    rows = std::max(1, GetCountPerPage());
  }
  if (const std::optional<int32_t> t = NavigationTarget(key, sel_.Focus(), count, perRow, rows)) {
    MoveFocus(*t, shift, ctrl);
    UserSelectionChanged();
  }
  return true;
}

// Saves names instead of indexes, because the caller is about to change the order or the content.
// An empty `focused` stands for no focus.
void CBrowserList::SaveSelection(std::vector<std::string>* names, std::string* focused) const {
  names->clear();
  for (int32_t i : sel_.SelectedIndexes()) names->push_back(NameAt(i));
  *focused = sel_.Focus() >= 0 ? NameAt(sel_.Focus()) : std::string();
}

void CBrowserList::RestoreSelection(const std::vector<std::string>& names, const std::string& focused) {
  if (!model_) return;
  const int32_t count = static_cast<int32_t>(GetItemCount());
  // The names are copied once and stay untouched until the end, as the lookup table below holds
  // views into them.
  std::vector<std::string> listed(static_cast<size_t>(count));
  for (int32_t i = 0; i < count; ++i) listed[static_cast<size_t>(i)] = NameAt(i);
  // A name finds its own item first; only a name no longer listed as it
  // was takes an item whose name differs in letter case alone (names that
  // are not UTF-8 all look alike to that comparison).
  std::unordered_map<std::string_view, int32_t> byName;
  byName.reserve(listed.size());
  // Of equal names the first index is kept, since emplace does not replace an entry.
  for (int32_t i = 0; i < count; ++i) byName.emplace(listed[static_cast<size_t>(i)], i);
  std::vector<std::string> left;
  for (const std::string& n : names) {
    const auto it = byName.find(n);
    // A name that occurs twice in the saved list finds its item already selected the second time
    // and goes to the second pass, where it may still match another item.
    if (it != byName.end() && !sel_.IsSelected(it->second)) {
      sel_.Select(it->second, true);
    } else {
      left.push_back(n);
    }
  }
  // Second pass, for names that changed their letter case: a saved "A.JPG" takes an unselected
  // "a.jpg". Every match is removed from the rest, so one saved name selects at most one item
  // here.
  for (int32_t i = 0; i < count && !left.empty(); ++i) {
    if (sel_.IsSelected(i)) continue;
    const auto it = std::find_if(left.begin(), left.end(),
                                 [&](const std::string& n) { return platform::EqualsNoCase(n, listed[i]); });
    if (it != left.end()) {
      sel_.Select(i, true);
      left.erase(it);
    }
  }
  // The focus is sought exactly first and then without regard to case. If neither succeeds, the
  // focus stays as the caller left it.
  if (!focused.empty()) {
    const auto exact = byName.find(focused);
    auto at = exact == byName.end() ? listed.end() : listed.begin() + exact->second;
    if (at == listed.end()) {
      at = std::find_if(listed.begin(), listed.end(),
                        [&](const std::string& n) { return platform::EqualsNoCase(n, focused); });
    }
    if (at != listed.end()) {
      sel_.SetFocus(static_cast<int32_t>(at - listed.begin()));
      sel_.SetAnchor(static_cast<int32_t>(at - listed.begin()));
    }
  }
  PushStatesToControl();
  EnsureShown(sel_.Focus());
  SelectionChanged();
}

// Runs a change that may reorder or replace the items and brings the selection back by name.
// Synchronising clears selection and scroll position, which is why both are saved before `change`
// runs. With nothing selected or focused there is nothing to restore.
void CBrowserList::KeepingSelection(const std::function<void()>& change, bool keepScroll) {
  std::vector<std::string> names;
  std::string focused;
  SaveSelection(&names, &focused);
  const int top = scrollTop_;
  change();
  SyncWithModel(true, !keepScroll);
  if (keepScroll) {
    // The view stays where it was (as far as the new content allows).
    scrollTop_ = top;
    UpdateScrollbar();
    if (iconView_) {
      thumbView_->Refresh(false);
    } else {
      Refresh();
    }
  }
  if (!names.empty() || !focused.empty()) RestoreSelection(names, focused);
}

// Returns false for a number the list has no action for; ShowContextMenu then passes it on to the
// main window.
bool CBrowserList::HandleCommand(UINT id) {
  switch (id) {
    case 10106: DeleteSelected(wxGetKeyState(WXK_SHIFT)); return true;
    case 10107: RenameFocused(); return true;
    case 10108: SelectAll(); return true;
    case 10109: InvertSelection(); return true;
    case 10150: SelectByRank(true, false, false, false); return true;
    case 10151: SelectByRank(false, true, false, false); return true;
    case 10152: SelectByRank(false, false, true, false); return true;
    case 10153: SelectByRank(true, true, false, false); return true;
    case 10154: SelectByRank(true, true, true, false); return true;
    case 10155: SelectByRank(false, false, false, true); return true;
    case 57634: CopySelected(); return true;
    case 57635: CutSelected(); return true;
    case 57637: PasteFiles(); return true;
    case ID_SORT_ASCENDING: OnSortHeader(true); return true;
    case ID_SORT_DESCENDING: OnSortHeader(false); return true;
    case ID_CHOOSE_COLUMNS: OnChooseColumns(); return true;
    default: return false;
  }
}

void CBrowserList::SelectAll() {
  const int32_t count = static_cast<int32_t>(GetItemCount());
  // The parent entry is deselected rather than skipped, so it is out of the selection even if it
  // was in it before.
  for (int32_t i = 0; i < count; ++i) sel_.Select(i, NameAt(i) != "..");
  PushStatesToControl();
  SelectionChanged();
}

void CBrowserList::InvertSelection() {
  const int32_t count = static_cast<int32_t>(GetItemCount());
  // The parent entry ends up unselected whichever state it had.
  for (int32_t i = 0; i < count; ++i) sel_.Select(i, !sel_.IsSelected(i) && NameAt(i) != "..");
  PushStatesToControl();
  SelectionChanged();
}

bool CBrowserList::TypeAheadChar(char32_t ch, bool ctrl, bool shift) {
  // Add decides whether the character continues or starts a search text; a refused character
  // leaves the selection alone.
  if (!typeAhead_.Add(ch, ctrl, shift) || !model_) return false;
  // The search hands out views into the items' own names, so it runs inside WithItems, where those
  // items hold still. The count is the smaller of the control's and the model's, as the two can
  // differ while a folder is being read.
  const int32_t found = model_->WithItems([&] {
    const int32_t count = std::min<int32_t>(static_cast<int32_t>(GetItemCount()), model_->GetSize());
    return FindByPrefix(typeAhead_.Text(), sel_.Anchor(), count, [&](int32_t i) {
      const BROWSERITEM* item = model_->GetItemAt(i);
      return item ? std::string_view(item->szName, strnlen(item->szName, 260)) : std::string_view();
    });
  });
  if (found < 0) {
    // The bell tells that no name begins with the typed text; the selection stays.
    wxBell();
    return false;
  }
  SelectOnly(found);
  UserSelectionChanged();
  return true;
}

// --- Texts -------------------------------------------------------------------

std::string CBrowserList::FolderPath() const {
  // Gives the folder with a closing slash, or nothing without a folder. Other code here relies on
  // both: it appends names directly and takes an empty result as no folder shown.
  if (!model_) return {};
  std::string folder = model_->GetFolderPath();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

std::string CBrowserList::NameAt(int32_t i) const {
  if (!model_) return {};
  return model_->WithItem(i, [](const BROWSERITEM* item) { return item ? ItemName(*item) : std::string(); });
}

std::string CBrowserList::ItemPath(int32_t index) const {
  const std::string name = NameAt(index);
  return name.empty() ? std::string() : FolderPath() + name;
}

std::string CBrowserList::ItemLabel(const BROWSERITEM& item) const {
  const std::string name = ItemName(item);
  if (name == "..") return parentLabel_;
  if ((item.dwFlags & BI_FLAG_SHORTCUT) && item.nKind != BI_KIND_SHELL) return LabelEditText(name, true);
  // Results of a search and album items come from many folders; their label is the last part of
  // the target path, so "/a/b.jpg" shows as "b.jpg".
  if (model_ && (model_->GetSourceType() == VFS_SOURCE_SEARCH || model_->GetSourceType() == VFS_SOURCE_ALBUM) &&
      item.szTarget[0]) {
    return platform::ToUtf8Lenient(fs::path(item.szTarget.c_str()).filename().string());
  }
  // A name that is not UTF-8 (written by another system) shows as Windows-1252
  // text instead of an empty label.
  return platform::ToUtf8Lenient(name);
}

// Copies what it needs of the item inside WithItem and formats it afterwards. The description is
// fetched inside as well, because its entry belongs to the model.
std::string CBrowserList::CellText(int32_t index, int id) const {
  if (!model_) return {};
  BROWSERITEM item;
  std::string description;
  const bool found = model_->WithItem(index, [&](BROWSERITEM* at) {
    if (!at) return false;
    item = CopyBrowserItemFacts(at);
    if (id == COL_DESCRIPTION && item.nDescIndex >= 0) {
      if (CvmbDescItem* entry = model_->Descriptions().fnGetAt(item.nDescIndex, 0)) entry->fnGetItemText(description);
    }
    return true;
  });
  if (!found) return {};
  const std::string name = ItemName(item);
  // The parent entry and shell items have no size, type, date or dimensions to show, and those
  // cells stay empty.
  const bool special = name == ".." || item.nKind == BI_KIND_SHELL;
  switch (id) {
    case COL_NAME:
      if (name == "..") return parentLabel_;
      if (model_->GetSourceType() == VFS_SOURCE_SEARCH || model_->GetSourceType() == VFS_SOURCE_ALBUM)
        return item.szTarget[0] ? std::string(item.szTarget.c_str()) : name;
      return ItemLabel(item);
    case COL_SIZE:
      if (special || item.nKind == BI_KIND_FOLDER) return {};
      // The size is stored in two 32-bit halves; widening the high one before the shift keeps it:
      // high 1 and low 0 make 4294967296 bytes.
      return appcore::FormatSizeWithUnit((uint64_t{item.nSizeHigh} << 32) | item.nSizeLow, 'A').substr(0, 75);
    case COL_TYPE:
      if (special) return {};
      return ReportTypeFromName(name, item.nKind == BI_KIND_FOLDER, appcore::LoadAppString(IDS_FOLDERTYPE));
    case COL_MODIFIED: {
      if (special) return {};
      const int64_t ns = platform::UnixNanosecondsFromFileTime(item.ftModified);
      const wxDateTime when(static_cast<time_t>(ns / 1000000000));
      return (when.FormatDate() + " " + when.Format("%H:%M")).utf8_string();
    }
    case COL_DESCRIPTION:
      return special ? std::string() : ReportDescription(description);
    case COL_DIMENSIONS: {
      // From the record the model keeps, never from the file.
      if (item.nKind == BI_KIND_FOLDER || special || item.nWidth <= 0 || item.nHeight <= 0) return {};
      // The text's "%d" places take width, height and bit count in turn; the
      // text is never used as a format of its own.
      std::string format = appcore::LoadAppString(IDS_IMAGESIZE);
      if (format.empty()) format = "%d x %d x %d";
      const int values[3] = {item.nWidth, item.nHeight, item.nBitCount};
      std::string text;
      int next = 0;
      // With 800, 600 and 24 the text "%d x %d x %d" becomes "800 x 600 x 24". After three places
      // have been filled, a further "%d" is copied as it stands.
      for (size_t at = 0; at < format.size(); ++at) {
        if (format.compare(at, 2, "%d") == 0 && next < 3) {
          text += std::to_string(values[next++]);
          ++at;
        } else {
          text += format[at];
        }
      }
      return text;
    }
    default:
      break;
  }
  if (id >= COL_EXIF_FIRST && id <= COL_MODEL) {
    // The nine EXIF texts of a file are read once for all of its cells.
    if (!(item.dwFlags & BI_FLAG_TAKEN_VALID) || !exifReader_) return {};
    const std::string path = FolderPath() + name;
    if (path != exifPath_) {
      // The path is noted before reading, so a file whose EXIF data cannot be read is tried once
      // and not again for each cell. SyncWithModel forgets the path, after which the file is read
      // anew.
      exifPath_ = path;
      exifTexts_.assign(kColumnCount, std::string());
      if (!exifReader_(path, &exifTexts_)) exifTexts_.assign(kColumnCount, std::string());
      // The reader is given the vector itself and could change its length; this keeps the lookup
      // by column id below in range.
      exifTexts_.resize(kColumnCount);
    }
    return exifTexts_[static_cast<size_t>(id)];
  }
  return {};
}

wxString CBrowserList::OnGetItemText(long item, long column) const {
  // In the thumbnail view the control's text of an item is its name.
  if (iconView_) return column == 0 ? wxString::FromUTF8(NameAt(static_cast<int32_t>(item))) : wxString();
  const int id = columns_.IdAtDisplay(static_cast<int>(column));
  if (id < 0) return {};
  return wxString::FromUTF8(CellText(static_cast<int32_t>(item), id));
}

namespace {

// The icon store's key of an item: folders share the folder icon, slideshow
// packages have their own, other files the icon of their extension.
std::string IconKey(const BROWSERITEM& item) {
  // The order matters: a folder with a dot in its name must not be taken for a file type, and a
  // slideshow is known by its flag before its extension is looked at.
  if (item.nKind == BI_KIND_FOLDER) return "/";
  if (item.dwFlags & BI_FLAG_SLIDESHOW) return CIconCache::kSlideshowKey;
  const std::string name = ItemName(item);
  if (name.empty()) return {};
  return GetFileExtension(name);
}

// The kind's icon, for a file whose extension the desktop has none for.
std::string KindIconKey(const BROWSERITEM& item) {
  switch (item.nKind) {
    case BI_KIND_IMAGE: return CIconCache::kImageKey;
    case BI_KIND_VIDEO: return CIconCache::kVideoKey;
    case BI_KIND_AUDIO: return CIconCache::kAudioKey;
    default: return CIconCache::kFileKey;
  }
}

}  // namespace

int CBrowserList::OnGetItemImage(long item) const {
  if (!model_) return -1;
  std::string key, kindKey;
  // The keys are taken out inside the call and the icon store is asked afterwards, so that
  // fetching an icon does not hold up the model.
  model_->WithItem(static_cast<int32_t>(item), [&](const BROWSERITEM* it) {
    if (!it) return;
    key = IconKey(*it);
    kindKey = KindIconKey(*it);
  });
  if (key.empty()) return -1;
  CIconCache& cache = CIconCache::Instance();
  // An index equal to the entry count means no icon. The count is asked anew for every comparison
  // because a fetch can add an entry.
  int index = cache.GetKeyIndex(key);
  if (index >= static_cast<int>(cache.Count())) index = cache.GetKeyIndex(kindKey);
  // Images start with the fixed ones: with 2 fixed images entry 5 is image 7. The result -1 draws
  // no image.
  return index < static_cast<int>(cache.Count()) ? cache.GetFixedCount() + index : -1;
}

// --- Painting ----------------------------------------------------------------

void CBrowserList::PaintThumbnails(wxDC& dc, const wxRect& update) {
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(back_));
  dc.DrawRectangle(update);
  if (!model_) return;
  const wxSize client = thumbView_->GetClientSize();
  const int32_t count = static_cast<int32_t>(GetItemCount());
  int32_t first = 0, visible = 0;
  std::vector<std::string> gone;
  bool marksChanged = false;
  model_->WithItems([&] {
    geo_.VisibleRange(scrollTop_, client.y, count, &first, &visible);
    model_->SetVisibleRange(std::max(0, first - 1), visible);
    // Cells are laid out in content coordinates, so the dirty part is moved there by the scroll
    // position; drawing goes the opposite way.
    const Rect dirty{update.x, update.y + scrollTop_, update.width, update.height};
    dc.SetFont(labelFont_);
    if (textHeight_ == 0) textHeight_ = dc.GetTextExtent("Ag").y;
    paintedItems_ = paintedThumbs_ = 0;
    // Bounded by the model's size as well as by the list's count, since the model may already hold
    // fewer items.
    for (int32_t i = first; i < first + visible && i < model_->GetSize(); ++i) {
      BROWSERITEM* item = model_->GetItemAt(i);
      if (!item) continue;
      // Counted before the test against the dirty part, so that ReportPaint gets the numbers of
      // the whole view even when one cell is repainted.
      ++paintedItems_;
      if (item->thumb.Held()) ++paintedThumbs_;
      const Rect r = geo_.CellWithStrip(i, count);
      if (!Rect{r.x - 3, r.y - 3, r.width + 6, r.height + 6}.Intersects(dirty)) continue;
      // The call stands first in the expression so that it runs for each drawn item; the other way
      // round the first change would keep the remaining items from being checked.
      marksChanged = CheckMissing(*item, &gone) || marksChanged;
      DrawThumbItem(dc, *item, i, r.x, r.y - scrollTop_);
    }
  });
  // The hook may reach the preview and the main window: not under the lock.
  if (missingHook_) {
    for (const std::string& path : gone) missingHook_(path);
    // An empty path says that marks changed, in either direction, without naming an item; a path
    // names an item that has just gone missing.
    if (marksChanged) missingHook_(std::string());
  }
  // Let go of scaled pictures far from the view.
  if (scaled_.size() > static_cast<size_t>(4 * std::max(visible, 50))) {
    // With 50 items in view from index 100, cleaning starts above 200 kept pictures and drops
    // those below index 50 or above 200. Nearby ones stay for scrolling back and forth.
    for (auto it = scaled_.begin(); it != scaled_.end();) {
      it = (it->first < first - visible || it->first > first + 2 * visible) ? scaled_.erase(it) : std::next(it);
    }
  }
}

// With VMB_PAINT_REPORT=1 in the environment, the thumbnail view writes a
// line to the standard error stream at its first paint, at its first paint
// that shows items and at each later paint that shows more thumbnails than
// any before, or more items than the last line (the list grew): "vmb-paint:
// items N thumbnails T view WxH", the last the view's size. The start-up
// benchmark stops its clock at these lines; nothing is written without the
// variable.
void CBrowserList::ReportPaint() {
  // The environment is read once, at the first paint; later changes of the variable have no
  // effect.
  static const bool enabled = [] {
    const char* v = std::getenv("VMB_PAINT_REPORT");
    return v && std::strcmp(v, "1") == 0;
  }();
  if (!enabled) return;
  const bool first = reportedThumbs_ < 0;
  if (!first && (paintedItems_ == 0 || (paintedThumbs_ <= reportedThumbs_ && paintedItems_ <= reportedItems_))) return;
  // The thumbnail count remembers its highest value, while the item count is that of the last line
  // written.
  reportedThumbs_ = std::max(reportedThumbs_, paintedThumbs_);
  reportedItems_ = paintedItems_;
  const wxSize view = thumbView_ ? thumbView_->GetClientSize() : wxSize();
  std::fprintf(stderr, "vmb-paint: items %d thumbnails %d view %dx%d\n", static_cast<int>(paintedItems_),
               static_cast<int>(paintedThumbs_), view.x, view.y);
  std::fflush(stderr);
}

// Gives the item's picture at the size of `pic`, from the store if possible. An entry is good
// while the thumbnail's data lies at the same address and the size is the same; otherwise it is
// replaced. Null means the thumbnail could not be decoded. Use the result before the store is
// changed again.
const wxBitmap* CBrowserList::ThumbBitmap(const BROWSERITEM& item, int32_t index, const Rect& pic) {
  auto it = scaled_.find(index);
  const std::span<const uint8_t> dib = item.thumb.Bytes();
  if (it != scaled_.end() && it->second.thumb == dib.data() && it->second.width == pic.width &&
      it->second.height == pic.height)
    return &it->second.bitmap;
  // A thumbnail made for the cell is drawn as it is: straight from its DIB.
  wxBitmap bitmap;
  platform::ui::DibInfo info;
  // The direct way is open only if the size fits exactly and no negative is wanted, since both
  // scaling and inverting need the image in an editable form.
  if (!(inverted_ && item.nBitCount == 24) && platform::ui::ParseDibHeader(dib, info) && info.width == pic.width &&
      info.height == pic.height)
    bitmap = platform::ui::DibToBitmap(dib);
  if (!bitmap.IsOk()) {
    wxImage image = platform::ui::DibToImage(dib);
    if (!image.IsOk()) return nullptr;
    // Negatives: only 24-bit thumbnails, on a copy (the item's own stays).
    if (inverted_ && item.nBitCount == 24) {
      InvertRgb(std::span<uint8_t>(image.GetData(), static_cast<size_t>(image.GetWidth()) * image.GetHeight() * 3));
    }
    if (image.GetWidth() != pic.width || image.GetHeight() != pic.height)
      image.Rescale(pic.width, pic.height, wxIMAGE_QUALITY_BILINEAR);
    bitmap = wxBitmap(image);
  }
  return &scaled_.insert_or_assign(index, Scaled{dib.data(), pic.width, pic.height, bitmap}).first->second.bitmap;
}

const wxBitmap* CBrowserList::ItemIcon(const BROWSERITEM& item, int32_t, bool large) {
  const std::string key = IconKey(item);
  if (key.empty()) return nullptr;
  CIconCache& cache = CIconCache::Instance();
  const wxBitmap* icon = cache.GetKeyIcon(key, large);
  // Falls back to the icon of the item's kind when the store has none for the extension; the
  // result can still be null.
  return icon ? icon : cache.GetKeyIcon(KindIconKey(item), large);
}

// Icons scaled for the media layout are kept by the icon store's index. The parent picture uses
// -1, which no store index can be. If that picture cannot be loaded, the parent entry goes through
// the icon store like the others.
const wxBitmap* CBrowserList::MediaIcon(const BROWSERITEM& item, int32_t index) {
  // The media layout draws icons at 64 x 64; ".." is the parent entry's own
  // picture there.
  int key = -1;
  const wxBitmap* source = nullptr;
  if (IsParent(item)) {
    const wxBitmap& parent = MarkIcon(kParentIcon);
    if (parent.IsOk()) source = &parent;
  }
  if (!source) {
    CIconCache& cache = CIconCache::Instance();
    key = cache.GetKeyIndex(IconKey(item));
    if (key >= static_cast<int>(cache.Count())) key = cache.GetKeyIndex(KindIconKey(item));
    source = ItemIcon(item, index, true);
    if (!source) return nullptr;
  }
  auto found = mediaIcons_.find(key);
  if (found == mediaIcons_.end()) {
    wxImage image = source->ConvertToImage();
    if (image.GetWidth() != kMediaIconSide || image.GetHeight() != kMediaIconSide)
      image.Rescale(kMediaIconSide, kMediaIconSide, wxIMAGE_QUALITY_BICUBIC);
    found = mediaIcons_.emplace(key, wxBitmap(image)).first;
  }
  return &found->second;
}

const wxBitmap& CBrowserList::MarkIcon(UINT id) {
  auto found = markIcons_.find(id);
  if (found == markIcons_.end()) {
    const wxImage image = platform::LoadResourceImage(AfxGetResourceHandle(), platform::res::kTypeIcon, id);
    // A picture that cannot be loaded is kept as an invalid bitmap, so loading is tried once and
    // not at each paint. Callers test IsOk before drawing.
    found = markIcons_.emplace(id, image.IsOk() ? wxBitmap(image) : wxBitmap()).first;
  }
  return found->second;
}

// Updates the missing mark of an album item and says whether it changed. A path is added to `gone`
// only when the item has just become missing, so repeated paints do not report it again. It runs
// while the items are held, hence the list of paths instead of a direct call of the hook.
bool CBrowserList::CheckMissing(BROWSERITEM& item, std::vector<std::string>* gone) {
  const int source = model_ ? model_->GetSourceType() : -1;
  const bool album = source == VFS_SOURCE_ALBUM && !IsParent(item) && item.nKind != BI_KIND_FOLDER;
  // The check needs the item's real file: only where something of the item
  // is drawn that could show it.
  const bool drawn = (frameStyle_ != 0 && geo_.ShowInfo()) || geo_.ShowLabels() || mediaLayout_;
  if (album && !drawn) return false;
  bool exists = true;
  if (album) {
    const std::string path = model_->GetFolderPath() + ItemName(item);
    std::string real;
    CVfsSource* albums = CVfsManager::Instance().GetSource(VFS_SOURCE_ALBUM);
    // The real path is given back at once, because just its existence is of interest. An item for
    // which no real path can be had counts as missing.
    if (albums && albums->GetRealPath(path, item.nSourceIndex, real, 1, TRUE, FALSE)) {
      albums->ReleaseRealPath(path, item.nSourceIndex, FALSE, FALSE);
    } else {
      real.clear();
    }
    std::error_code ec;
    exists = !real.empty() && fs::exists(real, ec);
  }
  bool becameMissing = false;
  const bool changed = UpdateMissingMark(item, album, exists, &becameMissing);
  if (becameMissing && gone) gone->push_back(model_->GetFolderPath() + ItemName(item));
  return changed;
}

void CBrowserList::DrawMarks(wxDC& dc, const BROWSERITEM& item, int x, int y) {
  const int ch = geo_.CellHeight();
  bool noteFile = false;
  const int source = model_->GetSourceType();
  // The voice note is looked up for pictures on disk or in a catalog only, and only if a finder
  // was set.
  if (item.nKind == BI_KIND_IMAGE && (source == VFS_SOURCE_DISK || source == VFS_SOURCE_CATALOG) && voiceNoteFinder_)
    noteFile = voiceNoteFinder_(model_->GetFolderPath() + ItemName(item));
  int rankX = kMarkLeft;
  // The marks sit at the cell's lower left. FlagMarks also sets where the rank mark goes, so the
  // rank does not cover the flag icons.
  for (const MarkSlot& mark : FlagMarks(item.dwFlags, noteFile, &rankX)) {
    const wxBitmap& icon = MarkIcon(kFlagIconFirst + static_cast<UINT>(mark.icon));
    if (icon.IsOk()) dc.DrawBitmap(icon, x + mark.x, y + ch - kMarkTop, true);
  }
  int rank = 0;
  // Search results and album items carry their rank themselves; elsewhere it comes from the
  // description entry. A rank outside 1 to 3 draws nothing.
  if (source == VFS_SOURCE_SEARCH || source == VFS_SOURCE_ALBUM) {
    rank = item.nRank < 0 ? 0 : item.nRank;
  } else if (item.nDescIndex >= 0) {
    if (CvmbDescItem* e = model_->Descriptions().fnGetAt(item.nDescIndex, 0)) rank = static_cast<int>(e->fnGetRank());
  }
  if (rank >= 1 && rank <= 3) {
    // The digit is centred in a box of 14 by 13: one 6 wide and 11 high starts 4 pixels in and 2
    // down, counting the box's own offset of 1.
    const int bx = x + rankX, by = y + ch - kMarkTop;
    dc.SetPen(wxPen(kRankColours[rank - 1].ChangeLightness(70)));
    dc.SetBrush(wxBrush(kRankColours[rank - 1]));
    dc.DrawRoundedRectangle(bx, by + 1, 14, 13, 3);
    dc.SetTextForeground(*wxWHITE);
    const wxString digit = wxString::Format("%d", rank);
    const wxSize ds = dc.GetTextExtent(digit);
    dc.DrawText(digit, bx + (14 - ds.x) / 2, by + 1 + (13 - ds.y) / 2);
  }
}

int CBrowserList::TextWidth(wxDC& dc, std::string_view text) {
  // Laying text out is the costly part of painting a label; names repeat
  // from paint to paint, so their layouts are kept, and drawing the name
  // later uses the same one.
  const wxSize size = texts_->Extent(dc, text);
  // An empty text leaves the last measured height standing, so a blank label does not shrink the
  // line to nothing.
  if (!text.empty()) textHeight_ = size.y;
  return size.x;
}

void CBrowserList::DrawCellFrame(wxDC& dc, int x, int y, bool selected) {
  const int cw = geo_.CellWidth(), ch = geo_.CellHeight();
  dc.SetPen(*wxTRANSPARENT_PEN);
  dc.SetBrush(wxBrush(selected ? selection_ : cell_));
  dc.DrawRectangle(x, y, cw, ch);
  // A raised edge around the cell.
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(x, y + ch - 1, x, y);
  dc.DrawLine(x, y, x + cw - 1, y);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW)));
  dc.DrawLine(x + cw - 1, y, x + cw - 1, y + ch - 1);
  dc.DrawLine(x + cw - 1, y + ch - 1, x - 1, y + ch - 1);
}

void CBrowserList::DrawCellFace(wxDC& dc, int x, int y, bool selected, const Rect* pic) {
  // Every cell of one look is the same picture: it is drawn once, with the
  // same calls as a cell drawn in place, and copied. The copy starts a
  // column left of the cell (the raised edge's bottom line reaches into
  // it), where the view shows its background.
  const int cw = geo_.CellWidth(), ch = geo_.CellHeight();
  // A cell without a picture is stored with an empty rectangle, so it is told apart from those
  // with a sunken edge.
  const Rect hole = pic ? *pic : Rect{};
  const wxColour fill = selected ? selection_ : cell_;
  const wxColour light = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT);
  const wxColour dark = wxSystemSettings::GetColour(wxSYS_COLOUR_3DDKSHADOW);
  const wxColour shadow = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW);
  // The system colours are part of the comparison, so a change of the desktop's theme leads to new
  // faces without any clearing.
  auto face = std::find_if(faces_.begin(), faces_.end(), [&](const CellFace& f) {
    return f.width == cw && f.height == ch && f.picture == hole && f.fill == fill && f.back == back_ &&
           f.light == light && f.dark == dark && f.shadow == shadow;
  });
  if (face == faces_.end()) {
    // Picture sizes repeat (most photographs share a few shapes); a list
    // of unusual ones starts again.
    if (faces_.size() >= 64) faces_.clear();
    // One pixel wider than the cell: the cell starts at column 1 of the bitmap, which is why it is
    // drawn at x - 1 below. For a cell 120 wide the bitmap is 121 wide.
    wxBitmap bitmap(cw + 1, ch, 24);
    {
      wxMemoryDC mem(bitmap);
      mem.SetPen(*wxTRANSPARENT_PEN);
      mem.SetBrush(wxBrush(back_));
      mem.DrawRectangle(0, 0, cw + 1, ch);
      DrawCellFrame(mem, 1, 0, selected);
      if (pic) DrawPictureEdge(mem, 1 + pic->x, pic->y, *pic);
    }
    faces_.push_back({cw, ch, hole, fill, back_, light, dark, shadow, bitmap});
    face = std::prev(faces_.end());
  }
  dc.DrawBitmap(face->bitmap, x - 1, y, false);
}

// The lines lie just outside the picture: one 100 wide at column 10 gets them in columns 9 and
// 110. It leaves a transparent brush selected, which DrawThumbPicture uses for its ring.
void CBrowserList::DrawPictureEdge(wxDC& dc, int px, int py, const Rect& pic) {
  // A sunken edge around the picture.
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW)));
  dc.DrawLine(px - 1, py + pic.height, px - 1, py - 1);
  dc.DrawLine(px - 1, py - 1, px + pic.width + 1, py - 1);
  dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT)));
  dc.DrawLine(px + pic.width, py - 1, px + pic.width, py + pic.height);
  dc.DrawLine(px + pic.width, py + pic.height, px - 2, py + pic.height);
}

void CBrowserList::DrawThumbPicture(wxDC& dc, const wxBitmap& bmp, const Rect& pic, int x, int y, bool cut,
                                    bool ringed, bool edge) {
  const int px = x + pic.x, py = y + pic.y;
  dc.DrawBitmap(bmp, px, py, false);
  if (cut) {
    // Cut items show faded.
    dc.SetBrush(wxBrush(wxColour(255, 255, 255, 128)));
    dc.SetPen(*wxTRANSPARENT_PEN);
    // Half-opaque white over the picture. The stored bitmap itself stays as it is, so the fading
    // ends with the cut mark.
    wxImage veil(pic.width, pic.height);
    veil.SetRGB(wxRect(0, 0, pic.width, pic.height), 255, 255, 255);
    veil.InitAlpha();
    memset(veil.GetAlpha(), 128, static_cast<size_t>(pic.width) * pic.height);
    dc.DrawBitmap(wxBitmap(veil), px, py, true);
  }
  if (edge) DrawPictureEdge(dc, px, py, pic);
  // The ring is drawn with the brush left by DrawPictureEdge; with a filled brush the rectangle
  // would cover the picture. DrawThumbItem asks for a ring only together with the edge, and that
  // has to stay so.
  if (ringed) {
    dc.SetPen(wxPen(wxColour(0, 0, 255), 3));
    dc.DrawRectangle(px - 2, py - 2, pic.width + 4, pic.height + 4);
  }
}

// A selected or cut icon is mixed half and half with a colour, on a copy so that the stored icon
// keeps its own: red 200 with a tint of 50 gives 125. Cut takes white and goes before selection.
void CBrowserList::DrawItemIcon(wxDC& dc, const wxBitmap& icon, int x, int y, bool selected, bool cut) {
  const Rect r = geo_.IconRect(icon.GetWidth(), icon.GetHeight());
  wxBitmap shown = icon;
  if (selected || cut) {
    wxImage img = icon.ConvertToImage();
    const wxColour tint = cut ? *wxWHITE : selection_;
    for (int yy = 0; yy < img.GetHeight(); ++yy)
      for (int xx = 0; xx < img.GetWidth(); ++xx)
        img.SetRGB(xx, yy, (img.GetRed(xx, yy) + tint.Red()) / 2, (img.GetGreen(xx, yy) + tint.Green()) / 2,
                   (img.GetBlue(xx, yy) + tint.Blue()) / 2);
    shown = wxBitmap(img);
  }
  dc.DrawBitmap(shown, x + r.x, y + r.y, true);
}

void CBrowserList::DrawInfoLine(wxDC& dc, const BROWSERITEM& item, int x, int y, bool selected) {
  DrawMarks(dc, item, x, y);
  // Folders and the media layout get the marks but no size.
  if (item.nKind == BI_KIND_FOLDER || mediaLayout_) return;
  const std::string sizeText =
      appcore::FormatSizeWithUnit((uint64_t{item.nSizeHigh} << 32) | item.nSizeLow, 'A').substr(0, 65);
  const wxSize ts(TextWidth(dc, sizeText), textHeight_);
  // Set against the right edge with 2 pixels to spare: in a cell 120 wide a text of 40 starts at
  // 78.
  texts_->Draw(dc, sizeText, x + geo_.CellWidth() - ts.x - 2,
               y + geo_.CellHeight() - kInfoLine - 2 + (kInfoLine - ts.y) / 2 + 1, selected ? selectionText_ : text_);
}

void CBrowserList::DrawItemLabel(wxDC& dc, const BROWSERITEM& item, int x, int y, bool selected, bool focused) {
  const int cw = geo_.CellWidth(), ch = geo_.CellHeight();
  // Shortens the label until it fits, measuring through TextWidth, so that the layouts made for
  // measuring serve for drawing too.
  const std::string label = FitTextToWidth(ItemLabel(item), LabelLimit(cw, mediaLayout_),
                                           [&](std::string_view s) { return TextWidth(dc, s); });
  const wxSize ts(TextWidth(dc, label), textHeight_);
  const Rect lr = mediaLayout_ ? MediaLabelRect(cw, ch, ts.x) : geo_.LabelRect(ts.x);
  // The line grows to the font's height where the desktop's font is taller.
  const wxRect rect(x + lr.x, y + lr.y, lr.width, std::min(std::max(lr.height, ts.y + 1), kTextLine + 4));
  if (selected) {
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(selection_));
    dc.DrawRectangle(rect);
  }
  texts_->Draw(dc, label, rect.x + 1 + (rect.width - 1 - ts.x) / 2, rect.y + (rect.height - ts.y) / 2,
               selected ? selectionText_ : text_);
  if (focused) {
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(selected ? selectionText_ : text_, 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(rect);
  }
}

void CBrowserList::DrawThumbItem(wxDC& dc, const BROWSERITEM& item, int32_t index, int x, int y) {
  // A place or folder marked during a drag is drawn just like a selected item.
  const bool selected = sel_.IsSelected(index) || IsDropHilited(index);
  const bool focused = sel_.Focus() == index;
  const bool cut = IsItemCut(index);
  // Folders are framed only in the media layout.
  const bool frame =
      frameStyle_ != 0 && ((item.nKind != BI_KIND_FOLDER && item.nKind != BI_KIND_SHELL) || mediaLayout_);

  // The picture's sunken edge comes with the framed cell's face; it lies
  // around the picture, never under it.
  Rect pic;
  const wxBitmap* thumb = nullptr;
  if (item.thumb.Held()) {
    // An unknown width or height counts as 1, so the geometry does not get a zero to form a ratio
    // with.
    pic = geo_.PictureRect(item.nWidth > 0 ? item.nWidth : 1, item.nHeight > 0 ? item.nHeight : 1);
    thumb = ThumbBitmap(item, index, pic);
  }
  // The face goes down first and covers the cell; picture, marks and texts are laid on top of it.
  if (frame) DrawCellFace(dc, x, y, selected, thumb ? &pic : nullptr);
  if (item.thumb.Held()) {
    if (thumb) DrawThumbPicture(dc, *thumb, pic, x, y, cut, !frame && selected, !frame);
  } else if (const wxBitmap* icon = mediaLayout_ ? MediaIcon(item, index) : ItemIcon(item, index, true)) {
    DrawItemIcon(dc, *icon, x, y, selected, cut);
  }

  // An album item whose file is gone: the mark at the cell's corner.
  if (item.dwFlags & BI_FLAG_MISSING) {
    const wxBitmap& mark = MarkIcon(kMissingIcon);
    if (mark.IsOk()) dc.DrawBitmap(mark, x, y, true);
  }

  // The information line: flag icons and rank mark at the left, file size
  // at the right (not in the media layout).
  if (geo_.ShowInfo() && frame) DrawInfoLine(dc, item, x, y, selected);

  // The name under the cell, or in the media layout inside its bottom line.
  if ((geo_.ShowLabels() || mediaLayout_) && !(editor_ && editIndex_ == index)) {
    // The item being renamed skips its label, as the name box lies over that place.
    DrawItemLabel(dc, item, x, y, selected, focused);
  } else if (!geo_.ShowLabels() && !mediaLayout_ && focused && !frame) {
    // Without a label and a frame there is nothing to show the focus on, so a dotted box around
    // the cell does.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(text_, 1, wxPENSTYLE_DOT));
    dc.DrawRectangle(x, y, geo_.CellWidth(), geo_.CellHeight());
  }
}

// --- Context menu ---------------------------------------------------------------

void CBrowserList::ShowContextMenu(wxWindow* host, const wxPoint& point, int32_t index) {
  // The media layout has its own big menu (the remote's) and no other.
  if (mediaLayout_) return;
  DropThumbTip();
  if (index >= 0) {
    // A right click on a selected item keeps the whole group for the command; on an unselected one
    // it selects that item alone first.
    if (!sel_.IsSelected(index)) SelectOnly(index);
    sel_.SetAnchor(index);
    SelectionChanged();
    const bool shell =
        model_->WithItem(index, [](const BROWSERITEM* item) { return item && item->nKind == BI_KIND_SHELL; });
    if (shell) return;
  }
  // Cut, copy and paste keep the program's standard numbers, which the
  // toolkit takes only in its own form.
  using platform::ui::ToolkitId;
  wxMenu menu;
  if (index >= 0) {
    menu.Append(ToolkitId(57635), "Cu&t");
    menu.Append(ToolkitId(57634), "&Copy");
  }
  menu.Append(ToolkitId(57637), "&Paste");
  if (index >= 0) {
    menu.AppendSeparator();
    menu.Append(10106, "&Delete");
    menu.Append(10107, "Re&name");
  }
  // A file's menu offers the picture editing of the main window's menu too
  // (each item enabled there as the chosen pictures allow).
  bool file = false;
  if (index >= 0) {
    file = model_->WithItem(index, [](const BROWSERITEM* item) {
      return item && item->nKind != BI_KIND_FOLDER && !IsParent(*item);
    });
  }
  if (file) {
    menu.AppendSeparator();
    menu.Append(10402, "Rotate &Right");
    menu.Append(10401, "Rotate &Left");
    menu.Append(10416, "Ad&just Image...");
    // The main window puts its auto-enhance entries here, or drops the item.
    menu.Append(10442, "Auto &Enhance");
    menu.Append(10419, "Te&xt Stamp...");
    menu.Append(10415, "&Batch Resize and Convert...");
  }
  menu.AppendSeparator();
  menu.Append(10108, "Select &All");
  std::vector<std::string> files;
  bool cut = false;
  // Paste is offered only while the clipboard holds a list of files.
  menu.Enable(ToolkitId(57637), GetClipboardFileList(&files, &cut));
  if (index >= 0 && NameAt(index) == "..") {
    // The parent entry can be neither cut, copied, deleted nor renamed; its entries stay visible
    // but grey.
    for (UINT id : {57635u, 57634u, 10106u, 10107u}) menu.Enable(ToolkitId(id), false);
  }
  // The hook comes last, so it sees the finished menu and can change its entries.
  if (index >= 0 && menuHook_) menuHook_(menu);
  const int chosen = host->GetPopupMenuSelectionFromUser(menu, point);
  if (chosen == wxID_NONE) return;
  // Brings the chosen id back to the program's own numbering, in which HandleCommand and the main
  // window know the commands.
  const UINT command = platform::ui::ProgramId(chosen);
  if (!HandleCommand(command)) PostToMain(WM_COMMAND, static_cast<WPARAM>(command));
}

// --- The thumbnail tip -------------------------------------------------------

void CBrowserList::ShowThumbTip(int32_t index) {
  if (!model_ || index < 0 || index >= GetItemCount()) return;
  TipInput in;
  in.showDescription = showTipDescriptions_;
  int64_t ns = 0;
  bool parent = false;
  // Gathers the facts while the item is held and builds the window afterwards. False means the
  // item is gone, and no tip appears.
  const bool found = model_->WithItem(index, [&](const BROWSERITEM* item) {
    if (!item) return false;
    in.name = ItemLabel(*item);
    in.isFile = item->nKind != BI_KIND_FOLDER && !IsParent(*item);
    in.isShellItem = item->nKind == BI_KIND_SHELL;
    if (in.isFile)
      in.sizeText = appcore::FormatSizeWithUnit((uint64_t{item->nSizeHigh} << 32) | item->nSizeLow, 'A');
    // The date taken is used if the item has a thumbnail and the flag says the date is valid;
    // otherwise the tip shows when the file was modified. The parent entry gets no date.
    const bool taken = item->thumb.Held() && (item->dwFlags & BI_FLAG_TAKEN_VALID);
    ns = platform::UnixNanosecondsFromFileTime(taken ? item->ftTaken : item->ftModified);
    if (item->nDescIndex >= 0) {
      if (CvmbDescItem* e = model_->Descriptions().fnGetAt(item->nDescIndex, 0)) e->fnGetItemText(in.description);
    }
    parent = IsParent(*item);
    return true;
  });
  if (!found) return;
  if (!parent && ns > 0) {
    const wxDateTime when(static_cast<time_t>(ns / 1000000000));
    in.dateText = (when.FormatDate() + " " + when.Format("%H:%M")).utf8_string();
  }
  // Made at the first tip and used again afterwards; as a child of the list it is destroyed
  // together with it.
  if (!tip_) tip_ = new CThumbTipWnd(this);
  tipShown_ = index;
  tip_->ShowLines(ThumbTipLines(in), labelFont_, wxGetMousePosition());
}

// Takes the tip away but keeps tipHovered_, so a small movement over the same item does not start
// a new wait. DropThumbTip forgets the item as well.
void CBrowserList::HideThumbTip() {
  if (tip_ && tip_->IsShown()) tip_->Hide();
  tipShown_ = -1;
}

void CBrowserList::DropThumbTip() {
  HideThumbTip();
  tipHovered_ = -1;
}

// --- Label editing -------------------------------------------------------

void CBrowserList::RenameFocused() {
  const int32_t f = sel_.Focus();
  if (f < 0 || NameAt(f) == "..") return;
  BeginLabelEdit(f);
}

// Opens the name box over the item: below the cell in the thumbnail view, over the name in the
// report. An edit already running is given up without renaming. EndLabelEdit closes what is opened
// here.
void CBrowserList::BeginLabelEdit(int32_t index) {
  if (editor_) EndLabelEdit(false);
  if (!model_) return;
  bool shortcut = false, folder = false;
  std::string name;
  model_->WithItem(index, [&](const BROWSERITEM* item) {
    if (!item) return;
    shortcut = item->dwFlags & BI_FLAG_SHORTCUT;
    folder = item->nKind == BI_KIND_FOLDER;
    name = ItemName(*item);
  });
  if (name.empty()) return;
  // Scrolls first, because the box's place is worked out from the scroll position.
  EnsureShown(index);
  wxRect rect;
  wxWindow* host = this;
  if (iconView_) {
    host = thumbView_;
    const Rect cell = geo_.Cell(index);
    rect = wxRect(cell.x - 4, cell.y - scrollTop_ + geo_.CellHeight(), cell.width + 8, kTextLine + 8);
  } else {
    GetItemRect(index, rect, wxLIST_RECT_LABEL);
    rect.height += 4;
    rect.width = std::max(rect.width, 160);
  }
  editIndex_ = index;
  const std::string text = LabelEditText(name, shortcut);
  // The whole name shows: the box grows past a narrow cell or column (with
  // room for the entry's padding and the caret), centred on a thumbnail and
  // kept inside the list.
  const int wanted = host->GetTextExtent(wxString::FromUTF8(text)).x + kEditorPadding;
  const int room = host->GetClientSize().x;
  // With 224 wanted, a box 128 wide at column 10 and a window of 600, centring moves the left edge
  // to 10 - 48 = -38, which is held at 0; the width becomes 224. A window narrower than the name
  // limits the box to the window's width.
  if (wanted > rect.width && room > rect.width) {
    const int width = std::min(wanted, room);
    const int left = iconView_ ? rect.x - (width - rect.width) / 2 : rect.x;
    rect.x = std::clamp(left, 0, room - width);
    rect.width = width;
  }
  editor_ = new wxTextCtrl(host, wxID_ANY, wxString::FromUTF8(text), rect.GetPosition(),
                           rect.GetSize(), wxTE_PROCESS_ENTER | wxBORDER_SIMPLE);
  editor_->SetMaxLength(static_cast<unsigned long>(LabelEditLimit(FolderPath(), text)));
  // The name without its extension is selected, so that typing a new name
  // keeps the file's kind.
  const long stem = static_cast<long>(wxString::FromUTF8(text.substr(0, LabelStemLength(text, folder))).length());
  editor_->SetFocus();
  // The toolkit selects all of an entry that takes the focus, at once or
  // once the entry is up: the name is selected after that.
  editor_->SetSelection(0, stem);
  // By the time the deferred call runs, this box may be closed or another one open; the comparison
  // lets it touch its own box only.
  wxTextCtrl* opened = editor_;
  CallAfter([this, opened, stem] {
    if (editor_ == opened) editor_->SetSelection(0, stem);
  });
  // Closing is deferred, because it destroys the very control whose event is being handled.
  editor_->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { CallAfter([this] { EndLabelEdit(true); }); });
  editor_->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& e) {
    if (e.GetKeyCode() == WXK_ESCAPE) {
      // The edit is cancelled the same deferred way. The key is not skipped, so Escape does
      // nothing else in the window.
      CallAfter([this] { EndLabelEdit(false); });
      return;
    }
    e.Skip();
  });
  editor_->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& e) {
    e.Skip();
    // Losing the focus accepts the name. After Enter or Escape the box loses the focus too, but
    // editor_ is null by then and this does nothing.
    CallAfter([this] { if (editor_) EndLabelEdit(true); });
  });
  RedrawItem(index);
}

void CBrowserList::EndLabelEdit(bool commit) {
  if (!editor_) return;
  // The text is read and both fields are cleared before anything else happens. RenameItem may open
  // a message box, and the focus change that brings would otherwise end the same edit a second
  // time.
  wxTextCtrl* editor = editor_;
  const int32_t index = editIndex_;
  const std::string typed = editor->GetValue().utf8_string();
  editor_ = nullptr;
  editIndex_ = -1;
  editor->Destroy();
  if (commit) RenameItem(index, typed);
  RedrawItem(index);
  if (iconView_) thumbView_->SetFocus();
  else wxListCtrl::SetFocus();
}

// Judges the typed name, asks about a changed extension, renames the file, and then brings the
// shown item up to date in place, without reading the folder again. False means nothing was
// renamed.
bool CBrowserList::RenameItem(int32_t index, const std::string& typed) {
  if (!model_) return false;
  std::string oldName;
  bool shortcut = false, folder = false;
  const bool found = model_->WithItem(index, [&](const BROWSERITEM* item) {
    if (!item) return false;
    oldName = ItemName(*item);
    shortcut = item->dwFlags & BI_FLAG_SHORTCUT;
    folder = item->nKind == BI_KIND_FOLDER;
    return true;
  });
  if (!found) return false;
  if (oldName == "..") return false;
  // The decision compares the typed text with the old name, taking into account that a shortcut is
  // edited in another form. A verdict other than a bad name or a rename ends quietly.
  const LabelDecision d = DecideLabelEdit(typed, oldName, shortcut);
  if (d.verdict == LabelVerdict::BadName) {
    ShowText(IDS_BADFILENAME, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (d.verdict != LabelVerdict::Rename) return false;
  if (!folder && !shortcut && ExtensionChanges(oldName, d.name) && !ConfirmExtensionChange(oldName, d.name)) return false;
  const std::string from = FolderPath() + oldName;
  const std::string to = FolderPath() + d.name;
  // The item's field has room for 259 bytes and the closing zero, so a longer name could not be
  // stored; the full path has the same limit.
  if (d.name.size() >= 260 || to.size() > 259) {
    ShowText(IDS_BADFILENAME, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // Through the file system manager, so that results of a search and album
  // items rename their real files; never over another file.
  if (!CVfsManager::Instance().MoveFile(from, to)) {
    const DWORD error = GetLastError();
    // A target that exists is put as the matching system error, so that the message says so;
    // otherwise errno gives the text.
    const int code = error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS ? EEXIST : errno;
    const std::string text = "\"" + d.name + "\": " + std::string(strerror(code));
    ::MessageBox(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  model_->WithItem(index, [&](BROWSERITEM* it) {
    if (!it) return;
    // The description is found by file name, so its entry takes the new name too; it is written to
    // disk below, once the item is no longer held.
    if (!folder && it->nDescIndex >= 0) {
      if (CvmbDescItem* e = model_->Descriptions().fnGetAt(it->nDescIndex, 0)) {
        e->fnSetFileName(d.name.c_str());
        model_->SetDescriptionsDirty();
      }
    }
    std::snprintf(it->szName, sizeof it->szName, "%s", d.name.c_str());
    if (!folder) {
      // The kind is determined anew from the new name. A picture that remains a picture keeps the
      // flags of this mask; if it becomes something else, or was something else, only the newly
      // found flags count.
      const DWORD keep = it->nKind == BI_KIND_IMAGE ? (it->dwFlags & 0x891) : 0;
      DWORD flags = 0;
      it->nKind = appcore::GetFileTypeEx(to.c_str(), &flags);
      it->dwFlags = (it->nKind == BI_KIND_IMAGE ? keep : 0) | flags;
      it->nIconIndex = kBrowserItemEnumeratedIcon;
    }
  });
  if (!folder) model_->StoreDescriptions();
  // The item keeps its place although its new name may belong elsewhere, so the list no longer
  // counts as sorted.
  model_->SetOrderChanged(TRUE);
  RedrawItem(index);
  SelectionChanged();
  return true;
}

bool CBrowserList::ConfirmExtensionChange(const std::string& oldName, const std::string& newName) const {
  const std::string text =
      "\"" + oldName + "\" would become \"" + newName +
      "\".\n\nThe file's extension tells which kind of file it is: with another extension, or none, the file may no "
      "longer open. Rename it all the same?";
  return ::MessageBox(nullptr, text.c_str(), nullptr, MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
}

// --- Delete, clipboard -----------------------------------------------------

std::vector<std::string> CBrowserList::ChosenPathList() {
  // Goes through the same drop-file list as copy and drag, so the choice of items follows the same
  // rules. The block is freed and real files are given back before the paths are returned.
  size_t size = 0;
  HGLOBAL block = CreateSelectionDropFiles(dropSelection_, GHND, kDropListBare, FALSE, FALSE, nullptr, &size);
  std::vector<std::string> paths = DropFilePaths(block, size, false);
  FreeDropFiles(block);
  ReleaseSelectionFiles(dropSelection_);
  return paths;
}

void CBrowserList::DeleteSelected(bool shift) {
  if (!model_) return;
  const std::vector<std::string> paths = ChosenPathList();
  if (!paths.empty()) {
    // Watching is off while the files go, and one message at the end brings the list up to date
    // instead of one per file.
    model_->EnableWatch(FALSE);
    // Shift deletes for good on the disk only; in the other sources it makes no difference.
    const bool forGood = shift && model_->GetSourceType() == VFS_SOURCE_DISK;
    bool go = true;
    if (forGood) {
      // Deleting for good cannot be undone: ask first.
      const std::string text = paths.size() == 1 ? "Delete \"" + fs::path(paths[0]).filename().string() + "\" for good?"
                                                 : "Delete these " + std::to_string(paths.size()) + " items for good?";
      go = ::MessageBox(nullptr, text.c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
    }
    if (go && HasDeleteHandler()) {
      // The program's file operations: to the trash with an undo record,
      // failures reported there.
      DeleteThroughHandler(paths, forGood);
      // The handler has done the work, so the loop below, meant for a program without one, is
      // skipped.
      go = false;
    }
    for (size_t i = 0; go && i < paths.size(); ++i) {
      bool ok;
      if (forGood) {
        std::error_code ec;
        // remove_all reports an error both by the highest count and by the error code. A path that
        // does not exist is no error to it.
        ok = fs::remove_all(paths[i], ec) != static_cast<std::uintmax_t>(-1) && !ec;
      } else {
        platform::TrashEntry entry;
        ok = platform::MoveToTrash(paths[i].c_str(), &entry) != FALSE;
      }
      if (!ok) {
        const std::string text = "\"" + fs::path(paths[i]).filename().string() + "\" could not be deleted.";
        ::MessageBox(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
        // Stops at the first failure instead of showing a message for each remaining file.
        break;
      }
    }
    model_->EnableWatch(TRUE);
  }
  PostToMain(WM_VMB_FOLDERCHANGED, 1);
}

void CBrowserList::PutFilesOnClipboard(bool cut) {
  // A copy hands on real files, which other programs can open (a virtual
  // source's items are made real); a cut names the items where they are,
  // for the paste that moves them.
  size_t size = 0;
  HGLOBAL block = CreateSelectionDropFiles(dropSelection_, GHND | GMEM_DDESHARE, kDropListHeader, cut ? FALSE : TRUE,
                                           FALSE, nullptr, &size);
  if (block) PutDropFilesOnClipboard(block, size, cut);
}

void CBrowserList::CopySelected() { PutFilesOnClipboard(false); }

void CBrowserList::CutSelected() {
  // The clipboard list is made first, then the items are shown faded. The marks last until the
  // next cut or until SyncWithModel clears them.
  PutFilesOnClipboard(true);
  MarkCutItems(true);
}

void CBrowserList::MarkCutItems(bool mark) {
  // Also brings the marks to the list's present length, so that the selected indexes below are in
  // range.
  cut_.assign(static_cast<size_t>(GetItemCount()), false);
  if (mark)
    for (int32_t i : sel_.SelectedIndexes()) cut_[i] = true;
  if (thumbView_) thumbView_->Refresh(false);
}

void CBrowserList::PasteFiles() {
  bool cut = false;
  size_t size = 0;
  HGLOBAL block = TakeDropFilesFromClipboard(&size, &cut);
  const std::vector<std::string> files = DropFilePaths(block, size, true);
  FreeDropFiles(block);
  // What a copy made real for the clipboard is given back once pasted.
  struct Release {
    CListDropSelection& selection;
    ~Release() { ReleaseSelectionFiles(selection); }
  } release{dropSelection_};
  if (files.empty() || FolderPath().empty()) return;
  if (HasDropHandler()) {
    // The program's copier reports its own failures; a cut pastes once.
    if (DropIntoFolder(files, FolderPath(), cut, !cut) && cut) ClearClipboardFileList();
    // Posted whether or not the transfer succeeded, since part of the files may have arrived.
    PostToMain(WM_VMB_FOLDERCHANGED, 1);
    return;
  }
  const TransferResult r = TransferFiles(files, FolderPath(), cut, true);
  // After a move the listed files are no longer where the clipboard says, so a complete move
  // empties it. If a file failed, the list stays and can be pasted again.
  if (cut && r.failed.empty()) ClearClipboardFileList();
  if (!r.failed.empty()) {
    const std::string text = "\"" + fs::path(r.failed[0]).filename().string() + "\" could not be " +
                             (cut ? "moved." : "copied.");
    ::MessageBox(nullptr, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
  }
  PostToMain(WM_VMB_FOLDERCHANGED, 1);
}

// --- Columns ------------------------------------------------------------------

void CBrowserList::InsertColumns() {
  wxClientDC dc(this);
  dc.SetFont(GetFont());
  int display = 0;
  for (int id : columns_.ShownIds()) {
    const wxString title = wxString::FromUTF8(columns_.Titles()[static_cast<size_t>(id)]);
    // Wide enough for the title and for what the column usually holds.
    const int least = id == COL_MODIFIED ? dc.GetTextExtent("00/00/0000 00:00").x + 16 : 60;
    // A title 40 pixels wide gives 40 * 5 / 2 + 24 = 124. The name column gets at least 220, the
    // date column enough for a full date and time.
    const int width = std::max(least, dc.GetTextExtent(title).x * 5 / 2 + 24);
    InsertColumn(display++, title, id == COL_SIZE ? wxLIST_FORMAT_RIGHT : wxLIST_FORMAT_LEFT,
                 id == COL_NAME ? std::max(width, 220) : width);
  }
}

void CBrowserList::RebuildColumns() {
  DeleteAllColumns();
  InsertColumns();
  // The control has lost its columns' content, so the rows are set up again; this also clears the
  // selection.
  SyncWithModel(true, true);
}

void CBrowserList::SortByDisplayColumn(int displayIndex) {
  if (!model_) return;
  const int id = columns_.IdAtDisplay(displayIndex);
  // A column that is not known sorts like id 0.
  const int key = SortKeyForColumn(std::max(0, id));
  // The same items stay chosen whatever places the new order gives them.
  KeepingSelection([this, key] {
    if (model_) model_->PauseLoader();
    model_->WithItems([&] {
      // A click on the column already sorted by turns the direction round; another column becomes
      // the new key.
      if (key == model_->GetSortType()) {
        model_->SetAscending(!model_->GetAscending());
      } else {
        model_->Sort(key);
      }
    });
    if (model_) model_->WakeLoader();
  });
}

void CBrowserList::OnSortHeader(bool ascending) {
  if (!model_) return;
  const int id = headerColumn_ < 0 ? 0 : std::max(0, columns_.IdAtDisplay(headerColumn_));
  const int key = SortKeyForColumn(id);
  // Unlike a click on the header, the menu names the direction, so it is set outright instead of
  // being turned. The loader rests while the items change places.
  KeepingSelection([this, key, ascending] {
    if (model_) model_->PauseLoader();
    model_->WithItems([&] {
      if (key != model_->GetSortType()) model_->Sort(key);
      model_->SetAscending(ascending ? TRUE : FALSE);
    });
    if (model_) model_->WakeLoader();
  });
}

void CBrowserList::SelectByRank(bool rank1, bool rank2, bool rank3, bool unranked) {
  if (!model_) return;
  // Indexed by rank with the unranked at 0: rank 2 reads wanted[2], the flag for rank2. A rank
  // outside 1 to 3 counts as unranked. The result replaces the selection instead of adding to it.
  const bool wanted[4] = {unranked, rank1, rank2, rank3};
  const bool listRanks =
      model_->GetSourceType() == VFS_SOURCE_SEARCH || model_->GetSourceType() == VFS_SOURCE_ALBUM;
  model_->WithItems([&] {
    for (int32_t i = 0; i < model_->GetSize(); ++i) {
      const BROWSERITEM* item = model_->GetItemAt(i);
      int rank = 0;
      if (listRanks) {
        rank = item->nRank < 0 ? 0 : item->nRank;
      } else if (item->nDescIndex >= 0) {
        if (CvmbDescItem* e = model_->Descriptions().fnGetAt(item->nDescIndex, 0))
          rank = static_cast<int>(e->fnGetRank());
      }
      sel_.Select(i, wanted[(rank >= 1 && rank <= 3) ? rank : 0]);
    }
  });
  PushStatesToControl();
  SelectionChanged();
}

void CBrowserList::OnChooseColumns() {
  CColumnChooserDlg dlg(wxGetTopLevelParent(this));
  dlg.SetColumns(columns_.Titles(), columns_.Order());
  if (dlg.ShowModal() != wxID_OK) return;
  columns_.SetOrder(dlg.GetOrder());
  RebuildColumns();
}

// --- Drag and drop ------------------------------------------------------------

void CBrowserList::SetDropHilite(int32_t index) {
  // Two places are kept because a gap between items has two neighbours; the first free one is
  // filled first.
  if (hilite_[0] < 0) hilite_[0] = index;
  else hilite_[1] = index;
  RedrawItem(index);
}

// Index -1 clears both ends, another index just the one it matches.
void CBrowserList::ClearDropHilite(int32_t index) {
  for (int32_t& h : hilite_) {
    if (index == -1 || h == index) {
      const int32_t was = h;
      h = -1;
      RedrawItem(was);
    }
  }
}

// Starts a drag of the selected items and returns when it has ended. Two lists are made in the
// same order: real files for other programs, and the items' own paths for drop targets within this
// one. The fields set here describe the drag to CBrowserDropTarget and are reset afterwards.
void CBrowserList::BeginDrag() {
  const std::vector<int32_t> selected = sel_.SelectedIndexes();
  if (selected.empty() || !model_) return;
  // The drag carries the items' real files, for any program it ends in;
  // the program's own lists and tree take the items where they are.
  dropSelection_.Refill(false);
  if (dropSelection_.GetCount() == 0) return;
  const std::string folder = FolderPath();
  size_t realSize = 0, virtualSize = 0;
  HGLOBAL real = CreateDropFiles(folder, dropSelection_, TRUE, &realSize);
  HGLOBAL named = CreateDropFiles(folder, dropSelection_, FALSE, &virtualSize);
  const std::vector<std::string> realPaths = DropFilePaths(real, realSize, true);
  virtualDropFiles_ = DropFilePaths(named, virtualSize, true);
  FreeDropFiles(real);
  FreeDropFiles(named);
  // Both lists must have one path for every chosen item; otherwise a file could not be made real,
  // and a drag would silently leave it out.
  if (realPaths.size() != static_cast<size_t>(dropSelection_.GetCount()) ||
      virtualDropFiles_.size() != realPaths.size()) {
    // An item whose file cannot be had: no drag starts.
    virtualDropFiles_.clear();
    appcommon::ShowCommonText(nullptr, kIdsOutOfMemory);
    return;
  }
  canReorder_ = true;
  dragged_.clear();
  model_->WithItems([&] {
    for (int32_t i : selected) {
      const BROWSERITEM* item = model_->GetItemAt(i);
      if (!item || IsParent(*item)) continue;
      // A folder among the dragged items rules out reordering for the whole drag.
      if (item->nKind == BI_KIND_FOLDER) canReorder_ = false;
      dragged_.push_back(i);
    }
  });
  draggingFromList_ = true;
  // Hands out a pointer to the member, so the vector must stay unchanged until the pointer is
  // withdrawn after the drag.
  SetRunningListDragFiles(&virtualDropFiles_);
  wxFileDataObject data;
  for (const std::string& p : realPaths) data.AddFile(wxString::FromUTF8(p));
  wxDropSource source(data, iconView_ ? static_cast<wxWindow*>(thumbView_) : this);
  // Blocks until the drop or its cancelling; drop handlers of this list run within the call and
  // still find the fields above set.
  source.DoDragDrop(wxDrag_AllowMove);
  SetRunningListDragFiles(nullptr);
  draggingFromList_ = false;
  canReorder_ = false;
  dragged_.clear();
}

// A `target` of -1 means the shown folder, -2 the shown folder with copies beside their originals,
// and 0 or more the folder item at that place, where ".." leads to the parent.
bool CBrowserList::DropFiles(const std::vector<std::string>& files, int32_t target, bool move) {
  std::string folder = FolderPath();
  if (folder.empty()) return false;
  bool copyInPlace = false;
  if (target == -2) {
    copyInPlace = true;  // the list's own files copied beside themselves
  } else if (target >= 0) {
    const std::string name = NameAt(target);
    if (name == "..") {
      // The closing slash is taken off first, as the parent of "/a/b/" would otherwise be "/a/b".
      // From "/a/b" the parent is "/a"; at the root nothing remains and the drop is refused.
      const fs::path parent = fs::path(folder.substr(0, folder.size() - 1)).parent_path();
      if (parent.empty() || parent.string() + "/" == folder) return false;
      folder = parent.string();
    } else {
      folder += name;
    }
  }
  if (model_) model_->EnableWatch(FALSE);
  const bool ok = DropIntoFolder(files, folder, move, copyInPlace);
  if (model_) model_->EnableWatch(TRUE);
  PostToMain(WM_VMB_FOLDERCHANGED, 1);
  return ok;
}

void CBrowserList::AskDropMenu(const std::vector<std::string>& files, int32_t target, bool move) {
  // The files are copied into members, since the drop's own list is gone when the deferred menu
  // opens.
  dropMenuFiles_ = files;
  dropMenuTarget_ = target;
  CallAfter([this, move] {
    // The drop menu of the resource library (menu 6: move first, then copy
    // and cancel); our own while the library has none.
    std::unique_ptr<wxMenu> menu = platform::LoadPopupMenu(AfxGetResourceHandle(), kDropMenu, 0);
    if (!menu) {
      menu = std::make_unique<wxMenu>();
      menu->Append(ID_DROP_MOVE, "&Move Here");
      menu->Append(ID_DROP_COPY, "&Copy Here");
      menu->AppendSeparator();
      menu->Append(ID_DROP_CANCEL, "Cancel");
    }
    (void)move;  // the menu's first item moves, its second copies
    wxWindow* host = iconView_ ? static_cast<wxWindow*>(thumbView_) : this;
    const int chosen = host->GetPopupMenuSelectionFromUser(*menu, host->ScreenToClient(wxGetMousePosition()));
    // Closing the menu without a choice counts as cancel.
    OnDropMenuCommand(chosen == wxID_NONE ? ID_DROP_CANCEL : chosen);
  });
}

void CBrowserList::OnDropMenuCommand(int id) {
  if (id == ID_DROP_MOVE || id == ID_DROP_COPY) {
    DropFiles(dropMenuFiles_, dropMenuTarget_, id == ID_DROP_MOVE);
    dropMenuFiles_.clear();
  }
}

// Two ways to reorder: renaming the files so that their names sort into place, or changing the
// order in the model alone. Renaming works only if the list is sorted by name and not rearranged,
// because neighbouring names must enclose the new one.
bool CBrowserList::DropReorder(const std::vector<int32_t>& dragged, int32_t lo, int32_t hi) {
  if (!model_ || dragged.empty() || lo < 0 || hi < 0) return false;
  const bool byName = model_->GetSortType() == SORT_NAME && !model_->GetOrderChanged();
  if (renameToOrder_ && !byName) {
    const int answer = ::MessageBox(
        nullptr, "Files keep a custom order only while the list is sorted by name. Sort by name now?", nullptr,
        MB_OKCANCEL | MB_ICONQUESTION);
    if (answer == IDOK) {
      model_->Sort(SORT_NAME);
      model_->SetOrderChanged(FALSE);
      SyncWithModel(false, true);
    }
    // Nothing is moved even after sorting, as the dragged indexes and the gap belong to the old
    // order; the user drags again.
    return false;
  }
  if (renameToOrder_ && byName) return RenameToOrder(dragged, lo, hi);
  return ReorderInModel(dragged, lo, hi);
}

// Finds the items by name after they changed places. The first one found takes focus and anchor,
// and names no longer listed are passed over.
void CBrowserList::RestoreSelectionByNames(const std::vector<std::string>& names) {
  sel_.DeselectAll();
  bool first = true;
  for (const std::string& n : names) {
    const int32_t i = model_->FindItem(n.c_str());
    if (i < 0) continue;
    sel_.Select(i, true);
    if (first) {
      sel_.SetFocus(i);
      sel_.SetAnchor(i);
      first = false;
    }
  }
  PushStatesToControl();
  EnsureShown(sel_.Focus());
}

bool CBrowserList::ReorderInModel(const std::vector<int32_t>& dragged, int32_t lo, int32_t hi) {
  if (model_) model_->PauseLoader();
  model_->EnableWatch(FALSE);
  std::vector<std::string> names;
  model_->WithItems([&] {
    const int32_t count = model_->GetSize();
    // The names are read before the order changes, because afterwards the dragged indexes point at
    // other items.
    for (int32_t d : dragged) names.push_back(NameAt(d));
    model_->Reorder(ReorderedIndexes(count, dragged, std::min(lo, hi), std::max(lo, hi)));
  });
  SyncWithModel(false, true);
  RestoreSelectionByNames(names);
  model_->EnableWatch(TRUE);
  if (model_) model_->WakeLoader();
  SelectionChanged();
  return true;
}

// Gives each dragged file a name that sorts between its new neighbours. With a, b, c, d in
// ascending order and b dropped between c and d, b gets a name between those two. A failure part
// way stops the work; files already renamed keep their new names, and the list is brought up to
// date in either case.
bool CBrowserList::RenameToOrder(const std::vector<int32_t>& draggedIn, int32_t lo, int32_t hi) {
  const int32_t count = model_->GetSize();
  std::vector<int32_t> dragged = draggedIn;
  std::sort(dragged.begin(), dragged.end());
  const bool ascending = model_->GetAscending() != FALSE;
  if (lo > hi) std::swap(lo, hi);
  auto isDragged = [&](int32_t i) { return std::binary_search(dragged.begin(), dragged.end(), i); };
  // Equal ends mean an edge of the list: before the first item there is no lower neighbour, after
  // the last no upper one. Dragged items are then stepped over, since their names are about to
  // change and cannot serve as limits.
  int32_t lower = lo, upper = hi;
  if (lo == hi && lo == 0) lower = -1;
  else if (lo == hi && hi == count - 1) upper = -1;
  while (lower >= 0 && isDragged(lower)) --lower;
  while (upper >= 0 && upper < count && isDragged(upper)) ++upper;
  if (upper >= count) upper = -1;
  std::vector<std::string> names;
  for (int32_t d : dragged) names.push_back(NameAt(d));
  // In a descending list the later item has the smaller name. Turning the names round lets the
  // loop below work upwards in both cases, with `prev` as the smaller limit.
  if (!ascending) std::reverse(names.begin(), names.end());
  auto nameOrNone = [&](int32_t i) -> std::optional<std::string> {
    if (i < 0) return std::nullopt;
    return model_->WithItem(i, [](const BROWSERITEM* it) -> std::optional<std::string> {
      // Folders and the parent entry set no limit, as files are not sorted among them; that side
      // is then open.
      if (it && it->nKind != BI_KIND_FOLDER && !IsParent(*it)) return ItemName(*it);
      return std::nullopt;
    });
  };
  std::optional<std::string> prev = nameOrNone(ascending ? lower : upper);
  const std::optional<std::string> next = nameOrNone(ascending ? upper : lower);
  const std::string folder = FolderPath();
  if (model_) model_->PauseLoader();
  model_->EnableWatch(FALSE);
  std::vector<std::string> done;
  bool ok = true;
  for (const std::string& name : names) {
    const size_t dot = name.rfind('.');
    // The extension with its dot is kept for the new name, ".jpg" for "a.jpg". A name whose only
    // dot is its first character has none.
    const std::string ext = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    const std::optional<std::string> made = MakeNameBetween(
        prev, next, ext, [&](const std::string& n) { return EntryExists(folder, n); });
    if (!made) {
      ShowText(IDS_NONAMEBETWEEN, MB_OK | MB_ICONEXCLAMATION);
      ok = false;
      break;
    }
    // Flags of 0 let the call fail if the target exists, so a file that appeared since the name
    // was chosen is not overwritten.
    if (!MoveFileExA((folder + name).c_str(), (folder + *made).c_str(), 0)) {
      ok = false;
      break;
    }
    model_->WithItems([&] {
      // Looked up by the old name for every file, and the description entry follows the rename, so
      // the text stays with its file.
      const int32_t at = model_->FindItem(name.c_str());
      if (at < 0) return;
      BROWSERITEM* it = model_->GetItemAt(at);
      std::snprintf(it->szName, sizeof it->szName, "%s", made->c_str());
      if (it->nDescIndex >= 0) {
        if (CvmbDescItem* e = model_->Descriptions().fnGetAt(it->nDescIndex, 0)) {
          e->fnSetFileName(made->c_str());
          model_->SetDescriptionsDirty();
        }
      }
    });
    done.push_back(*made);
    // The new name becomes the lower limit for the next file, which keeps the dragged files in
    // their order among themselves.
    prev = *made;
  }
  // The names sort where they belong now.
  model_->WithItems([&] { model_->Sort(SORT_NAME); });
  model_->StoreDescriptions();
  SyncWithModel(false, true);
  // If nothing was renamed the old names are still valid and are selected; otherwise the files
  // that got new names are.
  RestoreSelectionByNames(done.empty() ? names : done);
  model_->EnableWatch(TRUE);
  if (model_) model_->WakeLoader();
  SelectionChanged();
  return ok;
}
