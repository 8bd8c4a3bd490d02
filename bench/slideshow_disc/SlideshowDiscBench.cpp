// A slideshow of generated pictures (3 s each) with music made into a PAL
// DVD image, two ways, in alternating rounds:
// - ours: the disc wizard's run as Start runs it, without its window: the
//   sound rendered by the slideshow library, the disc project filled with
//   an image title over the slide document, the DVD compiler writing the
//   image (the burn that follows is answered at once);
// - the pipeline: ffmpeg coding the same pictures, already fitted to the
//   DVD frame, and the music as DVD MPEG-2 (-target pal-dvd), dvdauthor
//   making the title and "xorriso -as mkisofs" the image (its mkisofs takes
//   no -dvd-video: an ISO 9660 image of the folder).
// Like for like, ours makes the same disc as the pipeline: a motion title
// (the show rendered to MPEG-2 video). Ours is also run making its disc of
// stills (each slide one still picture, the sound apart), which the
// pipeline does not make; that one is reported alone, with what its image
// holds. Each run prints its image's size beside its time; times and cores
// used are min / median / max of the rounds.
//
//   slideshow_disc_bench [slides=100] [rounds=5]
//
// Target: our time at most 1.2 times the pipeline's.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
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

constexpr int kWidth = 1600, kHeight = 1200;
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
    if (!stills) {
      wvcd::FillVideoProject(center, m_work.Mpeg().Path());
      return;
    }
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
  // The image's file is the compiler's own (Burner is no image file drive).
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
  bool stills = true;  // a disc of stills, else the rendered motion title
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

// A blank DVD in one drive; the burn ends as soon as it is asked for.
class Burner final : public IWvcdBurner {
 public:
  explicit Burner(Page& page) : m_page(page) {}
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
  bool IsDVDMedia() override { return true; }
  bool IsDVDPlusRW() override { return false; }
  bool IsBlankDisc() override { return true; }
  bool IsErasableDisc() override { return false; }
  bool HasBufferUnderRunFree() override { return false; }
  bool HasWriteTestBeforeRecording() override { return false; }
  bool HasLeaveDiscOpen() override { return false; }
  bool HasLeaveCDXADiscOpen() override { return false; }
  bool HasEraseDiscFunction() override { return false; }
  HRESULT GetFreeCapacity(DWORD* sectors) override {
    *sectors = 2298496;
    return S_OK;
  }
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
  bool IsImageFileDrive() override { return false; }
  HRESULT SetImageFile(const std::string&, bool) override { return S_OK; }

  std::string image;

 private:
  Page& m_page;
  burnhub::CBurnDevUIParam m_params;
};

bool g_listImage = false;  // our next run lists its image's largest files

// The largest files inside an ISO image (xorriso's listing), largest first.
void PrintLargestInImage(const std::string& iso, size_t count) {
  std::string out;
  if (iso.empty() || !vmbbench::RunProgramOutput({"xorriso", "-indev", iso, "-find", "/", "-type", "f", "-exec",
                                                  "lsdl"},
                                                 out))
    return;
  std::vector<std::pair<unsigned long long, std::string>> files;
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = std::min(out.find('\n', at), out.size());
    const std::string line = out.substr(at, end - at);
    at = end + 1;
    // "-rw-r--r-- 1 0 0 SIZE DATE 'PATH'": the fifth field is the size.
    char mode[16];
    unsigned links = 0, user = 0, group = 0;
    unsigned long long size = 0;
    if (std::sscanf(line.c_str(), "%15s %u %u %u %llu", mode, &links, &user, &group, &size) == 5)
      files.emplace_back(size, line.substr(std::min(line.find('\''), line.size())));
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < files.size() && i < count; ++i)
    std::printf("    %8.1f MB  %s\n", double(files[i].first) / 1e6, files[i].second.c_str());
}

// The largest files a run left in its work folder, largest first, to show
// what the image is made of.
void PrintLargestFiles(const fs::path& root, size_t count) {
  std::vector<std::pair<uintmax_t, fs::path>> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file(ec)) files.emplace_back(it->file_size(ec), it->path());
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t i = 0; i < files.size() && i < count; ++i)
    std::printf("    %8.1f MB  %s\n", double(files[i].first) / 1e6, fs::relative(files[i].second, root, ec).c_str());
}

