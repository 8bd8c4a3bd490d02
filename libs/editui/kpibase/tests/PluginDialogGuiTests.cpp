// Plug-in dialogs on the display: the sample plug-in run from a host with its
// preview dialog, the range checks of settings, and the dialog helpers.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "TestBuffer.h"
#include "k32Base/k32Base.h"
#include "kpibase/KPIDialog.h"
#include "kpibase/KpViewDialog.h"
#include "kpibase/KpiHost.h"
#include "platform/Com.h"
#include "platform/KnownFolders.h"
#include "platform/Modules.h"
#include "platform/ResourceLibrary.h"
#include "platform/uiframe/DialogControls.h"
#include "vmbuitest/UiTest.h"

namespace {

constexpr int kAmountEdit = 1001;

// Registers the preview server from its module, as its installer does.
void RegisterPreviewServer() {
  HMODULE server = LoadLibrary(KPVIEW_SERVER_MODULE);
  ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
  auto reg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllRegisterServer"));
  ASSERT_NE(reg, nullptr);
  EXPECT_EQ(reg(), S_OK);
  // The registration is expected to outlast this module handle: the dialog opened later finds the
  // server through it.
  FreeLibrary(server);
}

// The after view of the dialog's preview server.
void* AfterView(IKpViewProxy* proxy) {
  void* after = nullptr;
  return proxy && SUCCEEDED(proxy->get_AfterViewBuffer(&after)) ? after : nullptr;
}

// Reads the first byte of the top left pixel. The array holds three bytes, so it has room for one
// pixel of a 24-bit buffer.
BYTE FirstByte(void* buffer) {
  BYTE px[3] = {};
  buf32GetMem(static_cast<HBUF32>(buffer), 0, 0, 1, 1, px);
  return px[0];
}

// A picture with something to see: a ramp of greys.
void PaintRamp(HBUF32 buffer, int width, int height) {
  std::vector<BYTE> row(static_cast<size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // At a width of 160 the first channel runs from 40 at x = 0 to 159 * 120 / 160 + 40 = 159 at
      // the right edge. Amounts of 40 and -30 therefore stay within a byte, and the expected
      // values need no clamping.
      row[x * 3] = static_cast<BYTE>(x * 120 / width + 40);
      row[x * 3 + 1] = static_cast<BYTE>(y * 120 / height + 40);
      row[x * 3 + 2] = 90;
    }
    buf32Line(buffer, y, BUF32_LINE_WRITE, row.data());
  }
}

// Gives null until a preview dialog is actually shown, so it can serve as the condition of a
// PumpUntil wait.
CKpViewDialog* OpenViewDialog() {
  for (wxWindow* w : wxTopLevelWindows) {
    if (auto* dlg = dynamic_cast<CKpViewDialog*>(w); dlg && dlg->IsShown()) return dlg;
  }
  return nullptr;
}

struct HostProgress {
  static std::vector<int>& Codes() {
    static std::vector<int> codes;
    return codes;
  }
  static int Callback(int code, INT_PTR, INT_PTR, void* data) {
    Codes().push_back(code);
    if (code == KPICB_OBJECT_COUNT) *static_cast<int*>(data) = 1;
    return 1;
  }
};

class PluginDialogGui : public vmbuitest::UiTest {};

