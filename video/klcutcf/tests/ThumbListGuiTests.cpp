// The thumbnail list window: what its hooks tell the parent, the drop
// rules between two lists, and the trim dialog's strip on it (label
// editing in place, paste, drops from elsewhere).
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "ClipListPanel.h"
#include "CutDialog.h"
#include "DrawnButtons.h"
#include "PreviewWnd.h"
#include "TestVideos.h"
#include "ThumbListView.h"
#include "klcutcf/CutDocument.h"
#include "testing/TestEnvironment.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

using namespace klcutcf;
using namespace klcutcf::ui;
using klcutcftest::ClickDrawn;
using klcutcftest::PressDrawn;
using vmbuitest::DialogScript;
using vmbuitest::MessageBoxRecorder;

namespace {

LAYOUTINFO RowRecord(DWORD extra) {
  LAYOUTINFO info = ClipStripLayoutInfo();
  info.dwFlags = LI_SHOW_NAME | LI_HORIZONTAL | LI_ACCEPT_DRAGDROP | extra;
  info.dwSkinFlags = 2;
  return info;
}

// A list that records the hooks a subclass would answer, and what a drop
// hands it.
class RecordingList : public CThumbListView {
 public:
  RecordingList(wxWindow* parent, DWORD extra) {
    EXPECT_TRUE(CreateList(wxRect(0, 0, 600, 140), parent, wxID_ANY, RowRecord(extra)));
    for (const char* name : {"A", "B", "C", "D"}) {
      vitag_ tag{};
      tag.dwBufferType = VI_ASK_BUFFER;
      std::snprintf(tag.szName, sizeof tag.szName, "%s", name);
      InsertItem(GetItemCount(), tag, false);
    }
    Show();
  }
  std::vector<std::string> hooks;
  CThumbListView* droppedFrom = nullptr;
  std::vector<uint32_t> droppedItems;
  bool CopySelection() override {
    hooks.push_back("copy");
    return CThumbListView::CopySelection();
  }
  void PasteItems() override { hooks.push_back("paste"); }
  int FillDragBlock(ThumbBlock& block) override { return 0; }  // the window fills it
  unsigned PerformDrop(const wxPoint& point) override {
    CThumbListView::PerformDrop(point);
    droppedFrom = ReceivedSource();
    droppedItems = ReceivedBlock().items;
    return kDropCopy;
  }
};

struct ListFrame {
  wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "lists", wxDefaultPosition, wxSize(640, 340));
  RecordingList* a;
  RecordingList* b;
  RecordingList* plain;  // no reordering
  std::vector<int> told;
  ListFrame() {
    a = new RecordingList(frame, LI_MULTIPLE_SELECTION | LI_CHANGE_ORDER);
    b = new RecordingList(frame, LI_MULTIPLE_SELECTION | LI_CHANGE_ORDER);
    plain = new RecordingList(frame, 0);
    b->Move(0, 150);
    plain->Hide();
    frame->Bind(EVT_THUMBLIST_NOTIFY, [this](wxCommandEvent& e) { told.push_back(e.GetInt()); });
    frame->Show();
    vmbuitest::PumpPending();
  }
  ~ListFrame() { frame->Destroy(); }
};

wxPoint ItemCentre(CThumbListView& list, int k) {
  RECT r;
  list.ListLayout().GetThumbnailClientRect(k, &r);
  return wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

wxPoint GapPoint(CThumbListView& list, int k) {
  RECT r0, r1;
  list.ListLayout().GetThumbnailClientRect(k - 1, &r0);
  list.ListLayout().GetThumbnailClientRect(k, &r1);
  return wxPoint((r0.right + r1.left) / 2, (r1.top + r1.bottom) / 2);
}

void ListMouse(wxWindow* w, wxEventType type, wxPoint p, bool ctrl = false) {
  wxMouseEvent e(type);
  e.SetPosition(p);
  e.SetControlDown(ctrl);
  e.SetLeftDown(type == wxEVT_LEFT_DOWN);
  e.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(e);
}

void ListKey(wxWindow* w, int code, bool ctrl = false, wxEventType type = wxEVT_KEY_DOWN) {
  wxKeyEvent e(type);
  e.m_keyCode = code;
  e.SetControlDown(ctrl);
  e.SetEventObject(w);
  w->GetEventHandler()->ProcessEvent(e);
}

}  // namespace

