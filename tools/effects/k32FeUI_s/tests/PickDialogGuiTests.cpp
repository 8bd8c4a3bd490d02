// The thumbnail pick dialog and the Stylebox sample dialog on the display:
// the chosen object only on OK, the whole picture in mode 0, the frame
// mode refused for a small picture, the refused rectangles, the sample's
// name and the host's answers.

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/image.h>

#include <cstring>
#include <string>
#include <vector>

#include "EffectDialogs.h"
#include "k32Base/k32Base.h"
#include "platform/HelpFile.h"
#include "k32FeUI_s/EffectDialogHost.h"
#include "k32FeUI_s/PictureFit.h"
#include "kpibase/ThumbPick.h"
#include "k32FeUI_s/k32FeUI.h"
#include "vmbuitest/DialogScript.h"
#include "vmbuitest/UiTest.h"

namespace {

HBUF32 Plain(int w, int h, BYTE shade) {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  std::vector<BYTE> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      row[size_t(x) * 3] = shade;
      row[size_t(x) * 3 + 1] = static_cast<BYTE>(x * 255 / w);
      row[size_t(x) * 3 + 2] = static_cast<BYTE>(y * 255 / h);
    }
    buf32Line(b, y, BUF32_LINE_WRITE, row.data());
  }
  return b;
}

class PickDialog : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    for (BYTE shade : {40, 200, 120}) pictures_.push_back(Plain(400, 300, shade));
    for (HBUF32 p : pictures_) objects_.push_back(THUMBPICKOBJ{p, 0, 0});
    PickByThumbnail_set_CurrentPickIndex(0);
  }
  void TearDown() override {
    if (thumb_) buf32Free(thumb_);
    for (HBUF32 p : pictures_) buf32Free(p);
    UiTest::TearDown();
  }
  THUMBPICKPARAM Record(int objects) {
    THUMBPICKPARAM r{};
    r.nObjects = objects;
    r.pObjects = objects > 1 ? objects_.data() : nullptr;
    r.pCurrentBuffer = pictures_[0];
    r.rcThumb = RECT{0, 0, 100, 100};
    r.ppSourceBuf = &source_;
    r.ppThumbBuf = reinterpret_cast<void**>(&thumb_);
    return r;
  }
  std::vector<HBUF32> pictures_;
  std::vector<THUMBPICKOBJ> objects_;
  void* source_ = nullptr;
  HBUF32 thumb_ = nullptr;
};

// A click on object `index` in the row of thumbnails (cells 62 pixels wide
// after a 2-pixel margin in a row as high as the template's).
void ChooseInList(wxDialog* dialog, int index) {
  wxWindow* strip = dialog->FindWindow(325);
  ASSERT_NE(strip, nullptr);
  wxMouseEvent e(wxEVT_LEFT_DOWN);
  e.SetPosition(wxPoint(2 + index * 62 + 31, 30));
  e.m_leftDown = true;
  e.SetEventObject(strip);
  strip->ProcessWindowEvent(e);
}

TEST_F(PickDialog, ChosenObjectIsKeptOnOkOnly) {
  THUMBPICKPARAM cancelled = Record(3);
  vmbuitest::DialogScript cancel;
  cancel.Do([](wxDialog* d) { ChooseInList(d, 2); }).Press(IDCANCEL);
  EXPECT_EQ(cancel.Run([&] { return static_cast<INT_PTR>(k32ShowPickDlg(&cancelled, nullptr)); }), 2);
  EXPECT_EQ(PickByThumbnail_get_CurrentPickIndex(), 0);
  EXPECT_EQ(cancelled.nObjects, 3);  // nothing written back

  THUMBPICKPARAM record = Record(3);
  record.rcThumb = RECT{5, 5, 105, 105};
  vmbuitest::DialogScript ok;
  ok.Do([](wxDialog* d) {
      ChooseInList(d, 1);
      vmbuitest::SaveScreenshot(d, "pick-dialog");
    })
      .Press(IDOK);
  EXPECT_EQ(ok.Run([&] { return static_cast<INT_PTR>(k32ShowPickDlg(&record, nullptr)); }), 1);
  EXPECT_TRUE(ok.Errors().empty()) << ok.Errors().front();
  EXPECT_EQ(record.nObjects, 1);
  EXPECT_EQ(PickByThumbnail_get_CurrentPickIndex(), 1);
  // The whole picture: its own size, never a rectangle of an earlier call.
  EXPECT_EQ(record.rcThumb.left, 0);
  EXPECT_EQ(record.rcThumb.top, 0);
  EXPECT_EQ(record.rcThumb.right, 400);
  EXPECT_EQ(record.rcThumb.bottom, 300);
  EXPECT_EQ(source_, pictures_[1]);
  EXPECT_EQ(thumb_, nullptr);
}

