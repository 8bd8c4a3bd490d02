// The preview server created by its class id: before and after of the
// sample plug-in, the tiled mode, presets, the preview window and the
// progress of several objects.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/dcclient.h>
#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "kpibase/KpViewServer.h"
#include "PreviewDialogs.h"
#include "k32Base/k32Base.h"
#include "kpibase/KpiHost.h"
#include "platform/Modules.h"
#include "platform/ui/MessageTarget.h"
#include "vmbuitest/UiTest.h"

extern "C" HRESULT DllRegisterServer();

namespace {

using namespace std::chrono_literals;

// The sample plug-in's action, called as the settings dialog's effect.
PFN_k32kPiAction g_action = nullptr;
char g_name[KPI_NAME_SIZE] = {};
struct BRIGHTOPTION {
  int32_t nSize;
  int32_t nAmount;
};
// Counts calls of both effects below; the tests set it to 0 before the step they measure.
int g_effectCalls = 0;

// The plug-in asks its host how many objects it works on: one each call.
DSAIK32PCB* g_outer = nullptr;
// Answers the object count itself, so the plug-in works on the one buffer it was handed even when
// the real host has several. Other codes go on to g_outer with that block's own pData, not with
// `data`; without an outer callback the answer is 1.
int OneObject(int code, INT_PTR p1, INT_PTR p2, void* data) {
  if (code == KPVIEW_CB_OBJECT_COUNT) {
    *static_cast<int*>(data) = 1;
    return 1;
  }
  return g_outer && g_outer->pProcessCBFct ? g_outer->pProcessCBFct(code, p1, p2, g_outer->pData) : 1;
}
// The percent range handed to each SampleEffect call, in call order.
std::vector<std::pair<LONG, LONG>> g_ranges;
// Adapts the plug-in's action to the effect signature the server calls. The plug-in gets a local
// callback block with the caller's percent range (0 to 100 without one), and g_outer has to be set
// before the action runs because OneObject forwards through it.
int SampleEffect(int quality, void* options, int type, void* src, void* mask, void** ppDest, DSAIK32PCB* pcb) {
  ++g_effectCalls;
  if (pcb) g_ranges.emplace_back(pcb->lStartPercent, pcb->lEndPercent);
  g_outer = pcb;
  DSAIK32PCB local{FALSE, &OneObject, nullptr, pcb ? pcb->lStartPercent : 0, pcb ? pcb->lEndPercent : 100};
  return g_action(g_name, nullptr, KPIACT_APPLY, quality, options, type, src, mask, ppDest, &local);
}

// The tiled form: brightens the rectangle into the image block.
int TileEffect(int, void* options, int, void* src, void*, BYTE* image, BYTE*, RECT rect, DSAIK32PCB*) {
  ++g_effectCalls;
  int w = 0, h = 0;
  buf32GetWHU(static_cast<HBUF32>(src), &w, &h, nullptr);
  const int amount = static_cast<BRIGHTOPTION*>(options)->nAmount;
  for (int y = rect.top; y < rect.bottom; ++y) {
    const BYTE* in = buf32PointAddr(static_cast<HBUF32>(src), rect.left, y);
    // The image block is the whole picture with rows packed at w * 3 bytes, so the offset uses the
    // picture's width and not the rectangle's. For left 256, y 1 and w 600 it is (600 + 256) * 3 =
    // 2568.
    BYTE* out = image + (static_cast<size_t>(y) * w + rect.left) * 3;
    for (int i = 0; i < (rect.right - rect.left) * 3; ++i) out[i] = static_cast<BYTE>(std::clamp(in[i] + amount, 0, 255));
  }
  return 1;
}

// What the host was told: codes and p1 grow together, so equal indexes belong to one call. Setting
// answer272 to 0 makes the host refuse the add dialog.
struct HostLog {
  std::vector<int> codes;
  std::vector<INT_PTR> p1;
  int answer272 = 1;
};
// Points at the running fixture's log from SetUp to TearDown; while it is null HostCallback
// answers 1 and records nothing.
HostLog* g_log = nullptr;
int HostCallback(int code, INT_PTR p1, INT_PTR, void*) {
  if (!g_log) return 1;
  g_log->codes.push_back(code);
  g_log->p1.push_back(p1);
  if (code == KPVIEW_CB_ADD_DIALOG) return g_log->answer272;
  return 1;
}

// Stands in for a plug-in's settings dialog. Its panels 220 and 222 are the control numbers the
// tests pass to InitKpView and InitKpViewExx.
class CSettingsDlg : public wxDialog, public platform::ui::MessageTarget {
 public:
  CSettingsDlg() : wxDialog(nullptr, wxID_ANY, "Brighten", wxDefaultPosition, wxSize(640, 420)) {
    AttachWindow(this);
    new wxPanel(this, 220, wxPoint(10, 10), wxSize(610, 300));
    // The benchmark control marks where the command bar goes.
    (new wxPanel(this, 222, wxPoint(10, 350), wxSize(90, 30)))->Hide();
    new wxButton(this, 1, "OK", wxPoint(440, 350), wxSize(85, 30));
    new wxButton(this, 2, "Cancel", wxPoint(535, 350), wxSize(85, 30));
  }
};

// Makes a 24-bit gradient with a checker of 40-pixel squares in the third channel; the caller
// frees it. For 600 x 300 no channel exceeds 159, so adding 60 clips nowhere and a comparison sees
// the full change.
HBUF32 MakePicture(int w, int h) {
  HBUF32 b = nullptr;
  EXPECT_TRUE(buf32Alloc(&b, 24, w, h, BUF32_KIND_PLAIN, nullptr));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = buf32PointAddr(b, x, y);
      p[0] = static_cast<BYTE>(40 + 120 * x / w);
      p[1] = static_cast<BYTE>(60 + 100 * y / h);
      p[2] = static_cast<BYTE>(((x / 40 + y / 40) % 2) ? 150 : 70);
    }
  return b;
}

