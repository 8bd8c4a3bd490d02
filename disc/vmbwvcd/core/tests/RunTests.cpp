/*
 * Drives CWvcdRun through whole disc runs with fakes of its page, burner, slide library and
 * compilers, then through some over the real burn engine. Reports may be posted from other
 * threads, so they wait in the fake page's queue until Pump hands them to the run on the test's
 * own thread. The fakes record what they were asked to do, and the tests compare those records
 * with the products the run keeps in its work area. The fake compilers share one global record,
 * which has to be reset before each test.
 */
#include "vmbwvcd/WvcdRun.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "ContentCenter.h"
#include "VcdFixture.h"
#include "burnhub/BurnSources.h"
#include "burnhub/CXBurnFactory.h"
#include "discplan/DiscplanIds.h"
#include "platform/MessageBoxCodes.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"
#include "vmbwvcd/BurnhubBurner.h"
#include "vmbwvcd/WvcdCompilers.h"

extern "C" HRESULT DllRegisterServer();  // the burn engine's

namespace fs = std::filesystem;
using namespace vmbwvcd;

namespace {

// ------------------------------------------------------------------ page

class FakePage final : public IWvcdPage {
 public:
  // Builds a text that shows both the id and its arguments, so tests need no string table: id 4018
  // with "2048" gives "T4018(2048)", two arguments are parted by a comma, and an id without
  // arguments stays bare, as "T4037".
  std::string Text(UINT id, std::initializer_list<std::string_view> args) override {
    std::string text = "T" + std::to_string(id);
    if (args.size() != 0) {
      text += "(";
      bool first = true;
      for (std::string_view a : args) {
        if (!first) text += ",";
        text += a;
        first = false;
      }
      text += ")";
    }
    return text;
  }
  // Another letter than Text uses, so that an expected "E1002" cannot be met by a page text of the
  // same number.
  std::string EngineText(UINT id) override { return "E" + std::to_string(id); }
  void SetControlText(int control, const std::string& text) override { texts[control] = text; }
  // A control that was never given a text reads as empty, because the map makes the entry on first
  // use.
  std::string GetControlText(int control) override { return texts[control]; }
  void SetProgress(int control, int position) override { progress[control] = position; }
  void SetProgressRange(int, int, int) override {}
  void EnableControl(int control, bool enable) override { enabled[control] = enable; }
  void CheckControl(int control, bool check) override { checked[control] = check; }
  void ClearList(int control) override {
    lists[control].clear();
    selection[control] = -1;
  }
  // Returns the index of the new item, 0 for the first, which is the same index that
  // SelectListItem and ListItemData take.
  int AddListItem(int control, const std::string& text, LONG data) override {
    lists[control].push_back({text, data});
    return static_cast<int>(lists[control].size()) - 1;
  }
  void SelectListItem(int control, int index) override { selection[control] = index; }
  // The count comes first because plain indexing would add an entry of 0 for an unknown list, and
  // that would read as its first item being selected.
  int SelectedListItem(int control) override { return selection.count(control) ? selection[control] : -1; }
  // An index outside the list, -1 included, throws from at(), so a run that reads the data of no
  // selection fails its test.
  LONG ListItemData(int control, int index) override { return lists[control].at(static_cast<size_t>(index)).data; }
  void SetNext(const std::string& text, bool enable) override {
    nextText = text;
    nextEnabled = enable;
  }
  void ApplyControlState(WvcdControlState state, bool fromEngine) override {
    states.push_back(state);
    (void)fromEngine;
  }
  bool IsPageVisible() override { return true; }
  void SetWaitCursor(bool) override {}
  // Queued answers are used up in order, one for each box; with none left the page agrees, with
  // Yes to a question and OK to anything else. A test that wants a refusal therefore has to queue
  // IDNO before it starts the run.
  int MessageBox(const std::string& text, UINT style) override {
    boxes.push_back(text);
    if (!answers.empty()) {
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    }
    return (style & MB_YESNO) ? IDYES : IDOK;
  }
  // May be called from any thread: the queue changes under the mutex, and the notify wakes Pump
  // when it is waiting for a report.
  void PostNotify(WPARAM type, LPARAM value) override {
    std::lock_guard lock(mutex);
    posted.emplace_back(type, value);
    wake.notify_all();
  }
  void ShowEngineNotify(WPARAM type, LPARAM value) override { engineShown.emplace_back(type, value); }
  void FillProject() override { ++filled; }
  // Ten sectors of data in three files. AddFileSet makes 10 + 3 + 0 = 13 sectors of that before it
  // adds the medium's own share.
  void PCDiscSize(uint64_t& bytes, uint64_t& files) override {
    bytes = 10 * 2048;
    files = 3;
  }
  bool ConfirmPCDisc() override { return true; }
  bool BuildPCDisc() override { return true; }
  // Records the question and gives the prepared answer; an empty imageFile stands for a cancelled
  // dialog.
  std::string AskImageFile(bool cdImage, const std::string& name) override {
    asked.emplace_back(cdImage, name);
    return imageFile;
  }

  // Hands the run every posted report until it has nothing more to do.
  void Pump(CWvcdRun& run) {
    for (;;) {
      std::unique_lock lock(mutex);
      // The run rests when three things hold together: no report waits, it is not busy and no task
      // is current. The mutex is held during the test, so IsBusy and CurrentCode must not post a
      // report, which would lock it a second time.
      if (posted.empty() && !run.IsBusy() && run.Tasks().CurrentCode() < 0) return;
      // A run that waits longer than this for a report is stuck.
      if (!wake.wait_for(lock, vmbtest::kBusyMachineLimit, [&] { return !posted.empty(); })) return;
      // A copy, not a reference, since the next line removes the entry from the queue.
      const auto [type, value] = posted.front();
      posted.pop_front();
      // Unlocked before the run sees the report, because OnNotify may start work that posts again,
      // and PostNotify takes the same non-recursive mutex.
      lock.unlock();
      handled.emplace_back(type, value);
      run.OnNotify(type, value);
    }
  }
  // Counts the end reports that Pump delivered, not those still queued. The list grows over
  // several runs, so a test that wants the count of one run clears handled first.
  int EndReports() const {
    int n = 0;
    for (const auto& [type, value] : handled) n += type == kNotifyEnd ? 1 : 0;
    return n;
  }

  struct Item {
    std::string text;
    LONG data;
  };
  std::map<int, std::string> texts;
  std::map<int, int> progress;
  std::map<int, bool> enabled, checked;
  std::map<int, std::vector<Item>> lists;
  std::map<int, int> selection;
  std::string nextText;
  bool nextEnabled = false;
  std::vector<WvcdControlState> states;
  std::vector<std::string> boxes;
  std::deque<int> answers;
  std::vector<std::pair<WPARAM, LPARAM>> engineShown, handled;
  int filled = 0;
  std::vector<std::pair<bool, std::string>> asked;  // the image file questions
  std::string imageFile;                            // their answer
  // Guards posted alone. The other records carry no lock, so they are to be read when no other
  // thread is calling the page.
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<std::pair<WPARAM, LPARAM>> posted;
};

// The page's callback: its reports go to the page's queue.
class FakeCallback final : public burnhub::ICallBack {
 public:
  explicit FakeCallback(FakePage& page) : m_page(page) {}
  HRESULT Function(LONG status) override { return PostResult(burnhub::WM_WVCD_NOTIFY, kNotifyStatus, status); }
  // Hands the abort flag back to the caller with each percentage. The pointer may be null, as the
  // fake compilers pass it, and then the flag is not told.
  HRESULT Progress(LONG percent, LONG* cancel) override {
    if (cancel) *cancel = m_abort;
    return PostResult(burnhub::WM_WVCD_NOTIFY, kNotifyPercent, percent);
  }
  // The message number is dropped: status, percentage and end reports share the page's one queue
  // and keep the order in which they were posted.
  HRESULT PostResult(UINT, WPARAM type, LPARAM value) override {
    m_page.PostNotify(type, value);
    return S_OK;
  }
  burnhub::IKCDRProgress* GetIKCDRProg() override { return nullptr; }
  burnhub::IKdvdProgress* GetIKdvdProg() override { return nullptr; }
  void Reset() override { m_abort = 0; }
  BOOL IsAbort() override { return m_abort; }
  void SetUserAbort(BOOL flag) override { m_abort = flag; }