// Several objects show as their thumbnails, the chosen one marked: each
// cell's middle has its own picture's red (the shade), and a click on
// another cell loads that object into the region and the preview.
TEST_F(PickDialog, ObjectsShowTheirThumbnails) {
  THUMBPICKPARAM record = Record(3);
  wxImage shot, region;
  wxPoint stripAt;
  vmbuitest::DialogScript script;
  script
      .Do([&](wxDialog* d) {
        ChooseInList(d, 2);
        vmbuitest::PumpPending();
        stripAt = d->ScreenToClient(d->FindWindow(325)->ClientToScreen(wxPoint(0, 0)));
        shot.LoadFile(vmbuitest::SaveScreenshot(d, "pick-dialog-objects").string(), wxBITMAP_TYPE_PNG);
      })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(k32ShowPickDlg(&record, nullptr)); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(record.nObjects, 2);
  EXPECT_EQ(source_, pictures_[2]);

  // The host's current object is the one chosen at the start.
  THUMBPICKPARAM current = Record(3);
  current.pCurrentBuffer = pictures_[1];
  vmbuitest::DialogScript keep;
  keep.Press(IDOK);
  EXPECT_EQ(keep.Run([&] { return static_cast<INT_PTR>(k32ShowPickDlg(&current, nullptr)); }), 1);
  EXPECT_EQ(current.nObjects, 1);
  EXPECT_EQ(source_, pictures_[1]);
  ASSERT_TRUE(shot.IsOk());
  const int shades[3] = {40, 200, 120};
  for (int i = 0; i < 3; ++i) {
    const int x = stripAt.x + 2 + i * 62 + 31, y = stripAt.y + 4 + 27;
    ASSERT_LT(x, shot.GetWidth());
    ASSERT_LT(y, shot.GetHeight());
    EXPECT_NEAR(shot.GetRed(x, y), shades[i], 6) << "object " << i;
  }
}

TEST_F(PickDialog, FrameModeNeedsRoomAndEmptyRectangleIsRefused) {
  HBUF32 small = Plain(80, 60, 90);
  THUMBPICKPARAM record = Record(1);
  record.pCurrentBuffer = small;
  vmbuitest::MessageBoxRecorder boxes;
  bool frameEnabled = true, freeEnabled = false;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          frameEnabled = d->FindWindow(312)->IsEnabled();
          freeEnabled = d->FindWindow(313)->IsEnabled();
        })
      .Set(313, "1")
      .Press(IDOK)  // no rectangle drawn
      .Do([&](wxDialog* d) { EXPECT_TRUE(d->IsShown()); })
      .Press(IDCANCEL);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(k32ShowPickDlg(&record, nullptr)); }), 2);
  EXPECT_FALSE(frameEnabled);
  EXPECT_TRUE(freeEnabled);
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("The area selected is empty."), std::string::npos);
  buf32Free(small);
}

// A drag over the pick dialog's region with the left button.
void Drag(wxDialog* dialog, wxPoint from, wxPoint to) {
  wxWindow* region = dialog->FindWindow(322);
  ASSERT_NE(region, nullptr);
  auto send = [&](wxEventType type, wxPoint at) {
    wxMouseEvent e(type);
    e.SetPosition(at);
    e.m_leftDown = type != wxEVT_LEFT_UP;
    e.SetEventObject(region);
    region->ProcessWindowEvent(e);
  };
  send(wxEVT_LEFT_DOWN, from);
  send(wxEVT_MOTION, (from + to) / 2);
  send(wxEVT_MOTION, to);
  send(wxEVT_LEFT_UP, to);
}

