// The image view window on a display: zoom by click, band and hold, pan,
// the corner box and the overview popup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include <wx/frame.h>
#include <wx/popupwin.h>

#include "XViewWnd.h"
#include "k32Base/k32Base.h"
#include "k32xView/k32xView.h"
#include "vmbuitest/UiTest.h"
#include "platform/ui/Messages.h"

namespace xv {
// Declared here because the view's header does not offer it.
wxWindow* OpenOverviewWindow();
}

namespace {

using namespace std::chrono_literals;

// Packs a point as mouse messages carry it, with y in the high word and x in the low one. The mask
// keeps a negative x from spilling into y.
LPARAM At(int x, int y) { return static_cast<LPARAM>((y << 16) | (x & 0xFFFF)); }

// A picture with something to see at every zoom: a colour wash, a grid
// every 50 pixels and a ring in the middle.
HBUF32 MakePicture(int w, int h) {
  // The caller owns the buffer and must free it. 24 bits a pixel match the three bytes a pixel of
  // the row below.
  HBUF32 b = nullptr;
  EXPECT_TRUE(buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr));
  std::vector<BYTE> row(static_cast<size_t>(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      BYTE* p = &row[static_cast<size_t>(x) * 3];
      p[0] = static_cast<BYTE>(60 + 180 * x / w);
      p[1] = static_cast<BYTE>(90 + 140 * y / h);
      p[2] = static_cast<BYTE>(200 - 120 * x / w);
      const double r = std::hypot(x - w / 2.0, y - h / 2.0);
      if (x % 50 == 0 || y % 50 == 0 || std::abs(r - h / 4.0) < 6) p[0] = p[1] = p[2] = 30;
    }
    buf32Line(b, y, BUF32_LINE_WRITE, row.data());
  }
  return b;
}

// Counts of the notifications seen by one test; the fixture passes its address to the view as the
// user value.
struct Notes {
  int zooms = 0;
  int scrolls = 0;
  int paints = 0;
};
// Returns 0 for every code and writes nothing through the data pointer, so the overview gets no
// substitute picture and shows the view's own.
int Notify(INT_PTR user, int code, void*, INT_PTR) {
  auto* n = reinterpret_cast<Notes*>(user);
  if (code == XVN_ZOOM) ++n->zooms;
  if (code == XVN_SCROLL) ++n->scrolls;
  if (code == XVN_PAINT) ++n->paints;
  return 0;
}
// A global, because the hooks receive no user value. A test resets it before counting.
int g_preCalls = 0;
// Answers mouse moves itself without writing a result.
int SwallowMoves(HWND, UINT msg, WPARAM, LPARAM, LRESULT*) { return msg == WM_MOUSEMOVE ? 1 : 0; }
// Returning 0 lets the message go on to the view, so counting does not change what it does.
int CountingHook(HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
  if (msg == WM_LBUTTONDOWN || msg == WM_MOUSEMOVE) ++g_preCalls;
  return 0;
}

// Each test starts with a 1200 x 900 picture at zoom 5000 in a view 500 x 380 in size. The zoomed
// picture is 600 x 450, so there is room to scroll both ways.
class XViewGui : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "Image view", wxDefaultPosition, wxSize(520, 420));
    view = kxvCreateWindow(frame, 100, RECT{0, 0, 500, 380}, true);
    ASSERT_NE(nullptr, view);
    frame->Show();
    vmbuitest::PumpPending();
    picture = MakePicture(1200, 900);
    _XVCallbacks cb{20, reinterpret_cast<INT_PTR>(&notes), &Notify, nullptr, nullptr};
    // Callbacks are set before the image, so the counts in notes can already include what setting
    // the image and the zoom reports.
    ASSERT_EQ(1, kxvAction(view, XVA_SETCALLBACKS, &cb, 0));
    _XVImageInfo info{40, 1200, 900, 2, picture, nullptr, {}};
    ASSERT_EQ(1, kxvAction(view, XVA_SETIMAGE, &info, 0));
    kxvAction(view, XVA_SETZOOM, nullptr, 5000);
    vmbuitest::PumpPending();
  }
  void TearDown() override {
    // A test that stopped early may have left the popup open, and it would make the next test's
    // overview refuse to open.
    if (wxWindow* popup = xv::OpenOverviewWindow()) popup->Destroy();
    frame->Destroy();
    vmbuitest::PumpPending();
    // The picture goes last: the view was given this buffer, and the pump first lets the deferred
    // destruction of the frame run.
    buf32Free(picture);
  }
  // The press carries the left button bit in its keys and the release does not, as with real mouse
  // messages.
  void Click(int x, int y, WPARAM keys = 0) {
    SendMessage(view, WM_LBUTTONDOWN, keys | 1, At(x, y));
    SendMessage(view, WM_LBUTTONUP, keys, At(x, y));
  }
  POINT ImageAt(int x, int y) {
    // The input point is in view coordinates and the answer is in image pixels, so a spot of the
    // picture can be followed across a zoom.
    POINT in{x, y}, out{};
    kxvAction(view, XVA_VIEWTOIMAGEPOINT, &in, reinterpret_cast<INT_PTR>(&out));
    return out;
  }
  RECT Display() {
    RECT r{};
    kxvAction(view, XVA_GETDISPLAYRECT, &r, 0);
    return r;
  }

  wxFrame* frame = nullptr;
  HWND view = nullptr;
  HBUF32 picture = nullptr;
  Notes notes;
};