 private:
  FakePage& m_page;
  // Atomic, so that one thread can set the flag while Progress reads it on another.
  std::atomic<BOOL> m_abort{0};
};

// ---------------------------------------------------------------- burner

class FakeBurner final : public IWvcdBurner {
 public:
  explicit FakeBurner(FakePage& page) : m_page(page) {}
  HRESULT EnumDevices(std::vector<burnhub::DeviceInfo>& out) override {
    out = devices;
    return S_OK;
  }
  // Gives the run two hints for its choice of device: an index, where -1 means no earlier device,
  // and an identity to compare with those in the device list.
  HRESULT GetLastActiveIndex(LONG* first, LONG* second, DWORD identity[3]) override {
    *first = lastFirst;
    *second = 0;
    for (int i = 0; i < 3; ++i) identity[i] = lastIdentity[i];
    return S_OK;
  }
  // An index outside the list is refused and leaves the active device as it was.
  HRESULT SetActiveDevice(LONG first, LONG) override {
    if (first < 0 || first >= static_cast<LONG>(devices.size())) return E_FAIL;
    active = first;
    return S_OK;
  }
  // Halving gives the run a falling row of speeds: 16, 8, 4, and then 2, which lies under the
  // minimum of 4 and ends the list. With stuckSpeeds the same speed comes back each time, so the
  // run must notice by itself that there is nothing lower.
  LONG VerifySpeed(LONG speed) override { return stuckSpeeds ? speed : speed / 2; }
  void GetSpeedRange(LONG* maximum, LONG* minimum) override {
    *maximum = 16;
    *minimum = 4;
  }
  std::string GetSpeedText(LONG speed) override { return std::to_string(speed) + "x"; }
  bool IsDVDMedia() override { return dvd; }
  bool IsDVDPlusRW() override { return false; }
  bool IsBlankDisc() override { return blank; }
  bool IsErasableDisc() override { return erasable; }
  bool HasBufferUnderRunFree() override { return underrunFree; }
  bool HasWriteTestBeforeRecording() override { return true; }
  bool HasLeaveDiscOpen() override { return true; }
  bool HasLeaveCDXADiscOpen() override { return false; }
  bool HasEraseDiscFunction() override { return canErase; }
  HRESULT GetFreeCapacity(DWORD* sectors) override {
    *sectors = freeSectors;
    return capacityResult;
  }
  // The device test expects this number again in the step text, as "T4018(2048)".
  HRESULT GetDriveInfoNumber(LONG* value) override {
    *value = 2048;
    return S_OK;
  }
  bool IsImageFileDrive() override { return imageDrive; }
  HRESULT SetImageFile(const std::string& path, bool isDvd) override {
    imageFiles.emplace_back(path, isDvd);
    return S_OK;
  }
  burnhub::CBurnDevUIParam& Params() override { return params; }
  // Notes the image before it looks at burnResult, so burned counts refused attempts too. A
  // refusal posts no report, and the run then has to finish on the returned code alone. A burn
  // that is taken queues all its reports before it returns, the end report last, and the run sees
  // them when Pump goes on.
  HRESULT Burn(burnhub::CBurnDataSource* source, burnhub::ICallBack*) override {
    burned.push_back(source->Filename());
    if (FAILED(burnResult)) return burnResult;
    // The engine's reports, as it posts them.
    for (const auto& [type, value] : std::initializer_list<std::pair<WPARAM, LPARAM>>{
             {kNotifyControls, 2}, {kNotifyBusy, 1}, {kNotifyPercent, 50}, {kNotifyControls, 3}, {kNotifyBusy, 0},
             {kNotifyEnd, 1}}) {
      m_page.PostNotify(type, value);
    }
    return S_OK;
  }
  HRESULT Erase(burnhub::ICallBack*) override { return S_OK; }

  std::vector<burnhub::DeviceInfo> devices;
  LONG lastFirst = -1;
  DWORD lastIdentity[3] = {0, 0, 0};
  LONG active = -1;
  bool stuckSpeeds = false;
  bool dvd = true, blank = true, erasable = false, canErase = false, underrunFree = true, imageDrive = false;
  std::vector<std::pair<std::string, bool>> imageFiles;
  // Ample room for the default show: 20 photos on a DVD need 2750 sectors by EstimateDiscSize.
  DWORD freeSectors = 2000000;
  HRESULT capacityResult = S_OK;
  HRESULT burnResult = S_OK;
  std::vector<std::string> burned;
  burnhub::CBurnDevUIParam params;

 private:
  FakePage& m_page;
};

// The index gives both the adapter number and the address, so index 1 is listed as "/dev/sr1". The
// structure starts zeroed, and snprintf cuts a long name to its field and still ends it with a
// null.
burnhub::DeviceInfo Device(const char* name, LONG index, DWORD id) {
  burnhub::DeviceInfo d{};
  std::snprintf(d.name, sizeof d.name, "%s", name);
  std::snprintf(d.address, sizeof d.address, "/dev/sr%d", static_cast<int>(index));
  d.firstAdapter = index;
  d.identity[0] = id;
  return d;
}

// ------------------------------------------------------- slideshow library

class FakeSlides final : public IWvcdSlideLibrary {
 public:
  // A std::thread that is destroyed while joinable ends the program, so the last render is waited
  // for here.
  ~FakeSlides() override { Join(); }
  bool RenderInit(void** handle, int format, int margin, int, int, int, int) override {
    *handle = this;
    lastFormat = format;
    lastMargin = margin;
    return true;
  }
  // Counts the render and clears the show flag before the thread starts, so the caller can read
  // the flag as soon as this returns.
  bool Render(void*, const std::string& output, const std::string&, WvcdRenderCallback cb, void* data,
              int* showFlag) override {
    ++videoRenders;
    *showFlag = 0;
    return Run(output, cb, data);
  }
  // Does no more than raise the flag. The render thread sees it and sends its last report itself,
  // so the end of an aborted render still arrives through the callback.
  void RenderAbort(void*) override {
    ++aborts;
    aborted = true;
  }
  // Waits for the render thread, so that no callback comes after this returns.
  void RenderEnd(void*) override { Join(); }
  bool DocInit(void** handle, int, int, const std::string&, int) override {
    *handle = this;
    return true;
  }
  void DocSetPVCDDur(void*) override {}
  bool RenderAudio(void*, const std::string& output, int format, WvcdRenderCallback cb, void* data) override {
    ++audioRenders;
    audioFormat = format;
    return Run(output, cb, data);
  }
  double RenderEstSize(int, const std::string&, int) override { return estimate; }
  // Twenty names, as many photos as the stills cases of the size test reckon with.
  bool GetVCDFiles(const std::string&, std::vector<std::string>& files) override {
    files.assign(20, "slide.jpg");
    return true;
  }
  bool GetSlideFiles(const std::string&, std::vector<std::string>& files) override {
    files = photos;
    return true;
  }

  bool fail = false;
  // As the render size in EstimateDiscSize this makes 1000 DVD sectors of 2020 bytes, or 878 Video
  // CD sectors of 2300.
  double estimate = 2020.0 * 1000;
  bool waitForAbort = false;  // a long render: it ends only when aborted
  std::atomic<bool> aborted{false};
  int aborts = 0;
  int videoRenders = 0, audioRenders = 0, audioFormat = -1, lastFormat = -1, lastMargin = -1;
  std::vector<std::string> photos;