// Sets up COM, the sample plug-in, a picture, a visible settings dialog and the proxy for each
// test. Tests may replace dest or the callback in pcb before they initialise the proxy, since
// param holds the addresses of these members.
class DualviewGui : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(S_OK, CoInitialize(nullptr));
    ASSERT_EQ(S_OK, DllRegisterServer());
    plugin = LoadLibrary(KpiPluginPath("kpisample").string().c_str());
    ASSERT_NE(nullptr, plugin);
    g_action = reinterpret_cast<PFN_k32kPiAction>(GetProcAddress(plugin, KPI_EXPORT_ACTION));
    auto query = reinterpret_cast<PFN_k32kPiQueryItems>(GetProcAddress(plugin, KPI_EXPORT_QUERY_ITEMS));
    ASSERT_TRUE(g_action && query);
    tagDSPiItem* item = nullptr;
    ASSERT_TRUE(query(&item) && item);
    // The name is copied because SampleEffect passes g_name to the action on every call.
    std::memcpy(g_name, item->szName, sizeof g_name);
    source = MakePicture(600, 300);
    dlg = new CSettingsDlg();
    dlg->Show();
    // The dialog has to be on screen before a test starts the server on it, and the pending events
    // are drained so that its first paints are over.
    vmbuitest::PumpUntil([&] { return dlg->IsShownOnScreen(); }, "settings dialog shown");
    vmbuitest::PumpPending();
    pcb = DSAIK32PCB{FALSE, &HostCallback, nullptr, 0, 100};
    g_log = &log;
    param = tagKPVIEWPARAM{dlg->GetSafeHwnd(), source, nullptr, &dest, 2, 0, KPIACT_PREVIEW, &options, &pcb, 0, nullptr};
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_KpViewProxy, nullptr, CLSCTX_INPROC_SERVER, IID_IKpViewProxy,
                                     reinterpret_cast<void**>(&proxy)));
  }
  // The proxy goes first, because its parameters point at dest, the dialog and the source. The log
  // stays connected until the dialog is gone, and the plug-in is unloaded only after that.
  void TearDown() override {
    if (proxy) proxy->Release();
    if (dest) buf32Free(static_cast<HBUF32>(dest));
    if (dlg) dlg->Destroy();
    // A top-level window's Destroy is deferred, so the events are pumped here to let it finish
    // before the source picture is freed.
    vmbuitest::PumpPending();
    if (source) buf32Free(source);
    g_log = nullptr;
    if (plugin) FreeLibrary(plugin);
    CoFreeUnusedLibraries();
    CoUninitialize();
  }

  HMODULE plugin = nullptr;
  HBUF32 source = nullptr;
  void* dest = nullptr;
  BRIGHTOPTION options{sizeof(BRIGHTOPTION), 60};
  DSAIK32PCB pcb{};
  tagKPVIEWPARAM param{};
  HostLog log;
  CSettingsDlg* dlg = nullptr;
  IKpViewProxy* proxy = nullptr;
};

