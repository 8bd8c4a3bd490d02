#pragma once
// The disc wizard's Start without its window, for the benchmarks that time
// it beside other programs: a generated show (camera-sized pictures and a
// tone as music, saved as a slide package), the finish page with its
// reports queued for a pump, the progress callback, and a burner with a
// blank disc that ends the burn as soon as it is asked for, leaving the
// image for its size. Header only: each benchmark is one program.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "SlideLibrary.h"
#include "VmbSlide/VmbSlide.h"
#include "burnhub/BurnSources.h"
#include "discplan/DiscplanIds.h"
#include "k32Base/k32Base.h"
#include "k32File/k32File.h"
#include "platform/MessageBoxCodes.h"
#include "platform/Modules.h"
#include "vmbwvcd/WvcdRun.h"
#include "vmbwvcd/WvcdRunIds.h"
#include "vmbwvcd/slides/WvcdSlideSource.h"
#include "wvcd/WizardProject.h"

namespace vmbbench::discwizard {

namespace fs = std::filesystem;

constexpr int kWidth = 1600, kHeight = 1200;  // a camera picture, smaller

// A JPEG picture of its own for each seed.
inline bool WritePicture(const fs::path& path, int seed) {
  HBUF32 buffer = nullptr;
  if (!buf32Alloc(&buffer, 24, kWidth, kHeight, BUF32_KIND_PLAIN, nullptr)) return false;
  BYTE* pixels = nullptr;
  buf32Lock(buffer, BUF32_LOCK_WRITE, &pixels);
  for (int y = 0; y < kHeight; ++y) {
    BYTE* row = pixels + size_t(y) * kWidth * 3;
    for (int x = 0; x < kWidth; ++x) {
      const int shade = 110 + int(60 * std::sin((x + seed * 37) * 0.01) * std::cos(y * 0.012));
      row[3 * x] = BYTE(std::clamp(shade + ((x ^ y) & 15), 0, 255));
      row[3 * x + 1] = BYTE(std::clamp(shade * 4 / 5 + x / 16 + seed, 0, 255));
      row[3 * x + 2] = BYTE(std::clamp(255 - shade + y / 20, 0, 255));
    }
  }
  buf32Unlock(buffer);
  const int ok = kfFileWriteBuffer(path.c_str(), k32FileGetFormatID("JPG", 0), buffer, nullptr, IMGTYPE_RGB24, 0, 0,
                                   nullptr, nullptr);
  buf32Free(buffer);
  return ok == KF_OK;
}

// A 44.1 kHz stereo WAV tone of the given length.
inline void WriteTone(const fs::path& path, double seconds) {
  const uint32_t rate = 44100, frames = uint32_t(seconds * rate);
  std::vector<int16_t> samples(size_t(frames) * 2);
  for (uint32_t i = 0; i < frames; ++i)
    samples[2 * i] = samples[2 * i + 1] = int16_t(6000 * std::sin(i * 0.0627) * std::sin(i * 0.00003));
  const uint32_t data = frames * 4;
  const uint32_t header[] = {0x46464952, 36 + data, 0x45564157, 0x20746d66, 16, 0x00020001, rate, rate * 4,
                             0x00100004, 0x61746164, data};
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(data));
}

// The pictures slide<i>.jpg and the music music.wav in `folder`, and the
// show over them (cuts, `seconds` a picture, the music under all of them)
// saved as show.kes; the package's path, or empty.
inline std::string MakeShow(const fs::path& folder, int count, int seconds) {
  const fs::path music = folder / "music.wav";
  WriteTone(music, count * seconds + 1.0);
  CSliderArray slides;
  CSliderData settings;
  settings.m_nTransition = 0;  // cuts, as the stills of a disc
  auto* section = new CSSAudioSection;
  section->AddMusic(music.string());
  for (int i = 0; i < count; ++i) {
    const fs::path picture = folder / ("slide" + std::to_string(i) + ".jpg");
    if (!WritePicture(picture, i)) return {};
    CSliderItem item;
    std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", picture.c_str());
    item.m_nDuration = seconds;
    slides.fnAdd(item);
    auto* covered = new CBgSlideData;
    covered->Init(i, 0);
    section->AddBgSlideData(covered);
  }
  CSSAudioSectionArray sections;
  sections.Add(section);
  const std::string package = (folder / "show.kes").string();
  if (!vmbSaveSlideFile(package.c_str(), &slides, &settings, &sections)) return {};
  return package;
}

// The disc project's server and the DVD authoring engine, registered from
// the program folder as an installation does; false (with a word on
// stderr) when one cannot be.
inline bool RegisterDiscServers() {
  for (const char* name : {"libDiscplan.so", "libDvdAuthoringEngine.so"}) {
    HMODULE server = LoadLibrary((fs::path(VMB_BIN_DIR) / name).c_str());
    auto reg = server ? reinterpret_cast<HRESULT (*)()>(GetProcAddress(server, "DllRegisterServer")) : nullptr;
    const HRESULT hr = reg ? reg() : E_FAIL;
    if (hr != S_OK) {
      std::fprintf(stderr, "%s cannot be registered (%08X)\n", name, unsigned(hr));
      return false;
    }
  }
  return true;
}

