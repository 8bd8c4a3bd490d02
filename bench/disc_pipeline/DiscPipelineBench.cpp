// A show of generated photos (3 s each) with music made into a PAL DVD,
// Video CD and Super Video CD image, two ways, in alternating rounds on the
// same cores:
// - ours: the disc wizard's run as Start runs it, without its window: the
//   sound rendered by the slideshow library, the disc project filled with
//   an image title of still pictures over the slide document, the disc's
//   compiler writing the image (the burn that follows is answered at once);
// - the pipeline: ffmpeg coding the same pictures, already fitted to the
//   frame, shown as stills for their 3 s each, with the music (-target
//   pal-dvd, pal-vcd or pal-svcd), then dvdauthor and "xorriso -as mkisofs"
//   for the DVD, vcdimager (-t vcd2 or svcd, BIN and cue sheet) for the CDs.
// For each disc: the time of each side (min, median, max over the rounds),
// the image sizes, the cores each side kept busy (its processor time over
// its wall time, children included) and the ratios, each named by what it
// divides.
//
//   disc_pipeline_bench [photos=200] [rounds=3] [kinds=dvd,vcd,svcd]

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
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
#include "bench/BenchCommon.h"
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

namespace fs = std::filesystem;
using namespace vmbwvcd;

namespace {

constexpr int kWidth = 1600, kHeight = 1200;  // a camera picture, smaller
constexpr int kSeconds = 3;

bool WritePicture(const fs::path& path, int seed) {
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

void WriteTone(const fs::path& path, double seconds) {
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

// The finish page without its window: reports queue up for the pump, and
// the project is filled as the page fills it for a disc of stills.
class Page final : public IWvcdPage {
 public:
  Page(wvcd::CWizardSlideLibrary& slides, CWvcdWorkArea& work) : m_slides(slides), m_work(work) {}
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
  void ApplyControlState(WvcdControlState, bool) override {}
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
    void* document = run->RenderHandle();
    wvcd::StillsProject show;
    show.slideDurations = m_slides.SlideDurations(document);
    show.tvSystem = kTvPal;
    std::vector<std::string> files;
    std::vector<uint32_t> durations;
    m_work.Slides().GetSlides(files, durations, show.audioPath);
    struct List final : wvcd::ISlideList {
      CWvcdSlideSource* source;
      void AddSlide(const char* name, LONG d, LONG a, LONG b, LONG c) override { source->AddSlide(name, d, a, b, c); }
      discplan::IKXSlideSource* Source() override { return source; }
    } list;
    list.source = m_slides.NewSlideSource(document);
    wvcd::FillStillsProject(center, show, list);
  }
  void PCDiscSize(uint64_t& bytes, uint64_t& files) override { bytes = files = 0; }
  bool ConfirmPCDisc() override { return false; }
  bool BuildPCDisc() override { return false; }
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

  CWvcdRun* run = nullptr;
  discplan::IKXContentCenterEdit* center = nullptr;
  bool failed = false;

 private:
  wvcd::CWizardSlideLibrary& m_slides;
  CWvcdWorkArea& m_work;
  std::map<int, std::vector<LONG>> m_lists;
  std::map<int, int> m_selection;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<std::pair<WPARAM, LPARAM>> m_posted;
};

class Callback final : public burnhub::ICallBack {
 public:
  explicit Callback(Page& page) : m_page(page) {}
  HRESULT Function(LONG status) override { return PostResult(0, kNotifyStatus, status); }
  HRESULT Progress(LONG percent, LONG* cancel) override {
    if (cancel) *cancel = 0;
    return PostResult(0, kNotifyPercent, percent);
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
class Burner final : public IWvcdBurner {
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
    m_page.PostNotify(kNotifyEnd, 1);
    return S_OK;
  }
  HRESULT Erase(burnhub::ICallBack*) override { return E_FAIL; }

  std::string image;

 private:
  Page& m_page;
  bool m_dvd;
  burnhub::CBurnDevUIParam m_params;
};

// One Start of the wizard on a fresh work folder; the image's size, or 0.
uintmax_t RunOurs(int kind, const std::string& package, const fs::path& root) {
  fs::remove_all(root);
  fs::create_directories(root);
  wvcd::CWizardSlideLibrary slides;
  CWvcdWorkArea work;
  Page page(slides, work);
  Callback callback(page);
  Burner burner(page, kind == kDiscDvd);
  burnhub::CDiscImageSource imageSource;
  void* center = nullptr;
  if (CoCreateInstance(discplan::CLSID_KXContentCenter, nullptr, CLSCTX_INPROC_SERVER,
                       discplan::IID_IKXContentCenterEdit, &center) != S_OK)
    return 0;
  page.center = static_cast<discplan::IKXContentCenterEdit*>(center);
  uintmax_t size = 0;
  {
    CWvcdRun run(page, burner, slides, work, callback, imageSource);
    page.run = &run;
    run.SetContentCenter(page.center);
    WvcdRunSettings& s = run.Settings();
    s.discKind = kind;
    s.tvSystem = kTvPal;
    s.workRoot = root.string();
    s.volumeLabel = "SLIDESHOW";
    s.archive = false;
    s.package = package;
    s.stillsOnly = true;
    run.SelectImageSource();
    run.ListDevices(false);
    run.StartStop();
    const bool rested = page.Pump();
    run.WaitForWorker();
    std::error_code ec;
    if (rested && !page.failed && !burner.image.empty()) size = fs::file_size(burner.image, ec);
    if (!size) std::fprintf(stderr, "the run failed (compile result %08X)\n", unsigned(run.LastCompileResult()));
    run.EndRenderHandle();
  }
  page.center->Release();
  return size;
}

// Processor seconds of this process and its waited-for children.
double CpuSeconds() {
  double total = 0;
  for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    total += double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  }
  return total;
}

struct Side {
  std::vector<double> wall, cpu;
  uintmax_t size = 0;
  bool ok = true;
  void Time(const std::function<void()>& f) {
    const double c0 = CpuSeconds();
    wall.push_back(vmbbench::TimeOf(f));
    cpu.push_back(CpuSeconds() - c0);
  }
  double Min() const { return *std::min_element(wall.begin(), wall.end()); }
  double Max() const { return *std::max_element(wall.begin(), wall.end()); }
  double Median() const { return vmbbench::Median(wall); }
  // Cores kept busy: processor time over wall time, summed over the rounds.
  double Cores() const {
    double w = 0, c = 0;
    for (size_t i = 0; i < wall.size(); ++i) w += wall[i], c += cpu[i];
    return w > 0 ? c / w : 0;
  }
};

struct Kind {
  const char* name;
  int disc;
  const char* target;  // ffmpeg's
  const char* vcdType;  // vcdimager's; null for the DVD
};

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string wanted = argc > 3 ? argv[3] : "dvd,vcd,svcd";
  const fs::path folder = vmbbench::MakeScratchFolder("disc-pipeline-bench");
  if (folder.empty()) return 1;
  CoInitialize(nullptr);
  // The disc project's server and the DVD authoring engine, registered as
  // an installation does.
  for (const char* name : {"libDiscplan.so", "libDvdAuthoringEngine.so"}) {
    HMODULE server = LoadLibrary((fs::path(VMB_BIN_DIR) / name).c_str());
    auto reg = server ? reinterpret_cast<HRESULT (*)()>(GetProcAddress(server, "DllRegisterServer")) : nullptr;
    if (!reg || reg() != S_OK) {
      std::fprintf(stderr, "%s cannot be registered\n", name);
      return 1;
    }
  }

  std::printf("making %d pictures of %dx%d and %d s of music...\n", count, kWidth, kHeight, count * kSeconds);
  const fs::path music = folder / "music.wav";
  WriteTone(music, count * kSeconds + 1.0);
  CSliderArray slides;
  CSliderData settings;
  settings.m_nTransition = 0;  // cuts, as the stills of a disc
  auto* section = new CSSAudioSection;
  section->AddMusic(music.string());
  for (int i = 0; i < count; ++i) {
    const fs::path picture = folder / ("slide" + std::to_string(i) + ".jpg");
    if (!WritePicture(picture, i)) return 1;
    CSliderItem item;
    std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", picture.c_str());
    item.m_nDuration = kSeconds;
    slides.fnAdd(item);
    auto* covered = new CBgSlideData;
    covered->Init(i, 0);
    section->AddBgSlideData(covered);
  }
  CSSAudioSectionArray sections;
  sections.Add(section);
  const std::string package = (folder / "show.kes").string();
  if (!vmbSaveSlideFile(package.c_str(), &slides, &settings, &sections)) return 1;

  const Kind kinds[] = {{"DVD", kDiscDvd, "pal-dvd", nullptr},
                        {"VCD", kDiscVcd, "pal-vcd", "vcd2"},
                        {"SVCD", kDiscSvcd, "pal-svcd", "svcd"}};
  bool allOk = true;
  for (const Kind& kind : kinds) {
    std::string lower = kind.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (wanted.find(lower) == std::string::npos) continue;
    // The pipeline's frames: each picture fitted into the 4:3 PAL frame of
    // the disc, made once before the rounds (our side fits its own).
    const char* frameSize = kind.disc == kDiscDvd ? "720:576" : kind.disc == kDiscSvcd ? "480:576" : "352:288";
    const fs::path frames = folder / (lower + "-frames.txt");
    {
      std::ofstream list(frames);
      for (int i = 0; i < count; ++i) {
        const fs::path frame = folder / (lower + "-frame" + std::to_string(i) + ".png");
        if (!vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i",
                                   (folder / ("slide" + std::to_string(i) + ".jpg")).string(), "-vf",
                                   std::string("scale=") + frameSize, frame.string()})) {
          std::fprintf(stderr, "ffmpeg could not prepare the frames\n");
          return 1;
        }
        list << "file '" << frame.string() << "'\nduration " << kSeconds << "\n";
      }
      list << "file '" << (folder / (lower + "-frame" + std::to_string(count - 1) + ".png")).string() << "'\n";
    }
    const fs::path mpeg = folder / (lower + "-peer.mpg");
    const fs::path dvdFolder = folder / "peer-dvd";
    std::ofstream(folder / "dvd.xml") << "<dvdauthor dest=\"" << dvdFolder.string()
                                      << "\"><vmgm/><titleset><titles><pgc><vob file=\"" << mpeg.string()
                                      << "\"/></pgc></titles></titleset></dvdauthor>\n";
    const fs::path image = folder / (kind.vcdType ? lower + "-peer.bin" : lower + "-peer.iso");

