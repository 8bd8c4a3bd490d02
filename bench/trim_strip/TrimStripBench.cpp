// The clip strip of the trim dialog with 200 clips of a 400-frame video made
// with ffmpeg (a different colour every 20 frames): the dialog is shown
// without its modal loop; the strip is drawn once so that every thumbnail
// is read and converted (untimed), then scrolled one clip per frame to the
// end and back. Each frame's time runs from the scroll to the end of the
// window's paint. Prints the median, the 95th percentile and the worst
// against 10 ms.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/init.h>

#include "ClipListPanel.h"
#include "CutDialog.h"
#include "klcutcf/CutDocument.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClips = 200;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

class BenchApp : public wxApp {
 public:
  bool OnInit() override { return true; }
};

bool MakeVideo(const fs::path& path) {
  const std::string command =
      "ffmpeg -v error -y -f lavfi -i \"testsrc2=s=160x120:r=30:d=13.4\" -vf \"hue=h=t*90\" -c:v mpeg4 -q:v 4 \"" +
      path.string() + "\"";
  return std::system(command.c_str()) == 0 && fs::exists(path);
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BenchApp);

int main(int argc, char** argv) {
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "no display: run under testing/with-own-display\n");
    return 1;
  }
  wxTheApp->CallOnInit();
  const fs::path dir = fs::temp_directory_path() / ("vmb-trimstrip-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path video = dir / "strip.avi";
  if (!MakeVideo(video)) {
    std::fprintf(stderr, "ffmpeg could not make the video\n");
    return 1;
  }
  klcutcf::CCutDocument doc;
  if (!doc.Open(video.string(), 0, 2 * kClips * 2 - 1, 0, "")) {
    std::fprintf(stderr, "the video cannot be opened\n");
    return 1;
  }
  // Clips [4k, 4k + 1]: apart, so none joins its neighbour.
  for (int k = 0; k < kClips; ++k) doc.Marks().AddClip(4 * k, 4 * k + 1);
  auto* dialog = new klcutcf::ui::CCutDialog(nullptr, doc);
  dialog->Show();
  wxYield();
  klcutcf::ui::CClipListWnd& strip = *dialog->ClipList()->Strip();
  std::printf("strip %d x %d, %d clips\n", strip.GetClientSize().x, strip.GetClientSize().y, strip.GetItemCount());
  // Every thumbnail once, untimed.
  for (int k = 0; k < strip.GetItemCount(); ++k) {
    strip.ScrollToItem(k);
    strip.Update();
  }
  std::vector<double> frames;
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < strip.GetItemCount(); ++i) {
      const int k = pass == 0 ? i : strip.GetItemCount() - 1 - i;
      const Clock::time_point t0 = Clock::now();
      strip.ScrollToItem(k);
      strip.Refresh(false);
      strip.Update();
      frames.push_back(Ms(Clock::now() - t0));
    }
  }
  std::sort(frames.begin(), frames.end());
  const double median = frames[frames.size() / 2];
  const double p95 = frames[std::min(frames.size() - 1, frames.size() * 95 / 100)];
  std::printf("strip repaint while scrolling: %zu frames, median %.2f ms, 95th percentile %.2f ms, worst %.2f ms "
              "(target 10 ms: %s)\n",
              frames.size(), median, p95, frames.back(), p95 < 10.0 ? "met" : "missed");
  dialog->Destroy();
  wxYield();
  fs::remove_all(dir);
  wxEntryCleanup();
  return 0;
}
