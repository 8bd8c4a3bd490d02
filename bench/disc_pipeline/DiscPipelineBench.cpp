// A show of generated photos (3 s each) with music made into a PAL DVD,
// Video CD and Super Video CD image, two ways, in alternating rounds on the
// same cores, both making the same disc: one motion title, the show coded
// as MPEG video with its music:
// - ours: the disc wizard's run as Start runs it, without its window: the
//   show rendered by the slideshow library to the disc's MPEG title, the
//   disc project filled with it, the disc's compiler writing the image (the
//   burn that follows is answered at once);
// - the pipeline: ffmpeg fitting the same pictures to the frame and coding
//   them, shown for their 3 s each, with the music (-target pal-dvd,
//   pal-vcd or pal-svcd), then dvdauthor and "xorriso -as mkisofs" for the
//   DVD, vcdimager (-t vcd2 or svcd, BIN and cue sheet) for the CDs. The
//   fitting is inside each of its rounds, as ours fits its own pictures in
//   its rounds.
// For each disc: the time of each side (min, median, max over the rounds),
// the image sizes (for our DVD also where its titles start: the sectors in
// front of the title area are kept for the navigation of later sessions),
// the cores each side kept busy (its processor time over its wall time,
// children included) and the ratio of the times, named by what it divides.
// Our disc of stills (each slide one still picture), which the pipeline
// does not make, is timed alone after the rounds with "stills" as fourth
// argument.
//
//   disc_pipeline_bench [photos=200] [rounds=3] [kinds=dvd,vcd,svcd] [stills]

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
  const bool alsoStills = argc > 4 && std::string(argv[4]) == "stills";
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
    if (("," + wanted + ",").find("," + lower + ",") == std::string::npos) continue;
    // The pipeline's pictures, each fitted into the 4:3 PAL frame of the
    // disc by ffmpeg's scaler as it codes them (our side fits its own).
    const char* frameSize = kind.disc == vmbwvcd::kDiscDvd    ? "720:576"
                            : kind.disc == vmbwvcd::kDiscSvcd ? "480:576"
                                                              : "352:288";
    const fs::path frames = folder / (lower + "-frames.txt");
    {
      std::ofstream list(frames);
      auto slide = [&](int i) { return (folder / ("slide" + std::to_string(i) + ".jpg")).string(); };
      for (int i = 0; i < count; ++i) list << "file '" << slide(i) << "'\nduration " << kSeconds << "\n";
      list << "file '" << slide(count - 1) << "'\n";
    }
    const fs::path mpeg = folder / (lower + "-peer.mpg");
    const fs::path dvdFolder = folder / "peer-dvd";
    std::ofstream(folder / "dvd.xml") << "<dvdauthor dest=\"" << dvdFolder.string()
                                      << "\"><vmgm/><titleset><titles><pgc><vob file=\"" << mpeg.string()
                                      << "\"/></pgc></titles></titleset></dvdauthor>\n";
    const fs::path image = folder / (kind.vcdType ? lower + "-peer.bin" : lower + "-peer.iso");

    uintmax_t oursSize = 0, peerSize = 0, stillsSize = 0;
    bool oursOk = true, peerOk = true;
    double titleStart = 0;  // where our DVD's title data starts, in MB
    auto runOurs = [&](bool stills, uintmax_t& size) {
      size = RunWizard(kind.disc, package, folder / "ours", stills, [&](const std::string& image) {
        if (!kind.vcdType) titleStart = TitleAreaStart(image);
      });
      return size > 0;
    };
    auto runPeer = [&] {
      fs::remove_all(dvdFolder);
      bool ok = vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "concat", "-safe", "0", "-i",
                                      frames.string(), "-i", music.string(), "-vf", std::string("scale=") + frameSize,
                                      "-target", kind.target, "-aspect", "4:3",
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
      peerSize = ok ? fs::file_size(image, ec) : 0;
      peerOk = peerOk && peerSize > 0;
    };
    const std::string peerName = kind.vcdType ? "ffmpeg + vcdimager" : "ffmpeg + dvdauthor + xorriso";
    const std::vector<vmbbench::Contender> sides = {
        {"ours (the wizard's run, motion title)", [&] { oursOk = runOurs(false, oursSize) && oursOk; }, true},
        {peerName, runPeer, true}};
    vmbbench::PrintHeading(std::to_string(count) + " photos of " + std::to_string(kWidth) + "x" +
                               std::to_string(kHeight) + ", " + std::to_string(kSeconds) +
                               " s each, with music, to a PAL " + kind.name + " image with one motion title",
                           rounds);
    const auto times = vmbbench::RunInTurn(rounds, sides);
    vmbbench::PrintRounds(sides, times);
    std::printf("  image: ours %.1f MB%s, %s %.1f MB%s; our size / the pipeline's %.2f\n", double(oursSize) / 1e6,
                oursOk ? "" : " (FAILED)", peerName.c_str(), double(peerSize) / 1e6, peerOk ? "" : " (FAILED)",
                peerSize ? double(oursSize) / double(peerSize) : 0.0);
    if (titleStart > 0)
      std::printf("  our titles start at %.1f MB (before them: navigation, room kept for later sessions)\n",
                  titleStart);
    if (alsoStills) {
      bool stillsOk = true;
      std::vector<vmbbench::Timing> alone;
      for (int r = 0; r < rounds; ++r)
        alone.push_back(vmbbench::TimeRound({"", [&] { stillsOk = runOurs(true, stillsSize) && stillsOk; }, true}));
      vmbbench::PrintTimings(std::string("ours, a disc of stills (no peer)") + (stillsOk ? "" : " (FAILED)"), alone);
      std::printf("  image of stills: %.1f MB\n", double(stillsSize) / 1e6);
    }
    allOk = allOk && oursOk && peerOk;
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
  return allOk ? 0 : 1;
}