// The finish page without its window: reports queue up for the pump, and
// the project is filled as the page fills it, for a disc of stills or for
// the rendered motion title.
class Page final : public vmbwvcd::IWvcdPage {
 public:
  Page(wvcd::CWizardSlideLibrary& slides, vmbwvcd::CWvcdWorkArea& work) : m_slides(slides), m_work(work) {}
  std::string Text(UINT id, std::initializer_list<std::string_view>) override { return std::to_string(id); }
  std::string EngineText(UINT id) override { return std::to_string(id); }
  void SetControlText(int, const std::string&) override {}
  std::string GetControlText(int) override { return {}; }
  void SetProgress(int, int) override {}
  void SetProgressRange(int, int, int) override {}
  void EnableControl(int, bool) override {}
  void CheckControl(int, bool) override {}
  void ClearList(int control) override { m_lists[control].clear(); }
  int AddListItem(int control, const std::string&, LONG data) override {
    m_lists[control].push_back(data);
    return int(m_lists[control].size()) - 1;
  }
  void SelectListItem(int control, int index) override { m_selection[control] = index; }
  int SelectedListItem(int control) override { return m_selection.count(control) ? m_selection[control] : -1; }
  LONG ListItemData(int control, int index) override { return m_lists[control].at(size_t(index)); }
  void SetNext(const std::string&, bool) override {}
  void ApplyControlState(vmbwvcd::WvcdControlState, bool) override {}
  bool IsPageVisible() override { return false; }
  void SetWaitCursor(bool) override {}
  int MessageBox(const std::string& text, UINT) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    failed = true;
    return IDOK;
  }
  void PostNotify(WPARAM type, LPARAM value) override {
    std::lock_guard lock(m_mutex);
    m_posted.emplace_back(type, value);
    m_wake.notify_all();
  }
  void ShowEngineNotify(WPARAM, LPARAM) override {}
  void FillProject() override {
    if (!stills) {
      wvcd::FillVideoProject(center, m_work.Mpeg().Path());
      return;
    }
    void* document = run->RenderHandle();
    wvcd::StillsProject show;
    show.slideDurations = m_slides.SlideDurations(document);
    show.tvSystem = vmbwvcd::kTvPal;
    std::vector<std::string> files;
    std::vector<uint32_t> durations;
    m_work.Slides().GetSlides(files, durations, show.audioPath);
    struct List final : wvcd::ISlideList {
      vmbwvcd::CWvcdSlideSource* source;
      void AddSlide(const char* name, LONG d, LONG a, LONG b, LONG c) override { source->AddSlide(name, d, a, b, c); }
      discplan::IKXSlideSource* Source() override { return source; }
    } list;
    list.source = m_slides.NewSlideSource(document);
    wvcd::FillStillsProject(center, show, list);
  }
  void PCDiscSize(uint64_t& bytes, uint64_t& files) override { bytes = files = 0; }
  bool ConfirmPCDisc() override { return false; }
  bool BuildPCDisc() override { return false; }
  // The image's file is the compiler's own (the burner is no image file drive).
  std::string AskImageFile(bool, const std::string&) override { return {}; }

  // Hands the run its reports until it rests; false when it got stuck.
  bool Pump() {
    for (;;) {
      std::unique_lock lock(m_mutex);
      if (m_posted.empty() && !run->IsBusy() && run->Tasks().CurrentCode() < 0) return true;
      if (!m_wake.wait_for(lock, std::chrono::minutes(10), [&] { return !m_posted.empty(); })) return false;
      const auto [type, value] = m_posted.front();
      m_posted.pop_front();
      lock.unlock();
      run->OnNotify(type, value);
    }
  }

  vmbwvcd::CWvcdRun* run = nullptr;
  discplan::IKXContentCenterEdit* center = nullptr;
  bool stills = true;  // a disc of stills, else the rendered motion title
  bool failed = false;

 private:
  wvcd::CWizardSlideLibrary& m_slides;
  vmbwvcd::CWvcdWorkArea& m_work;
  std::map<int, std::vector<LONG>> m_lists;
  std::map<int, int> m_selection;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::pair<WPARAM, LPARAM>> m_posted;
};

class Callback final : public burnhub::ICallBack {
 public:
  explicit Callback(Page& page) : m_page(page) {}
  HRESULT Function(LONG status) override { return PostResult(0, vmbwvcd::kNotifyStatus, status); }
  HRESULT Progress(LONG percent, LONG* cancel) override {
    if (cancel) *cancel = 0;
    return PostResult(0, vmbwvcd::kNotifyPercent, percent);
  }
  HRESULT PostResult(UINT, WPARAM type, LPARAM value) override {
    m_page.PostNotify(type, value);
    return S_OK;
  }
  burnhub::IKCDRProgress* GetIKCDRProg() override { return nullptr; }
  burnhub::IKdvdProgress* GetIKdvdProg() override { return nullptr; }
  void Reset() override {}
  BOOL IsAbort() override { return FALSE; }
  void SetUserAbort(BOOL) override {}