 private:
  // The library reports from a thread of its own.
  bool Run(const std::string& output, WvcdRenderCallback cb, void* data) {
    // One render at a time: assigning to m_thread while it still holds a joinable thread would end
    // the program.
    Join();
    // The file is there before the first report, and it stays when the render fails. The run must
    // therefore judge the product by the final report and not by whether a file exists.
    vmbtest::WriteFile(output, "rendered");
    // Cleared before the thread starts. An abort of the last render does not spoil this one, and
    // an abort that comes right after the start is not lost.
    aborted = false;
    // The callback and its data are captured by value, since this call returns while the thread is
    // still running.
    m_thread = std::thread([this, cb, data] {
      cb(1, 40, 0, data);
      // Without a call of RenderAbort this loop does not end, and Join would then wait for good. A
      // test that sets waitForAbort has to stop the run.
      if (waitForAbort) {
        while (!aborted) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      // The last report carries 128 for a failed or aborted render and 4 for a good one.
      cb(fail || aborted ? 128 : 4, 100, 0, data);
    });
    return true;
  }
  void Join() {
    // The test makes repeated calls harmless: Run, RenderEnd and the destructor all come here,
    // also when no render was ever started.
    if (m_thread.joinable()) m_thread.join();
  }
  std::thread m_thread;
};

// ------------------------------------------------------------- compilers

struct CompileCall {
  // What one compile was asked to do. The texts are copies, as the caller's pointers need not
  // outlive the call.
  CLSID clsid;
  std::string label, folder, image;
  // A DVD compile has its flags in option and leaves flags at 0; a Video CD compile fills both; a
  // data image has its flags in flags and leaves option at 0.
  DWORD flags = 0, option = 0;
  bool content = false, hook = false;
};

// Settings and record of the fake compilers. It is global because CreateFake is a plain function
// without a context pointer, and because a compiler deletes itself on its last Release, after
// which a test could not ask it anything.
struct Compilers {
  HRESULT createResult = S_OK;
  HRESULT result = S_OK;
  std::string reason;  // the failure's reason in words, when it gives one
  std::vector<CompileCall> calls;
  FakePage* page = nullptr;
  VcdFixture vcd;  // when made, what a Video CD compile leaves
  size_t sectors = 16;  // of the image a fake compile writes
} g_compilers;

// One class plays the DVD compiler, the Video CD compiler and the data writer. The class id it was
// created with tells them apart, and all three entry points end in Record.
class FakeCompiler final : public IKLXDVDCompileCall, public IKLXVCDCompileCall, public IKLXDataWriteCall {
 public:
  explicit FakeCompiler(REFCLSID clsid) : m_clsid(clsid) {}
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  ULONG AddRef() override { return ++m_refs; }
  // The count is copied first, because the member is gone once the object has deleted itself.
  ULONG Release() override {
    const ULONG refs = --m_refs;
    if (refs == 0) delete this;
    return refs;
  }
  HRESULT Compile(discplan::IKXContent* content, burnhub::ICallBack* callback, DWORD, LPCSTR label, LPCSTR folder,
                  LPCSTR image, IExtraFilesCallBack* hook, DWORD flags, DWORD, discplan::IKLXDvdCompileLog*) override {
    return Record(content, callback, 0, label, folder, image, hook, flags);
  }
  HRESULT CompileToFolder(discplan::IKXContent*, burnhub::ICallBack*, DWORD, LPCSTR, DWORD, DWORD,
                          discplan::IKLXDvdCompileLog*) override {
    return E_NOTIMPL;
  }
  LONG GetTitleSetCount() override { return 0; }
  LONGLONG GetTitleSetSize(LONG) override { return 0; }
  HRESULT GetLastResult() override { return g_compilers.result; }
  HRESULT Compile(discplan::IKXContent* content, burnhub::ICallBack* callback, DWORD flags, const char* label,
                  const char* image, IExtraFilesCallBack* hook, LONG option, LONG, IUnknown*) override {
    return Record(content, callback, flags, label, "", image, hook, static_cast<DWORD>(option));
  }
  HRESULT Write(DWORD flags, LPCSTR label, LPCSTR image, IExtraFilesCallBack* hook,
                burnhub::ICallBack* callback) override {
    return Record(nullptr, callback, flags, label, "", image, hook, 0);
  }

 private:
  // Acts out one compile: notes the call, reports a status and a percentage, writes an image and
  // returns the prepared result. The image is written even when that result is a failure, so the
  // run must not take a file for a finished image. The label, folder and image texts and the
  // callback must not be null.
  HRESULT Record(discplan::IKXContent* content, burnhub::ICallBack* callback, DWORD flags, LPCSTR label,
                 LPCSTR folder, LPCSTR image, IExtraFilesCallBack* hook, DWORD option) {
    g_compilers.calls.push_back({m_clsid, label, folder, image, flags, option, content != nullptr, hook != nullptr});
    callback->Function(5930);
    callback->Progress(60, nullptr);
    if (m_clsid == discplan::CLSID_KLXVCDDiscCompiler || m_clsid == discplan::CLSID_KLXSVCDDiscCompiler) {
      // The Video CD writer's form: raw sectors and their cue sheet.
      const VcdFixture& real = g_compilers.vcd;
      // With a fixture the image is a real Video CD. Otherwise it is a run of 'v' sectors of 2352
      // bytes, whose number a test can set to make the image larger or smaller than the estimate.
      vmbtest::WriteFile(image, real.made ? vmbtest::ReadFile(real.bin) : std::string(g_compilers.sectors * 2352, 'v'));
      // The sheet lies beside the image under the same name, so "x.ixa" gets "x.cue".
      vmbtest::WriteFile(fs::path(image).replace_extension(".cue"),
                         real.made ? vmbtest::ReadFile(real.cue)
                                   : "FILE \"x.bin\" BINARY\n  TRACK 01 MODE2/2352\n    INDEX 01 00:00:00\n");
    } else {
      vmbtest::WriteFile(image, std::string(g_compilers.sectors * 2048, 'i'));  // whole sectors, as a burn takes them
    }
    // Set last and only when there is a reason, so that a failure without one leaves the run to
    // its general text.
    if (!g_compilers.reason.empty()) platform::SetErrorText(g_compilers.reason);
    return g_compilers.result;
  }
  CLSID m_clsid;
  ULONG m_refs = 1;
};

// The run's object creator. The caller owns the one reference the new compiler starts with, and
// gets a null pointer when creation is set to fail. Each cast picks the base that belongs to the
// interface asked for, as a void pointer to another base would call the wrong functions. An
// interface id other than the DVD and Video CD ones gets the data writer.
HRESULT CreateFake(REFCLSID clsid, DWORD, REFIID iid, void** object) {
  *object = nullptr;
  if (FAILED(g_compilers.createResult)) return g_compilers.createResult;
  auto* compiler = new FakeCompiler(clsid);
  if (iid == IID_IKLXDVDCompile) {
    *object = static_cast<IKLXDVDCompileCall*>(compiler);
  } else if (iid == IID_IKLXVCDCompile) {
    *object = static_cast<IKLXVCDCompileCall*>(compiler);
  } else {
    *object = static_cast<IKLXDataWriteCall*>(compiler);
  }
  return S_OK;
}

// Adds no files. It gives the run a hook that is not null, so a test can see that the hook reaches
// the compiler.
class ExtraFiles final : public IExtraFilesCallBack {
 public:
  HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder*, LONG, LONG) override { return S_OK; }
};

// ---------------------------------------------------------------- fixture

class WvcdRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record is global and would otherwise carry the calls and prepared failures of the last
    // test into this one.
    g_compilers = Compilers{};
    root = vmbtest::MakeScratchDir("work");
    auto* centre = new discplan::KXContentCenter;
    // The reference taken here keeps the object alive over the query. It is given back two lines
    // on, after which center holds the one that TearDown releases.
    centre->AddRef();
    ASSERT_EQ(centre->QueryInterface(discplan::IID_IKXContentCenterEdit, reinterpret_cast<void**>(&center)), S_OK);
    centre->Release();
    // Filled in before ListDevices below, which reads it.
    burner.devices = {Device("Writer", 0, 11)};
    run.SetContentCenter(center);
    run.SetExtraFiles(&hook);
    run.SetObjectCreator(&CreateFake);
    WvcdRunSettings& s = run.Settings();
    s.workRoot = root.string();
    s.volumeLabel = "HOLIDAY";
    s.archive = false;
    s.package = (root / "show.kes").string();
    run.SelectImageSource();
    run.ListDevices(false);
  }
  void TearDown() override {
    // The worker may still be using the content centre, so it has to finish before the centre is
    // released.
    run.WaitForWorker();
    if (center) center->Release();
  }
  // Start, then every report until the run rests; the run must never be
  // left busy.
  void StartAndPump() {
    run.StartStop();
    page.Pump(run);
    // Pump gives up after its time limit, so a run that got stuck fails on these two checks
    // instead of hanging the test.
    EXPECT_FALSE(run.IsBusy());
    EXPECT_LT(run.Tasks().CurrentCode(), 0);
  }

  fs::path root;
  FakePage page;
  FakeCallback callback{page};
  FakeBurner burner{page};
  FakeSlides slides;
  CWvcdWorkArea work;
  burnhub::CDiscImageSource imageSource;
  ExtraFiles hook;
  discplan::IKXContentCenterEdit* center = nullptr;
  // Declared last because it holds references to the members above: it is made after them and
  // destroyed before them. The callback and the burner need page ahead of them for the same
  // reason.
  CWvcdRun run{page, burner, slides, work, callback, imageSource};
};

}  // namespace

