#pragma once
// The run of the disc wizard's finish page: Start builds a short list of
// tasks (render the show or its audio, compile the disc or write the data
// image, burn) from what the work area says is stale; each task reports its
// end to the page as WM_WVCD_NOTIFY, and the page hands every such message
// to OnNotify, which starts the next task or ends the run. Also the burning
// devices and their options, the size estimates and capacity checks, and
// erasing.
//
// Everything here runs on the page's thread except the compile worker and
// the slideshow library's render thread, which talk to the page only by
// posting WM_WVCD_NOTIFY and through the callback's abort flag. Every task
// that goes busy ends with exactly one end report, so the page never stays
// busy.

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "discplan/ExtraFiles.h"
#include "vmbwvcd/WorkArea.h"
#include "vmbwvcd/WvcdRunIds.h"
#include "vmbwvcd/WvcdServices.h"
#include "vmbwvcd/WvcdSizes.h"

namespace burnhub {
class CBurnDataSource;
class ICallBack;
}  // namespace burnhub
namespace discplan {
struct IKXContent;
struct IKXContentCenterEdit;
}  // namespace discplan

namespace vmbwvcd {

using discplan::IExtraFilesCallBack;

// The margin and caption font sizes of one disc kind.
struct WvcdTextLayout {
  int safeMargin = 15;
  int defaultFont = 10;
  int minimumFont = 6;
};

// The settings a run works with (the finish page keeps them in step with
// the settings pages).
struct WvcdRunSettings {
  bool videoDisc = true;        // false: PC disc
  int discKind = kDiscDvd;
  int tvSystem = kTvNtsc;
  std::string volumeLabel;
  std::string workRoot;
  bool archive = true;
  bool joliet = false;
  bool fitSafe = true;
  int showText = 1;
  int textTransparency = 0;
  WvcdTextLayout vcd{15, 10, 6};
  WvcdTextLayout svcd{15, 12, 6};
  WvcdTextLayout dvd{15, 13, 6};
  bool stillsOnly = true;
  std::string package;          // the slideshow package
};

// The proposed name of a disc image: the volume label made a file name,
// with ".bin" for a Video CD's image, else ".iso".
std::string ImageFileName(const std::string& label, bool cdImage);

// The text a compile status code shows (30001 above codes below 20001).
UINT CompileStatusTextId(LONG status);
// The text of the error box of a failed compile, write or burn.
UINT CompileErrorTextId(HRESULT result);

class CWvcdTaskList;

// The task steps a task list drives.
class IWvcdTaskRunner {
 public:
  // Starts task `code`; false when it could not start.
  virtual bool StartTask(LONG code) = 0;
  // Runs the end hook of task `code` when the list leaves it.
  virtual void EndTask(LONG code) = 0;

 protected:
  ~IWvcdTaskRunner() = default;
};

class CWvcdTaskList {
 public:
  explicit CWvcdTaskList(IWvcdTaskRunner& runner) : m_runner(runner) {}
  void Add(LONG code) { m_codes.push_back(code); }
  void Clear() {
    m_codes.clear();
    m_index = 0;
  }
  // The code at the current index; -1 outside the list.
  LONG CurrentCode() const;
  int Index() const { return m_index; }
  int Count() const { return static_cast<int>(m_codes.size()); }
  // Starts the current task (nothing outside the list).
  bool StartCurrent();
  void EndCurrent();
  void Advance();
  // Advance, then StartCurrent.
  bool Next();

 private:
  IWvcdTaskRunner& m_runner;
  std::vector<LONG> m_codes;
  int m_index = 0;
};

class CWvcdRun final : private IWvcdTaskRunner {
 public:
  CWvcdRun(IWvcdPage& page, IWvcdBurner& burner, IWvcdSlideLibrary& slides, CWvcdWorkArea& work,
           burnhub::ICallBack& callback, burnhub::CBurnDataSource& imageSource);
  // Waits for a running worker and ends an open render handle.
  ~CWvcdRun();
  CWvcdRun(const CWvcdRun&) = delete;
  CWvcdRun& operator=(const CWvcdRun&) = delete;

  WvcdRunSettings& Settings() { return m_settings; }
  // The disc project (may be null: the compile then fails cleanly) and the
  // page's hook for its own files on the disc.
  void SetContentCenter(discplan::IKXContentCenterEdit* center) { m_center = center; }
  void SetExtraFiles(IExtraFilesCallBack* hook) { m_hook = hook; }
  void SetObjectCreator(WvcdObjectCreator creator) { m_create = creator; }

  // Pushes the settings into the work area; false (after showing why) when
  // the work folder cannot be made.
  bool ApplySettings();

