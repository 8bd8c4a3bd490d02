// The embedded viewer in a host window on a display: opening, the messages
// to the host, zoom and scrolling, the navigator, animation and removal.

#include <gtest/gtest.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "Inview/Inview.h"
#include "WinInput.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"
#include "testing/TestPictures.h"
#include "vmbuitest/UiTest.h"

using vmbuitest::PumpUntil;
namespace fs = std::filesystem;

namespace {

const fs::path kGuiData = INVIEW_TEST_DATA;

// A host window that records what the viewer posts to it.
class HostFrame : public wxFrame, public platform::ui::MessageTarget {
 public:
  HostFrame() : wxFrame(nullptr, wxID_ANY, "viewer host", wxPoint(20, 20), wxDefaultSize),
                MessageTarget("VMB_INVIEW_HOST") {
    AttachWindow(this);
    SetClientSize(800, 600);
  }
  std::vector<UINT> messages;
  int Count(UINT msg) const { return static_cast<int>(std::count(messages.begin(), messages.end(), msg)); }
  void Clear() { messages.clear(); }

 private:
  LRESULT OnAny(UINT msg, WPARAM, LPARAM) {
    messages.push_back(msg);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(HostFrame, platform::ui::MessageTarget)
  ON_MESSAGE_RANGE(WM_USER, 0x5FFF, OnAny)
  ON_MESSAGE_RANGE(WM_MOUSEMOVE, WM_MOUSEWHEEL, OnAny)
END_MESSAGE_MAP()

// What a window shows on the screen now, without repainting it.
wxImage OnScreen(wxWindow* window) {
  const wxSize size = window->GetClientSize();
  wxBitmap bitmap(size);
  {
    wxClientDC source(window);
    wxMemoryDC target(bitmap);
    target.Blit(0, 0, size.x, size.y, &source, 0, 0);
  }
  return bitmap.ConvertToImage();
}

class InviewGui : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    host = new HostFrame();
    host->Show();
    ASSERT_TRUE(PumpUntil([&] { return host->IsShownOnScreen(); }, "host shown"));
  }
  void TearDown() override {
    if (host) DestroyEmbededView(host->GetSafeHwnd());
    UiTest::TearDown();
  }
  HWND Hwnd() const { return host->GetSafeHwnd(); }
  // The view in the host's frame.
  wxWindow* View() const {
    wxWindow* view = nullptr;
    for (wxWindow* frame : host->GetChildren())
      for (wxWindow* child : frame->GetChildren()) view = child;
    return view;
  }
  // A picture of one colour, as a host that decoded it hands it over.
  static HBUF32 Plain(COLORREF colour) {
    HBUF32 picture = nullptr;
    if (buf32Alloc(&picture, 24, 1600, 1200, BUF32_KIND_PLAIN, nullptr)) buf32FillOneColor(picture, &colour);
    return picture;
  }
  // The colour in the middle of the picture on the screen.
  wxColour Middle() {
    const wxImage shown = OnScreen(View());
    const RECT fit = State().rcPicture;
    const int x = (fit.left + fit.right) / 2, y = (fit.top + fit.bottom) / 2;
    if (!shown.IsOk()) return wxColour();
    return wxColour(shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y));
  }
  static void ExpectNear(const wxColour& got, COLORREF want) {
    EXPECT_NEAR(got.Red(), GetRValue(want), 8);
    EXPECT_NEAR(got.Green(), GetGValue(want), 8);
    EXPECT_NEAR(got.Blue(), GetBValue(want), 8);
  }
  // A decode's time grows with the machine's load: the shared limit, far above
  // any real decode, keeps a busy machine from failing it.
  bool WaitDecoded() {
    return PumpUntil([&] { return host->Count(INVIEW_MSG_DECODED) > 0; }, "decode ended");
  }
  INVIEWSTATE State() {
    INVIEWSTATE s{};
    EXPECT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0), 1);
    return s;
  }
  fs::path Photo() {
    // A photo-like picture larger than the host: gradients with detail.
    vmbtest::Picture p = vmbtest::MakeGradient(1600, 1200, 3, 7);
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        if (((x / 100) + (y / 100)) % 2 == 0) p.Row(y)[x * 3 + 2] = static_cast<uint8_t>(255 - p.Row(y)[x * 3 + 2]);
    return vmbtest::WritePicture(fs::temp_directory_path() / "photo.jpg", p, vmbtest::PictureFormat::Jpeg);
  }
  HostFrame* host = nullptr;
};

}  // namespace