// ------------------------------------------------------------------ sizes

TEST(WvcdSizes, EstimatesRoundAndAddTheLeadIn) {
  struct Case {
    const char* name;
    WvcdSizeInputs in;
    uint64_t sectors;
    uint64_t work;
  };
  WvcdSizeInputs stillsDvd;
  // 20 * 115 + 150 = 2450 sectors to render, and 300 more on the disc make 2750. The work folder
  // holds the render and the image, each at 4096 bytes a sector.
  stillsDvd.slideCount = 20;
  // A Video CD of 20 photos under 200 seconds of music: one moving segment
  // at the disc's rate, not 150 sectors a photo.
  WvcdSizeInputs stillsVcd = stillsDvd;
  stillsVcd.discKind = kDiscVcd;
  // 15000 sectors of music outweigh 20 * 150 = 3000 for the photos. With 1425 the render has 16425
  // sectors, and with 375 more the disc has 16800.
  stillsVcd.renderBytes = 2300 * 15000;
  WvcdSizeInputs quietVcd = stillsVcd;
  // Without music the photos decide: 3000 + 1425 = 4425 sectors, and 4800 with the 375.
  quietVcd.renderBytes = 0;
  WvcdSizeInputs done = stillsDvd;
  // The work folder needs nothing more when neither the render nor the image is stale. Both flags
  // have to be clear; the disc's own size stays the same.
  done.renderStale = false;
  done.imageStale = false;
  WvcdSizeInputs video;
  video.stillsOnly = false;
  video.renderBytes = 2020 * 1000 + 2019;  // the fraction of a sector is dropped
  video.archive = true;
  // An archive that is already made still takes room on the disc but adds nothing to the work
  // folder.
  video.archiveStale = false;
  video.archiveBytes = 2048 * 100 + 1;
  video.archiveFiles = 20;
  WvcdSizeInputs videoVcd = video;
  videoVcd.discKind = kDiscSvcd;
  videoVcd.archive = false;
  // 1000 sectors of video and 375 more make 1375. The work folder counts the render once and the
  // image twice.
  videoVcd.renderBytes = 2300 * 1000;
  WvcdSizeInputs pc;
  pc.videoDisc = false;
  // The disc kind picks the 375 sectors added for a CD, while videoDisc being false keeps the
  // image counted once.
  pc.discKind = kDiscSvcd;
  pc.joliet = true;
  pc.pcBytes = 2048 * 50;
  pc.pcFiles = 10;
  const Case cases[] = {
      {"stills DVD", stillsDvd, 2750, (2450 + 2750) * 4096ull},
      // The image counts twice: the writer's and the burn engine's copy.
      {"stills VCD", stillsVcd, 16800, (16425 + 2 * 16800) * 2352ull},
      {"stills VCD without music", quietVcd, 4800, (4425 + 2 * 4800) * 2352ull},
      {"all made", done, 2750, 0},
      // 1000 + (100 + 20 + 2) + (20 + 24) + 300
      {"video with archive", video, 1466, 2020 * 1000 + 2019 + 1466 * 4096ull},
      {"video SVCD", videoVcd, 1375, 2300 * 1000 + 2 * 1375 * 2352ull},
      // 50 + 10 + 1 + 3 + 20 = 84, then the lead-in
      {"PC disc on CD", pc, 459, 84 * 2352ull + 459 * 2352ull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WvcdSizeEstimate e = EstimateDiscSize(c.in);
    EXPECT_EQ(e.discSectors, c.sectors);
    EXPECT_EQ(e.workBytes, c.work);
  }
  EXPECT_EQ(WorkMegabytes(0), 0u);
  // A part of a megabyte shows as 1, so that some need never reads as none. Above that the
  // fraction is dropped, as 3 MB and one byte give 3.
  EXPECT_EQ(WorkMegabytes(1048575), 1u);
  EXPECT_EQ(WorkMegabytes(1048576ull * 3 + 1), 3u);
  // 512 sectors of 2048 bytes make a megabyte. Here the least is 1, also for no sectors at all,
  // whereas WorkMegabytes keeps 0 for 0.
  EXPECT_EQ(DiscMegabytes(100), 1u);
  EXPECT_EQ(DiscMegabytes(1024), 2u);
}

TEST(WvcdTexts, CompileStatusAndErrorTexts) {
  // Codes with a text of their own have a low word from 5001 to 5399, and the text id is that word
  // plus 30001: 0x1389 is 5001 and gives 35002, 0x1517 is 5399 and gives 35400. Their neighbours
  // 5000 (0x1388) and 5400 (0x1518) fall back to 34003.
  const std::pair<HRESULT, UINT> errors[] = {
      {0, 34002},
      {E_OUTOFMEMORY, 34004},
      {E_ABORT, 34005},
      {E_FAIL, 34003},
      {MakeHresult(0x80041389u), 35002},
      {MakeHresult(0x80041517u), 35400},
      {MakeHresult(0x80041518u), 34003},
      {MakeHresult(0x80041388u), 34003},
      {E_INVALIDARG, 34003},
  };
  for (const auto& [result, id] : errors) EXPECT_EQ(CompileErrorTextId(result), id) << std::hex << result;
  // A status of 25000 is its own text id, while lower ones such as 5930 and 20000 are moved up by
  // 30001.
  EXPECT_EQ(CompileStatusTextId(25000), 25000u);
  EXPECT_EQ(CompileStatusTextId(5930), 35931u);
  EXPECT_EQ(CompileStatusTextId(20000), 50001u);
}

// ------------------------------------------------------------------- runs

TEST_F(WvcdRunTest, StillsDvdRendersCompilesBurnsAndRedoesOnlyWhatChanged) {
  StartAndPump();
  // The streamed text is evaluated only when the check fails, and then there is a first box to
  // show.
  EXPECT_TRUE(page.boxes.empty()) << page.boxes.front();
  EXPECT_EQ(slides.audioRenders, 1);
  EXPECT_EQ(slides.audioFormat, 0);
  ASSERT_EQ(g_compilers.calls.size(), 1u);
  // A copy, because later runs add to the list and could move its entries, and the image path is
  // needed again further down.
  const CompileCall dvd = g_compilers.calls[0];
  EXPECT_EQ(dvd.clsid, discplan::CLSID_KLXDVDDiscCompiler);
  EXPECT_EQ(dvd.label, "HOLIDAY");
  EXPECT_EQ(dvd.folder, work.WorkFolder() + "/");
  EXPECT_EQ(fs::path(dvd.image).extension(), ".iso");
  EXPECT_EQ(dvd.option, 1u);  // the library's show flag 0, negated
  EXPECT_TRUE(dvd.content && dvd.hook);
  EXPECT_TRUE(fs::is_directory(fs::path(work.WorkFolder()) / "video_ts"));
  EXPECT_EQ(page.filled, 1);
  // The compiler's status 5930 was shown as text 35931 with "disc".
  EXPECT_NE(std::find(page.handled.begin(), page.handled.end(), std::make_pair(kNotifyStatus, LPARAM{5930})),
            page.handled.end());
  ASSERT_EQ(burner.burned.size(), 1u);
  EXPECT_EQ(burner.burned[0], dvd.image);
  EXPECT_FALSE(work.Slides().IsStale());
  EXPECT_FALSE(work.Image().IsStale());
  EXPECT_EQ(page.EndReports(), 2);  // the compile's and the burn's
  EXPECT_EQ(page.states.back(), WvcdControlState::kIdle);

  // Only the label changes: the image is made again, the audio is not.
  run.Settings().volumeLabel = "OTHER";
  StartAndPump();
  EXPECT_EQ(slides.audioRenders, 1);
  ASSERT_EQ(g_compilers.calls.size(), 2u);
  EXPECT_EQ(g_compilers.calls[1].label, "OTHER");
  EXPECT_EQ(burner.burned.size(), 2u);
  EXPECT_FALSE(fs::exists(dvd.image));  // the spoiled image went

  // A second TV system renders and compiles again.
  run.Settings().tvSystem = kTvPal;
  StartAndPump();
  EXPECT_EQ(slides.audioRenders, 2);
  EXPECT_EQ(g_compilers.calls.size(), 3u);
}

TEST_F(WvcdRunTest, VideoVcdRendersTheShowAndPassesTheCompileFlags) {
  WvcdRunSettings& s = run.Settings();
  s.stillsOnly = false;
  s.discKind = kDiscVcd;
  s.tvSystem = kTvPal;
  s.archive = true;
  s.joliet = true;
  s.fitSafe = false;
  vmbtest::WriteFile(root / "photos" / "a.jpg", "a");
  slides.photos = {(root / "photos" / "a.jpg").string()};
  // A CD medium for a Video CD; a show whose kind does not suit the medium can make Start ask
  // first.
  burner.dvd = false;
  StartAndPump();
  EXPECT_TRUE(page.boxes.empty());
  EXPECT_EQ(slides.videoRenders, 1);
  EXPECT_EQ(slides.lastFormat, 7);
  EXPECT_EQ(slides.lastMargin, 0);
  ASSERT_EQ(g_compilers.calls.size(), 1u);
  EXPECT_EQ(g_compilers.calls[0].clsid, discplan::CLSID_KLXVCDDiscCompiler);
  EXPECT_EQ(g_compilers.calls[0].flags, kCompileJolietArchive);
  EXPECT_EQ(fs::path(g_compilers.calls[0].image).extension(), ".ixa");
  EXPECT_FALSE(work.Mpeg().IsStale());
  std::string archive;
  EXPECT_TRUE(work.Archive().GetFolder(archive));
  EXPECT_TRUE(fs::exists(fs::path(archive) / "a.jpg"));
  // What goes to the burn is the engine's CD-XA image of the writer's
  // sectors; the cue sheet is gone.
  const std::string image = g_compilers.calls[0].image;
  ASSERT_EQ(burner.burned, std::vector<std::string>{image});
  const std::string made = vmbtest::ReadFile(image);
  // Eleven letters and a byte of value 1 make the twelve bytes compared here. This header takes up
  // one whole sector of 2352 bytes, and the writer's sectors follow it unchanged.
  EXPECT_EQ(made.substr(0, 12), std::string("KCDXAIMGtrk") + '\1');
  EXPECT_EQ(made.substr(2352), std::string(16 * 2352, 'v'));
  EXPECT_FALSE(fs::exists(fs::path(image).replace_extension(".cue")));

  // Only the label changes: the image alone is made again.
  s.volumeLabel = "OTHER";
  StartAndPump();
  EXPECT_TRUE(page.boxes.empty());
  EXPECT_EQ(slides.videoRenders, 1);
  ASSERT_EQ(g_compilers.calls.size(), 2u);
  EXPECT_EQ(g_compilers.calls[1].label, "OTHER");
  ASSERT_EQ(burner.burned.size(), 2u);
  EXPECT_EQ(burner.burned[1], g_compilers.calls[1].image);
  EXPECT_FALSE(fs::exists(image));
}

TEST_F(WvcdRunTest, CompileFailuresEndTheRunWithTheirTextAndNeverLeaveItBusy) {
  struct Case {
    const char* name;
    HRESULT createResult;
    HRESULT result;
    std::string reason;
    std::string box;
  };
  const Case cases[] = {
      {"no compiler", REGDB_E_CLASSNOTREG, S_OK, "", kNoDvdCompiler},
      {"compile error", S_OK, MakeHresult(0x80041389u), "", "T35002"},
      {"failure without a reason", S_OK, E_FAIL, "", "T34003"},
      // An outside program's own line, not "an unexpected error".
      {"failure with a reason", S_OK, E_FAIL, "vcdxbuild: **ERROR: no room", "T34002\nvcdxbuild: **ERROR: no room"},
      {"aborted", S_OK, E_ABORT, "", "T34005"},
  };
  // All cases use the same run, so each one also shows that the failure before it left the run
  // able to start again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_compilers.createResult = c.createResult;
    g_compilers.result = c.result;
    // The aborted case follows one with a reason and expects its bare text, so an older reason
    // must not show up again.
    g_compilers.reason = c.reason;
    page.boxes.clear();
    // EndReports counts over everything handled. The one report expected below is the compile's,
    // as no burn follows a failure.
    page.handled.clear();
    StartAndPump();
    ASSERT_EQ(page.boxes.size(), 1u);
    EXPECT_EQ(page.boxes[0], c.box);
    EXPECT_EQ(page.EndReports(), 1);
    EXPECT_TRUE(work.Image().IsStale());
    EXPECT_FALSE(work.Slides().IsStale());  // the rendered audio stays
    EXPECT_EQ(page.states.back(), WvcdControlState::kIdle);
    EXPECT_TRUE(page.nextEnabled);
  }
  EXPECT_EQ(run.LastCompileResult(), E_ABORT);
  EXPECT_TRUE(burner.burned.empty());
}