TEST_F(PluginDialogGui, SamplePluginRunsFromAHostWithItsPreviewDialog) {
  RegisterPreviewServer();
  TestBuffer picture(24, 160, 90);
  PaintRamp(picture.h, 160, 90);
  HostProgress::Codes().clear();
  KPIHOSTRUN run;
  run.src = picture.h;
  run.imageType = 2;
  run.flags = KPIACT_PREVIEW;
  run.callback = &HostProgress::Callback;
  run.endPercent = 100;
  KPIHOSTRESULT result;
  BYTE previewBefore = 0, previewAfter = 0;
  // KpiRunPlugin does not return while its dialog is open. The steps are queued beforehand and run
  // from the dialog's own event loop, and the two preview bytes are carried out by reference to be
  // checked after the run.
  wxTheApp->CallAfter([&] {
    ASSERT_TRUE(vmbuitest::PumpUntil([] { return OpenViewDialog() != nullptr; }, "preview dialog"));
    CKpViewDialog* dlg = OpenViewDialog();
    IKpViewProxy* proxy = dlg->GetKpViewProxyPtr();
    ASSERT_NE(proxy, nullptr);
    ASSERT_NE(AfterView(proxy), nullptr);
    // The server's views stand where the empty placeholder was.
    wxWindow* view = dlg->FindWindow(static_cast<long>(IDC_KPVIEW_PREVIEW));
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->GetChildren().empty());
    // Read before the amount is typed, because the wait below detects the refresh as a change from
    // this byte.
    previewBefore = FirstByte(AfterView(proxy));
    vmbuitest::SaveScreenshot(dlg, "kpibase_preview_dialog");
    // A typed amount refreshes the preview once the timer has seen it settle.
    platform::SetControlText(dlg->FindWindow(kAmountEdit), "-30");
    // The view is fetched anew on each poll instead of being kept, so a null or different buffer
    // during the refresh is handled.
    EXPECT_TRUE(vmbuitest::PumpUntil(
        [&] { return AfterView(proxy) && FirstByte(AfterView(proxy)) != previewBefore; },
        "refreshed preview"));
    previewAfter = FirstByte(AfterView(proxy));
    dlg->SetSize(640, 420);  // grows with its preview
    vmbuitest::PumpPending();
    vmbuitest::SaveScreenshot(dlg, "kpibase_preview_dialog_changed");
    // Accepting the dialog ends it and lets the blocked KpiRunPlugin call go on to apply the typed
    // amount.
    dlg->OnOK();
  });
  ASSERT_EQ(KpiRunPlugin(KpiPluginPath("kpisample"), run, result), 0) << result.why;
  // Pixel 0,0 of the ramp is 40, so the preview shows 80 first and 10 once -30 has been typed.
  EXPECT_EQ(previewBefore, 40 + 40);  // the default amount on the darkest red
  EXPECT_EQ(previewAfter, 40 - 30);
  ASSERT_NE(result.dest, nullptr);
  EXPECT_EQ(FirstByte(result.dest), 10);
  // The result buffer belongs to the caller, who has to free it.
  buf32Free(static_cast<HBUF32>(result.dest));
  // The settings chosen come back in the option block.
  ASSERT_EQ(result.options.size(), 8u);
  // The block is two 32-bit values in little-endian order, so byte 4 is the low byte of the second
  // one, the amount. Read as a signed byte it gives -30 directly.
  EXPECT_EQ(static_cast<int8_t>(result.options[4]), -30);
  // Applying reported progress to the host.
  const auto& codes = HostProgress::Codes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), KPICB_BEGIN), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), KPICB_END), codes.end());
}

TEST_F(PluginDialogGui, CancelledOrRefusedSettingsProduceNothing) {
  TestBuffer picture(24, 40, 30, 100);
  KPIHOSTRUN run;
  run.src = picture.h;
  run.imageType = 2;
  run.flags = KPIACT_PREVIEW;
  run.callback = &HostProgress::Callback;
  KPIHOSTRESULT result;
  // Records the message boxes, so the range message can be counted and read after the run.
  vmbuitest::MessageBoxRecorder boxes;
  wxTheApp->CallAfter([&] {
    ASSERT_TRUE(vmbuitest::PumpUntil([] { return OpenViewDialog() != nullptr; }, "preview dialog"));
    CKpViewDialog* dlg = OpenViewDialog();
    // Without the registered server the dialog's own stand-in previews.
    EXPECT_NE(AfterView(dlg->GetKpViewProxyPtr()), nullptr);
    platform::SetControlText(dlg->FindWindow(kAmountEdit), "150");
    dlg->OnOK();  // out of range: the message, and the dialog stays
    EXPECT_TRUE(dlg->IsShown());
    // The refused OK leaves the dialog open, so it has to be ended here for KpiRunPlugin to
    // return.
    dlg->EndDialog(IDCANCEL);
  });
  // A cancelled dialog is not a host error: the run itself returns 0, and the cancellation shows
  // in actionResult and in the missing destination.
  EXPECT_EQ(KpiRunPlugin(KpiPluginPath("kpisample"), run, result), 0);
  EXPECT_EQ(result.actionResult, 0);
  EXPECT_EQ(result.dest, nullptr);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_NE(boxes.Boxes()[0].text.find("from -100 to 100"), std::string::npos) << boxes.Boxes()[0].text;
}

// A plain settings dialog through its wrapper, modeless.
class SettingsGui : public vmbuitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    lib_ = LoadResourceLibrary("kpisample");
    ASSERT_NE(lib_, nullptr);
    wrapper_ = std::make_unique<IKPIDialog>(nullptr, 3302);
    ASSERT_TRUE(wrapper_->Create(lib_, 3302, nullptr));
    dlg_ = wrapper_->GetWindow();
    ASSERT_NE(dlg_, nullptr);
  }
  // Takes things down in the reverse order of SetUp: the dialog first, then the base fixture, and
  // last the library its template was loaded from.
  void TearDown() override {
    wrapper_.reset();
    UiTest::TearDown();
    if (lib_) FreeResourceLibrary(lib_);
  }
  HINSTANCE lib_ = nullptr;
  std::unique_ptr<IKPIDialog> wrapper_;
  wxWindow* dlg_ = nullptr;
};

