// The wizard's callback: a burn's reports reach its window from the
// engine's thread, and the abort flag cancels the burn.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include "burnhub/CXBurnFactory.h"
#include "platform/ui/Application.h"
#include "platform/ui/MessageTarget.h"
#include "platform/ui/Messages.h"
#include "testing/TestEnvironment.h"

// Declared by hand so that SetUp can register the engine's class before it asks COM for it.
extern "C" HRESULT DllRegisterServer();

namespace burnhub {
namespace {

// Records each notification in the order it arrives, so that a test can check the sequence after
// the burn.
class Page : public platform::ui::MessageTarget {
 public:
  std::vector<std::pair<WPARAM, LPARAM>> notes;
  LRESULT OnNotify(WPARAM w, LPARAM l) {
    notes.emplace_back(w, l);
    return 0;
  }
  // The notes come in as window messages, so a loop has to run here for OnNotify to be called; it
  // ends once an end note is among them, whatever its value.
  bool WaitForEnd() {
    return platform::ui::RunModalLoop(
        [this] {
          for (const auto& n : notes)
            if (n.first == kNotifyEnd) return true;
          return false;
        },
        20000);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Page, platform::ui::MessageTarget)
  ON_MESSAGE(WM_WVCD_NOTIFY, OnNotify)
END_MESSAGE_MAP()

class Callback : public ::testing::Test {
 protected:
  // The order matters: COM is initialised first, the class is registered before it is created, and
  // the file drive is added before the manager lists the devices.
  void SetUp() override {
    CoInitialize(nullptr);
    ASSERT_EQ(DllRegisterServer(), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_BurnDeviceEnum, nullptr, CLSCTX_INPROC_SERVER, IBurnDeviceEnum::Iid(),
                               reinterpret_cast<void**>(&devices)),
              S_OK);
    dir = vmbtest::MakeScratchDir("callback");
    ASSERT_EQ(devices->AddFileDrive("<C> Page drive", (dir / "disc.img").string().c_str(), kMediaDvd, 10000), S_OK);
    // Exactly 2000 user sectors of 2048 bytes, so the image ends on a sector boundary.
    vmbtest::WriteFile(dir / "image.iso", std::string(2000 * 2048, 'p'));
    source.SetFilename((dir / "image.iso").string().c_str());
    LONG count = 0;
    manager.EnumDevice(
        [](const DeviceInfo* r, DWORD, void* user) -> BOOL {
          // The lambda captures nothing, so the adapter number travels through the user pointer;
          // index stays -1 if the drive is not listed.
          if (std::string(r->name) == "<C> Page drive") *static_cast<LONG*>(user) = r->firstAdapter;
          return 1;
        },
        0, &count, &index);
    ASSERT_EQ(manager.SetActiveDevice(index, 0), S_OK);
  }
  // The drive is removed while the enumerator is still held, and the enumerator is released before
  // COM shuts down. The next test adds a drive of the same name.
  void TearDown() override {
    devices->RemoveFileDrive("<C> Page drive");
    devices->Release();
    CoUninitialize();
  }
  IBurnDeviceEnum* devices = nullptr;
  std::filesystem::path dir;
  CDiscImageSource source;
  CBurningDeviceMgr manager;
  LONG index = -1;
};

TEST_F(Callback, BurnReportsReachThePageInOrder) {
  Page page;
  CBurnCallback callback;
  callback.Init(page.GetSafeHwnd());
  CBurnDevUIParam params;
  CXBurnFactory factory;
  ASSERT_EQ(factory.Burn({&source, &params, &callback, &manager, {}}), S_OK);
  // The messages are pumped until the end note before Wait, so the checks below see the finished
  // list.
  ASSERT_TRUE(page.WaitForEnd());
  factory.Wait();
  ASSERT_GE(page.notes.size(), 6u);
  EXPECT_EQ(page.notes.front(), std::make_pair(kNotifyControls, LPARAM{2}));
  EXPECT_EQ(page.notes.back(), std::make_pair(kNotifyEnd, LPARAM{1}));
  bool percent = false;
  // Gathers over all notes, since the 100 percent report need not be at a fixed place between the
  // first and the last.
  for (const auto& n : page.notes) percent = percent || (n.first == kNotifyPercent && n.second == 100);
  EXPECT_TRUE(percent);
}

TEST_F(Callback, AbortFlagCancelsTheBurn) {
  Page page;
  CBurnCallback callback;
  callback.Init(page.GetSafeHwnd());
  LONG cancel = 0;
  // With the flag set beforehand, the cancel request comes back through the out parameter while
  // the call itself still returns S_OK. FeedSource, too, looks at that parameter and not at the
  // result.
  callback.SetUserAbort(1);
  EXPECT_EQ(callback.GetIKCDRProg()->Progress(5, &cancel), S_OK);
  EXPECT_EQ(cancel, 1);
  callback.Reset();
  EXPECT_EQ(callback.IsAbort(), 0);

  // The page sets the flag once the burn runs: it ends with E_ABORT.
  struct Aborting final : ICallBack {
    CBurnCallback& inner;
    explicit Aborting(CBurnCallback& c) : inner(c) {}
    HRESULT Function(LONG s) override { return inner.Function(s); }
    // Sets the flag before passing the report on, so the very first report made here already
    // carries the cancel answer.
    HRESULT Progress(LONG p, LONG* c) override {
      inner.SetUserAbort(1);
      return inner.Progress(p, c);
    }
    // The remaining calls go straight to the inner callback, so wrapper and inner share one abort
    // flag and one window.
    HRESULT PostResult(UINT m, WPARAM w, LPARAM l) override { return inner.PostResult(m, w, l); }
    IKCDRProgress* GetIKCDRProg() override { return inner.GetIKCDRProg(); }
    IKdvdProgress* GetIKdvdProg() override { return inner.GetIKdvdProg(); }
    void Reset() override { inner.Reset(); }
    BOOL IsAbort() override { return inner.IsAbort(); }
    void SetUserAbort(BOOL f) override { inner.SetUserAbort(f); }
  } aborting(callback);
  CXBurnFactory factory;
  ASSERT_EQ(factory.Burn({&source, nullptr, &aborting, &manager, {}}), S_OK);
  ASSERT_TRUE(page.WaitForEnd());
  factory.Wait();
  // The end note's value is the burn's result: E_ABORT here, against 1 for the successful burn
  // above.
  EXPECT_EQ(page.notes.back(), std::make_pair(kNotifyEnd, LPARAM{E_ABORT}));
}

// The burn page's controls, reached through its window handle.
class BurnPage : public wxFrame, public platform::ui::MessageTarget {
 public:
  BurnPage() : wxFrame(nullptr, wxID_ANY, "burn page") {
    // Ties the message target to this frame, so that GetSafeHwnd gives a handle through which the
    // controls can be found by id.
    AttachWindow(this);
    status = new wxStaticText(this, 1017, "Ready");
    progress = new wxGauge(this, 1014, 100);
    second = new wxStaticText(this, 1018, "");
  }
  wxStaticText* status;
  wxGauge* progress;
  wxStaticText* second;
};

TEST(BurnPageNotes, EngineNotificationsShowInThePageControls) {
  // Allocated with new because wxWidgets deletes a frame itself after Destroy.
  auto* page = new BurnPage;
  CXBurnFactory factory;
  // The ids 1017, 1014 and 1018 are those of the status text, the gauge and the second text made
  // in BurnPage.
  const auto note = [&](WPARAM type, LPARAM value) {
    return factory.OnCBNotifyFilter({page->GetSafeHwnd(), nullptr, nullptr, nullptr, 1017, 1014, 1018, type, value, {}});
  };
  EXPECT_EQ(note(kNotifyPercent, 42), S_OK);
  EXPECT_EQ(page->progress->GetValue(), 42);
  EXPECT_EQ(page->second->GetLabel(), "42%");
  EXPECT_EQ(note(kNotifyPercent, 250), S_OK);  // out of range: held at the end
  EXPECT_EQ(page->progress->GetValue(), 100);
  static const char kText[] = "Writing the lead-out";
  EXPECT_EQ(note(kNotifyText, reinterpret_cast<LPARAM>(kText)), S_OK);
  EXPECT_EQ(page->status->GetLabel(), kText);
  // A null text is refused, and the label keeps the previous one.
  EXPECT_EQ(note(kNotifyText, 0), E_INVALIDARG);
  EXPECT_EQ(page->status->GetLabel(), kText);
  EXPECT_EQ(note(kNotifyStatus, 5), S_OK);  // a new step
  EXPECT_EQ(page->progress->GetValue(), 0);
  EXPECT_EQ(page->second->GetLabel(), "");
  EXPECT_EQ(note(kNotifyEnd, 1), S_OK);
  EXPECT_EQ(page->progress->GetValue(), 100);
  // A failed end empties the gauge, where the successful one just before filled it to 100.
  EXPECT_EQ(note(kNotifyEnd, BURN_E_WRITE), S_OK);
  EXPECT_EQ(page->progress->GetValue(), 0);
  EXPECT_EQ(note(kNotifyBusy, 1), S_FALSE);  // the page's own
  // A page gone, or a control that is not there, changes nothing.
  EXPECT_EQ(factory.OnCBNotifyFilter({page->GetSafeHwnd(), nullptr, nullptr, nullptr, 1, 2, 3, kNotifyPercent, 7, {}}),
            S_OK);
  // Still 0 from the failed end, so the 7 percent sent to unknown ids reached no control.
  EXPECT_EQ(page->progress->GetValue(), 0);
  // The handle is taken now, as the page cannot be asked for it once it is destroyed.
  const HWND gone = page->GetSafeHwnd();
  page->Destroy();
  // Destroy only queues a top-level window for deletion; idle processing carries it out, and
  // without it the handle could still be valid below.
  wxTheApp->ProcessIdle();
  ASSERT_FALSE(IsWindow(gone));
  EXPECT_EQ(factory.OnCBNotifyFilter({gone, nullptr, nullptr, nullptr, 1017, 1014, 1018, kNotifyPercent, 7, {}}), S_OK);
}

}  // namespace
}  // namespace burnhub