TEST_F(WvcdRunTest, FailedAudioRenderSpoilsOnlyItsOwnProduct) {
  // A video made earlier stays valid.
  ASSERT_TRUE(run.ApplySettings());
  // Gives the product a path and marks it good without rendering anything, as if an earlier run
  // had made it.
  work.Mpeg().NewPath("mpg");
  work.Mpeg().SetStale(false);
  slides.fail = true;
  StartAndPump();
  ASSERT_EQ(page.boxes.size(), 1u);
  EXPECT_EQ(page.boxes[0], "T4037");
  EXPECT_TRUE(work.Slides().IsStale());
  EXPECT_FALSE(work.Mpeg().IsStale());
  EXPECT_TRUE(g_compilers.calls.empty());
  EXPECT_EQ(page.states.back(), WvcdControlState::kIdle);
}

TEST_F(WvcdRunTest, StopDuringARenderAbortsTheRenderAndEndsTheRun) {
  slides.waitForAbort = true;
  // The queue is not pumped yet and the render waits for its abort, so the run is certain to be
  // busy in the checks that follow.
  run.StartStop();
  ASSERT_TRUE(run.IsBusy());
  EXPECT_EQ(page.nextText, "T4029");
  run.StartStop();  // Next shows "stop" while busy
  page.Pump(run);
  // The stop went to the slide library once. The aborted render then reports its end like a failed
  // one, which explains the box with the failure text.
  EXPECT_EQ(slides.aborts, 1);
  EXPECT_FALSE(callback.IsAbort());  // the render's own abort, not the engine's
  EXPECT_FALSE(run.IsBusy());
  ASSERT_EQ(page.boxes.size(), 1u);
  EXPECT_EQ(page.boxes[0], "T4037");
  EXPECT_TRUE(work.Slides().IsStale());
  EXPECT_TRUE(g_compilers.calls.empty());
}