// Runs through the gestures of zoom mode one after another. The zoom is set back to 5000 before
// the later gestures, because each one leaves another zoom behind.
TEST_F(XViewGui, ZoomModeClickBandAndHold) {
  kxvAction(view, XVA_SETMODE, nullptr, XVMODE_ZOOM);
  const RECT d = Display();
  const int cx = (d.left + d.right) / 2, cy = (d.top + d.bottom) / 2;
  // A click zooms one step in and brings the clicked point to the centre.
  const POINT clicked = ImageAt(cx + 60, cy + 40);
  Click(cx + 60, cy + 40);
  // One step in from 5000 is 6666, and the Shift-click below must return to exactly 5000.
  EXPECT_EQ(6666, kxvAction(view, XVA_GETZOOM, nullptr, 0));
  const POINT centred = ImageAt(cx, cy);
  // Two image pixels of tolerance allow for rounding between view and image coordinates.
  EXPECT_NEAR(clicked.x, centred.x, 2);
  EXPECT_NEAR(clicked.y, centred.y, 2);
  // Shift-click steps back out.
  Click(100, 80, xv::kMkShift);
  EXPECT_EQ(5000, kxvAction(view, XVA_GETZOOM, nullptr, 0));

  // A band of more than 7 pixels both ways zooms its area to the client size.
  SendMessage(view, WM_LBUTTONDOWN, 1, At(100, 100));
  SendMessage(view, WM_MOUSEMOVE, 1, At(150, 140));
  // The band ends up 100 wide and 50 high, so width is the side that limits the zoom.
  SendMessage(view, WM_MOUSEMOVE, 1, At(200, 150));
  ASSERT_TRUE(vmbuitest::SaveScreenshot(frame, "xview_band").string().size());
  SendMessage(view, WM_LBUTTONUP, 0, At(200, 150));
  const int w = Display().right - Display().left;
  // Fitting 100 pixels into the width w multiplies the zoom by about w / 100. With a width of 480
  // the whole-number division gives 4, and the zoom must exceed 20000 - 500 = 19500.
  EXPECT_GT(kxvAction(view, XVA_GETZOOM, nullptr, 0), 5000 * (w / 100) - 500);

  // A short drag of 5 pixels is a click.
  kxvAction(view, XVA_SETZOOM, nullptr, 5000);
  SendMessage(view, WM_LBUTTONDOWN, 1, At(100, 100));
  SendMessage(view, WM_MOUSEMOVE, 1, At(105, 105));
  SendMessage(view, WM_LBUTTONUP, 0, At(105, 105));
  EXPECT_EQ(6666, kxvAction(view, XVA_GETZOOM, nullptr, 0));

  // Holding the button still for a second zooms on by 6 % every 100 ms.
  kxvAction(view, XVA_SETZOOM, nullptr, 5000);
  SendMessage(view, WM_LBUTTONDOWN, 1, At(200, 150));
  // The wait needs the event loop to run, since the zooming is driven by timers. 5618 is 5000
  // raised by 6 % twice: 5300, then 5618.
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return kxvAction(view, XVA_GETZOOM, nullptr, 0) >= 5618; },
                                    "three zoom ticks"));
  SendMessage(view, WM_LBUTTONUP, 0, At(200, 150));
  const int held = kxvAction(view, XVA_GETZOOM, nullptr, 0);
  // The condition is never true, so this simply pumps events for 300 ms, time enough for several
  // ticks of 100 ms if the timer were still running.
  vmbuitest::PumpUntil([] { return false; }, "settle", 300ms);
  EXPECT_EQ(held, kxvAction(view, XVA_GETZOOM, nullptr, 0));  // stops on release
  EXPECT_GT(notes.zooms, 4);
  ASSERT_TRUE(vmbuitest::SaveScreenshot(frame, "xview_zoomed").string().size());
}