TEST_F(InviewGui, ShowsAPictureFittedAndAtActualSize) {
  const fs::path photo = Photo();
  ASSERT_EQ(EmbededViewEx(Hwnd(), photo.c_str(), RGB(64, 64, 64), 1, 0, 1, 0, 0, 1, nullptr), INVIEW_OPENED);
  EXPECT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_ZOOMIN, 0, 0) == 0 || host->Count(INVIEW_MSG_DECODED) > 0, true);
  ASSERT_TRUE(WaitDecoded());
  // The size is announced before the end of the decode.
  const auto first = std::find(host->messages.begin(), host->messages.end(), INVIEW_MSG_PREPARED);
  const auto last = std::find(host->messages.begin(), host->messages.end(), INVIEW_MSG_DECODED);
  ASSERT_NE(first, host->messages.end());
  EXPECT_LT(first - host->messages.begin(), last - host->messages.begin());
  vmbuitest::PumpPending();
  // The picture drawn while it was read, and finished when the reading
  // ended, is the picture a full repaint shows.
  wxWindow* view = nullptr;
  for (wxWindow* frame : host->GetChildren())
    for (wxWindow* child : frame->GetChildren()) view = child;
  ASSERT_NE(view, nullptr);
  const wxImage progressive = OnScreen(view);
  view->Refresh();
  view->Update();
  const wxImage repainted = OnScreen(view);
  ASSERT_TRUE(progressive.IsOk() && repainted.IsOk());
  EXPECT_EQ(0, memcmp(progressive.GetData(), repainted.GetData(),
                      static_cast<size_t>(progressive.GetWidth()) * progressive.GetHeight() * 3));
  INVIEWSTATE s = State();
  EXPECT_EQ(s.bFit, 1);
  EXPECT_EQ(s.nWidth, 1600);
  EXPECT_EQ(s.nBitCount, 24);
  EXPECT_STREQ(s.szFormat, "JPG");
  EXPECT_NEAR(s.fScale, 0.49f, 0.02f);
  EXPECT_EQ(s.bStill, 1);
  EXPECT_FALSE(vmbuitest::SaveScreenshot(host, "inview-fit").empty());

  ASSERT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_ACTUAL, 0, 0), 1);
  s = State();
  EXPECT_EQ(s.bFit, 0);
  EXPECT_FLOAT_EQ(s.fScale, 1.0f);
  const fs::path before = vmbuitest::SaveScreenshot(host, "inview-actual");
  EXPECT_FALSE(before.empty());
  // The arrow keys scroll: the picture under the view moves.
  for (int i = 0; i < 5; ++i) InviewCommand(Hwnd(), INVIEW_CMD_KEYDOWN, inview::kVkRight, 0);
  const fs::path after = vmbuitest::SaveScreenshot(host, "inview-actual-scrolled");
  wxImage a(before.string()), b(after.string());
  ASSERT_TRUE(a.IsOk() && b.IsOk());
  EXPECT_NE(0, memcmp(a.GetData(), b.GetData(), static_cast<size_t>(a.GetWidth()) * a.GetHeight() * 3));

  ASSERT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_ZOOMIN, 0, 0), 1);
  s = State();
  EXPECT_EQ(s.nZoomMode, 1);
  EXPECT_EQ(s.nZoomFactor, 2);
  ASSERT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_PREVZOOM, 0, 0), 1);
  EXPECT_EQ(State().nZoomFactor, 1);
  ASSERT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_FIT, 0, 0), 1);
  EXPECT_EQ(State().bFit, 1);
  // The frame follows the host's size.
  ASSERT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_RESIZE, 400, 300), 1);
  vmbuitest::PumpPending();
  s = State();
  EXPECT_LE(s.rcPicture.right, 400);
}

TEST_F(InviewGui, NavigatorOpensAndCloses) {
  const fs::path photo = Photo();
  ASSERT_EQ(EmbededViewEx(Hwnd(), photo.c_str(), RGB(255, 255, 255), 0, 0, 1, 0, 0, 1, nullptr), INVIEW_OPENED);
  ASSERT_TRUE(WaitDecoded());
  vmbuitest::PumpPending();
  const size_t windows = wxTopLevelWindows.GetCount();
  const wxPoint centre = host->ClientToScreen(wxPoint(400, 300));
  const wxPoint pointerAt = vmbuitest::ScreenPoint(host, wxPoint(400, 300));
  POINT at{centre.x, centre.y};
  ASSERT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_NAVIGATOR, reinterpret_cast<INT_PTR>(&at), 1), 1);
  ASSERT_TRUE(PumpUntil([&] { return wxTopLevelWindows.GetCount() > windows; }, "navigator shown"));
  wxWindow* nav = wxTopLevelWindows.GetLast()->GetData();
  EXPECT_EQ(nav->GetSize().x, wxGetDisplaySize().x / 4);
  // Over the host, under the mouse; on Wayland too, where it is the host's
  // popup (a window of its own would go wherever the compositor put it).
  wxUIActionSimulator().MouseMove(pointerAt);
  EXPECT_TRUE(PumpUntil([&] { return vmbuitest::TopLevelUnderPointer() == nav; }, "the navigator under the mouse"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(nav, "inview-navigator").empty());
  wxWeakRef<wxWindow> navRef(nav);
  ASSERT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_NAVIGATOR, 0, 0), 1);
  ASSERT_TRUE(PumpUntil([&] { return !navRef || !navRef->IsShown(); }, "navigator closed"));
}