TEST_F(DualviewGui, ShowsBeforeAndAfterOfTheSamplePlugin) {
  g_effectCalls = 0;
  ASSERT_EQ(S_OK, proxy->InitKpView(220, 222, dlg->GetSafeHwnd(), &param, KPVIEW_EFFECT_PLUGIN, &options,
                                    reinterpret_cast<void*>(&SampleEffect)));
  // Initialising has already run the effect once, without waiting for a paint.
  EXPECT_EQ(1, g_effectCalls);
  void* after = nullptr;
  ASSERT_EQ(S_OK, proxy->get_AfterViewBuffer(&after));
  ASSERT_NE(nullptr, after);
  // At x 5 the first channel is 40 + 120 * 5 / 600 = 41, so the result should be 101.
  EXPECT_EQ(std::min(255, buf32PointAddr(source, 5, 5)[0] + 60), buf32PointAddr(static_cast<HBUF32>(after), 5, 5)[0]);
  EXPECT_EQ(1, proxy->IsFirstObj(0));
  EXPECT_EQ(0, proxy->IsFirstObj(1));
  EXPECT_EQ(1, proxy->IsLastObj(0));
  ASSERT_TRUE(vmbuitest::SaveScreenshot(dlg, "dualview_before_after").string().size());

  // RefreshDocImg merges into a destination of the same size without
  // running the effect again, and reports code 8.
  ASSERT_TRUE(buf32DupBuf(source, reinterpret_cast<HBUF32*>(&dest)));
  g_effectCalls = 0;
  EXPECT_EQ(S_OK, proxy->RefreshDocImg());
  EXPECT_EQ(0, g_effectCalls);
  // dest began as a copy of the source with 41 here, so equality with the result shows that the
  // merge wrote to it.
  EXPECT_EQ(buf32PointAddr(static_cast<HBUF32>(after), 5, 5)[0], buf32PointAddr(static_cast<HBUF32>(dest), 5, 5)[0]);
  EXPECT_EQ(KPVIEW_CB_RESULT_WRITTEN, log.codes.back());
  // A destination of another size gets the whole effect instead of nothing.
  buf32Free(static_cast<HBUF32>(dest));
  dest = nullptr;
  ASSERT_TRUE(buf32Alloc(reinterpret_cast<HBUF32*>(&dest), 24, 10, 10, BUF32_KIND_PLAIN, nullptr));
  // Kept only to compare addresses further down; nothing reads through it.
  void* small = dest;
  EXPECT_EQ(S_OK, proxy->RefreshDocImg());
  EXPECT_EQ(1, g_effectCalls);
  int w = 0;
  buf32GetWHU(static_cast<HBUF32>(dest), &w, nullptr, nullptr);
  // The 10 x 10 buffer has been replaced by one of the source's width.
  EXPECT_EQ(600, w);
  EXPECT_NE(small, dest);

  // References of 16 characters fit the field; 17 do not.
  EXPECT_EQ(E_INVALIDARG, proxy->AddToStylebox(8, u"Bright", u"12345678901234567", FALSE));
  EXPECT_EQ(S_OK, proxy->AddToStylebox(8, u"Bright", u"1234567890123456", FALSE));
  // With FALSE as the last argument the host hears of the preset directly; the add dialog test
  // passes TRUE and expects the other code.
  EXPECT_EQ(KPVIEW_CB_ADD_PRESET_DIRECT, log.codes.back());

  // FreeDestBufOnCancel frees the result and clears the caller's slot.
  EXPECT_EQ(S_OK, proxy->FreeDestBufOnCancel());
  EXPECT_EQ(nullptr, dest);
  EXPECT_EQ(nullptr, param.ppDestBuf);
  EXPECT_EQ(S_OK, proxy->KpviewBarAction(5, 1, 2));
  // A cancelled area pick (or none, without the pick dialog's library
  // beside the program) leaves nothing chosen.
  RECT area{1, 2, 3, 4};
  // Starts at -1, and the area at non-zero values, so the zeros checked below must have been
  // written by the call.
  int pos = -1;
  struct Canceller : wxTimer {
    // Runs inside the modal loop of the pick dialog. The settings dialog is shown modeless, so the
    // IsModal test leaves it open.
    void Notify() override {
      for (wxWindow* w : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsModal()) d->EndModal(wxID_CANCEL);
    }
  } canceller;
  // Started before the call, which would otherwise block with nobody to close the dialog.
  canceller.Start(100);
  EXPECT_EQ(E_FAIL, proxy->OnThumbnailUnRefresh(&area, &pos));
  canceller.Stop();
  EXPECT_EQ(0, area.left + area.top + area.right + area.bottom);
  EXPECT_EQ(0, pos);
}