TEST_F(WvcdRunTest, NullContentCentreEndsTheRunWithItsMessage) {
  run.SetContentCenter(nullptr);
  StartAndPump();
  ASSERT_EQ(page.boxes.size(), 1u);
  EXPECT_EQ(page.boxes[0], kNoContentCenter);
  EXPECT_TRUE(g_compilers.calls.empty());
  EXPECT_EQ(page.states.back(), WvcdControlState::kIdle);
}

TEST_F(WvcdRunTest, StartChecksTheMediumAndTheLabel) {
  // A written disc that cannot be erased: the engine's path reports it.
  burner.blank = false;
  StartAndPump();
  ASSERT_FALSE(page.engineShown.empty());
  EXPECT_EQ(page.engineShown.back(), std::make_pair(kNotifyEnd, LPARAM{burnhub::BURN_E_NOTERASABLE}));
  EXPECT_EQ(slides.audioRenders, 0);

  // An erasable CD-RW counts as an empty CD; a DVD show then asks first.
  burner.erasable = true;
  burner.canErase = true;
  burner.dvd = false;
  burner.freeSectors = 0;
  // No to the question about the medium ends the run before the audio is rendered.
  page.answers = {IDNO};
  StartAndPump();
  ASSERT_EQ(page.boxes.size(), 1u);
  EXPECT_EQ(page.boxes[0], "T4032");
  EXPECT_EQ(slides.audioRenders, 0);

  // Too small even when erased.
  run.Settings().discKind = kDiscVcd;
  burner.freeSectors = 0;
  slides.photos.clear();
  page.boxes.clear();
  // A blank disc that cannot be erased counts with its real free room, which is 0 here, and any
  // show is too large for that.
  burner.erasable = false;
  burner.blank = true;
  StartAndPump();
  ASSERT_EQ(page.boxes.size(), 1u);
  EXPECT_EQ(page.boxes[0], "T4023");

  // Joliet labels of 16 characters pass, 17 ask.
  burner.freeSectors = 300000;
  run.Settings().joliet = true;
  run.Settings().volumeLabel = std::string(16, 'L');
  page.boxes.clear();
  StartAndPump();
  EXPECT_TRUE(page.boxes.empty());
  run.Settings().volumeLabel = std::string(17, 'L');
  page.answers = {IDNO};
  // Earlier starts in this test have already burned, so the count is compared with the one from
  // before the refused start.
  const size_t burns = burner.burned.size();
  StartAndPump();
  ASSERT_EQ(page.boxes.size(), 1u);
  EXPECT_EQ(page.boxes[0], "T4042");
  EXPECT_EQ(burner.burned.size(), burns);

  // A show that fits the disc but not the work folder's file system.
  run.Settings().stillsOnly = false;
  run.Settings().joliet = false;
  run.Settings().discKind = kDiscDvd;
  burner.dvd = true;
  // The largest value a DWORD holds. The show of 8e12 bytes takes about 3.96e9 sectors at 2020
  // bytes each, so it fits this disc, but its render and image together want some 2.4e13 bytes in
  // the work folder.
  burner.freeSectors = 0xFFFFFFFFu;
  slides.estimate = 8e12;
  page.boxes.clear();
  StartAndPump();
  ASSERT_EQ(page.boxes.size(), 1u);
  // Only the start of the text is compared: the needed megabytes are known, while the room that
  // follows depends on the machine.
  EXPECT_EQ(page.boxes[0].rfind("T4027(" + std::to_string(WorkMegabytes(run.EstimateSize(1).workBytes)) + ",", 0),
            0u)
      << page.boxes[0];
  EXPECT_EQ(slides.videoRenders, 0);
}

TEST(WvcdImageFile, ProposedNameComesFromTheLabel) {
  // Slashes, backslashes, quotes and control characters become underscores, a space at the end is
  // dropped, and a label that leaves no usable name, such as ".." or an empty one, gives "disc".
  // The extension follows the kind of image.
  const struct {
    const char* label;
    bool cd;
    const char* name;
  } cases[] = {{"HOLIDAY", false, "HOLIDAY.iso"}, {"SUMMER 2024", true, "SUMMER 2024.bin"},
               {"A/B\\C\"D", false, "A_B_C_D.iso"}, {"..", true, "disc.bin"}, {"", false, "disc.iso"},
               {"TAB\tEND ", false, "TAB_END.iso"}};
  for (const auto& c : cases) EXPECT_EQ(ImageFileName(c.label, c.cd), c.name) << c.label;
}

// On the image file drive Start first asks for the file: a cancel starts
// nothing; a folder without room for the disc says so; otherwise the drive
// is told the file and what it stands for, and the run goes on as a burn.
TEST_F(WvcdRunTest, ImageFileDriveAsksForTheFileAndChecksItsFolder) {
  // The page's answer is still empty here, which is the cancel.
  burner.imageDrive = true;
  StartAndPump();
  EXPECT_EQ(page.asked, (std::vector<std::pair<bool, std::string>>{{false, "HOLIDAY.iso"}}));
  EXPECT_TRUE(burner.imageFiles.empty());
  EXPECT_TRUE(page.boxes.empty());
  EXPECT_EQ(slides.audioRenders, 0);

  page.imageFile = (root / "out" / "mine.iso").string();
  // Ten sectors are less than any show needs, so the run stops at the folder check, before
  // rendering.
  burner.freeSectors = 10;
  StartAndPump();
  ASSERT_EQ(page.boxes.size(), 1u);
  EXPECT_EQ(page.boxes[0].rfind("T4043(" + (root / "out").string() + ",", 0), 0u) << page.boxes[0];
  EXPECT_EQ(slides.audioRenders, 0);

  page.boxes.clear();
  page.asked.clear();
  // Emptied so that the comparison below sees the calls of this run alone.
  burner.imageFiles.clear();
  burner.freeSectors = 2000000;
  run.Settings().discKind = kDiscVcd;
  page.imageFile = (root / "out" / "mine.bin").string();
  StartAndPump();
  EXPECT_TRUE(page.boxes.empty()) << page.boxes.front();
  EXPECT_EQ(page.asked, (std::vector<std::pair<bool, std::string>>{{true, "HOLIDAY.bin"}}));
  EXPECT_EQ(burner.imageFiles, (std::vector<std::pair<std::string, bool>>{{page.imageFile, false}}));
  EXPECT_EQ(burner.burned.size(), 1u);

  // A PC disc is kept as an ISO image too.
  page.asked.clear();
  burner.imageFiles.clear();
  // The disc kind is still Video CD, so it is videoDisc that makes the run ask for an ISO image
  // here and not for a BIN.
  run.Settings().videoDisc = false;
  page.imageFile = (root / "out" / "data.iso").string();
  StartAndPump();
  EXPECT_TRUE(page.boxes.empty()) << page.boxes.front();
  EXPECT_EQ(page.asked, (std::vector<std::pair<bool, std::string>>{{false, "HOLIDAY.iso"}}));
  EXPECT_EQ(burner.imageFiles, (std::vector<std::pair<std::string, bool>>{{page.imageFile, true}}));
  EXPECT_EQ(burner.burned.size(), 2u);
}

