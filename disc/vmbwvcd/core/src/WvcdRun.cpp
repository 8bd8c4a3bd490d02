/*
 * Takes one disc from the page's settings to a finished burn as a list of up to three tasks:
 * render, compile, burn. Start makes its checks on the page's thread and queues the render and
 * compile tasks whose results are stale, with the burn last. The slideshow library's callback and
 * the compile worker report back by posted notifications; OnNotify receives them and moves the
 * task list on, which ends one task and starts the next. m_busy ties the steps together: idle
 * controls and the burn are refused while it is set, so each end path clears it first.
 */
#include "vmbwvcd/WvcdRun.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "burnhub/BurnSources.h"
#include "burnhub/BurnhubTexts.h"
#include "burnhub/CBurnCallback.h"
#include "burnhub/CdxaImage.h"
#include "discplan/DiscContent.h"
#include "discplan/DiscplanIds.h"
#include "platform/MessageBoxCodes.h"
#include "vmbwvcd/FileHelpers.h"
#include "vmbwvcd/VcdBurnImage.h"
#include "vmbwvcd/WvcdCompilers.h"

namespace vmbwvcd {
namespace {

// Worker kinds: the disc kinds, then the data writer.
constexpr int kWorkerData = 3;

// Default for m_create, through which the compile worker makes its COM objects. The context comes
// from the caller, so an object may live outside the process despite the name: for VCD and SVCD
// the worker also passes CLSCTX_LOCAL_SERVER.
HRESULT CreateInProcess(REFCLSID clsid, DWORD context, REFIID iid, void** object) {
  return CoCreateInstance(clsid, nullptr, context, iid, object);
}

std::string Number(int64_t value) { return std::to_string(value); }

// Render formats of the slideshow library by disc kind and TV system.
int RenderFormat(int discKind, int tvSystem) {
  // A TV system other than kTvPal takes the second number of each pair, and a kind that is neither
  // VCD nor SVCD takes the default pair. SVCD with kTvPal gives 9, DVD without it gives 1.
  const bool pal = tvSystem == kTvPal;
  switch (discKind) {
    case kDiscVcd:
      return pal ? 7 : 6;
    case kDiscSvcd:
      return pal ? 9 : 8;
    default:
      return pal ? 4 : 1;
  }
}

// The label's length as the user sees it (characters, not bytes).
size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  for (const char c : text) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character and are skipped. "é" is C3 A9: C3
    // counts, A9 masks to 80 and does not, so the result is 1.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  }
  return count;
}

}  // namespace

// Suggests a file name from the volume label: forbidden characters become '_', then leading dots
// and spaces and trailing spaces go. The label " .My/Disc " with cdImage set becomes
// "My_Disc.bin".
std::string ImageFileName(const std::string& label, bool cdImage) {
  std::string name;
  for (const char c : label) {
    // Where char is signed, UTF-8 bytes are negative and would fall below 0x20. The cast keeps
    // accented letters from turning into '_'.
    const auto u = static_cast<unsigned char>(c);
    name += u < 0x20 || c == '/' || c == '\\' || c == '"' ? '_' : c;
  }
  while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(name.begin());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // A label of nothing but dots and spaces is empty by now; without a stand-by name the file would
  // be called just ".iso" and be hidden.
  if (name.empty()) name = "disc";
  return name + (cdImage ? ".bin" : ".iso");
}