// Centring first leaves room to scroll in each direction, so neither drag is cut short at an edge.
TEST_F(XViewGui, PanByDragAndRightButton) {
  kxvAction(view, XVA_SETZOOM, nullptr, 10000);
  kxvAction(view, XVA_CENTER, nullptr, 0);
  kxvAction(view, XVA_SETMODE, nullptr, XVMODE_PAN);
  int32_t before[2] = {}, after[2] = {};
  kxvAction(view, XVA_GETSCROLLPOS, before, 0);
  SendMessage(view, WM_LBUTTONDOWN, 1, At(200, 200));
  SendMessage(view, WM_MOUSEMOVE, 1, At(150, 170));
  SendMessage(view, WM_LBUTTONUP, 0, At(150, 170));
  kxvAction(view, XVA_GETSCROLLPOS, after, 0);
  // The picture follows the pointer, so moving 50 to the left and 30 up raises the scroll position
  // by 50 and 30.
  EXPECT_EQ(before[0] + 50, after[0]);
  EXPECT_EQ(before[1] + 30, after[1]);

  // The right button pans from zoom mode and leaves the view in plain mode.
  kxvAction(view, XVA_SETMODE, nullptr, XVMODE_ZOOM);
  kxvAction(view, XVA_SETRIGHTPAN, nullptr, 1);
  SendMessage(view, WM_RBUTTONDOWN, 2, At(200, 200));
  // The press alone switches the mode; no move is needed.
  EXPECT_EQ(XVMODE_PAN, kxvAction(view, XVA_GETMODE, nullptr, 0));
  SendMessage(view, WM_MOUSEMOVE, 2, At(260, 200));
  SendMessage(view, WM_RBUTTONUP, 0, At(260, 200));
  EXPECT_EQ(XVMODE_PLAIN, kxvAction(view, XVA_GETMODE, nullptr, 0));
  int32_t panned[2] = {};
  kxvAction(view, XVA_GETSCROLLPOS, panned, 0);
  // A drag of 60 to the right lowers the horizontal position by 60, counted from where the first
  // drag ended.
  EXPECT_EQ(after[0] - 60, panned[0]);
  // Dividing by 100 checks that the zoom is still about 10000, so the right button panned and did
  // not zoom.
  EXPECT_EQ(100, kxvAction(view, XVA_GETZOOM, nullptr, 0) / 100);
  ASSERT_TRUE(vmbuitest::SaveScreenshot(frame, "xview_panned").string().size());
}