TEST_F(WvcdRunTest, PCDiscWritesTheDataImageForTheMedium) {
  run.Settings().videoDisc = false;
  for (const bool dvd : {true, false}) {
    burner.dvd = dvd;
    run.Settings().volumeLabel = dvd ? "DVD" : "CD";  // a new label: a new image
    StartAndPump();
    ASSERT_FALSE(g_compilers.calls.empty());
    // The reference is good until the next run adds a call, which is after its last use in this
    // round.
    const CompileCall& call = g_compilers.calls.back();
    EXPECT_EQ(call.clsid, discplan::CLSID_KLXSimpleDataWriter);
    EXPECT_EQ(call.flags, dvd ? kDataWriteDvd : kDataWriteCd);
    EXPECT_FALSE(call.content);
  }
  // The project is filled for video discs alone; a PC disc goes to the data writer without
  // content.
  EXPECT_EQ(page.filled, 0);
  EXPECT_EQ(burner.burned.size(), 2u);
}

// An estimate can fall short of the image made: the image itself is held
// against the disc's room (or the image file folder's) before it burns.
TEST_F(WvcdRunTest, ImageLargerThanTheRoomIsNotBurned) {
  const struct {
    const char* name;
    int kind;
    bool imageDrive;
    std::string box;
  } cases[] = {
      {"Video CD on a disc", kDiscVcd, false, "T4023"},
      {"DVD on a disc", kDiscDvd, false, "T4023"},
      {"Video CD into an image file", kDiscSvcd, true, "T4043(" + (root / "out").string() + ","},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    run.Settings().discKind = c.kind;
    // With an unchanged label the run would keep the image of the round before and not compile
    // again.
    run.Settings().volumeLabel = c.name;  // a new image each time
    burner.dvd = c.kind == kDiscDvd;
    burner.imageDrive = c.imageDrive;
    page.imageFile = (root / "out" / "disc.bin").string();
    // The room is exactly the estimate, so the check at Start passes. The image made is one sector
    // larger, which leaves the check before the burn as the one that can stop it. The kind has to
    // be set first, as the estimate depends on it.
    burner.freeSectors = static_cast<DWORD>(run.EstimateSize(1).discSectors);
    g_compilers.sectors = burner.freeSectors + 1;
    page.boxes.clear();
    const size_t burns = burner.burned.size();
    StartAndPump();
    ASSERT_EQ(page.boxes.size(), 1u);
    EXPECT_EQ(page.boxes[0].rfind(c.box, 0), 0u) << page.boxes[0];
    EXPECT_EQ(burner.burned.size(), burns);
    EXPECT_EQ(page.states.back(), WvcdControlState::kIdle);
    EXPECT_TRUE(page.nextEnabled);

    // An image of exactly the room fits.
    g_compilers.sectors = burner.freeSectors;
    run.Settings().volumeLabel = std::string(c.name) + " again";
    page.boxes.clear();
    StartAndPump();
    EXPECT_TRUE(page.boxes.empty()) << page.boxes.front();
    EXPECT_EQ(burner.burned.size(), burns + 1);
  }
}

TEST_F(WvcdRunTest, RefusedBurnGivesTheControlsBack) {
  // The fake burner posts nothing for a refused burn, so the run has to show the error and free
  // the controls on the returned code alone.
  burner.burnResult = burnhub::BURN_E_NOMEDIA;
  StartAndPump();
  ASSERT_EQ(page.boxes.size(), 1u);
  EXPECT_EQ(page.boxes[0], "T35202");
  EXPECT_EQ(page.states.back(), WvcdControlState::kIdle);
  EXPECT_TRUE(page.nextEnabled);
  EXPECT_FALSE(work.Image().IsStale());  // the image is kept for the next try
}

// ---------------------------------------------------------------- devices

TEST_F(WvcdRunTest, DeviceListPrefersTheLastDeviceAndNarrowsTheOptions) {
  burner.devices = {Device("First", 0, 11), Device("Second", 1, 22)};
  burner.lastFirst = 1;
  burner.underrunFree = false;
  // Both are set before the list is made, to see which of the kept options survive on this drive:
  // the protection is dropped and the speed of 8 stays.
  burner.params.SetBurnProof(1);
  burner.params.SetRecordSpeed(8);
  run.ListDevices(false);
  ASSERT_EQ(page.lists[ctl::kDeviceList].size(), 2u);
  EXPECT_EQ(page.lists[ctl::kDeviceList][1].text, "Second (/dev/sr1)");
  EXPECT_EQ(page.selection[ctl::kDeviceList], 1);
  EXPECT_EQ(burner.active, 1);
  // A drive without underrun protection: the option goes off and grey.
  EXPECT_FALSE(page.enabled[ctl::kBurnProof]);
  EXPECT_FALSE(page.checked[ctl::kBurnProof]);
  EXPECT_EQ(burner.params.GetBurnProof(), 0);
  EXPECT_TRUE(page.enabled[ctl::kAppendable]);  // a DVD medium: the DVD capability
  // "Maximum", then 16, 8, 4; the kept speed is selected.
  const auto& speeds = page.lists[ctl::kSpeedList];
  ASSERT_EQ(speeds.size(), 4u);
  EXPECT_EQ(speeds[0].text, "E1003");
  EXPECT_EQ(speeds[0].data, kMaximumSpeedItem);
  EXPECT_EQ(speeds[3].data, 4);
  // Index 2 is the speed of 8, after "Maximum" and 16.
  EXPECT_EQ(page.selection[ctl::kSpeedList], 2);
  EXPECT_EQ(page.texts[ctl::kStepText], "T4018(2048)");
  EXPECT_TRUE(page.nextEnabled);

  // After a device change the engine's preferred device wins.
  burner.lastIdentity[0] = 11;
  run.OnDeviceChange();
  EXPECT_EQ(page.selection[ctl::kDeviceList], 0);

  // An engine whose speeds never go down still ends the list.
  burner.stuckSpeeds = true;
  run.RefreshOptions();
  // "Maximum" and 16 remain: the run stops as soon as a speed comes back that is not lower.
  EXPECT_EQ(page.lists[ctl::kSpeedList].size(), 2u);

  burner.devices.clear();
  // With no device the list still has one entry, whose data marks it as no device, and neither
  // Next nor erasing can be used.
  run.ListDevices(true);
  ASSERT_EQ(page.lists[ctl::kDeviceList].size(), 1u);
  EXPECT_EQ(page.lists[ctl::kDeviceList][0].text, "E1002");
  EXPECT_EQ(page.lists[ctl::kDeviceList][0].data, kNoDeviceItem);
  EXPECT_FALSE(run.DeviceAvailable());
  EXPECT_FALSE(page.nextEnabled);
  EXPECT_FALSE(page.enabled[ctl::kErase]);
}