// One Start of the wizard on a fresh work folder, making a disc of stills
// or a motion title; the image's size, or 0.
uintmax_t RunOurs(const std::string& package, const fs::path& root, bool stills) {
  fs::remove_all(root);
  fs::create_directories(root);
  wvcd::CWizardSlideLibrary slides;
  CWvcdWorkArea work;
  Page page(slides, work);
  page.stills = stills;
  Callback callback(page);
  Burner burner(page);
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
    s.discKind = kDiscDvd;
    s.tvSystem = kTvPal;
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
    std::error_code ec;
    if (rested && !page.failed && !burner.image.empty()) size = fs::file_size(burner.image, ec);
    if (size && g_listImage) PrintLargestInImage(burner.image, 6);
    if (!size) std::fprintf(stderr, "the run failed (compile result %08X)\n", unsigned(run.LastCompileResult()));
    run.EndRenderHandle();
  }
  page.center->Release();
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const fs::path folder = vmbbench::MakeScratchFolder("slideshow-disc-bench");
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
  std::ofstream list(folder / "frames.txt");
  for (int i = 0; i < count; ++i) {
    const fs::path picture = folder / ("slide" + std::to_string(i) + ".jpg");
    const fs::path frame = folder / ("frame" + std::to_string(i) + ".png");
    if (!WritePicture(picture, i)) return 1;
    // The pipeline's frames: the picture fitted into the 4:3 PAL frame, made once.
    if (!vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", picture.string(), "-vf",
                               "scale=720:576,setsar=16/15", frame.string()})) {
      std::fprintf(stderr, "ffmpeg could not prepare the frames\n");
      return 1;
    }
    list << "file '" << frame.string() << "'\nduration " << kSeconds << "\n";
    CSliderItem item;
    std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", picture.c_str());
    item.m_nDuration = kSeconds;
    slides.fnAdd(item);
    auto* covered = new CBgSlideData;
    covered->Init(i, 0);
    section->AddBgSlideData(covered);
  }
  list << "file '" << (folder / ("frame" + std::to_string(count - 1) + ".png")).string() << "'\n";
  list.close();
  CSSAudioSectionArray sections;
  sections.Add(section);
  const std::string package = (folder / "show.kes").string();
  if (!vmbSaveSlideFile(package.c_str(), &slides, &settings, &sections)) return 1;
  std::ofstream(folder / "dvd.xml") << "<dvdauthor dest=\"" << (folder / "peer-dvd").string()
                                    << "\"><vmgm/><titleset><titles><pgc><vob file=\""
                                    << (folder / "peer.mpg").string() << "\"/></pgc></titles></titleset></dvdauthor>\n";

  uintmax_t oursSize = 0, stillsSize = 0, peerSize = 0;
  bool peerOk = true;
  auto pipeline = [&] {
    fs::remove_all(folder / "peer-dvd");
    const std::string iso = (folder / "peer.iso").string();
    peerOk = vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i",
                                   (folder / "frames.txt").string(), "-i", music.string(), "-target", "pal-dvd",
                                   "-aspect", "4:3", "-t", std::to_string(count * kSeconds), "-acodec", "mp2",
                                   "-ab", "224k", (folder / "peer.mpg").string()}) &&
             vmbbench::RunProgram({"sh", "-c",
                                   "VIDEO_FORMAT=PAL dvdauthor -x '" + (folder / "dvd.xml").string() +
                                       "' >/dev/null 2>&1"}) &&
             vmbbench::RunProgram({"sh", "-c",
                                   "xorriso -as mkisofs -V SLIDESHOW -o '" + iso + "' '" +
                                       (folder / "peer-dvd").string() + "' >/dev/null 2>&1"}) &&
             peerOk;
    std::error_code ec;
    peerSize = peerOk ? fs::file_size(iso, ec) : 0;
  };
  std::printf("\n%d slides of %dx%d, %d s each, with music, to a PAL DVD image; %d rounds, each side on "
              "cores %s\n",
              count, kWidth, kHeight, kSeconds, rounds, vmbbench::CoresUsed().c_str());
  const vmbbench::AlternatedTimings motion = vmbbench::AlternateTimed(
      rounds, [&] { oursSize = RunOurs(package, folder / "ours", false); }, false, pipeline, true);
  std::printf("\nthe same disc: a 25 fps MPEG-2 title of the show\n");
  vmbbench::PrintTimings(std::string("ours (the wizard's run, motion)") + (oursSize ? "" : " FAILED"), motion.a);
  std::printf("  %-44s image %.1f MB, of which (an untimed run):\n", "", double(oursSize) / 1e6);
  g_listImage = true;
  RunOurs(package, folder / "ours", false);
  g_listImage = false;
  vmbbench::PrintTimings(std::string("ffmpeg + dvdauthor + xorriso") + (peerOk ? "" : " FAILED"), motion.b);
  std::printf("  %-44s image %.1f MB\n", "", double(peerSize) / 1e6);
  PrintLargestFiles(folder / "peer-dvd", 4);
  vmbbench::PrintRatio("ours", motion.a, "pipeline", motion.b);
  std::printf("  (target: at most 1.2)\n");

  std::vector<vmbbench::Timing> stills;
  for (int r = 0; r < rounds; ++r)
    stills.push_back(vmbbench::TimeWithProcessor([&] { stillsSize = RunOurs(package, folder / "stills", true); },
                                                 false));
  std::printf("\nours alone: the disc of stills (one still a slide, the sound apart; the pipeline makes none)\n");
  vmbbench::PrintTimings(std::string("ours (the wizard's run, stills)") + (stillsSize ? "" : " FAILED"), stills);
  std::printf("  %-44s image %.1f MB, of which (an untimed run):\n", "", double(stillsSize) / 1e6);
  g_listImage = true;
  RunOurs(package, folder / "stills", true);
  std::error_code ec;
  fs::remove_all(folder, ec);
  return oursSize && stillsSize && peerOk ? 0 : 1;
}