TEST_F(PickDialog, FrameAndFreeRectangleCutTheThumbnail) {
  // The frame: the thumbnail's size from the picture's top left corner.
  THUMBPICKPARAM frame = Record(1);
  vmbuitest::DialogScript frameScript;
  frameScript.Set(312, "1").Press(IDOK);
  EXPECT_EQ(frameScript.Run([&] { return static_cast<INT_PTR>(k32ShowPickDlg(&frame, nullptr)); }), 1);
  EXPECT_EQ(frame.rcThumb.left, 0);
  EXPECT_EQ(frame.rcThumb.top, 0);
  EXPECT_EQ(frame.rcThumb.right, 100);
  EXPECT_EQ(frame.rcThumb.bottom, 100);
  ASSERT_NE(thumb_, nullptr);
  int w = 0, h = 0;
  buf32GetWHU(thumb_, &w, &h, nullptr);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 100);
  buf32Free(thumb_);
  thumb_ = nullptr;

  // A free rectangle too narrow is refused; a larger one is cut and
  // brought down to the thumbnail's size.
  vmbuitest::MessageBoxRecorder boxes;
  THUMBPICKPARAM free = Record(1);
  vmbuitest::DialogScript freeScript;
  freeScript.Set(313, "1")
      .Do([](wxDialog* d) { Drag(d, wxPoint(100, 100), wxPoint(110, 140)); })
      .Press(IDOK)
      .Do([&](wxDialog* d) { EXPECT_TRUE(d->IsShown()); })
      .Do([](wxDialog* d) {
        Drag(d, wxPoint(50, 50), wxPoint(200, 150));
        vmbuitest::SaveScreenshot(d, "pick-dialog-free-rectangle");
      })
      .Press(IDOK);
  EXPECT_EQ(freeScript.Run([&] { return static_cast<INT_PTR>(k32ShowPickDlg(&free, nullptr)); }), 1);
  EXPECT_TRUE(freeScript.Errors().empty()) << freeScript.Errors().front();
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("The area selected is too small."), std::string::npos);
  const int cutW = free.rcThumb.right - free.rcThumb.left, cutH = free.rcThumb.bottom - free.rcThumb.top;
  EXPECT_NEAR(cutW, 150 * 400 / 348, 4);  // the region shows the picture at 348 pixels wide or so
  EXPECT_NEAR(cutH, 100 * 400 / 348, 4);
  ASSERT_NE(thumb_, nullptr);
  buf32GetWHU(thumb_, &w, &h, nullptr);
  EXPECT_LE(w, 112);
  EXPECT_LE(h, 112);
  EXPECT_NEAR(static_cast<double>(w) / h, static_cast<double>(cutW) / cutH, 0.05);
}

// The frame stops at the picture's edge and keeps the spot it was grabbed by
// under the pointer: going past the edge and part of the way back leaves it
// at the edge.
TEST_F(PickDialog, FrameStaysInsideThePictureWhileDragged) {
  THUMBPICKPARAM record = Record(1);
  vmbuitest::DialogScript script;
  script.Set(312, "1")
      .Do([](wxDialog* d) {
        wxWindow* region = d->FindWindow(322);
        ASSERT_NE(region, nullptr);
        const wxSize client = region->GetClientSize();
        const k32feui::FitResult fit = k32feui::FitPictureToBox(client.x, client.y, 400, 300);
        const wxRect image((client.x - fit.width) / 2, (client.y - fit.height) / 2, fit.width, fit.height);
        auto send = [&](wxEventType type, wxPoint at) {
          wxMouseEvent e(type);
          e.SetPosition(at);
          e.m_leftDown = type != wxEVT_LEFT_UP;
          e.SetEventObject(region);
          region->ProcessWindowEvent(e);
        };
        send(wxEVT_LEFT_DOWN, image.GetTopLeft() + wxPoint(10, 10));
        send(wxEVT_MOTION, image.GetBottomRight() - wxPoint(5, 5));
        send(wxEVT_MOTION, image.GetBottomRight() - wxPoint(30, 30));
        send(wxEVT_LEFT_UP, image.GetBottomRight() - wxPoint(30, 30));
        vmbuitest::SaveScreenshot(d, "pick-dialog-frame-at-edge");
      })
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(k32ShowPickDlg(&record, nullptr)); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  // At the edge, within the display's rounding; the thumbnail keeps its size.
  EXPECT_NEAR(record.rcThumb.left, 300, 1);
  EXPECT_NEAR(record.rcThumb.top, 200, 1);
  EXPECT_EQ(record.rcThumb.right - record.rcThumb.left, 100);
  EXPECT_EQ(record.rcThumb.bottom - record.rcThumb.top, 100);
}

struct HostLog {
  std::vector<int> codes;
  std::string name;
  BYTE data[28] = {};
  int startAnswer = 1;
  int noDialogAnswer = 7;
};
HostLog* g_host = nullptr;

int HostCallback(int code, INT_PTR, INT_PTR, void* data) {
  g_host->codes.push_back(code);
  if (code == ADDDLG_CB_START) return g_host->startAnswer;
  if (code == ADDDLG_CB_SAMPLE) {
    auto* sample = static_cast<STYLEBOXSAMPLE*>(data);
    g_host->name = sample->szName;
    std::memcpy(g_host->data, sample->hostData, sizeof g_host->data);
    if (sample->pThumbnail) buf32Free(static_cast<HBUF32>(sample->pThumbnail));
  }
  if (code == ADDDLG_CB_NO_DIALOG) return g_host->noDialogAnswer;
  return 1;
}