TEST_F(InviewGui, PlaysAnAnimatedGifAndStops) {
  const fs::path gif = kGuiData / "mixed.gif";
  ASSERT_EQ(EmbededViewEx(Hwnd(), gif.c_str(), RGB(200, 200, 200), 0, 0, 1, 0, 0, 1, nullptr), INVIEW_OPENED);
  ASSERT_TRUE(WaitDecoded());
  INVIEWSTATE s = State();
  EXPECT_EQ(s.bStill, 0);
  EXPECT_EQ(s.nZoomMode, 0);
  // Animations stay at actual size.
  InviewCommand(Hwnd(), INVIEW_CMD_ZOOMIN, 0, 0);
  EXPECT_EQ(State().nZoomFactor, 1);
  // The decode is over: its thread is let go just after it says so.
  EXPECT_TRUE(PumpUntil([] { return GetEmbededViewThreadHandle() == nullptr; }, "the decoding thread let go"));
  // The frames reach the screen: each one repaints the view.
  wxWindow* view = nullptr;
  for (wxWindow* frame : host->GetChildren())
    for (wxWindow* child : frame->GetChildren()) view = child;
  ASSERT_NE(view, nullptr);
  int paints = 0;
  view->Bind(wxEVT_PAINT, [&](wxPaintEvent& e) {
    ++paints;
    e.Skip();
  });
  // Six frames take well under a second; a busy machine may paint them late.
  EXPECT_TRUE(PumpUntil([&] { return paints >= 6; }, "frames play"));
  EXPECT_FALSE(vmbuitest::SaveScreenshot(host, "inview-animation").empty());
  host->Clear();
  EXPECT_EQ(DestroyEmbededView(Hwnd()), 1);
  EXPECT_TRUE(PumpUntil([&] { return host->Count(INVIEW_MSG_DESTROYED) > 0; }, "view destroyed"));
  EXPECT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0), 0);
}

TEST_F(InviewGui, EmptyPathBadFilesAndCommandsWithoutAView) {
  INVIEWSTATE s{};
  EXPECT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0), 0);
  const fs::path junk = fs::temp_directory_path() / "junk.png";
  std::ofstream(junk) << "no picture here";
  ASSERT_EQ(EmbededViewEx(Hwnd(), junk.c_str(), RGB(255, 255, 255), 1, 0, 1, 0, 0, 1, nullptr), INVIEW_OPENED);
  ASSERT_TRUE(WaitDecoded());
  EXPECT_EQ(host->Count(INVIEW_MSG_PREPARED), 0);
  EXPECT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_STATE, reinterpret_cast<INT_PTR>(&s), 0), 0);
  EXPECT_NE(FindWindow(INVIEW_FRAME_CLASS, nullptr), nullptr);
  // An empty path removes the view.
  EXPECT_EQ(EmbededViewEx(Hwnd(), "", RGB(255, 255, 255), 1, 0, 1, 0, 0, 1, nullptr), 0);
  vmbuitest::PumpPending();
  EXPECT_EQ(FindWindow(INVIEW_FRAME_CLASS, nullptr), nullptr);
  EXPECT_EQ(EmbededViewEx(nullptr, junk.c_str(), 0, 1, 0, 1, 0, 0, 1, nullptr), 0);
  // Options of the library.
  EXPECT_EQ(PopViewOption(8, 1), 0);
  EXPECT_EQ(PopViewOption(7, 0), 1);
  EXPECT_EQ(PopViewOption(8, 0), 1);
  EXPECT_EQ(PopViewOption(99, 0), 0);
}