    Side ours, peer;
    auto runOurs = [&] {
      ours.size = RunOurs(kind.disc, package, folder / "ours");
      ours.ok = ours.ok && ours.size > 0;
    };
    auto runPeer = [&] {
      fs::remove_all(dvdFolder);
      bool ok = vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i",
                                      frames.string(), "-i", music.string(), "-target", kind.target, "-aspect", "4:3",
                                      "-t", std::to_string(count * kSeconds), mpeg.string()});
      if (ok && kind.vcdType) {
        ok = vmbbench::RunProgram({"sh", "-c",
                                   std::string("cd '") + folder.string() + "' && vcdimager -t " + kind.vcdType +
                                       " -l SLIDESHOW -c '" + lower + "-peer.cue' -b '" + image.string() + "' '" +
                                       mpeg.string() + "' >/dev/null 2>&1"});
      } else if (ok) {
        ok = vmbbench::RunProgram({"sh", "-c",
                                   "VIDEO_FORMAT=PAL dvdauthor -x '" + (folder / "dvd.xml").string() +
                                       "' >/dev/null 2>&1"}) &&
             vmbbench::RunProgram({"sh", "-c",
                                   "xorriso -as mkisofs -V SLIDESHOW -o '" + image.string() + "' '" +
                                       dvdFolder.string() + "' >/dev/null 2>&1"});
      }
      std::error_code ec;
      peer.size = ok ? fs::file_size(image, ec) : 0;
      peer.ok = peer.ok && peer.size > 0;
    };
    // Rounds alternate which side goes first.
    for (int r = 0; r < rounds; ++r) {
      if (r % 2 == 0) {
        ours.Time(runOurs);
        peer.Time(runPeer);
      } else {
        peer.Time(runPeer);
        ours.Time(runOurs);
      }
    }
    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) ratios.push_back(ours.wall[size_t(r)] / peer.wall[size_t(r)]);
    const char* peerName = kind.vcdType ? "ffmpeg + vcdimager" : "ffmpeg + dvdauthor + xorriso";
    std::printf("\n%d photos of %dx%d, %d s each, with music, to a PAL %s image (%d rounds)\n", count, kWidth,
                kHeight, kSeconds, kind.name, rounds);
    std::printf("  %-30s %s time min %7.2f  median %7.2f  max %7.2f s, %.2f cores, image %.1f MB\n",
                "ours (the wizard's run)", ours.ok ? "" : "FAILED", ours.Min(), ours.Median(), ours.Max(),
                ours.Cores(), double(ours.size) / 1e6);
    std::printf("  %-30s %s time min %7.2f  median %7.2f  max %7.2f s, %.2f cores, image %.1f MB\n", peerName,
                peer.ok ? "" : "FAILED", peer.Min(), peer.Median(), peer.Max(), peer.Cores(),
                double(peer.size) / 1e6);
    std::printf("  our time / pipeline's time (median of the rounds' ratios)  %6.2f\n", vmbbench::Median(ratios));
    std::printf("  our image size / pipeline's image size                      %6.2f\n",
                peer.size ? double(ours.size) / double(peer.size) : 0.0);
    allOk = allOk && ours.ok && peer.ok;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return allOk ? 0 : 1;
}
