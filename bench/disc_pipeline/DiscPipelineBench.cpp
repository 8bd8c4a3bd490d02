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
// the image sizes (for our DVD also where its titles start: the sectors in
// front of the title area are kept for the navigation of later sessions),
// the cores each side kept busy (its processor time over its wall time,
// children included) and the ratios, each named by what it divides.
//
//   disc_pipeline_bench [photos=200] [rounds=3] [kinds=dvd,vcd,svcd]

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "bench/DiscWizardRun.h"

namespace fs = std::filesystem;
using namespace vmbbench::discwizard;

namespace {

constexpr int kSeconds = 3;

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

// Where the title data of a DVD image starts (its first title VOB, from
// isoinfo's listing), in MB; 0 when it cannot be told.
double TitleAreaStart(const std::string& image) {
  std::string listing;
  if (!vmbbench::RunProgramOutput({"isoinfo", "-l", "-i", image}, listing)) return 0;
  std::smatch at;
  if (!std::regex_search(listing, at, std::regex(R"(\[\s*(\d+)\s+\d+\]\s+VTS_01_1\.VOB)"))) return 0;
  return std::stod(at[1]) * 2048 / 1e6;
}

struct Kind {
  const char* name;
  int disc;
  const char* target;  // ffmpeg's
  const char* vcdType;  // vcdimager's; null for the DVD
};

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // rows show as they come, also into a file
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::string wanted = argc > 3 ? argv[3] : "dvd,vcd,svcd";
  const fs::path folder = vmbbench::MakeScratchFolder("disc-pipeline-bench");
  if (folder.empty()) return 1;
  CoInitialize(nullptr);
  if (!RegisterDiscServers()) return 1;

  std::printf("making %d pictures of %dx%d and %d s of music...\n", count, kWidth, kHeight, count * kSeconds);
  const std::string package = MakeShow(folder, count, kSeconds);
  if (package.empty()) return 1;
  const fs::path music = folder / "music.wav";

  const Kind kinds[] = {{"DVD", vmbwvcd::kDiscDvd, "pal-dvd", nullptr},
                        {"VCD", vmbwvcd::kDiscVcd, "pal-vcd", "vcd2"},
                        {"SVCD", vmbwvcd::kDiscSvcd, "pal-svcd", "svcd"}};
  bool allOk = true;
  for (const Kind& kind : kinds) {
    std::string lower = kind.name;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (wanted.find(lower) == std::string::npos) continue;
    // The pipeline's frames: each picture fitted into the 4:3 PAL frame of
    // the disc, made once before the rounds (our side fits its own).
    const char* frameSize = kind.disc == vmbwvcd::kDiscDvd    ? "720:576"
                            : kind.disc == vmbwvcd::kDiscSvcd ? "480:576"
                                                              : "352:288";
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
    double titleStart = 0;  // where our DVD's title data starts, in MB
    auto runOurs = [&] {
      ours.size = RunWizard(kind.disc, package, folder / "ours", true, [&](const std::string& image) {
        if (!kind.vcdType) titleStart = TitleAreaStart(image);
      });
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
    if (titleStart > 0)
      std::printf("  %-30s titles start at %.1f MB (before them: navigation, room kept for later sessions)\n",
                  "", titleStart);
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