TEST_F(InviewGui, AHandedOverPictureIsShownWithoutADecode) {
  const fs::path photo = Photo();
  const COLORREF green = RGB(0, 160, 0);
  HBUF32 picture = Plain(green);
  ASSERT_NE(picture, nullptr);
  ASSERT_EQ(EmbededViewEx(Hwnd(), photo.c_str(), RGB(255, 255, 255), 1, 0, 1, 0, 0, 1, picture), INVIEW_OPENED);
  buf32Free(picture);
  EXPECT_EQ(GetEmbededViewThreadHandle(), nullptr);
  ASSERT_TRUE(WaitDecoded());
  EXPECT_EQ(host->Count(INVIEW_MSG_PREPARED), 1);
  EXPECT_EQ(State().nWidth, 1600);
  // Fitted while it was copied, it is what the view shows.
  vmbuitest::PumpPending();
  ASSERT_NE(View(), nullptr);
  ExpectNear(Middle(), green);
  int pages = 0;
  EXPECT_EQ(InviewCommand(Hwnd(), INVIEW_CMD_PAGECOUNT, reinterpret_cast<INT_PTR>(&pages), 0), 1);
  EXPECT_EQ(pages, 1);
  EXPECT_EQ(InviewCommand(Hwnd(), INVIEW_MSG_PREPARED, 0, 0), 1);
}

// The host's next picture goes into the view it has: the window stays (no
// word of its end to the host), the animation before stops, and the view
// shows the new picture, fitted as the new open asks.
TEST_F(InviewGui, TheNextPictureGoesIntoTheViewItHas) {
  const fs::path gif = kGuiData / "mixed.gif";
  ASSERT_EQ(EmbededViewEx(Hwnd(), gif.c_str(), RGB(200, 200, 200), 0, 0, 1, 0, 0, 1, nullptr), INVIEW_OPENED);
  ASSERT_TRUE(WaitDecoded());
  EXPECT_EQ(State().bStill, 0);
  vmbuitest::PumpPending();
  wxWeakRef<wxWindow> view(View());
  ASSERT_TRUE(view);
  host->Clear();
  const COLORREF blue = RGB(20, 40, 200);
  HBUF32 picture = Plain(blue);
  ASSERT_NE(picture, nullptr);
  const fs::path photo = Photo();
  ASSERT_EQ(EmbededViewEx(Hwnd(), photo.c_str(), RGB(255, 255, 255), 1, 0, 1, 0, 0, 1, picture), INVIEW_OPENED);
  buf32Free(picture);
  ASSERT_TRUE(WaitDecoded());
  vmbuitest::PumpPending();
  ASSERT_TRUE(view);
  EXPECT_EQ(View(), view.get());
  EXPECT_EQ(host->Count(INVIEW_MSG_DESTROYED), 0);
  const INVIEWSTATE s = State();
  EXPECT_EQ(s.bStill, 1);
  EXPECT_EQ(s.nWidth, 1600);
  EXPECT_EQ(s.bFit, 1);
  ExpectNear(Middle(), blue);
  // Then a file decoded into the same view, at actual size this time.
  host->Clear();
  ASSERT_EQ(EmbededViewEx(Hwnd(), photo.c_str(), RGB(255, 255, 255), 0, 0, 1, 0, 0, 1, nullptr), INVIEW_OPENED);
  ASSERT_TRUE(WaitDecoded());
  EXPECT_TRUE(view);
  EXPECT_EQ(State().bFit, 0);
  EXPECT_FLOAT_EQ(State().fScale, 1.0f);
}