TEST_F(DualviewGui, TiledModeRendersOnlyWhatIsShown) {
  g_effectCalls = 0;
  ASSERT_EQ(S_OK, proxy->InitKpViewExx(220, 222, dlg->GetSafeHwnd(), &param, KPVIEW_EFFECT_PLUGIN, &options,
                                       reinterpret_cast<void*>(&TileEffect), nullptr));
  ASSERT_TRUE(vmbuitest::SaveScreenshot(dlg, "dualview_tiled").string().size());
  const int shown = g_effectCalls;
  EXPECT_GT(shown, 0);
  EXPECT_LE(shown, 6);  // 600 x 300 in 256-pixel tiles
  // Applying renders the rest and copies the result out.
  EXPECT_EQ(S_OK, proxy->ApplyToDocImg());
  // 600 x 300 makes 3 columns by 2 rows. The counter still holds the painted tiles, so exactly 6
  // also means that none was rendered twice.
  EXPECT_EQ(6, g_effectCalls);
  ASSERT_NE(nullptr, dest);
  // This pixel lies in the last tile, which starts at 512, 256. Its second channel is 60 + 100 *
  // 290 / 300 = 156, so 216 is expected.
  EXPECT_EQ(std::min(255, buf32PointAddr(source, 590, 290)[1] + 60), buf32PointAddr(static_cast<HBUF32>(dest), 590, 290)[1]);
  // New options make every tile dirty; the next paint renders what is shown.
  g_effectCalls = 0;
  options.nAmount = -40;
  EXPECT_EQ(S_OK, proxy->RefreshKpView());
  // Refreshing does not render by itself; the calls come once events are pumped below.
  EXPECT_EQ(0, g_effectCalls);
  EXPECT_TRUE(vmbuitest::PumpUntil([] { return g_effectCalls > 0; }, "tiles rendered again"));
  ASSERT_TRUE(vmbuitest::SaveScreenshot(dlg, "dualview_tiled_darker").string().size());
}