  // Next on the finish page: aborts a busy run, else starts one.
  void StartStop();
  // Escape, Stop or the abort button while busy.
  void Abort();
  // The page's WM_WVCD_NOTIFY handler.
  void OnNotify(WPARAM type, LPARAM value);

  // Devices: lists them (at the page's initialisation, and with `prefer`
  // after a device change), narrows the options to the selected one,
  // updates the size texts. OnDeviceChange takes a volume arriving or
  // going.
  void ListDevices(bool prefer);
  void OnDeviceChange();
  void RefreshOptions();
  void UpdateSizeTexts();
  void InvalidateSizeEstimate();
  // Sets the state of the page's controls, and narrows the options after
  // an idle state.
  void SetControlState(WvcdControlState state, bool fromEngine);
  // The speed list's selection becomes the recording speed.
  void OnSpeedSelected();
  // Erases a rewritable disc (ignored while busy).
  void Erase();

  // The estimate of the current settings (renderFlag 1 at Start).
  WvcdSizeEstimate EstimateSize(int renderFlag);

  bool IsBusy() const { return m_busy; }
  bool DeviceAvailable() const { return m_deviceAvailable; }
  HRESULT LastCompileResult() const { return m_lastCompileResult; }
  int ShowFlag() const { return m_showFlag; }
  // The open render or slide document handle (the slide source of a stills
  // compile reads the document).
  void* RenderHandle() const { return m_renderHandle; }
  void EndRenderHandle();
  const CWvcdTaskList& Tasks() const { return m_tasks; }
  // Makes the image source the data source of the next burn (reset).
  void SelectImageSource();
  burnhub::CBurnDataSource* CurrentSource() const { return m_currentSource; }
  // Waits until a running worker has ended (for the page's end).
  void WaitForWorker();

 private:
  bool StartTask(LONG code) override;
  void EndTask(LONG code) override;
  bool Start();
  void StatusLine(UINT taskText);
  bool StartRenderVideo();
  bool StartRenderAudio();
  bool StartCompile();
  bool StartBurn();
  // The made image's size in sectors (0 when the burn is not of an image).
  uint64_t ImageSectors() const;
  void ImageFolderTooSmall(const std::string& folder, uint64_t sectors, DWORD capacity, bool cdImage);
  void RenderEnded(bool ok);
  void RenderProgress(int percent);
  void CompileNotify(WPARAM type, LPARAM value);
  void EngineNotify(WPARAM type, LPARAM value);
  // The message of a failed compile, burn or erase.
  std::string ErrorText(HRESULT result) const;
  void EndRunWithMessage(const std::string& text);
  // The run made the disc: the page says where it is and what to do with it.
  void RunFinished();
  void StartWorker(int kind, DWORD dataFlags);
  void WorkerMain(int kind, DWORD dataFlags);
  void JoinWorker();
  const WvcdTextLayout& Layout() const;
  std::string LeaveRunMessage();
  static int RenderCallback(int code, int value, int unused, void* data);

  IWvcdPage& m_page;
  IWvcdBurner& m_burner;
  IWvcdSlideLibrary& m_slides;
  CWvcdWorkArea& m_work;
  burnhub::ICallBack& m_callback;
  burnhub::CBurnDataSource& m_imageSource;
  burnhub::CBurnDataSource* m_currentSource = nullptr;
  discplan::IKXContentCenterEdit* m_center = nullptr;
  IExtraFilesCallBack* m_hook = nullptr;
  WvcdObjectCreator m_create;
  WvcdRunSettings m_settings;
  CWvcdTaskList m_tasks;

  bool m_busy = false;
  bool m_deviceAvailable = true;
  bool m_preferLast = false;
  HRESULT m_lastCompileResult = 0;
  int m_showFlag = 0;
  void* m_renderHandle = nullptr;
  int m_cachedDiscMb = -1;
  int m_cachedWorkMb = -1;
  // What Start found room for: the sectors free on the disc (or in the image
  // file's folder) that the made image is held against before its burn.
  DWORD m_capacity = 0;
  std::string m_imageFolder;  // the image file's folder; empty for a disc
  std::string m_imageFile;    // the image file written; empty for a disc

  // The compile worker: one at a time; what it uses is fixed before it
  // starts and read back only after its end report.
  std::thread m_worker;
  discplan::IKXContent* m_workerContent = nullptr;
  std::string m_workerLabel;
  std::string m_workerFailure;  // a fixed message when the object could not be made
  std::string m_workerReason;   // the reason a failed compile gave in words
};

}  // namespace vmbwvcd
