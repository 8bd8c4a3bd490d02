// player_step [COUNT [ROUNDS]]: writes COUNT (default 12) 12-megapixel JPEGs,
// plays them as a show in the full-screen player and steps forward with the
// arrow key ROUNDS times (default 3) through the show, a second apart, then
// back through it once. Each step is timed from the key to the next slide
// painted on the screen. The slides hold still (an hour each) and cut
// without a cross-fade, so the time is the player's own work on the next
// picture. Prints the median, mean and slowest step each way and whether
// the forward median stays under 50 ms, and the machine's load average (on
// a shared machine the times follow it).

#include <turbojpeg.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

#include "VmbSlide/VmbSlide.h"
#include "platform/ui/Application.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kTargetMs = 50;

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

// A photo-like picture: gradients that change from slide to slide with a
// fine texture, so that the JPEGs are of a camera's size.
bool WritePhoto(const fs::path& path, int seedShift) {
  std::vector<uint8_t> rgb(size_t(kWidth) * kHeight * 3);
  uint32_t seed = 12345u + uint32_t(seedShift);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      seed = seed * 1664525u + 1013904223u;
      const int noise = int((seed >> 24) & 7) - 4;
      uint8_t* p = &rgb[(size_t(y) * kWidth + size_t(x)) * 3];
      p[0] = uint8_t(std::clamp((x + seedShift * 37) % kWidth * 255 / kWidth + noise, 0, 255));
      p[1] = uint8_t(std::clamp(y * 255 / kHeight + noise, 0, 255));
      p[2] = uint8_t(std::clamp(128 + noise + (seedShift * 11) % 100, 0, 255));
    }
  tjhandle tj = tjInitCompress();
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool ok = tjCompress2(tj, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0) == 0;
  if (ok) std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(out), std::streamsize(size));
  tjFree(out);
  tjDestroy(tj);
  return ok;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string a, b, c;
  in >> a >> b >> c;
  return a + " " + b + " " + c;
}

void Pump(int ms) {
  const auto until = Clock::now() + std::chrono::milliseconds(ms);
  while (Clock::now() < until) {
    while (wxTheApp->Pending()) wxTheApp->Dispatch();
    wxTheApp->ProcessIdle();
    usleep(2000);
  }
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  if (!getenv("DISPLAY") || !*getenv("DISPLAY")) {
    std::vector<std::string> args = {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 1920x1080x24", argv[0]};
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    std::vector<char*> a;
    for (auto& s : args) a.push_back(s.data());
    a.push_back(nullptr);
    execv(a[0], a.data());
    std::perror("xvfb-run");
    return 1;
  }
  const int count = argc > 1 ? std::max(2, std::atoi(argv[1])) : 12;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  char tmpl[] = "/tmp/vmb-player-step-XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  const fs::path dir = tmpl;
  setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);

  CSliderArray slides;
  for (int i = 0; i < count; ++i) {
    const fs::path p = dir / ("slide" + std::to_string(i) + ".jpg");
    if (!WritePhoto(p, i)) return 1;
    CSliderItem item;
    std::snprintf(item.m_szPath, sizeof item.m_szPath, "%s", p.c_str());
    item.m_nKind = SLIDE_KIND_PICTURE;
    slides.fnAdd(item);
  }
  CSliderData settings;
  settings.m_nInterval = SS_MAX_INTERVAL;
  settings.m_nTransition = SS_TRANSITION_NONE;
  settings.m_bLoop = 1;
  settings.m_bFitToScreen = 1;

  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "cannot start wxWidgets\n");
    return 1;
  }
  platform::ui::StartMessageLayer();
  SSData data{};
  data.m_dw[0] = sizeof data;
  HSSPLAY play = nullptr;
  if (!vmbSSPlayInit(&slides, &settings, nullptr, &data, &play) || !vmbSSPlayAction(play, 0, 0, 0)) {
    std::fprintf(stderr, "the player did not start\n");
    return 1;
  }
  Pump(1500);  // full screen and the first slide
  wxWindow* player = wxTopLevelWindows.empty() ? nullptr : wxTopLevelWindows.GetFirst()->GetData();
  if (!player) return 1;
  // Without a window manager (xvfb-run) full screen does not take the whole
  // display: the window is given it.
  const wxSize display = wxGetDisplaySize();
  if (player->GetSize() != display) {
    player->SetSize(0, 0, display.x, display.y);
    Pump(1500);
  }
  std::printf("player window %dx%d, %d slides of %dx%d\n", player->GetClientSize().x, player->GetClientSize().y,
              count, kWidth, kHeight);

  // Forward steps a second apart (the shortest time a show gives a slide):
  // the next slide was made while this one showed. Backward steps go
  // against the read-ahead: their slide is made at once.
  const auto stepTimes = [&](int keyCode, int n) {
    std::vector<double> steps;
    for (int i = 0; i < n; ++i) {
      Pump(1000);
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      key.m_keyCode = keyCode;
      key.SetEventObject(player);
      const auto t0 = Clock::now();
      player->GetEventHandler()->ProcessEvent(key);
      player->Update();  // the paint of the new slide
      steps.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    std::sort(steps.begin(), steps.end());
    return steps;
  };
  const std::vector<double> forward = stepTimes(WXK_RIGHT, rounds * count);
  const std::vector<double> backward = stepTimes(WXK_LEFT, count - 1);
  vmbSSPlayEnd(play);
  Pump(200);

  const auto print = [](const char* what, const std::vector<double>& sorted) {
    const double mean = std::accumulate(sorted.begin(), sorted.end(), 0.0) / double(sorted.size());
    std::printf("%s: %zu steps, median %.1f ms, mean %.1f ms, slowest %.1f ms\n", what, sorted.size(),
                sorted[sorted.size() / 2], mean, sorted.back());
  };
  print("forward (made ahead)", forward);
  print("backward (made at once)", backward);
  const double median = forward[forward.size() / 2];
  std::printf("target: forward median under %.0f ms: %s\n", kTargetMs, median < kTargetMs ? "met" : "NOT met");
  std::printf("load average: %s\n", LoadAverage().c_str());
  wxEntryCleanup();
  std::error_code ec;
  fs::remove_all(dir, ec);
  return 0;
}