TEST_F(SettingsGui, EditRangesIncludeTheirEnds) {
  vmbuitest::MessageBoxRecorder boxes;
  int value = 0;
  struct Case {
    const char* text;
    int ok;
    int value;
  } const cases[] = {{"-10", 1, -10}, {"10", 1, 10}, {"11", 0, 10}, {"x", 0, 10}, {"-11", 0, 10}};
  // One value is carried through all cases. The refused texts "11", "x" and "-11" expect 10
  // because a failed check must leave the number stored by the case before them.
  for (const Case& c : cases) {
    platform::SetControlText(wrapper_->GetDlgItem(1001), c.text);
    EXPECT_EQ(wrapper_->CheckEditCtrl(1001, RANGE{-10, 10}, &value, 0), c.ok) << c.text;
    EXPECT_EQ(value, c.value) << c.text;
  }
  EXPECT_EQ(boxes.Count(), 0u);
  platform::SetControlText(wrapper_->GetDlgItem(1001), "11");
  // The same check with a last argument of 1 reports the refusal in a message box; with 0, as
  // above, it is silent.
  EXPECT_EQ(wrapper_->CheckEditCtrl(1001, -10, 10, &value, 1), 0);
  ASSERT_EQ(boxes.Count(), 1u);
  EXPECT_EQ(wrapper_->LastMessage(), "Please enter a number from -10 to 10.");
}

TEST_F(SettingsGui, EnableOneEditSkipsNumbersBelowOne) {
  // The numbers 0 and -1 stand between real control numbers, which shows that the list is not cut
  // short at them. 1003 is not listed and so keeps its state.
  wrapper_->EnableOneEdit(0, 1001, 0, -1, 1002, 0);
  EXPECT_FALSE(wrapper_->GetDlgItem(1001)->IsEnabled());
  EXPECT_FALSE(wrapper_->GetDlgItem(1002)->IsEnabled());
  EXPECT_TRUE(wrapper_->GetDlgItem(1003)->IsEnabled());
}

TEST_F(SettingsGui, TrackEditWithoutATrackbarSetsTheSpinOnly) {
  auto* spin = dynamic_cast<wxSpinButton*>(wrapper_->GetDlgItem(651));
  ASSERT_NE(spin, nullptr);
  // With no trackbar the range -5 to 50 and the position 7 must still reach the spin button.
  SetTrackEdit(nullptr, spin, -5, 50, 5, 10, 7);
  EXPECT_EQ(spin->GetMin(), -5);
  EXPECT_EQ(spin->GetMax(), 50);
  EXPECT_EQ(spin->GetValue(), 7);
}

TEST_F(SettingsGui, ColourSwatchAsksTheHostOnlyWhenEnabled) {
  // Static, because the lambda below is passed as a plain function pointer and so cannot capture
  // locals.
  static int asked = 0;
  static int answer = 1;
  DSAIK32PCB pcb{FALSE,
                 [](int code, INT_PTR, INT_PTR, void* data) {
                   if (code != KPICB_CHOOSE_COLOR) return 0;
                   ++asked;
                   // The colour is written only for the answer 1, so a cancelled chooser leaves
                   // the caller's colour alone.
                   if (answer == 1) *static_cast<COLORREF*>(data) = RGB(1, 2, 3);
                   return answer;
                 },
                 nullptr, 0, 0};
  COLORREF colour = RGB(200, 0, 0);
  CColorBox box;
  box.OnInit(dlg_, 1010, &colour, &pcb);
  const RECT r = box.GetDrawRect();
  EXPECT_EQ(r.left, 130);
  // The placeholder control is shrunk to nothing; from here on the swatch is the rectangle kept by
  // the box, and clicks are tested against that.
  EXPECT_EQ(dlg_->FindWindow(1010)->GetSize(), wxSize(0, 0));
  // Packed as in a Windows mouse message, x in the low word and y in the high word, 5 pixels
  // inside the swatch's corner.
  const LPARAM inside = MAKELONG(static_cast<WORD>(r.left + 5), static_cast<WORD>(r.top + 5));
  box.EnableColorBox(0);
  EXPECT_EQ(box.OnLButtonDown(inside, &colour), 0);
  EXPECT_EQ(asked, 0);
  box.EnableColorBox(1);
  answer = -1;  // the host's chooser was cancelled
  EXPECT_EQ(box.OnLButtonDown(inside, &colour), 0);
  EXPECT_EQ(colour, RGB(200, 0, 0));
  answer = 1;
  EXPECT_EQ(box.OnLButtonDown(MAKELONG(5, 5), &colour), 0);  // outside the swatch
  EXPECT_EQ(box.OnLButtonDown(inside, &colour), 1);
  EXPECT_EQ(colour, RGB(1, 2, 3));
  // Only the cancelled and the accepted click reached the host. The click on the disabled swatch
  // and the one outside it did not ask.
  EXPECT_EQ(asked, 2);
}