namespace {

// One run over the real burn engine onto the device whose list entry
// starts with `entry`; `imageFile` answers the image file question.
void RunOnEngine(bool vcd, const std::string& entry, const fs::path& dir, const std::string& imageFile = {}) {
  burnhub::CBurningDeviceMgr manager;
  burnhub::CBurnDevUIParam params;
  burnhub::CXBurnFactory factory;
  ASSERT_EQ(factory.InitReg("VMBBurnDiscImgCommonModule", "1.0"), S_OK);
  CBurnhubBurner burner(manager, params, factory);
  FakePage page;
  page.imageFile = imageFile;
  FakeCallback callback(page);
  FakeSlides slides;
  CWvcdWorkArea work;
  burnhub::CDiscImageSource imageSource;
  auto* centre = new discplan::KXContentCenter;
  centre->AddRef();
  {
    // The inner scope destroys the run before the last reference to the content centre is released
    // below.
    CWvcdRun run(page, burner, slides, work, callback, imageSource);
    run.SetContentCenter(centre);
    run.SetObjectCreator(&CreateFake);
    run.Settings().workRoot = dir.string();
    run.Settings().volumeLabel = "ENGINE";
    run.Settings().archive = false;
    if (vcd) run.Settings().discKind = kDiscVcd;
    run.SelectImageSource();
    run.ListDevices(false);
    const auto& list = page.lists[ctl::kDeviceList];
    const auto drive = std::find_if(list.begin(), list.end(),
                                    [&](const FakePage::Item& item) { return item.text.rfind(entry, 0) == 0; });
    EXPECT_NE(drive, list.end());
    if (drive != list.end()) {
      // Selecting on the fake page tells the run nothing, so RefreshOptions has to follow to make
      // the chosen drive the active one.
      page.SelectListItem(ctl::kDeviceList, static_cast<int>(drive - list.begin()));
      run.RefreshOptions();
      EXPECT_TRUE(page.nextEnabled);

      run.StartStop();
      page.Pump(run);
      // Waits for the engine to finish, so that the caller can read the disc or image file
      // afterwards.
      factory.Wait();
      EXPECT_TRUE(page.boxes.empty()) << page.boxes.front();
      EXPECT_FALSE(run.IsBusy());
      // Counts from the state that Prepare resets, so each call of this function needs a Prepare
      // before it.
      EXPECT_EQ(g_compilers.calls.size(), 1u);
      EXPECT_FALSE(page.handled.empty());
      if (!page.handled.empty()) EXPECT_EQ(page.handled.back(), std::make_pair(kNotifyEnd, LPARAM{1}));
    }
    run.WaitForWorker();
  }
  centre->Release();
}

// What vcd-info says of the Video CD that a cue sheet describes.
std::string VcdInfo(const fs::path& sheet) {
  const fs::path info = sheet.parent_path() / "info.txt";
  // Warnings go to the same file as the output, so the caller can search for both. The paths stand
  // in single quotes and must not contain one. Without vcd-info on the machine the exit check
  // below fails.
  const std::string command = "vcd-info --no-banner -c '" + sheet.string() + "' >'" + info.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  return vmbtest::ReadFile(info);
}

class WvcdRunEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    // The engine's classes have to be registered before the device list can be created from its
    // class id.
    ASSERT_EQ(DllRegisterServer(), S_OK);
    ASSERT_EQ(CoCreateInstance(burnhub::CLSID_BurnDeviceEnum, nullptr, CLSCTX_INPROC_SERVER,
                               burnhub::IBurnDeviceEnum::Iid(), reinterpret_cast<void**>(&devices)),
              S_OK);
  }
  void TearDown() override {
    // The object has to be released while COM is still initialised.
    if (devices) devices->Release();
    CoUninitialize();
  }
  // A fresh compile state; for a Video CD, vcdimager's BIN and sheet.
  static void Prepare(bool vcd) {
    g_compilers = Compilers{};
    if (vcd) {
      g_compilers.vcd = VcdFixture::Make();
      ASSERT_TRUE(g_compilers.vcd.made);
    }
  }
  burnhub::IBurnDeviceEnum* devices = nullptr;
};

}  // namespace

// The real burn engine onto file-backed drives: a DVD image as the compiler
// wrote it, and a Video CD that vcdimager wrote, which the disc holds
// sector for sector and vcd-info reads back.
TEST_F(WvcdRunEngine, ImageGoesOntoAFileBackedDrive) {
  for (const bool vcd : {false, true}) {
    SCOPED_TRACE(vcd ? "Video CD" : "DVD");
    Prepare(vcd);
    const fs::path dir = vmbtest::MakeScratchDir("engine");
    const fs::path disc = dir / (vcd ? "disc.bin" : "disc.img");
    // Both sizes leave ample room for the default show, which needs 2750 sectors on a DVD and 4800
    // on a Video CD.
    ASSERT_EQ(devices->AddFileDrive("<T> Drive", disc.string().c_str(), vcd ? burnhub::kMediaCd : burnhub::kMediaDvd,
                                    vcd ? 332800 : 100000),
              S_OK);
    RunOnEngine(vcd, "<T> Drive", dir);
    // The next round adds a drive of the same name over another file.
    devices->RemoveFileDrive("<T> Drive");
    if (!vcd) {
      EXPECT_EQ(vmbtest::ReadFile(disc).substr(0, 16 * 2048), std::string(16 * 2048, 'i'));
      continue;
    }
    const VcdFixture& fixture = g_compilers.vcd;
    EXPECT_EQ(vmbtest::ReadFile(disc), vmbtest::ReadFile(fixture.bin));
    std::string sheet = vmbtest::ReadFile(fixture.cue);
    // The sheet names the fixture's own BIN. It is pointed at the disc file, so that vcd-info
    // reads what was burned and not the source. If the path were missing from the sheet, replace
    // would throw.
    sheet.replace(sheet.find(fixture.bin.string()), fixture.bin.string().size(), disc.string());
    vmbtest::WriteFile(dir / "disc.cue", sheet);
    const std::string info = VcdInfo(dir / "disc.cue");
    EXPECT_NE(info.find("VCD 2.0 detected"), std::string::npos) << info;
  }
}

// Without a burner the image file drive keeps the disc: the DVD as the ISO
// image the compiler made, the Video CD as vcdimager's BIN with a cue sheet
// of the engine's own that vcd-info reads without a warning.
TEST_F(WvcdRunEngine, ImageFileDriveKeepsTheDiscInTheNamedFile) {
  for (const bool vcd : {false, true}) {
    SCOPED_TRACE(vcd ? "Video CD" : "DVD");
    Prepare(vcd);
    const fs::path dir = vmbtest::MakeScratchDir("image-drive");
    const fs::path image = dir / "kept" / (vcd ? "show.bin" : "show.iso");
    fs::create_directories(image.parent_path());
    // "E1004" is the fake page's form of the engine text under which the image file drive is
    // listed.
    RunOnEngine(vcd, "E1004", dir, image.string());
    if (!vcd) {
      EXPECT_EQ(vmbtest::ReadFile(image), std::string(16 * 2048, 'i'));
      continue;
    }
    EXPECT_EQ(vmbtest::ReadFile(image), vmbtest::ReadFile(g_compilers.vcd.bin));
    const std::string info = VcdInfo(image.parent_path() / "show.cue");
    EXPECT_NE(info.find("VCD 2.0 detected"), std::string::npos) << info;
    // The volume id comes from the fixture, not from the run's label "ENGINE", which shows that
    // the disc was kept as the writer made it.
    EXPECT_NE(info.find("volume id: `FIXTURE"), std::string::npos) << info;
    EXPECT_EQ(info.find("WARN"), std::string::npos) << info;
    // vcdxrip takes the kept disc apart without a warning, and ffprobe reads
    // every track it took off.
    const fs::path rip = dir / "rip";
    fs::create_directories(rip);
    // Run from inside its own folder, so that the tracks land there and can be listed afterwards.
    const std::string command = "cd '" + rip.string() + "' && vcdxrip -c '" +
                                (image.parent_path() / "show.cue").string() + "' >rip.txt 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string ripped = vmbtest::ReadFile(rip / "rip.txt");
    EXPECT_EQ(ripped.find("WARN"), std::string::npos) << ripped;
    EXPECT_EQ(ripped.find("ERROR"), std::string::npos) << ripped;
    int tracks = 0;
    for (const auto& entry : fs::directory_iterator(rip)) {
      // The folder also holds the text outputs, including probe.txt, which is written while the
      // listing runs, so files other than the tracks are passed over.
      if (entry.path().filename().string().rfind("avseq", 0) != 0) continue;
      ++tracks;
      const std::string probe = "ffprobe -v error -show_entries stream=codec_type -of csv=p=0 '" +
                                entry.path().string() + "' >'" + (rip / "probe.txt").string() + "' 2>&1";
      EXPECT_EQ(std::system(probe.c_str()), 0) << entry.path();
      // Each track has to hold one video and one audio stream and nothing else; an error from
      // ffprobe would land in the same file and break the match.
      EXPECT_EQ(vmbtest::ReadFile(rip / "probe.txt"), "video\naudio\n") << entry.path();
    }
    EXPECT_EQ(tracks, 2);
  }
}