 private:
  Page& m_page;
};

// A blank disc of the kind in one drive; the burn ends as soon as it is
// asked for, and the image it would write is left for its size.
class Burner final : public vmbwvcd::IWvcdBurner {
 public:
  Burner(Page& page, bool dvd) : m_page(page), m_dvd(dvd) {}
  HRESULT EnumDevices(std::vector<burnhub::DeviceInfo>& out) override {
    burnhub::DeviceInfo d{};
    std::snprintf(d.name, sizeof d.name, "%s", "Image only");
    out = {d};
    return S_OK;
  }
  HRESULT GetLastActiveIndex(LONG* first, LONG* second, DWORD identity[3]) override {
    *first = *second = 0;
    identity[0] = identity[1] = identity[2] = 0;
    return S_OK;
  }
  HRESULT SetActiveDevice(LONG, LONG) override { return S_OK; }
  LONG VerifySpeed(LONG speed) override { return speed / 2; }
  void GetSpeedRange(LONG* maximum, LONG* minimum) override { *maximum = *minimum = 4; }
  std::string GetSpeedText(LONG speed) override { return std::to_string(speed); }
  bool IsDVDMedia() override { return m_dvd; }
  bool IsDVDPlusRW() override { return false; }
  bool IsBlankDisc() override { return true; }
  bool IsErasableDisc() override { return false; }
  bool HasBufferUnderRunFree() override { return false; }
  bool HasWriteTestBeforeRecording() override { return false; }
  bool HasLeaveDiscOpen() override { return false; }
  bool HasLeaveCDXADiscOpen() override { return false; }
  bool HasEraseDiscFunction() override { return false; }
  HRESULT GetFreeCapacity(DWORD* sectors) override {
    *sectors = m_dvd ? 2298496 : 359847;  // 4.7 GB; an 80-minute CD
    return S_OK;
  }
  bool IsImageFileDrive() override { return false; }
  HRESULT SetImageFile(const std::string&, bool) override { return E_NOTIMPL; }
  HRESULT GetDriveInfoNumber(LONG* value) override {
    *value = 2048;
    return S_OK;
  }
  burnhub::CBurnDevUIParam& Params() override { return m_params; }
  HRESULT Burn(burnhub::CBurnDataSource* source, burnhub::ICallBack*) override {
    image = source->Filename();
    m_page.PostNotify(vmbwvcd::kNotifyEnd, 1);
    return S_OK;
  }
  HRESULT Erase(burnhub::ICallBack*) override { return E_FAIL; }

  std::string image;

 private:
  Page& m_page;
  bool m_dvd;
  burnhub::CBurnDevUIParam m_params;
};

// One Start of the wizard on a fresh work folder `root`, making a disc of
// `kind` (vmbwvcd::kDiscDvd, kDiscVcd or kDiscSvcd) of stills or of the
// rendered motion title; `made`, when given, is shown the image before the
// run is closed. The image's size, or 0 (with a word on stderr).
inline uintmax_t RunWizard(int kind, const std::string& package, const fs::path& root, bool stills,
                           const std::function<void(const std::string&)>& made = {}) {
  std::error_code ec;
  fs::remove_all(root, ec);
  fs::create_directories(root, ec);
  wvcd::CWizardSlideLibrary slides;
  vmbwvcd::CWvcdWorkArea work;
  Page page(slides, work);
  page.stills = stills;
  Callback callback(page);
  Burner burner(page, kind == vmbwvcd::kDiscDvd);
  burnhub::CDiscImageSource imageSource;
  void* center = nullptr;
  if (const HRESULT hr = CoCreateInstance(discplan::CLSID_KXContentCenter, nullptr, CLSCTX_INPROC_SERVER,
                                          discplan::IID_IKXContentCenterEdit, &center);
      hr != S_OK) {
    std::fprintf(stderr, "the disc project cannot be made (%08X)\n", unsigned(hr));
    return 0;
  }
  page.center = static_cast<discplan::IKXContentCenterEdit*>(center);
  uintmax_t size = 0;
  {
    vmbwvcd::CWvcdRun run(page, burner, slides, work, callback, imageSource);
    page.run = &run;
    run.SetContentCenter(page.center);
    vmbwvcd::WvcdRunSettings& s = run.Settings();
    s.discKind = kind;
    s.tvSystem = vmbwvcd::kTvPal;
    s.workRoot = root.string();
    s.volumeLabel = "SLIDESHOW";
    s.archive = false;
    s.package = package;
    s.stillsOnly = stills;
    run.SelectImageSource();
    run.ListDevices(false);
    run.StartStop();
    const bool rested = page.Pump();
    run.WaitForWorker();
    if (rested && !page.failed && !burner.image.empty()) size = fs::file_size(burner.image, ec);
    if (size && made) made(burner.image);
    if (!size) std::fprintf(stderr, "the run failed (compile result %08X)\n", unsigned(run.LastCompileResult()));
    run.EndRenderHandle();
  }
  page.center->Release();
  return size;
}

}  // namespace vmbbench::discwizard