TEST_F(SettingsGui, EndingWithoutSuccessResetsEveryDestination) {
  TestBuffer a(24, 2, 2), b(24, 2, 2), c(24, 2, 2);
  void* dest[3] = {nullptr, nullptr, nullptr};
  // Each destination gets a duplicate, so the slots do not share a handle with the TestBuffer
  // objects, which are still in use.
  buf32DupBuf(a.h, reinterpret_cast<HBUF32*>(&dest[0]));
  buf32DupBuf(b.h, reinterpret_cast<HBUF32*>(&dest[1]));
  buf32DupBuf(c.h, reinterpret_cast<HBUF32*>(&dest[2]));
  auto* objects = static_cast<tagMultObj*>(GlobalAlloc(GMEM_ZEROINIT, 3 * sizeof(tagMultObj)));
  // Each entry points at a slot of dest and not at the buffer itself, which lets the reset put
  // null back into the caller's array.
  for (int i = 0; i < 3; ++i) objects[i].ppDestBuf = &dest[i];
  // The second argument, 0, means the dialog ended without success, so all three results have to
  // go and not just the first.
  EXPECT_EQ(MyEndDialog(dynamic_cast<CDialog*>(dlg_), 0, nullptr, 3, objects), 0);
  for (void* d : dest) EXPECT_EQ(d, nullptr);
}

TEST_F(SettingsGui, ComboStringsComeFromTheResources) {
  IKPIDialog texts(nullptr, 3302);
  ASSERT_TRUE(texts.Create(lib_, 3302, nullptr));
  // Without a plug-in there are no texts: empty entries, the selection kept.
  texts.InitComboString(1004, 1, 3, 1);
  int selection = -1;
  // The range 0 to 2 covers the three entries, so the selection 1 set by InitComboString is
  // accepted and returned.
  EXPECT_EQ(texts.CheckComboCtrl(1004, 0, 2, &selection), 1);
  EXPECT_EQ(selection, 1);
}

}  // namespace

// A host registers the preview server the plug-in dialogs need when none is.
TEST(PreviewServer, RegisteredWhenMissingAndLeftAloneWhenThere) {
  HMODULE server = LoadLibrary(KPVIEW_SERVER_MODULE);
  ASSERT_NE(server, nullptr) << platform::LastModuleErrorText();
  auto unreg = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(server, "DllUnregisterServer"));
  ASSERT_NE(unreg, nullptr);
  // Forces the unregistered state whatever ran before. The result is ignored because there may
  // have been nothing to remove.
  unreg();
  FreeLibrary(server);
  // Asks COM for the class factory, which succeeds only while the server can be found, and
  // releases it at once so that the question leaves no reference behind.
  auto registered = [] {
    IClassFactory* factory = nullptr;
    if (FAILED(CoGetClassObject(CLSID_KpViewProxy, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                reinterpret_cast<void**>(&factory))) ||
        !factory)
      return false;
    factory->Release();
    return true;
  };
  ASSERT_FALSE(registered());
  EXPECT_EQ(KpiRegisterPreviewServer(platform::ProgramFolder() / "libNoSuchServer.so"), CO_E_DLLNOTFOUND);
  EXPECT_EQ(KpiRegisterPreviewServer("relative/libDualview.so"), CO_E_DLLNOTFOUND);
  EXPECT_FALSE(registered());
  EXPECT_EQ(KpiRegisterPreviewServer(KPVIEW_SERVER_MODULE), S_OK);
  EXPECT_TRUE(registered());
  // The file does not exist, yet the answer is S_FALSE and not CO_E_DLLNOTFOUND: an existing
  // registration is noticed before the path is tried.
  EXPECT_EQ(KpiRegisterPreviewServer(platform::ProgramFolder() / "libNoSuchServer.so"), S_FALSE);
}