TEST_F(DualviewGui, SeveralObjectsShareTheProgressRange) {
  HBUF32 second = MakePicture(200, 100);
  void* dest0 = nullptr;
  void* dest1 = nullptr;
  struct Objects {
    HBUF32 a, b;
    void** d0;
    void** d1;
  } objects{source, second, &dest0, &dest1};
  // Static, because the callback is a plain function pointer and its lambda can capture nothing.
  // Both statics are set afresh on each run, as s_objects points at a local of this test.
  static Objects* s_objects = nullptr;
  s_objects = &objects;
  static std::vector<std::pair<int, INT_PTR>> s_seen;
  s_seen.clear();
  pcb.pProcessCBFct = [](int code, INT_PTR p1, INT_PTR, void* data) -> int {
    // The two queries are answered before the recording line, so s_seen holds only the other
    // notifications.
    if (code == KPVIEW_CB_OBJECT_COUNT) {
      *static_cast<int*>(data) = 2;
      return 1;
    }
    if (code == KPVIEW_CB_OBJECTS2) {
      auto* list = static_cast<tagMultObj2*>(data);
      // The number of entries filled has to match the count of 2 given above.
      list[0] = tagMultObj2{s_objects->a, nullptr, s_objects->d0, nullptr};
      list[1] = tagMultObj2{s_objects->b, nullptr, s_objects->d1, nullptr};
      return 1;
    }
    s_seen.emplace_back(code, p1);
    return 1;
  };
  ASSERT_EQ(S_OK, proxy->InitKpView(220, 222, dlg->GetSafeHwnd(), &param, KPVIEW_EFFECT_PLUGIN, &options,
                                    reinterpret_cast<void*>(&SampleEffect)));
  EXPECT_EQ(2, proxy->get_NumOfSelectedObjs());
  EXPECT_EQ(1, proxy->OnNextObj());
  void* before = nullptr;
  proxy->get_BeforeViewBuffer(&before);
  EXPECT_EQ(second, before);
  EXPECT_EQ(1, proxy->OnPrevObj());
  // Drops what initialising and stepping through the objects recorded, so that only the apply is
  // checked.
  s_seen.clear();
  g_ranges.clear();
  EXPECT_EQ(S_OK, proxy->ApplyToDocImg());
  // Each object ends further on; all start at the start of the range.
  EXPECT_EQ((std::vector<std::pair<LONG, LONG>>{{0, 50}, {0, 100}}), g_ranges);
  ASSERT_NE(nullptr, dest0);
  ASSERT_NE(nullptr, dest1);
  // Begin with the start, progress as code 2 only, end with the end.
  ASSERT_GE(s_seen.size(), 2u);
  EXPECT_EQ(1, s_seen.front().first);
  EXPECT_EQ(0, s_seen.front().second);
  EXPECT_EQ(4, s_seen.back().first);
  EXPECT_EQ(100, s_seen.back().second);
  // Skips the first and last entries, which were checked above. Writing i + 1 < size() avoids
  // subtracting from an unsigned size.
  for (size_t i = 1; i + 1 < s_seen.size(); ++i) EXPECT_EQ(2, s_seen[i].first);
  // The ranges differed per object during the apply; afterwards the caller's block holds its
  // original 0 to 100 again.
  EXPECT_EQ(0, pcb.lStartPercent);
  EXPECT_EQ(100, pcb.lEndPercent);
  // These results belong to the test; TearDown frees only dest and source.
  buf32Free(static_cast<HBUF32>(dest0));
  buf32Free(static_cast<HBUF32>(dest1));
  buf32Free(second);
}

TEST_F(DualviewGui, AddDialogRefusesABlankName) {
  ASSERT_EQ(S_OK, proxy->InitKpView(220, 222, dlg->GetSafeHwnd(), &param, KPVIEW_EFFECT_PLUGIN, &options,
                                    reinterpret_cast<void*>(&SampleEffect)));
  // Takes the place of real message boxes, so the refusal can be counted and read without anyone
  // having to close it.
  vmbuitest::MessageBoxRecorder boxes;
  bool shot = false;
  int step = 0;
  wxTheApp->CallAfter([] {});
  // One step per timer tick, run while AddToStylebox blocks in its dialog. Step 0 presses OK on a
  // name of spaces, which must leave the dialog open; step 1 gives a real name, which ends it.
  // Ticks before the dialog exists do nothing.
  auto drive = [&] {
    wxWindow* add = dualview::OpenServerDialog();
    if (!add) return false;
    auto* name = vmbuitest::FindControl<wxTextCtrl>(add, dualview::IDC_ADD_NAME);
    if (step == 0) {
      shot = !vmbuitest::SaveScreenshot(add, "dualview_add").empty();
      name->SetValue("   ");
      // ProcessEvent runs the dialog's OK handler before it returns, just as a click on the button
      // would.
      wxCommandEvent ok(wxEVT_BUTTON, dualview::kIdOk);
      add->GetEventHandler()->ProcessEvent(ok);
      step = 1;
    } else if (step == 1) {
      name->SetValue("  Warm  ");
      wxCommandEvent ok(wxEVT_BUTTON, dualview::kIdOk);
      add->GetEventHandler()->ProcessEvent(ok);
      step = 2;
    }
    return true;
  };
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { drive(); });
  timer.Start(100);
  EXPECT_EQ(S_OK, proxy->AddToStylebox(8, u"Bright", u"ref", TRUE));
  timer.Stop();
  EXPECT_TRUE(shot);
  // Exactly one box: the blank name was refused and "  Warm  " was accepted despite the spaces
  // around it.
  ASSERT_EQ(1u, boxes.Count());
  EXPECT_NE(std::string::npos, boxes.Boxes()[0].text.find("Enter a name for the thumbnail."));
  ASSERT_FALSE(log.codes.empty());
  EXPECT_EQ(KPVIEW_CB_ADD_PRESET, log.codes.back());

  // A host that refuses the dialog ends it with Cancel at once.
  log.answer272 = 0;
  // The timer is stopped, so nothing presses a button here; the call has to return by itself.
  EXPECT_EQ(E_FAIL, proxy->AddToStylebox(8, u"Bright", u"ref", TRUE));
}