// The corner box takes its mouse messages before the pre-hook sees them, and a press on it opens
// the overview. The rest drives the popup with made-up mouse events and reads the effect from the
// view's scroll position.
TEST_F(XViewGui, CornerBoxSkipsHooksAndOpensTheOverview) {
  kxvAction(view, XVA_SETZOOM, nullptr, 10000);
  kxvAction(view, XVA_CENTER, nullptr, 0);
  _XVCallbacks cb{20, reinterpret_cast<INT_PTR>(&notes), &Notify, &CountingHook, nullptr};
  kxvAction(view, XVA_SETCALLBACKS, &cb, 0);
  auto* wnd = dynamic_cast<xv::CXViewWnd*>(kxvWindow(view));
  // The view object is needed to ask for the box rectangle, against which the points below are
  // chosen.
  ASSERT_NE(nullptr, wnd);
  const RECT box = wnd->View().CornerBox();
  ASSERT_LT(box.left, box.right);
  g_preCalls = 0;
  SendMessage(view, WM_MOUSEMOVE, 0, At(box.left + 2, box.top + 2));
  EXPECT_EQ(0, g_preCalls);
  SendMessage(view, WM_MOUSEMOVE, 0, At(20, 20));
  // The same message outside the box reaches the hook, which proves that the hook is installed and
  // the 0 above means something.
  EXPECT_EQ(1, g_preCalls);
  ASSERT_TRUE(vmbuitest::SaveScreenshot(frame, "xview_cornerbox").string().size());

  SendMessage(view, WM_LBUTTONDOWN, 1, At(box.left + 3, box.top + 3));
  // The press is sent, not posted, so the popup exists as soon as the call returns.
  wxWindow* popup = xv::OpenOverviewWindow();
  ASSERT_NE(nullptr, popup);
  ASSERT_TRUE(vmbuitest::SaveScreenshot(popup, "xview_overview").string().size());
  // The first move only places the frame; dragging to the far corner
  // scrolls the view to its maxima.
  int32_t pos[2] = {};
  kxvAction(view, XVA_GETSCROLLPOS, pos, 0);
  // The events go straight to the popup's handler, so the test does not depend on where the real
  // pointer is.
  wxMouseEvent move(wxEVT_MOTION);
  move.SetPosition(wxPoint(5, 5));
  popup->GetEventHandler()->ProcessEvent(move);
  int32_t still[2] = {};
  kxvAction(view, XVA_GETSCROLLPOS, still, 0);
  EXPECT_EQ(pos[0], still[0]);
  // This point lies far outside the popup and is held to the last allowed position, which stands
  // for the scroll maximum.
  move.SetPosition(wxPoint(1000, 1000));
  popup->GetEventHandler()->ProcessEvent(move);
  int32_t far[2] = {};
  kxvAction(view, XVA_GETSCROLLPOS, far, 0);
  const RECT d = Display();
  // At zoom 10000 the zoomed picture is as large as the image, so the maximum is the image size
  // less the display size.
  EXPECT_EQ(1200 - (d.right - d.left), far[0]);
  EXPECT_EQ(900 - (d.bottom - d.top), far[1]);
  // The opposite corner is held to the first allowed position, which gives 0 on both axes.
  move.SetPosition(wxPoint(0, 0));
  popup->GetEventHandler()->ProcessEvent(move);
  kxvAction(view, XVA_GETSCROLLPOS, far, 0);
  EXPECT_EQ(0, far[0]);
  EXPECT_EQ(0, far[1]);
  wxMouseEvent up(wxEVT_LEFT_UP);
  popup->GetEventHandler()->ProcessEvent(up);
  // Releasing the button hides the popup at once but destroys it later, so the events must be
  // pumped until the pointer to it is cleared.
  EXPECT_TRUE(vmbuitest::PumpUntil([] { return xv::OpenOverviewWindow() == nullptr; }, "popup closed"));

  // Without the corner box the overview cannot be opened by clicking.
  kxvAction(view, XVA_REMOVECORNERBOX, nullptr, 0);
  EXPECT_EQ(0, kxvAction(view, XVA_HASCORNERBOX, nullptr, 0));
  // The same spot as before, now an ordinary part of the view.
  SendMessage(view, WM_LBUTTONDOWN, 1, At(box.left + 3, box.top + 3));
  EXPECT_EQ(nullptr, xv::OpenOverviewWindow());
}

TEST_F(XViewGui, PreHookAnswersAndOverviewCommandOpens) {
  _XVCallbacks cb{20, reinterpret_cast<INT_PTR>(&notes), &Notify, &SwallowMoves, nullptr};
  kxvAction(view, XVA_SETCALLBACKS, &cb, 0);
  // When a pre-hook takes a message without writing a result, the sender receives the message
  // number.
  EXPECT_EQ(static_cast<LRESULT>(WM_MOUSEMOVE), SendMessage(view, WM_MOUSEMOVE, 0, At(10, 10)));
  POINT at{200, 150};
  // The command opens the kind without a caption, placed at a point given in client coordinates of
  // the view.
  EXPECT_EQ(1, kxvAction(view, XVA_OVERVIEW, &at, 0));
  wxWindow* popup = xv::OpenOverviewWindow();
  ASSERT_NE(nullptr, popup);
  wxMouseEvent up(wxEVT_LEFT_UP);
  popup->GetEventHandler()->ProcessEvent(up);
  EXPECT_TRUE(vmbuitest::PumpUntil([] { return xv::OpenOverviewWindow() == nullptr; }, "popup closed"));
  // The popup is already gone here, so the refusal comes from the missing point and not from one
  // being open.
  EXPECT_EQ(0, kxvAction(view, XVA_OVERVIEW, nullptr, 0));
}