// A picture shared by the host (its read-ahead's) is read where it is and
// fitted off the window's thread. The next one, handed over while the fit of
// the first is still being made, is the one shown, whole and upright; each is
// let go once, and the first is never read after that (the host frees it
// then: the sanitizer sees a late read).
TEST_F(InviewGui, ASharedPictureIsFittedOffTheWindowsThreadAndLetGoOnce) {
  struct Shared {
    HBUF32 picture = nullptr;
    int released = 0;
  };
  auto release = [](void* owner) {
    auto* shared = static_cast<Shared*>(owner);
    ++shared->released;
    buf32Free(shared->picture);
  };
  auto make = [](const vmbtest::Picture& p) {
    HBUF32 picture = nullptr;
    BYTE* bits = nullptr;
    if (!buf32AllocUncleared(&picture, 24, p.width, p.height)) return picture;
    if (buf32Lock(picture, BUF32_LOCK_WRITE, &bits)) {
      std::copy(p.pixels.begin(), p.pixels.end(), bits);
      buf32Unlock(picture);
    }
    return picture;
  };
  const vmbtest::Picture scene = vmbtest::MakeQuadrants(1600, 1200);
  // The second picture: the scene half turned, so that the first shown in
  // its place, or either shown turned, is seen.
  const vmbtest::Picture turned = vmbtest::StoredForOrientation(scene, 3);
  Shared first{make(scene)}, second{make(turned)};
  ASSERT_NE(first.picture, nullptr);
  ASSERT_NE(second.picture, nullptr);
  const fs::path photo = Photo();
  INVIEWPARAM p{};
  p.hwndHost = Hwnd();
  std::strcpy(p.szPath, photo.c_str());
  p.crBack = RGB(80, 80, 80);
  p.bFitLarge = 1;
  p.nZoom = 1;
  p.hPicture = first.picture;
  ASSERT_EQ(EmbeddedViewShared(&p, release, &first), INVIEW_OPENED);
  p.hPicture = second.picture;
  ASSERT_EQ(EmbeddedViewShared(&p, release, &second), INVIEW_OPENED);
  ASSERT_TRUE(WaitDecoded());
  vmbuitest::PumpPending();
  EXPECT_EQ(first.released, 1);
  EXPECT_EQ(second.released, 0);
  const INVIEWSTATE s = State();
  EXPECT_EQ(s.nWidth, 1600);
  EXPECT_EQ(s.bFit, 1);
  // Every quadrant where the second picture has it, near its corners too:
  // no band of the view is left unpainted or from the picture before.
  const wxImage shown = OnScreen(View());
  ASSERT_TRUE(shown.IsOk());
  const RECT& r = s.rcPicture;
  const int w = r.right - r.left, h = r.bottom - r.top;
  for (const auto& [fx, fy] : {std::pair{0.05, 0.05}, {0.3, 0.2}, {0.95, 0.05}, {0.7, 0.3}, {0.05, 0.95},
                               {0.3, 0.7}, {0.95, 0.95}, {0.7, 0.8}}) {
    const int x = r.left + static_cast<int>(w * fx), y = r.top + static_cast<int>(h * fy);
    const uint8_t rgb[3] = {shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y)};
    const int quadrant = (fy > 0.5 ? 2 : 0) + (fx > 0.5 ? 1 : 0);
    EXPECT_EQ(vmbtest::Quadrant(rgb), 3 - quadrant) << fx << ", " << fy;
  }
  DestroyEmbededView(Hwnd());
  EXPECT_EQ(second.released, 1);
  // Without a picture the owner is let go at once.
  Shared none;
  p.hPicture = nullptr;
  ASSERT_EQ(EmbeddedViewShared(&p, release, &none), INVIEW_OPENED);
  EXPECT_EQ(none.released, 1);
}

TEST_F(InviewGui, MouseZoomsAndHandsUnusedClicksToTheHost) {
  // A small picture fits: a plain click is the host's.
  vmbtest::Picture small = vmbtest::MakeGradient(200, 150);
  const fs::path png = vmbtest::WritePicture(fs::temp_directory_path() / "small.png", small, vmbtest::PictureFormat::Png);
  ASSERT_EQ(EmbededViewEx(Hwnd(), png.c_str(), RGB(255, 255, 255), 0, 0, 1, 0, 0, 1, nullptr), INVIEW_OPENED);
  ASSERT_TRUE(WaitDecoded());
  vmbuitest::PumpPending();
  wxUIActionSimulator sim;
  const wxPoint centre = host->ClientToScreen(wxPoint(400, 300));
  sim.MouseMove(centre);
  vmbuitest::PumpPending();
  host->Clear();
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return host->Count(WM_LBUTTONUP) > 0; }, "click handed to the host"));
  EXPECT_EQ(host->Count(WM_LBUTTONDOWN), 1);
  // The Z key held (handed over by the host) makes a click zoom in at the
  // mouse, and the host hears that the user zoomed.
  InviewCommand(Hwnd(), INVIEW_CMD_KEYDOWN, inview::kVkZ, 0);
  // Past the double-click time, so that this is a click of its own.
  PumpUntil([] { return false; }, "double-click time", std::chrono::milliseconds(800));
  host->Clear();
  sim.MouseClick();
  ASSERT_TRUE(PumpUntil([&] { return host->Count(INVIEW_MSG_ZOOMED) > 0; }, "zoom by click"));
  InviewCommand(Hwnd(), INVIEW_CMD_KEYUP, inview::kVkZ, 0);
  EXPECT_EQ(host->Count(WM_LBUTTONDOWN), 0);
  INVIEWSTATE s = State();
  EXPECT_EQ(s.nZoomMode, 1);
  EXPECT_EQ(s.nZoomFactor, 2);
}