// Each input raises its hooks, whose defaults tell the parent the pair of
// messages around the event; Ctrl+C, Ctrl+V and Ctrl+D reach their hooks.
TEST(ThumbListGui, InputRaisesItsHooksAndTellsTheParent) {
  ListFrame f;
  RecordingList& list = *f.a;
  const wxPoint beside(list.GetClientSize().x - 3, 3);
  struct Case {
    const char* what;
    std::function<void()> act;
    std::vector<int> told;
    std::vector<std::string> hooks;
  };
  const std::vector<Case> cases = {
      {"click on an item",
       [&] {
         ListMouse(&list, wxEVT_LEFT_DOWN, ItemCentre(list, 1));
         ListMouse(&list, wxEVT_LEFT_UP, ItemCentre(list, 1));
       },
       {3027, 3028, 3037, 3038},
       {}},
      {"double click", [&] { ListMouse(&list, wxEVT_LEFT_DCLICK, ItemCentre(list, 2)); }, {3031, 3032}, {}},
      {"right click", [&] {
         ListMouse(&list, wxEVT_RIGHT_DOWN, beside);
         ListMouse(&list, wxEVT_RIGHT_UP, beside);
       },
       {3029, 3030, 3039, 3040}, {}},
      {"Delete", [&] { ListKey(&list, WXK_DELETE); }, {3035, 3036, 3048, 3049}, {}},
      {"a letter", [&] { ListKey(&list, 'X'); }, {3048, 3049}, {}},
      {"Ctrl+D", [&] { ListKey(&list, 'D', true); }, {3035, 3036}, {}},
      {"Ctrl+C", [&] { ListKey(&list, 'C', true); }, {}, {"copy"}},
      {"Ctrl+V", [&] { ListKey(&list, 'V', true); }, {}, {"paste"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.told.clear();
    list.hooks.clear();
    c.act();
    EXPECT_EQ(f.told, c.told);
    EXPECT_EQ(list.hooks, c.hooks);
  }
  // What the clicks did: item 1 selected, item 2 activated; the right click
  // beside every item cleared the selection.
  EXPECT_EQ(list.ListLayout().GetActivatedIndex(), 2);
  EXPECT_EQ(list.GetSelectedCount(), 0);

  // A copy names this list and the selected items; with none selected the
  // clipboard is left alone.
  {
    wxClipboardLocker locker;
    wxTheClipboard->Clear();
  }
  EXPECT_FALSE(list.CopySelection());
  list.SelectItem(1, true, true);
  list.SelectItem(3, true, false);
  ASSERT_TRUE(list.CopySelection());
  wxClipboardLocker locker;
  wxCustomDataObject data{wxDataFormat(kThumbListFormat)};
  ASSERT_TRUE(wxTheClipboard->GetData(data));
  ThumbBlock block;
  ASSERT_TRUE(ThumbBlock::Unpack(data.GetData(), data.GetSize(), block));
  EXPECT_EQ(CThumbListView::FromNumber(block.list), &list);
  EXPECT_EQ(block.items, (std::vector<uint32_t>{1, 3}));
}

// A block is read only whole: its magic, and a count that matches its
// length.
TEST(ThumbListGui, BlockIsReadOnlyWhole) {
  ThumbBlock good;
  good.process = 7;
  good.list = 3;
  good.items = {2, 0};
  const std::vector<uint8_t> bytes = good.Pack();
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool read;
  };
  std::vector<uint8_t> badMagic = bytes, longCount = bytes, cut(bytes.begin(), bytes.end() - 1);
  badMagic[0] ^= 1;
  longCount[12] = 3;
  const std::vector<Case> cases = {{"whole", bytes, true},
                                   {"another magic", badMagic, false},
                                   {"a count past its end", longCount, false},
                                   {"cut short", cut, false},
                                   {"empty", {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ThumbBlock block;
    EXPECT_EQ(ThumbBlock::Unpack(c.bytes.data(), c.bytes.size(), block), c.read);
    if (c.read) EXPECT_EQ(block.items, good.items);
  }
}

// Drags between lists: another list's items are offered as a copy and
// handed to the target's drop; the list's own items move (copy with Ctrl)
// with the gap shown, and only where reordering is allowed.
TEST(ThumbListGui, DropRulesBetweenLists) {
  ListFrame f;
  f.a->SelectItem(0, true, true);
  f.a->SelectItem(2, true, false);
  const ThumbBlock fromA = f.a->MakeBlock();
  ThumbBlock foreign = fromA;
  foreign.process += 1;  // another program's list
  struct Case {
    const char* what;
    RecordingList* target;
    const ThumbBlock* block;
    bool ctrl;
    unsigned over;
    bool gap;
    CThumbListView* droppedFrom;
  };
  const std::vector<Case> cases = {
      {"another list", f.b, &fromA, false, kDropCopy, false, f.a},
      {"another program", f.b, &foreign, false, kDropCopy, false, nullptr},
      {"its own items", f.a, &fromA, false, kDropMove, true, f.a},
      {"its own items with Ctrl", f.a, &fromA, true, kDropCopy, true, f.a},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingList& t = *c.target;
    t.droppedFrom = nullptr;
    t.droppedItems.clear();
    const wxPoint p = GapPoint(t, 3);
    EXPECT_EQ(t.DragEnter(c.block, p, c.ctrl), c.over);
    EXPECT_EQ(t.DragOver(p, c.ctrl), c.over);
    EXPECT_EQ(t.ListLayout().IsShowGapIndex() != 0, c.gap);
    if (c.gap) EXPECT_EQ(t.ListLayout().GetGapIndex(), 3);
    EXPECT_EQ(t.Drop(c.block, p), kDropCopy);
    EXPECT_EQ(t.droppedFrom, c.droppedFrom);
    EXPECT_EQ(t.droppedItems, (std::vector<uint32_t>{0, 2}));
    EXPECT_FALSE(t.ListLayout().IsShowGapIndex());
    EXPECT_FALSE(t.IsDragging());
  }
  // Without reordering a list's own items are refused, with no gap; a
  // leave forgets the drag.
  RecordingList& plain = *f.plain;
  plain.SelectItem(1, true, true);
  const ThumbBlock own = plain.MakeBlock();
  EXPECT_EQ(plain.DragEnter(&own, GapPoint(plain, 2), false), kDropNone);
  EXPECT_FALSE(plain.ListLayout().IsShowGapIndex());
  plain.DragLeave();
  EXPECT_TRUE(plain.ReceivedBlock().items.empty());
  // The parent hears of the drop.
  f.told.clear();
  f.b->DragEnter(&fromA, ItemCentre(*f.b, 0), false);
  f.b->Drop(&fromA, ItemCentre(*f.b, 0));
  EXPECT_EQ(f.told, (std::vector<int>{kMsgPerformDrop}));
}

namespace {

// Clicks the label of clip k (selected) and waits for the editor that
// opens when the pointer is still there.
wxTextCtrl* OpenEditor(CClipListWnd& strip, int k) {
  RECT r;
  strip.ListLayout().GetLabelClientRect(k, &r);
  const wxPoint label((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  strip.WarpPointer(label.x, label.y);
  EXPECT_TRUE(vmbuitest::PumpUntil(
      [&] { return strip.ScreenToClient(wxGetMousePosition()) == label; }, "the pointer on the label"));
  ListMouse(&strip, wxEVT_LEFT_DOWN, label);
  EXPECT_TRUE(strip.LabelEditPending());
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return strip.LabelEditor() != nullptr; }, "the label editor"));
  ListMouse(&strip, wxEVT_LEFT_UP, label);
  return strip.LabelEditor();
}

}  // namespace

// The strip's labels are edited in place: Enter with some text names the
// video's clip, Escape or an empty text leaves the name; the strip keeps
// showing the numbered label. Too long a text is refused with a message.
// Ctrl+V and drops from elsewhere leave the clips as they are.
TEST(ThumbListGui, TrimStripEditsLabelsInPlace) {
  const auto path = klcutcftest::MakeSegments(vmbtest::TempDir() / "trim-labels.avi", {{"white", 20}, {"black", 20}});
  CCutDocument doc;
  ASSERT_EQ(doc.Open(path.string(), 0, 39, 0, ""), 1);
  const std::string original = doc.Clip()->Name();
  MessageBoxRecorder boxes;
  DialogScript script;
  script.Do([&](wxDialog* d) {
    CCutDialog& dlg = *dynamic_cast<CCutDialog*>(d);
    for (int k = 0; k < 2; ++k) {
      dlg.Preview()->SetPosition(20 * k + 5);
      ClickDrawn(&dlg, kIdMarkInButton);
      dlg.Preview()->SetPosition(20 * k + 10);
      ClickDrawn(&dlg, kIdMarkOutButton);
    }
    CClipListWnd& strip = *dlg.ClipList()->Strip();
    ASSERT_EQ(strip.GetItemCount(), 2);
    strip.ClickItem(1, false, false);
    // An unselected clip's label is a plain click.
    RECT r;
    strip.ListLayout().GetLabelClientRect(0, &r);
    ListMouse(&strip, wxEVT_LEFT_DOWN, wxPoint(r.left + 4, r.top + 4));
    ListMouse(&strip, wxEVT_LEFT_UP, wxPoint(r.left + 4, r.top + 4));
    EXPECT_FALSE(strip.LabelEditPending());
    EXPECT_TRUE(strip.IsSelected(0));

    struct Case {
      const char* text;
      int key;
      std::string name;
    };
    const std::vector<Case> cases = {
        {"Walk to the sea", WXK_RETURN, "Walk to the sea"},
        {"Not this", WXK_ESCAPE, "Walk to the sea"},
        {"", WXK_RETURN, "Walk to the sea"},
    };
    for (const Case& c : cases) {
      SCOPED_TRACE(c.text);
      wxTextCtrl* editor = OpenEditor(strip, 0);
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->GetValue(), ClipLabel(doc, 0));
      editor->SetValue(c.text);
      if (c.key == WXK_RETURN) EXPECT_FALSE(vmbuitest::SaveScreenshot(d, "klcutcf-trim-label-edit").empty());
      ListKey(editor, c.key, false, wxEVT_CHAR_HOOK);
      ASSERT_TRUE(vmbuitest::PumpUntil([&] { return strip.LabelEditor() == nullptr; }, "the editor's end"));
      EXPECT_EQ(doc.Clip()->Name(), c.name);
      EXPECT_TRUE(dlg.IsShown());  // Escape ended the edit, not the dialog
    }
    std::string label;
    strip.GetItemLabel(0, label);
    EXPECT_EQ(label, ClipLabel(doc, 0));
    EXPECT_NE(original, doc.Clip()->Name());

    // The editor's limit: the message, and the text stays within it.
    wxTextCtrl* editor = OpenEditor(strip, 0);
    ASSERT_NE(editor, nullptr);
    editor->SetValue("");
    editor->WriteText(std::string(kLabelEditLimit + 5, 'x'));
    EXPECT_TRUE(vmbuitest::PumpUntil([&] { return boxes.Count() > 0; }, "the limit's message"));
    ASSERT_GT(boxes.Count(), 0u);
    EXPECT_EQ(boxes.Texts().front(), kLabelTooLong);
    EXPECT_LE(editor->GetValue().size(), static_cast<size_t>(kLabelEditLimit));
    ListKey(editor, WXK_ESCAPE, false, wxEVT_CHAR_HOOK);
    ASSERT_TRUE(vmbuitest::PumpUntil([&] { return strip.LabelEditor() == nullptr; }, "the editor's end"));

    // Paste puts no clip in; a drag from another window is refused.
    strip.ClickItem(0, false, false);
    ListKey(&strip, 'C', true);
    ListKey(&strip, 'V', true);
    EXPECT_EQ(strip.GetItemCount(), 2);
    const ThumbBlock block = strip.MakeBlock();
    EXPECT_EQ(block.items, (std::vector<uint32_t>{0}));
    ThumbBlock foreign = block;
    foreign.list += 1000;
    EXPECT_EQ(strip.DragEnter(&foreign, ItemCentre(strip, 1), false), kDropNone);
    EXPECT_EQ(strip.DragOver(ItemCentre(strip, 1), false), kDropNone);
    EXPECT_EQ(strip.Drop(&foreign, ItemCentre(strip, 1)), kDropNone);
    EXPECT_EQ(doc.Marks().Marks(), (std::vector<int>{5, 10, 25, 30}));
  });
  script.Do(PressDrawn(IDCANCEL));
  EXPECT_EQ(script.Run([&] { return RunCutDialog(nullptr, doc); }, vmbuitest::kBusyMachineLimit), IDCANCEL);
  for (const std::string& e : script.Errors()) ADD_FAILURE() << e;
}