int g_destroySeen = 0;
int SeeDestroy(HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
  if (msg == WM_DESTROY) ++g_destroySeen;
  return 0;
}

TEST_F(XViewGui, DestroyCommandEndsTheViewAndTellsThePostHook) {
  // A second view is used so that the fixture's own view survives for TearDown.
  HWND second = kxvCreateWindow(frame, 101, RECT{0, 0, 100, 100});
  _XVCallbacks cb{20, 0, nullptr, nullptr, &SeeDestroy};
  kxvAction(second, XVA_SETCALLBACKS, &cb, 0);
  g_destroySeen = 0;
  EXPECT_EQ(1, kxvAction(second, XVA_DESTROY, nullptr, 0));
  // The handle stops answering as soon as the command returns, although the hook may hear of the
  // end only later, which is why the next check pumps events.
  EXPECT_EQ(0, kxvAction(second, XVA_GETZOOM, nullptr, 0));
  EXPECT_TRUE(vmbuitest::PumpUntil([] { return g_destroySeen == 1; }, "post-hook told"));
}

TEST_F(XViewGui, WheelScrollsAndZoomsWithControl) {
  kxvAction(view, XVA_SETZOOM, nullptr, 10000);
  int32_t a[2] = {}, b[2] = {};
  kxvAction(view, XVA_GETSCROLLPOS, a, 0);
  const wxPoint screen = kxvWindow(view)->ClientToScreen(wxPoint(100, 100));
  // Wheel messages carry screen coordinates, unlike the other mouse messages in these tests.
  const LPARAM at = At(screen.x, screen.y);
  // The wheel delta is a signed value in the high word. Going through 16 unsigned bits keeps the
  // sign of -120 from filling the bits above it.
  SendMessage(view, WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<uint16_t>(-120)) << 16, at);
  kxvAction(view, XVA_GETSCROLLPOS, b, 0);
  EXPECT_GT(b[1], a[1]);
  SendMessage(view, WM_MOUSEWHEEL, (static_cast<WPARAM>(120) << 16) | xv::kMkControl, at);
  // With Control held, one notch forward doubles the zoom from 10000 instead of scrolling.
  EXPECT_EQ(20000, kxvAction(view, XVA_GETZOOM, nullptr, 0));
  // Commands on something that is not a view answer 0.
  EXPECT_EQ(0, kxvAction(nullptr, XVA_GETZOOM, nullptr, 0));
  wxWindow plain(frame, wxID_ANY);
  // An arbitrary number that belongs to no view must also be answered with 0.
  EXPECT_EQ(0, kxvAction(reinterpret_cast<HWND>(12345), XVA_GETZOOM, nullptr, 0));
}

// At zoom 10000 a 200 x 150 picture is smaller than the view both ways, so it leaves a border
// around itself that the view has to draw.
TEST_F(XViewGui, SmallImageIsCentredInsideAGreyFrame) {
  HBUF32 small = MakePicture(200, 150);
  _XVImageInfo info{40, 200, 150, 2, small, nullptr, {}};
  kxvAction(view, XVA_SETIMAGE, &info, 0);
  kxvAction(view, XVA_SETZOOM, nullptr, 10000);
  EXPECT_FALSE(kxvAction(view, XVA_CENTER, nullptr, 0));
  EXPECT_TRUE(dynamic_cast<xv::CXViewWnd*>(kxvWindow(view))->BorderTakenOver());
  ASSERT_TRUE(vmbuitest::SaveScreenshot(frame, "xview_small").string().size());
  kxvAction(view, XVA_SETIMAGE, &info, 0);
  _XVImageInfo none{40, 0, 0, 2, nullptr, nullptr, {}};
  // The view is given an empty image before the buffer is freed, so it does not keep a pointer to
  // released pixels.
  kxvAction(view, XVA_SETIMAGE, &none, 0);
  buf32Free(small);
}

}  // namespace