namespace {

// stat follows symbolic links, so a link to a folder counts as one. A stat failure of whatever
// cause gives false, which makes Start try to create the path.
bool IsFolderPath(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Codes below 20001 are moved up by 30001 and the rest are text ids already: 5930 becomes 35931,
// while 20001 stays 20001.
UINT CompileStatusTextId(LONG status) {
  return status < 20001 ? static_cast<UINT>(status + 30001) : static_cast<UINT>(status);
}

// Maps a result to a text id, with kCompileFailed for whatever has no text of its own.
// CompileNotify compares against that id to decide whether the compiler's own words should replace
// the text.
UINT CompileErrorTextId(HRESULT result) {
  if (result == 0) return txt::kCompileNoResult;
  if (result == E_OUTOFMEMORY) return txt::kCompileNoMemory;
  if (result == E_ABORT) return txt::kCompileAborted;
  if (result == E_FAIL) return txt::kCompileFailed;
  const auto code = static_cast<DWORD>(result);
  // The low word carries the compiler's own number, 5001 to 5399 in this range: 0x80041389 has
  // 0x1389 = 5001 and gives text 35002. The comparison is made on the unsigned value because a
  // failed HRESULT is negative.
  if (code >= 0x80041389u && code <= 0x80041517u) return (code & 0xFFFFu) + 30001u;
  return txt::kCompileFailed;
}

// ------------------------------------------------------------ task list

LONG CWvcdTaskList::CurrentCode() const {
  // -1 stands for "no task": an empty list or an index past its end. OnNotify relies on it to tell
  // reports of a run from engine reports that come outside one.
  if (m_index < 0 || m_index >= Count()) return -1;
  return m_codes[static_cast<size_t>(m_index)];
}

bool CWvcdTaskList::StartCurrent() {
  const LONG code = CurrentCode();
  return code >= 0 && m_runner.StartTask(code);
}

void CWvcdTaskList::EndCurrent() {
  const LONG code = CurrentCode();
  if (code >= 0) m_runner.EndTask(code);
}

void CWvcdTaskList::Advance() {
  // The finished task is ended before the index moves, since EndCurrent looks its code up through
  // m_index.
  EndCurrent();
  ++m_index;
}

// False means either that the list is done or that the next task would not start. The callers here
// ignore the result, so a task that fails to start has to clean up the run itself.
bool CWvcdTaskList::Next() {
  Advance();
  return StartCurrent();
}

// ------------------------------------------------------------------ run

CWvcdRun::CWvcdRun(IWvcdPage& page, IWvcdBurner& burner, IWvcdSlideLibrary& slides, CWvcdWorkArea& work,
                   burnhub::ICallBack& callback, burnhub::CBurnDataSource& imageSource)
    : m_page(page),
      m_burner(burner),
      m_slides(slides),
      m_work(work),
      m_callback(callback),
      m_imageSource(imageSource),
      m_create(&CreateInProcess),
      m_tasks(*this) {}

// The worker is joined first because it uses this object's members. A render still under way is
// then aborted before its handle is ended.
CWvcdRun::~CWvcdRun() {
  WaitForWorker();
  const LONG code = m_tasks.CurrentCode();
  if (m_busy && m_renderHandle && (code == kTaskRenderVideo || code == kTaskRenderAudio)) {
    m_slides.RenderAbort(m_renderHandle);
  }
  EndRenderHandle();
}

void CWvcdRun::WaitForWorker() {
  if (m_worker.joinable()) {
    // A compiler polls the abort flag; the page is going.
    m_callback.SetUserAbort(1);
    JoinWorker();
  }
}

// The worker uses m_workerContent without a reference of its own, so the content is released only
// after the thread has ended. With the pointer set to null, a second call does nothing.
void CWvcdRun::JoinWorker() {
  if (m_worker.joinable()) m_worker.join();
  if (m_workerContent) {
    m_workerContent->Release();
    m_workerContent = nullptr;
  }
}

// Called before a new handle is made as well as at the end, so that RenderInit or DocInit does not
// overwrite a handle still open.
void CWvcdRun::EndRenderHandle() {
  if (m_renderHandle) m_slides.RenderEnd(m_renderHandle);
  m_renderHandle = nullptr;
}

void CWvcdRun::SelectImageSource() {
  m_imageSource.Reset();
  m_currentSource = &m_imageSource;
}

const WvcdTextLayout& CWvcdRun::Layout() const {
  switch (m_settings.discKind) {
    case kDiscVcd:
      return m_settings.vcd;
    case kDiscSvcd:
      return m_settings.svcd;
    default:
      return m_settings.dvd;
  }
}

// Passes the settings to the work area and shows the reason when the work folder fails. Start
// calls it before it reads a stale flag or estimates a size.
bool CWvcdRun::ApplySettings() {
  const WvcdRunSettings& s = m_settings;
  const bool ok = s.videoDisc ? m_work.ApplyVideoSettings(s.discKind, 0, s.tvSystem, s.volumeLabel, s.workRoot,
                                                         s.archive, s.joliet, s.fitSafe, Layout().safeMargin)
                              : m_work.ApplyPCSettings(s.volumeLabel, s.workRoot, s.joliet);
  if (!ok) m_page.MessageBox(m_page.Text(txt::kWorkFolderFailed, {m_work.WorkFolderError()}), MB_OK | MB_ICONSTOP);
  return ok;
}

// ------------------------------------------------------- start and stop

void CWvcdRun::StartStop() {
  // One button starts and stops. While a run is busy a press only requests the abort; the run
  // itself ends later, when its end notification arrives.
  if (m_busy) {
    Abort();
    return;
  }
  m_page.SetControlText(ctl::kStepText, m_page.Text(txt::kStarting));
  m_page.SetControlText(ctl::kDoneText, std::string());
  m_page.SetProgress(ctl::kOverallProgress, 5);
  m_page.SetWaitCursor(true);
  const bool started = Start();
  m_page.SetWaitCursor(false);
  // Covers every way Start can give up, including a declined question. SetControlState drops the
  // idle request if m_busy is still set.
  if (!started) {
    m_page.SetProgress(ctl::kOverallProgress, 0);
    SetControlState(WvcdControlState::kIdle, false);
  }
}

// Renders are stopped through the slideshow library, compile and burn through the flag in
// m_callback. The task list and m_busy stay as they are, for the end notification to deal with.
void CWvcdRun::Abort() {
  const LONG code = m_tasks.CurrentCode();
  if (code == kTaskRenderVideo || code == kTaskRenderAudio) {
    if (m_renderHandle) m_slides.RenderAbort(m_renderHandle);
  } else {
    m_callback.SetUserAbort(1);
  }
}

// Checks first, queue last, so that a refusal leaves no task behind. With render and image both
// stale a video disc gets render, compile, burn; with neither stale the list holds the burn alone
// and the earlier image is used again.
bool CWvcdRun::Start() {
  const WvcdRunSettings& s = m_settings;
  const bool canErase = m_burner.HasEraseDiscFunction() && m_burner.IsErasableDisc();
  m_callback.Reset();
  // The work root comes first: the work folder is made inside it.
  if (!IsFolderPath(s.workRoot)) {
    std::error_code ec;
    std::filesystem::create_directories(s.workRoot, ec);
    // An empty work root is refused even if create_directories reports no error; the text of
    // ENOENT then serves as the message.
    if (ec || s.workRoot.empty()) {
      m_page.MessageBox(ec ? ec.message() : std::string(std::strerror(ENOENT)), MB_OK | MB_ICONSTOP);
      return false;
    }
  }
  if (!ApplySettings()) return false;
  m_tasks.Clear();
  const WvcdSizeEstimate estimate = EstimateSize(1);

  // The image file drive writes the disc to a file the user names now; its
  // room is that file's folder.
  const bool imageFile = m_burner.IsImageFileDrive();
  const bool cdImage = s.videoDisc && (s.discKind == kDiscVcd || s.discKind == kDiscSvcd);
  std::string image;
  if (imageFile) {
    image = m_page.AskImageFile(cdImage, ImageFileName(s.volumeLabel, cdImage));
    // An empty answer means no file was chosen, and the start ends without a message.
    if (image.empty()) return false;
    const HRESULT named = m_burner.SetImageFile(image, !cdImage);
    if (FAILED(named)) {
      m_page.MessageBox(ErrorText(named), MB_OK | MB_ICONSTOP);
      return false;
    }
  }

  DWORD capacity = 0;
  const HRESULT hr = m_burner.GetFreeCapacity(&capacity);
  if (FAILED(hr)) {
    // The list was cleared above, so when this comes back through OnNotify there is no current
    // task and EngineNotify hands it to the page to show.
    m_page.PostNotify(kNotifyEnd, hr);
    return false;
  }
  // Tested ahead of the blank disc check, so that a full folder gets its own message with the
  // folder's name instead of the one about a small disc.
  if (imageFile && estimate.discSectors > capacity) {
    ImageFolderTooSmall(std::filesystem::path(image).parent_path().string(), estimate.discSectors, capacity,
                        cdImage);
    return false;
  }
  if (!m_burner.IsBlankDisc()) {
    if (!canErase) {
      m_page.PostNotify(kNotifyEnd, burnhub::BURN_E_NOTERASABLE);
      return false;
    }
    // The free capacity reported for a written disc does not tell what it holds once erased, so
    // the fixed size of an erased DVD or CD is used from here on.
    capacity = m_burner.IsDVDMedia() ? kErasedDvdSectors : kErasedCdSectors;
  }
  if (estimate.discSectors > capacity) {
    m_page.MessageBox(m_page.Text(txt::kDiscTooSmall), MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // These three outlive Start: StartBurn holds the real image against m_capacity and names
  // m_imageFolder if it is too large, and RunFinished words its message by m_imageFile.
  m_capacity = capacity;
  m_imageFolder = imageFile ? std::filesystem::path(image).parent_path().string() : std::string();
  m_imageFile = imageFile ? image : std::string();

  const bool renderStale = s.stillsOnly ? m_work.Slides().IsStale() : m_work.Mpeg().IsStale();
  // Room in the work folder matters only if something will be written there. A burn of an
  // up-to-date image skips the check.
  if (m_work.Image().IsStale() || (s.videoDisc && renderStale)) {
    struct statvfs vfs {};
    uint64_t freeBytes = 0;
    // f_bavail counts the blocks an ordinary user may take, in units of f_frsize. If statvfs
    // fails, freeBytes stays 0 and any estimate above zero is refused.
    if (::statvfs(s.workRoot.c_str(), &vfs) == 0) freeBytes = static_cast<uint64_t>(vfs.f_bavail) * vfs.f_frsize;
    if (freeBytes < estimate.workBytes) {
      m_page.MessageBox(m_page.Text(txt::kWorkTooSmall, {Number(WorkMegabytes(estimate.workBytes)),
                                                          Number(static_cast<int64_t>(freeBytes / 1048576))}),
                        MB_OK | MB_ICONEXCLAMATION);
      return false;
    }
  }
  // A Joliet volume name has 32 bytes at two per character, hence 16. The count is of characters:
  // sixteen "é" are 32 bytes of UTF-8 but raise no question.
  if (s.joliet && CharacterCount(s.volumeLabel) > 16 &&
      m_page.MessageBox(m_page.Text(txt::kLongJolietLabel), MB_YESNO | MB_ICONQUESTION) != IDYES) {
    return false;
  }

  if (s.videoDisc) {
    // DVD content on a CD is allowed, but the preselected answer is No.
    if (s.discKind == kDiscDvd && !m_burner.IsDVDMedia() &&
        m_page.MessageBox(m_page.Text(txt::kDvdOnCd), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
      return false;
    }
    if (s.archive && m_work.Archive().IsStale()) {
      std::vector<std::string> files;
      m_slides.GetSlideFiles(s.package, files);
      m_work.BuildArchive(files, m_page.Text(txt::kArchiveFolder));
    }
    if (s.stillsOnly) {
      // A stills-only show needs no MPEG video, just its sound, so the slides item and not the
      // MPEG item decides whether to render.
      if (m_work.Slides().IsStale()) m_tasks.Add(kTaskRenderAudio);
    } else if (m_work.Mpeg().IsStale()) {
      m_tasks.Add(kTaskRenderVideo);
    }
  } else if (m_work.PCDisc().IsStale()) {
    if (!m_page.ConfirmPCDisc() || !m_page.BuildPCDisc()) return false;
    // Reached only after the user agreed and the build succeeded. A refusal returns above with the
    // item still stale, so the next start asks again.
    m_work.PCDisc().SetStale(false);
  }
  if (m_work.Image().IsStale()) m_tasks.Add(kTaskCompile);
  m_tasks.Add(kTaskBurn);
  return m_tasks.StartCurrent();
}

void CWvcdRun::StatusLine(UINT taskText) {
  const int index = m_tasks.Index();
  const int count = m_tasks.Count();
  m_page.SetControlText(ctl::kStepText,
                        m_page.Text(txt::kStepOf, {Number(index + 1), Number(count), m_page.Text(taskText)}));
  // The bar counts the task being started as done: three tasks show 33, 66 and 100, so it is full
  // when the burn begins. The test on count avoids a division by zero.
  m_page.SetProgress(ctl::kOverallProgress, count > 0 ? (index + 1) * 100 / count : 0);
}

bool CWvcdRun::StartTask(LONG code) {
  switch (code) {
    case kTaskRenderVideo:
      return StartRenderVideo();
    case kTaskRenderAudio:
      return StartRenderAudio();
    case kTaskCompile:
      return StartCompile();
    case kTaskBurn:
      return StartBurn();
    default:
      return false;
  }
}

// Called by the task list when it moves past a task that succeeded. Audio render and burn need
// nothing here, as RenderEnded and the engine's notifications have already settled their state.
void CWvcdRun::EndTask(LONG code) {
  if (code == kTaskRenderVideo) {
    m_work.Mpeg().SetStale(false);
    m_busy = false;
  } else if (code == kTaskCompile) {
    m_work.Image().SetStale(false);
    // The burn records m_currentSource, so the image source is made current and given the compiled
    // file's path before StartBurn runs.
    if (m_currentSource != &m_imageSource) SelectImageSource();
    m_currentSource->SetFilename(m_work.Image().Path().c_str());
  }
}

// ------------------------------------------------------------- renders

int CWvcdRun::RenderCallback(int code, int value, int /*unused*/, void* data) {
  // Called on the slideshow library's thread: the page hears of it by post.
  auto* run = static_cast<CWvcdRun*>(data);
  // Codes 1 and 2 carry progress, 4 reports success and 128 failure; the end is posted as 1 or 0,
  // which OnNotify turns into RenderEnded's argument. Other codes are ignored.
  if (code == 1 || code == 2) {
    run->m_page.PostNotify(kNotifyPercent, value);
  } else if (code == 4) {
    run->m_page.PostNotify(kNotifyRenderEnd, 1);
  } else if (code == 128) {
    run->m_page.PostNotify(kNotifyRenderEnd, 0);
  }
  return 1;
}

bool CWvcdRun::StartRenderVideo() {
  const WvcdRunSettings& s = m_settings;
  StatusLine(txt::kRenderVideo);
  m_page.SetProgressRange(ctl::kProgress, 0, 100);
  const WvcdTextLayout& layout = Layout();
  EndRenderHandle();
  const bool init = m_slides.RenderInit(&m_renderHandle, RenderFormat(s.discKind, s.tvSystem),
                                        s.fitSafe ? layout.safeMargin : 0, s.showText, s.textTransparency,
                                        layout.defaultFont, layout.minimumFont);
  const std::string output = m_work.Mpeg().NewPath("mpg");
  // Any of these failures goes through RenderEnded(false), which shows the message, marks the
  // video stale and clears the list. It needs the render to be the current task still, so the list
  // must not be cleared before it.
  if (!init || m_renderHandle == nullptr || output.empty() ||
      !m_slides.Render(m_renderHandle, output, s.package, &RenderCallback, this, &m_showFlag)) {
    RenderEnded(false);
    return false;
  }
  // Set after the render has started. An end reported in the meantime is merely posted, so it is
  // handled once this function has returned.
  m_busy = true;
  SetControlState(WvcdControlState::kBusy, false);
  m_page.SetNext(m_page.Text(txt::kStop), true);
  return true;
}

bool CWvcdRun::StartRenderAudio() {
  const WvcdRunSettings& s = m_settings;
  StatusLine(txt::kRenderAudio);
  m_busy = true;
  SetControlState(WvcdControlState::kBusy, false);
  m_page.SetNext(m_page.Text(txt::kStop), true);
  const std::string audio = MakeTempName(m_work.WorkFolder(), "mpa");
  EndRenderHandle();
  const int format = s.discKind == kDiscDvd ? 0 : s.discKind == kDiscSvcd ? 1 : 2;
  if (audio.empty() ||
      !m_slides.DocInit(&m_renderHandle, 800, 600, s.package, s.fitSafe ? s.vcd.safeMargin : 0) ||
      m_renderHandle == nullptr) {
    RenderEnded(false);
    return false;
  }
  m_slides.DocSetPVCDDur(m_renderHandle);
  // The slides item holds the audio from now on, so that a failure deletes it.
  m_work.Slides().SetAudio(audio);
  // Cleared ahead of the render. RenderEnded(false) sets the flag back if DocInit's handle does
  // not lead to finished audio.
  m_work.Slides().SetStale(false);
  if (!m_slides.RenderAudio(m_renderHandle, audio, format, &RenderCallback, this)) {
    RenderEnded(false);
    return false;
  }
  return true;
}

void CWvcdRun::RenderProgress(int percent) {
  m_page.SetProgress(ctl::kProgress, percent);
  const std::string text =
      m_page.Text(m_tasks.CurrentCode() == kTaskRenderVideo ? txt::kRenderVideo : txt::kRenderingAudio);
  // This runs for each percent reported, so the status text is rewritten only when it differs.
  if (m_page.GetControlText(ctl::kStatus) != text) m_page.SetControlText(ctl::kStatus, text);
}

// Common end of both renders, reached from the posted report and from the start functions when
// they fail.
void CWvcdRun::RenderEnded(bool ok) {
  const LONG code = m_tasks.CurrentCode();
  if (code != kTaskRenderVideo && code != kTaskRenderAudio) return;  // a late report of an ended run
  const bool video = code == kTaskRenderVideo;
  if (ok) {
    RenderProgress(100);
    if (video) {
      m_work.Mpeg().SetStale(false);
    } else {
      m_work.Slides().SetStale(false);
    }
    // Must come before Next: if the burn is the next task, StartBurn refuses to run while m_busy
    // is set.
    m_busy = false;
    m_tasks.Next();
    return;
  }
  m_page.MessageBox(m_page.Text(video ? txt::kRenderFailed : txt::kAudioFailed), MB_OK | MB_ICONSTOP);
  if (video) {
    m_work.Mpeg().SetStale(true);
  } else {
    m_work.Slides().SetStale(true);
  }
  m_busy = false;
  // Brings the controls back: the posted value 3 reaches EngineNotify, which switches them to
  // idle.
  m_page.PostNotify(kNotifyControls, 3);
  m_tasks.Clear();
}

// ------------------------------------------------------------- compile

std::string CWvcdRun::ErrorText(HRESULT result) const {
  // An error without a text of its own is never shown as an empty box.
  std::string text = m_page.Text(CompileErrorTextId(result));
  return text.empty() ? m_page.Text(txt::kCompileFailed) : text;
}

void CWvcdRun::EndRunWithMessage(const std::string& text) {
  m_page.MessageBox(text, MB_OK | MB_ICONSTOP);
  // Cleared before SetControlState, which ignores a request for idle while m_busy is set.
  m_busy = false;
  m_tasks.Clear();
  SetControlState(WvcdControlState::kIdle, false);
}

// Gathers on the page's thread what the worker needs, then starts it. A true result means only
// that the worker runs; its outcome arrives later as kNotifyEnd.
bool CWvcdRun::StartCompile() {
  const WvcdRunSettings& s = m_settings;
  m_page.SetNext(m_page.Text(txt::kStop), true);
  StatusLine(txt::kCompile);
  m_workerFailure.clear();
  // The worker takes its label pointer from this copy, so a later change to the settings does not
  // touch the string it is reading.
  m_workerLabel = s.volumeLabel;
  DWORD dataFlags = 0;
  int kind = kWorkerData;
  if (s.videoDisc) {
    if (m_center == nullptr) {
      EndRunWithMessage(kNoContentCenter);
      return false;
    }
    // The page fills the project before the centre is asked for its last result and its content,
    // so that both reflect the current slideshow.
    m_page.FillProject();
    kind = s.discKind == kDiscVcd || s.discKind == kDiscSvcd ? s.discKind : kDiscDvd;
    const HRESULT last = m_center->GetLastResult();
    if (last < 0) {
      // Compile is still the current task, so CompileNotify shows this error and OnNotify then
      // clears the list.
      m_page.PostNotify(kNotifyEnd, last);
      return false;
    }
    discplan::IKXContent* content = nullptr;
    if (FAILED(m_center->GetContent(&content)) || content == nullptr) {
      EndRunWithMessage(kNoContentCenter);
      return false;
    }
    // Has to come before the new content is stored, since JoinWorker releases whatever
    // m_workerContent holds. It also ends the previous thread: assigning to a std::thread that is
    // still joinable terminates the program.
    JoinWorker();
    m_workerContent = content;
  } else {
    dataFlags = m_burner.IsDVDMedia() ? kDataWriteDvd : kDataWriteCd;
    JoinWorker();
  }
  m_busy = true;
  SetControlState(WvcdControlState::kBusy, false);
  StartWorker(kind, dataFlags);
  return true;
}

void CWvcdRun::StartWorker(int kind, DWORD dataFlags) {
  // The names the worker writes to are made here, on the page's thread.
  std::string folder;
  std::string image;
  // MakeDvd fills a folder and an image path, MakeCd the image path alone, leaving folder empty. A
  // failure is not reported here but carried into the worker, which then ends with E_FAIL through
  // the usual notification.
  const bool named = kind == kDiscDvd ? m_work.Image().MakeDvd(folder, image) : m_work.Image().MakeCd(image);
  const DWORD flags = m_settings.archive && m_settings.joliet ? kCompileJolietArchive : 0;
  // Inverts m_showFlag, whose address StartRenderVideo gave to the render: 0 there becomes option
  // 1 here, anything else 0.
  const DWORD showOption = m_showFlag == 0 ? 1 : 0;
  // Paths and flags are captured by value because this function returns while the thread runs. The
  // captured this stays valid because the destructor joins the worker.
  m_worker = std::thread([this, kind, dataFlags, flags, showOption, named, folder, image] {
    HRESULT result = E_FAIL;
    // COM is set up per thread, so the worker needs its own CoInitialize, matched by
    // CoUninitialize below.
    CoInitialize(nullptr);
    static constexpr const char* kNoObject[] = {kNoDvdCompiler, kNoVcdCompiler, kNoSvcdCompiler, kNoDataWriter};
    // Both tables are indexed by kind, so their order has to match the values of the disc kinds,
    // with the data writer last at kWorkerData, 3.
    static constexpr CLSID kClasses[] = {discplan::CLSID_KLXDVDDiscCompiler, discplan::CLSID_KLXVCDDiscCompiler,
                                         discplan::CLSID_KLXSVCDDiscCompiler, discplan::CLSID_KLXSimpleDataWriter};
    const IID iid = kind == kDiscDvd ? IID_IKLXDVDCompile : kind == kWorkerData ? IID_IKLXDataWrite : IID_IKLXVCDCompile;
    const DWORD context = kind == kDiscVcd || kind == kDiscSvcd
                              ? CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER
                              : CLSCTX_INPROC_SERVER;
    void* object = nullptr;
    const HRESULT created = m_create(kClasses[kind], context, iid, &object);
    // The interface the object was asked for, for every call and the release.
    auto* dvd = kind == kDiscDvd ? static_cast<IKLXDVDCompileCall*>(object) : nullptr;
    auto* data = kind == kWorkerData ? static_cast<IKLXDataWriteCall*>(object) : nullptr;
    auto* vcd = kind != kDiscDvd && kind != kWorkerData ? static_cast<IKLXVCDCompileCall*>(object) : nullptr;
    if (FAILED(created) || object == nullptr) {
      // A fixed text that CompileNotify shows in place of the error code's text. An object that
      // comes back null despite success is turned into E_FAIL, so the run still ends as failed.
      m_workerFailure = kNoObject[kind];
      result = FAILED(created) ? created : E_FAIL;
    } else if (!named) {
      result = E_FAIL;
    } else {
      const LPCSTR label = m_workerLabel.c_str();
      (void)platform::TakeErrorText();  // nothing left from an earlier call
      if (dvd) {
        result = dvd->Compile(m_workerContent, &m_callback, 0, label, folder.c_str(), image.c_str(), m_hook,
                              showOption, 0, nullptr);
      } else if (data) {
        result = data->Write(dataFlags, label, image.c_str(), m_hook, &m_callback);
      } else {
        result = vcd->Compile(m_workerContent, &m_callback, flags, label, image.c_str(), m_hook,
                              static_cast<LONG>(showOption), 0, nullptr);
        // The writer's BIN and cue sheet become the image the burn engine records.
        if (result >= 0) result = ConvertVcdImage(image, [this] { return m_callback.IsAbort() != 0; });
      }
      m_lastCompileResult = result;
      // The compiler's reason in words (an outside program's own line).
      if (result < 0) m_workerReason = platform::TakeErrorText();
    }
    // Released before CoUninitialize, while COM is still up on this thread. At most one of the
    // three pointers is set, and none if the object could not be made.
    if (dvd) dvd->Release();
    if (data) data->Release();
    if (vcd) vcd->Release();
    CoUninitialize();
    // The one end report of this worker; nothing of the run is touched after it.
    m_page.PostNotify(kNotifyEnd, result < 0 ? result : 1);
  });
}

// Shows the worker's reports on the page while compile is the current task. It does not touch the
// task list: OnNotify advances or clears it after this returns.
void CWvcdRun::CompileNotify(WPARAM type, LPARAM value) {
  switch (type) {
    case kNotifyStatus: {
      const auto status = static_cast<LONG>(value);
      const UINT id = CompileStatusTextId(status);
      // The texts for 5930 to 5936 have a placeholder to fill, here with "disc"; other status
      // texts take no argument.
      const std::string text = status >= 5930 && status <= 5936 ? m_page.Text(id, {"disc"}) : m_page.Text(id);
      m_page.SetControlText(ctl::kStatus, text);
      // These two statuses keep the range the progress bar already has; the others go back to 0 to
      // 100.
      if (status != 5934 && status != 5935) m_page.SetProgressRange(ctl::kProgress, 0, 100);
      m_page.SetProgress(ctl::kProgress, 0);
      break;
    }
    case kNotifyPercent:
      m_page.SetProgress(ctl::kProgress, static_cast<int>(value));
      break;
    case kNotifyEnd:
      // Joining comes first, because the failure text and reason read below were written by the
      // worker. After the join it can no longer change them.
      JoinWorker();
      // The worker posts 1 for any result of zero or above, so S_OK does not arrive here as 0 and
      // get taken for a failure.
      if (value == 1) {
        m_page.SetProgress(ctl::kProgress, 0);
        m_page.SetControlText(ctl::kStatus, std::string());
        // Cleared here so that StartBurn, which OnNotify reaches next through the task list, does
        // not refuse.
        m_busy = false;
      } else {
        std::string text = m_workerFailure;
        if (text.empty()) {
          const auto result = static_cast<HRESULT>(value);
          text = ErrorText(result);
          // A reason of the compiler's says more than "an unexpected error".
          if (!m_workerReason.empty() && CompileErrorTextId(result) == txt::kCompileFailed)
            text = m_page.Text(txt::kCompileNoResult) + "\n" + m_workerReason;
        }
        m_workerFailure.clear();
        m_workerReason.clear();
        m_page.MessageBox(text, MB_OK | MB_ICONSTOP);
        m_busy = false;
        SetControlState(WvcdControlState::kIdle, false);
      }
      break;
    case kNotifyText:
      // The value is a pointer to the text, so the sender has to keep the string alive until the
      // notification is handled.
      if (value != 0) m_page.SetControlText(ctl::kStatus, reinterpret_cast<const char*>(value));
      break;
    default:
      break;
  }
}

// ----------------------------------------------------------------- burn

void CWvcdRun::ImageFolderTooSmall(const std::string& folder, uint64_t sectors, DWORD capacity, bool cdImage) {
  // Capacity is in sectors: 2352 bytes raw for a CD image, 2048 otherwise. 300000 sectors are thus
  // 672 MB or 585 MB. The cast comes before the multiplication because a DVD's byte count exceeds
  // 32 bits.
  const uint64_t freeBytes = static_cast<uint64_t>(capacity) * (cdImage ? 2352 : 2048);
  m_page.MessageBox(m_page.Text(txt::kImageFolderTooSmall, {folder, Number(DiscMegabytes(sectors)),
                                                            Number(static_cast<int64_t>(freeBytes / 1048576))}),
                    MB_OK | MB_ICONEXCLAMATION);
}

// Size of the finished image in disc sectors. Returns 0 if another source is selected or the file
// cannot be found, and StartBurn's capacity check then lets the burn go on.
uint64_t CWvcdRun::ImageSectors() const {
  uint64_t size = 0;
  if (m_currentSource != &m_imageSource || !FileExists(m_currentSource->Filename(), &size)) return 0;
  const WvcdRunSettings& s = m_settings;
  if (s.videoDisc && (s.discKind == kDiscVcd || s.discKind == kDiscSvcd)) {
    // The CD-XA image: its track header block, then raw sectors.
    return size > burnhub::kCdxaBlockSize ? (size - burnhub::kCdxaBlockSize) / burnhub::kCdxaBlockSize : 0;
  }
  // Rounds up to whole sectors: 2048 bytes need 1, 2049 need 2.
  return (size + 2047) / 2048;
}

bool CWvcdRun::StartBurn() {
  if (m_busy || m_currentSource == nullptr) {
    m_tasks.Clear();
    SetControlState(WvcdControlState::kIdle, false);
    return false;
  }
  // Start held an estimate against the room; the image made is what has to
  // fit, and it may be larger.
  if (const uint64_t sectors = ImageSectors(); sectors > m_capacity) {
    // The burn has not started, so no end notification will come to clear the list; it is done
    // here.
    m_tasks.Clear();
    const WvcdRunSettings& s = m_settings;
    if (!m_imageFolder.empty()) {
      ImageFolderTooSmall(m_imageFolder, sectors, m_capacity,
                          s.videoDisc && (s.discKind == kDiscVcd || s.discKind == kDiscSvcd));
    } else {
      m_page.MessageBox(m_page.Text(txt::kDiscTooSmall), MB_OK | MB_ICONEXCLAMATION);
    }
    SetControlState(WvcdControlState::kIdle, false);
    m_page.SetNext(m_page.Text(txt::kNext), m_deviceAvailable);
    return false;
  }
  StatusLine(txt::kBurn);
  m_page.SetNext(m_page.Text(txt::kNext), false);
  // m_busy is not set here. The engine's own notifications set it through EngineNotify once the
  // burn is under way.
  const HRESULT hr = m_burner.Burn(m_currentSource, &m_callback);
  if (FAILED(hr)) {
    // Nothing was started and nothing will report: the run ends here.
    m_tasks.Clear();
    m_page.MessageBox(ErrorText(hr), MB_OK | MB_ICONSTOP);
    SetControlState(WvcdControlState::kIdle, false);
    m_page.SetNext(m_page.Text(txt::kNext), m_deviceAvailable);
    return false;
  }
  return true;
}

// Runs outside the task list, so its reports reach EngineNotify with no current task, and its end
// is not taken for a finished run.
void CWvcdRun::Erase() {
  if (m_busy) return;
  const HRESULT hr = m_burner.Erase(&m_callback);
  if (FAILED(hr)) m_page.MessageBox(ErrorText(hr), MB_OK | MB_ICONSTOP);
}

void CWvcdRun::EngineNotify(WPARAM type, LPARAM value) {
  // Values 2 and 5 mean the engine is at work, 3 and 6 that it is idle. In both cases m_busy is
  // changed before SetControlState, which would otherwise drop the idle request.
  if (type == kNotifyControls) {
    if (value == 2 || value == 5) {
      m_busy = true;
      SetControlState(WvcdControlState::kBusy, true);
    } else if (value == 3 || value == 6) {
      // The engine's idle state comes before its busy flag goes: the
      // controls come back now.
      m_busy = false;
      SetControlState(WvcdControlState::kIdle, true);
    }
  } else if (type == kNotifyBusy) {
    m_busy = value == 1;
  } else {
    m_page.ShowEngineNotify(type, value);
  }
}

void CWvcdRun::OnNotify(WPARAM type, LPARAM value) {
  // Read once at the top, because the handlers below can move or clear the list; the later tests
  // are about the task that was current when the report came.
  const LONG code = m_tasks.CurrentCode();
  const bool rendering = code == kTaskRenderVideo || code == kTaskRenderAudio;
  // Handled whatever the current task is: RenderEnded itself discards a report that arrives after
  // its render is over.
  if (type == kNotifyRenderEnd) {
    RenderEnded(value == 1);
    return;
  }
  if (rendering && type == kNotifyPercent) {
    RenderProgress(static_cast<int>(value));
    return;
  }
  if (code == kTaskCompile) {
    CompileNotify(type, value);
  } else {
    EngineNotify(type, value);
  }
  if (type == kNotifyEnd) {
    if (value == 1) {
      const bool burnt = code == kTaskBurn;
      m_tasks.Next();
      // An empty list alone does not prove success: if compile ends well and StartBurn then
      // refuses, the list is empty too. Only the end of a burn may announce a finished disc.
      if (burnt && m_tasks.CurrentCode() < 0) RunFinished();
    } else {
      m_tasks.Clear();
    }
  }
}

void CWvcdRun::RunFinished() {
  const WvcdRunSettings& s = m_settings;
  const bool cd = s.videoDisc && (s.discKind == kDiscVcd || s.discKind == kDiscSvcd);
  std::string text;
  // Start leaves m_imageFile empty for a real drive, so this parts the messages about a disc from
  // those that name the files written.
  if (m_imageFile.empty()) {
    text = m_page.Text(!s.videoDisc ? txt::kDonePcDisc : cd ? txt::kDoneVcdDisc : txt::kDoneDvdDisc);
  } else if (cd) {
    // The image file drive writes the cue sheet beside the BIN, under its name.
    const std::string cue = std::filesystem::path(m_imageFile).replace_extension(".cue").string();
    text = m_page.Text(txt::kDoneVcdImage, {m_imageFile, cue});
  } else {
    text = m_page.Text(s.videoDisc ? txt::kDoneDvdImage : txt::kDonePcImage, {m_imageFile});
  }
  // The idle state asked for the next Start; the run is done.
  m_page.SetControlText(ctl::kStatus, std::string());
  // The return to idle ran UpdateSizeTexts, which sets this bar to 0 and fills the status line, so
  // both are set again here at the end.
  m_page.SetProgress(ctl::kOverallProgress, 100);
  m_page.SetControlText(ctl::kDoneText, text);
}

// -------------------------------------------------------------- devices

void CWvcdRun::SetControlState(WvcdControlState state, bool fromEngine) {
  // Callers must clear m_busy first, or the request for idle is dropped without effect. Going idle
  // also rereads the drive's options and the sizes.
  if (state == WvcdControlState::kIdle && m_busy) return;
  m_page.ApplyControlState(state, fromEngine);
  if (state == WvcdControlState::kIdle) RefreshOptions();
}

void CWvcdRun::ListDevices(bool prefer) {
  m_deviceAvailable = false;
  m_page.ClearList(ctl::kDeviceList);
  m_preferLast = prefer;
  m_page.SetWaitCursor(true);
  std::vector<burnhub::DeviceInfo> devices;
  m_burner.EnumDevices(devices);
  int lastIndex = -1;
  int preferredIndex = -1;
  for (const burnhub::DeviceInfo& record : devices) {
    // The image file drive is named in the user's language.
    const bool imageDrive = std::strcmp(record.address, burnhub::kImageFileDriveAddress) == 0;
    const std::string engineName = imageDrive ? m_page.EngineText(burnhub::kTextImageFileDrive) : std::string();
    const std::string text =
        !engineName.empty() ? engineName : std::string(record.name) + " (" + record.address + ")";
    // Packs both adapter numbers into the row's data, second in the high word and first in the
    // low: first 1 and second 2 give 0x00020001. RefreshOptions and the selection below unpack it
    // the same way.
    const LONG data = static_cast<LONG>((static_cast<DWORD>(record.secondAdapter) << 16) |
                                        (static_cast<DWORD>(record.firstAdapter) & 0xFFFFu));
    const int index = m_page.AddListItem(ctl::kDeviceList, text, data);
    LONG first = -1;
    LONG second = -1;
    DWORD identity[3] = {0, 0, 0};
    if (SUCCEEDED(m_burner.GetLastActiveIndex(&first, &second, identity))) {
      if (first == record.firstAdapter && second == record.secondAdapter) lastIndex = index;
      // The identity can still find the preferred drive when its adapter numbers have changed,
      // which is why this match wins over lastIndex below.
      if (prefer && std::memcmp(identity, record.identity, sizeof identity) == 0) preferredIndex = index;
    }
  }
  if (!devices.empty()) {
    m_deviceAvailable = true;
  } else {
    // The placeholder row carries kNoDeviceItem, by which RefreshOptions knows that there is no
    // drive to activate.
    m_page.AddListItem(ctl::kDeviceList, m_page.EngineText(burnhub::kTextNoDevice), kNoDeviceItem);
  }
  int selection = preferredIndex >= 0 ? preferredIndex : lastIndex >= 0 ? lastIndex : 0;
  m_page.SelectListItem(ctl::kDeviceList, selection);
  if (m_deviceAvailable) {
    const LONG data = m_page.ListItemData(ctl::kDeviceList, selection);
    m_burner.SetActiveDevice(data & 0xFFFF, data >> 16);
  }
  RefreshOptions();
  m_page.SetWaitCursor(false);
}

void CWvcdRun::OnDeviceChange() {
  // Listing the drives again also selects and activates one, which must not happen under a running
  // task.
  if (!m_busy) ListDevices(true);
}

void CWvcdRun::RefreshOptions() {
  const bool usable = !m_busy && m_deviceAvailable;
  burnhub::CBurnDevUIParam& params = m_burner.Params();
  const int selected = m_page.SelectedListItem(ctl::kDeviceList);
  const LONG data = selected >= 0 ? m_page.ListItemData(ctl::kDeviceList, selected) : kNoDeviceItem;
  // The selected row's drive is made active before it is questioned, so the capabilities read
  // below belong to that row. The placeholder row stops the test before the burner is called.
  const bool active = data != kNoDeviceItem && SUCCEEDED(m_burner.SetActiveDevice(data & 0xFFFF, data >> 16));
  if (active) {
    m_page.EnableControl(ctl::kSpeedList, usable);
    m_page.EnableControl(ctl::kTestWrite, usable);
    // An option the drive lacks is switched off (the appendable one is only
    // greyed).
    struct Option {
      int control;
      bool capable;
      BOOL (burnhub::CBurnDevUIParam::*get)() const;
      void (burnhub::CBurnDevUIParam::*set)(BOOL);
      bool switchOff;
    };
    const bool dvd = m_burner.IsDVDMedia();
    const Option options[] = {
        {ctl::kBurnProof, m_burner.HasBufferUnderRunFree(), &burnhub::CBurnDevUIParam::GetBurnProof,
         &burnhub::CBurnDevUIParam::SetBurnProof, true},
        {ctl::kTestWrite, m_burner.HasWriteTestBeforeRecording(), &burnhub::CBurnDevUIParam::GetTestWrite,
         &burnhub::CBurnDevUIParam::SetTestWrite, true},
        {ctl::kAppendable, dvd ? m_burner.HasLeaveDiscOpen() : m_burner.HasLeaveCDXADiscOpen(),
         &burnhub::CBurnDevUIParam::GetAppendable, &burnhub::CBurnDevUIParam::SetAppendable, false},
        {ctl::kReformat, m_burner.IsDVDPlusRW(), &burnhub::CBurnDevUIParam::GetReformatDVDPlusRW,
         &burnhub::CBurnDevUIParam::SetReformatDVDPlusRW, false},
    };
    for (const Option& option : options) {
      m_page.EnableControl(option.control, option.capable && usable);
      // The option is switched off before the next line reads it back, so the check mark shows the
      // stored value.
      if (!option.capable && option.switchOff) (params.*option.set)(0);
      m_page.CheckControl(option.control, (params.*option.get)() != 0);
    }

    m_page.ClearList(ctl::kSpeedList);
    int speedIndex = m_page.AddListItem(ctl::kSpeedList, m_page.EngineText(burnhub::kTextMaximumSpeed),
                                        kMaximumSpeedItem);
    LONG maximum = 0;
    LONG minimum = 0;
    m_burner.GetSpeedRange(&maximum, &minimum);
    // Lists speeds from the highest down, asking VerifySpeed for the one after each. If it steps
    // 16, 8, 4, 2 with a minimum of 4, rows appear for 16, 8 and 4. A record speed not among them
    // leaves the maximum row selected.
    for (LONG speed = maximum; speed > 0 && speed >= minimum;) {
      const int index = m_page.AddListItem(ctl::kSpeedList, m_burner.GetSpeedText(speed), speed);
      if (speed == params.GetRecordSpeed()) speedIndex = index;
      const LONG next = m_burner.VerifySpeed(speed);
      if (next >= speed) break;  // an engine that does not go down would never end the list
      speed = next;
    }
    m_page.SelectListItem(ctl::kSpeedList, speedIndex);

    LONG info = 0;
    if (FAILED(m_burner.GetDriveInfoNumber(&info))) info = 0;
    m_page.SetControlText(ctl::kStepText, m_page.Text(txt::kDriveInfo, {Number(info)}));
    m_page.SetProgress(ctl::kOverallProgress, 0);
    if (!m_burner.HasEraseDiscFunction() || m_burner.IsBlankDisc()) {
      m_page.EnableControl(ctl::kErase, false);
    } else {
      m_page.EnableControl(ctl::kErase, usable && m_burner.IsErasableDisc());
    }
    m_page.EnableControl(ctl::kDeviceList, usable);
    m_page.EnableControl(ctl::kSpeedList, usable);
  } else {
    m_page.EnableControl(ctl::kSpeedList, false);
    m_page.ClearList(ctl::kSpeedList);
    for (const int control : {ctl::kTestWrite, ctl::kBurnProof}) {
      m_page.EnableControl(control, false);
      // Only the check marks go; the stored parameters are left alone and show again once a drive
      // is active.
      m_page.CheckControl(control, false);
    }
    m_page.SetControlText(ctl::kStepText, m_page.Text(txt::kDriveInfo, {"0"}));
    m_page.EnableControl(ctl::kErase, false);
  }
  UpdateSizeTexts();
  // Comes last, so Next is enabled only if a drive could be activated and no run is busy.
  m_page.SetNext(m_page.Text(txt::kNext), active && usable);
}

void CWvcdRun::OnSpeedSelected() {
  const int selected = m_page.SelectedListItem(ctl::kSpeedList);
  if (selected >= 0) m_burner.Params().SetRecordSpeed(m_page.ListItemData(ctl::kSpeedList, selected));
}

// ---------------------------------------------------------------- sizes

void CWvcdRun::InvalidateSizeEstimate() {
  // -1 marks the cache as empty, since 0 MB is a valid size. UpdateSizeTexts fills both values
  // again when next called.
  m_cachedDiscMb = -1;
  m_cachedWorkMb = -1;
}

void CWvcdRun::UpdateSizeTexts() {
  // RefreshOptions comes through here each time, so the estimate, which may look at every slide
  // file, is kept until InvalidateSizeEstimate. Start does not use this cache and makes a fresh
  // estimate.
  if (m_cachedDiscMb < 0) {
    const WvcdSizeEstimate estimate = EstimateSize(0);
    m_cachedDiscMb = static_cast<int>(DiscMegabytes(estimate.discSectors));
    m_cachedWorkMb = static_cast<int>(WorkMegabytes(estimate.workBytes));
  }
  m_page.SetControlText(ctl::kSizeText, m_page.Text(txt::kDiscSize, {Number(m_cachedDiscMb)}));
  LONG info = 0;
  // With no drive listed the burner is not asked at all, and the text shows 0.
  if (!m_deviceAvailable || FAILED(m_burner.GetDriveInfoNumber(&info))) info = 0;
  m_page.SetControlText(ctl::kStepText, m_page.Text(txt::kDriveInfo, {Number(info)}));
  m_page.SetControlText(ctl::kStatus, m_page.Text(txt::kSizeStatus));
  m_page.SetProgress(ctl::kProgress, 0);
  m_page.SetProgress(ctl::kOverallProgress, 0);
}

// Collects what EstimateDiscSize needs from settings, slideshow library and work area. The stale
// flags go in along with the sizes; renderFlag is simply passed on to RenderEstSize.
WvcdSizeEstimate CWvcdRun::EstimateSize(int renderFlag) {
  const WvcdRunSettings& s = m_settings;
  WvcdSizeInputs in;
  in.videoDisc = s.videoDisc;
  in.discKind = s.discKind;
  in.stillsOnly = s.stillsOnly;
  in.joliet = s.joliet;
  in.imageStale = m_work.Image().IsStale();
  if (s.videoDisc) {
    if (s.stillsOnly) {
      std::vector<std::string> files;
      m_slides.GetVCDFiles(s.package, files);
      in.slideCount = files.size();
      in.renderStale = m_work.Slides().IsStale();
      // On a Video CD the show under its music is one moving segment: as
      // large as a video of the show at the disc's rates.
      if (s.discKind != kDiscDvd) {
        const double bytes = m_slides.RenderEstSize(RenderFormat(s.discKind, s.tvSystem), s.package, renderFlag);
        // Converting a negative double to an unsigned integer is undefined, so zero, negative and
        // NaN estimates all become 0.
        in.renderBytes = bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
      }
    } else {
      const double bytes = m_slides.RenderEstSize(RenderFormat(s.discKind, s.tvSystem), s.package, renderFlag);
      in.renderBytes = bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
      in.renderStale = m_work.Mpeg().IsStale();
    }
    in.archive = s.archive;
    in.archiveStale = m_work.Archive().IsStale();
    if (s.archive) {
      std::vector<std::string> files;
      m_slides.GetSlideFiles(s.package, files);
      for (const std::string& file : files) {
        uint64_t size = 0;
        // A slide file that cannot be found adds neither bytes nor a file to the archive's totals.
        if (FileExists(file, &size)) {
          in.archiveBytes += size;
          ++in.archiveFiles;
        }
      }
    }
  } else {
    m_page.PCDiscSize(in.pcBytes, in.pcFiles);
    // The medium matters here just for data discs, as a video disc's kind is set by the user. With
    // no drive available it counts as not a DVD.
    in.dvdMedium = m_deviceAvailable && m_burner.IsDVDMedia();
  }
  return EstimateDiscSize(in);
}

}  // namespace vmbwvcd