TEST_F(DualviewGui, PreviewWindowUndoRedoAndContinue) {
  ASSERT_EQ(S_OK, proxy->InitKpView(220, 222, dlg->GetSafeHwnd(), &param, KPVIEW_EFFECT_PLUGIN, &options,
                                    reinterpret_cast<void*>(&SampleEffect)));
  // Back on the screen after Continue: painted again, not only marked shown.
  // (The dialog goes only after the test, so the handler owns what it sets.)
  auto painted = std::make_shared<bool>(false);
  auto continued = std::make_shared<bool>(false);
  // The handler can outlive the test body, so it takes the dialog pointer and the two flags by
  // value instead of capturing `this` or locals by reference.
  dlg->Bind(wxEVT_PAINT, [window = dlg, painted, continued](wxPaintEvent&) {
    // A paint handler must create a wxPaintDC even when it draws nothing, or the system may keep
    // sending paint events for the same area.
    wxPaintDC dc(window);
    if (*continued) *painted = true;
  });
  POINT id{7, 0};
  bool shot = false;
  int step = 0;
  int waits = 0;
  wxTimer timer;
  timer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    wxWindow* wnd = dualview::OpenServerDialog();
    if (!wnd) return;
    // On a loaded machine the preview window may show a moment before the
    // dialog it stands in for has gone.
    if (step == 0 && dlg->IsShown() && ++waits < 100) return;
    // Sends the button's event straight to the preview window, so its handler has finished when
    // press returns.
    auto press = [&](int cid) {
      wxCommandEvent e(wxEVT_BUTTON, cid);
      wnd->GetEventHandler()->ProcessEvent(e);
    };
    if (step == 0) {
      EXPECT_FALSE(dlg->IsShown());  // the preview window stands in for it
      shot = !vmbuitest::SaveScreenshot(wnd, "dualview_preview").empty();
      press(dualview::IDC_PREVIEW_UNDO);
      // The same button now means redo, and pressing it turns the label back to undo, as the next
      // check shows.
      press(dualview::IDC_PREVIEW_UNDO);
      auto* undo = vmbuitest::FindControl<wxButton>(wnd, dualview::IDC_PREVIEW_UNDO);
      EXPECT_EQ("&Undo", undo->GetLabel());
      // Set before Continue is pressed, so later ticks do not repeat the presses. The continued
      // flag is also set first, so a paint that comes while the dialog returns is counted.
      step = 1;
      *continued = true;
      press(dualview::IDC_PREVIEW_CONTINUE);
    }
  });
  timer.Start(100);
  // Blocks until the timer's steps press Continue, so the timer has to be running already.
  EXPECT_EQ(S_OK, proxy->OnPreViewEx(8, u"Brighten", &options, 3, &id));
  timer.Stop();
  EXPECT_TRUE(shot);
  EXPECT_TRUE(dlg->IsShown());
  EXPECT_TRUE(vmbuitest::PumpUntil([&] { return *painted; }, "settings dialog painted again"));
  // The log holds other codes as well; only the undo and redo ones are kept, in order.
  std::vector<int> undo;
  for (int c : log.codes)
    if (c == KPVIEW_CB_UNDO || c == KPVIEW_CB_REDO) undo.push_back(c);
  EXPECT_EQ((std::vector<int>{KPVIEW_CB_UNDO, KPVIEW_CB_REDO}), undo);
  // Continue has left a result in the caller's slot, which TearDown frees.
  ASSERT_NE(nullptr, dest);
}

}  // namespace
