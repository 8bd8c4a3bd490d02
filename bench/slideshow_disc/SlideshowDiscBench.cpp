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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/BenchCommon.h"
#include "bench/DiscWizardRun.h"

namespace fs = std::filesystem;
using namespace vmbbench::discwizard;

namespace {

constexpr int kSeconds = 3;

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

// One Start of the wizard on a fresh work folder, making a DVD of stills
// or of a motion title; the image's size, or 0.
uintmax_t RunOurs(const std::string& package, const fs::path& root, bool stills) {
  return RunWizard(vmbwvcd::kDiscDvd, package, root, stills, [](const std::string& image) {
    if (g_listImage) PrintLargestInImage(image, 6);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const fs::path folder = vmbbench::MakeScratchFolder("slideshow-disc-bench");
  if (folder.empty()) return 1;
  CoInitialize(nullptr);
  if (!RegisterDiscServers()) return 1;

  std::printf("making %d pictures of %dx%d and %d s of music...\n", count, kWidth, kHeight, count * kSeconds);
  const std::string package = MakeShow(folder, count, kSeconds);
  if (package.empty()) return 1;
  const fs::path music = folder / "music.wav";
  std::ofstream list(folder / "frames.txt");
  for (int i = 0; i < count; ++i) {
    const fs::path picture = folder / ("slide" + std::to_string(i) + ".jpg");
    const fs::path frame = folder / ("frame" + std::to_string(i) + ".png");
    // The pipeline's frames: the picture fitted into the 4:3 PAL frame, made once.
    if (!vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", picture.string(), "-vf",
                               "scale=720:576,setsar=16/15", frame.string()})) {
      std::fprintf(stderr, "ffmpeg could not prepare the frames\n");
      return 1;
    }
    list << "file '" << frame.string() << "'\nduration " << kSeconds << "\n";
  }
  list << "file '" << (folder / ("frame" + std::to_string(count - 1) + ".png")).string() << "'\n";
  list.close();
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