// F1 and Help ask for each dialog's topic: the pick dialog's, and the
// sample dialog's by its mode.
TEST_F(PickDialog, HelpAsksForEachDialogsTopic) {
  // Help asked for inside a modal dialog shows a modal help window, which the
  // scripts would have to close: the requests are only counted here.
  int asked = 0;
  const platform::ScopedHelpOpener helpOpener([&](const platform::HelpRequest&) { return ++asked > 0; });
  auto pressF1 = [](wxDialog* d) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_F1;
    key.SetEventObject(d);
    d->ProcessWindowEvent(key);
  };
  THUMBPICKPARAM pick = Record(1);
  int pickTopic = 0;
  vmbuitest::DialogScript pickScript;
  pickScript.Do(pressF1).Do([&](wxDialog*) { pickTopic = k32feui::LastHelpTopic(); }).Press(IDCANCEL);
  EXPECT_EQ(pickScript.Run([&] { return static_cast<INT_PTR>(k32ShowPickDlg(&pick, nullptr)); }), 2);
  EXPECT_EQ(pickTopic, 2340);

  HostLog log;
  g_host = &log;
  DSAIK32PCB host{};
  host.pProcessCBFct = &HostCallback;
  ADDDLGPARAM record{};
  record.pThumbnail = pictures_[0];
  record.pszName = "Sample";
  record.pHost = &host;
  struct Case {
    int mode;
    bool byKey;
    int topic;
  };
  for (const Case& c : {Case{4, true, 2341}, Case{2, false, 2342}}) {
    int topic = 0;
    vmbuitest::DialogScript script;
    if (c.byKey) script.Do(pressF1);
    else script.Press(303);
    script.Do([&](wxDialog*) { topic = k32feui::LastHelpTopic(); }).Press(IDCANCEL);
    EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(k32ShowAddDlg(&record, nullptr, c.mode)); }), 2);
    EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
    EXPECT_EQ(topic, c.topic) << "mode " << c.mode;
  }
  g_host = nullptr;
}

TEST_F(PickDialog, StyleboxSampleNameAndModes) {
  HostLog log;
  g_host = &log;
  DSAIK32PCB host{};
  host.pProcessCBFct = &HostCallback;
  ADDDLGPARAM record{};
  record.pThumbnail = pictures_[0];
  const std::string longName(300, 'n');
  record.pszName = longName.c_str();
  record.hostData[0] = 42;
  record.hostData[27] = 7;
  record.pHost = &host;

  // Mode 3 shows nothing and answers what the host does.
  EXPECT_EQ(k32ShowAddDlg(&record, nullptr, 3), 7);
  EXPECT_EQ(log.codes, std::vector<int>{ADDDLG_CB_NO_DIALOG});

  vmbuitest::MessageBoxRecorder boxes;
  std::string caption;
  std::string shown;
  vmbuitest::DialogScript script;
  script.Do([&](wxDialog* d) {
          caption = d->GetTitle().ToStdString();
          vmbuitest::SaveScreenshot(d, "stylebox-sample-dialog");
        })
      .Read(336, &shown)
      .Set(336, "   ")
      .Press(IDOK)  // refused: no name
      .Set(336, "  Warm evening ")
      .Press(IDOK);
  EXPECT_EQ(script.Run([&] { return static_cast<INT_PTR>(k32ShowAddDlg(&record, nullptr, 4)); }), 1);
  EXPECT_TRUE(script.Errors().empty()) << script.Errors().front();
  EXPECT_EQ(caption, "Update Stylebox");
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find("Enter a name for the thumbnail."), std::string::npos);
  EXPECT_EQ(shown.size(), 259u);  // the stored field keeps its size: a longer name is cut
  EXPECT_EQ(log.name, "Warm evening");
  EXPECT_EQ(log.data[0], 42);
  EXPECT_EQ(log.data[27], 7);
  EXPECT_EQ(k32feui::StyleboxMode(), 0);  // reset after the dialog

  // A host that refuses the start cancels the dialog.
  log.startAnswer = 0;
  vmbuitest::DialogScript refused;
  EXPECT_EQ(refused.Run([&] { return static_cast<INT_PTR>(k32ShowAddDlg(&record, nullptr, 1)); }), 2);
  g_host = nullptr;
}

}  // namespace
