// Compiles a disc project of video titles and two still menus into a DVD
// image: ours through the disc compiler and the recorder's authoring engine;
// the peer multiplexes the clip with ffmpeg's DVD muxer, makes the menu
// VOBs with ffmpeg, authors an equivalent description with dvdauthor (its
// menus without highlights: dvdauthor takes buttons only with a subpicture
// overlay) and makes the image with xorriso. The two run in turn, the one
// that goes first changing each round; outputs are removed after each run
// and not timed. Prints the median seconds and ours over theirs (the target
// is at most 1.2).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "ContentCenter.h"
#include "GeneratedPhoto.h"
#include "bench/BenchCommon.h"
#include "dvd/DvdRecorderEngine.h"
#include "dvd/KLXDVDDiscCompiler.h"

namespace fs = std::filesystem;
using namespace discplan;

namespace {

// Both CompileOurs and CompilePeer loop over this count, so the two discs hold the same number of
// menus; the buttons a menu gets follow from it too.
constexpr int kMenus = 2;

// The fallback stands in for a variable that is unset, empty, zero, negative or does not begin
// with a number. Trailing text is ignored, so "12abc" gives 12.
long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  const long value = text && *text ? std::strtol(text, nullptr, 10) : fallback;
  return value > 0 ? value : fallback;
}

// A 24-bit bottom-up BMP of a generated photo.
bool WriteBmp(const fs::path& path, int w, int h) {
  const auto photo = kdvdrec_test::GeneratedPhoto(w, h, 7);
  // Rows are padded to a multiple of four bytes, as BMP requires: 5 pixels take 15 bytes and get a
  // stride of 16, while 720 pixels take 2160 and need no padding.
  const int stride = (w * 3 + 3) & ~3;
  const auto size = static_cast<std::uint32_t>(54 + stride * h);
  // Zero filling matters, since the row padding and every header field not set below rely on it.
  std::vector<std::uint8_t> b(size, 0);
  // Writes the low byte first whatever the host's byte order.
  auto put32 = [&](size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  // The pixels start after the 14-byte file header and the 40-byte info header.
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) {
      // Row 0 of the file is the bottom of the picture, so for a height of 576 it comes from photo
      // row 575.
      const std::uint8_t* p = photo.data() + (static_cast<size_t>(h - 1 - r) * w + x) * 3;
      std::uint8_t* q = b.data() + 54 + static_cast<size_t>(r) * stride + x * 3;
      // BMP stores blue, green, red, hence the swap of the first and third bytes.
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  // A failed open or write leaves the stream in an error state, which turns into false here.
  return static_cast<bool>(out);
}

bool CompileOurs(const fs::path& video, const fs::path& audio, const fs::path& menu, int titles,
                 const fs::path& image, const fs::path& work) {
  KXContentCenter* centre = new KXContentCenter;
  centre->AddRef();
  IKXContentCenterEdit* edit = nullptr;
  centre->QueryInterface(IID_IKXContentCenterEdit, reinterpret_cast<void**>(&edit));
  // From here the edit interface's reference keeps the centre alive, until it is released at the
  // end.
  centre->Release();
  IKXContent* content = nullptr;
  edit->GetContent(&content);
  // Keeps one reference to each title and menu until Compile has returned.
  std::vector<IUnknown*> held;
  std::vector<GUID> titleGuids(static_cast<size_t>(titles));
  for (int t = 0; t < titles; ++t) {
    IKXVideoTitle* title = nullptr;
    edit->NewVideoTitle(&title, &titleGuids[static_cast<size_t>(t)]);
    title->SetFile(video.c_str(), 0, 0, 0, 0);
    title->SetAudio(audio.c_str(), 0, 0);
    held.push_back(title);
  }
  // Fifteen buttons a menu, each playing a title.
  const int perMenu = (titles + kMenus - 1) / kMenus;
  for (int m = 0; m < kMenus; ++m) {
    IKXMenu* item = nullptr;
    edit->NewMenu(&item, nullptr);
    item->SetStillImage(menu.c_str());
    held.push_back(item);
    auto* buttons = AskRaw<IKXButtonList>(item, IID_IKXButtonList);
    // The second condition cuts the last menu short when the titles do not divide evenly: 31
    // titles give 16 a menu, and the second menu stops after 15.
    for (int b = 0; b < perMenu && m * perMenu + b < titles; ++b) {
      // Three columns, filled row by row. Button 14 falls in column 2, row 4, and covers x 460 to
      // 640 and y 420 to 490, still inside a 720x576 picture.
      const LONG x = 60 + (b % 3) * 200, y = 60 + (b / 3) * 90;
      buttons->AddButton(x, x + 180, y, y + 70, 0, 0, 0, 0, 0, nullptr);
      IKXButton* button = nullptr;
      buttons->GetButton(b, &button);
      // The sixth byte is the title number counted from one, running on across the menus: with 15
      // buttons a menu, the first button of the second menu gets 16.
      const BYTE jump[8] = {0x30, 0x02, 0, 0, 0, static_cast<BYTE>(m * perMenu + b + 1), 0, 0};
      AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand)->SetCommand(jump);
    }
  }
  auto* engine = new DvdRecorderEngine((work / "engine").string());
  engine->AddRef();
  auto* compiler = new KLXDVDDiscCompiler;
  compiler->AddRef();
  compiler->Inner().Core().UseEngine(engine, engine);
  // Our reference goes before Compile runs, which relies on the compiler's core holding its own.
  engine->Release();
  const HRESULT hr = compiler->Compile(content, nullptr, 0, "PROJECT", (work / "folder").c_str(), image.c_str(),
                                       nullptr, 0, 0, nullptr);
  // The releases come before the result is looked at, so a failed compile gives up the same
  // references as a good one.
  compiler->Release();
  for (IUnknown* u : held) u->Release();
  edit->Clear();
  content->Release();
  edit->Release();
  if (FAILED(hr)) std::fprintf(stderr, "compile: 0x%08X\n", static_cast<unsigned>(hr));
  return SUCCEEDED(hr);
}

bool CompilePeer(const fs::path& video, const fs::path& audio, const fs::path& menu, int titles,
                 const fs::path& image, const fs::path& work) {
  const fs::path film = work / "film.vob", menuVob = work / "menu.vob", disc = work / "disc";
  const fs::path xml = work / "disc.xml";
  {
    // The inner scope closes the stream, so the description is fully on disk before dvdauthor
    // reads it.
    std::ofstream out(xml);
    out << "<dvdauthor dest=\"" << disc.string() << "\"><vmgm><menus>";
    for (int m = 0; m < kMenus; ++m) {
      out << "<pgc><pre>g2 = 0; g3 = 0; g4 = 0;</pre><vob file=\"" << menuVob.string()
          << "\" pause=\"inf\"/><post>jump title 1;</post></pgc>";
    }
    out << "</menus></vmgm><titleset><titles>";
    for (int t = 0; t < titles; ++t) {
      // Titles count from one, so title t + 1 jumps to t + 2: with 30 titles the first goes to
      // title 2, and the last returns to the menu.
      out << "<pgc><vob file=\"" << film.string() << "\"/><post>" << (t + 1 < titles ? "jump title " : "call vmgm menu 1")
          << (t + 1 < titles ? std::to_string(t + 2) : std::string()) << ";</post></pgc>";
    }
    out << "</titles></titleset></dvdauthor>\n";
  }
  // dvdauthor takes its video format from this environment variable.
  setenv("VIDEO_FORMAT", "PAL", 1);
  // Each step needs the output of the one before, so the chain stops at the first failure. The
  // clip is multiplexed once, without encoding, and that one VOB serves every title; only the menu
  // picture is encoded, as one second of video. The shell is there to silence dvdauthor.
  return vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", video.string(), "-i", audio.string(),
                               "-map", "0:v", "-map", "1:a", "-c", "copy", "-f", "dvd", film.string()}) &&
         vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-loop", "1", "-i", menu.string(), "-t",
                               "1", "-vf", "scale=720:576,fps=25,setdar=4/3", "-c:v", "mpeg2video", "-b:v", "6M", "-f", "dvd",
                               menuVob.string()}) &&
         vmbbench::RunProgram({"sh", "-c", "dvdauthor -x '" + xml.string() + "' >/dev/null 2>&1"}) &&
         vmbbench::RunProgram({"xorriso", "-as", "mkisofs", "-quiet", "-V", "PROJECT", "-o", image.string(),
                               disc.string()});
}

}  // namespace

int main(int argc, char** argv) {
  // An argument that is zero, negative or no number becomes 1 second, unlike the environment
  // variable, which then falls back to 10.
  const long seconds = argc > 1 ? std::max(1L, std::strtol(argv[1], nullptr, 10))
                                : EnvNumber("DISC_COMPILE_SECONDS", 10);
  const int titles = static_cast<int>(EnvNumber("DISC_COMPILE_TITLES", 30));
  const int rounds = static_cast<int>(EnvNumber("DISC_COMPILE_ROUNDS", 3));
  const fs::path scratch = vmbbench::MakeScratchFolder("bench-disc-compile");
  if (scratch.empty()) return 1;
  const fs::path video = scratch / "v.m2v", audio = scratch / "a.ac3", menu = scratch / "menu.bmp";
  const std::string n = std::to_string(seconds);
  // One ffmpeg run writes both streams at the same length. They are made once, before the rounds,
  // so both sides work from identical input.
  if (!vmbbench::RunProgram({"ffmpeg", "-nostdin", "-v", "error", "-y", "-threads", "2", "-f", "lavfi", "-i",
                             "testsrc2=size=720x576:rate=25:duration=" + n, "-c:v", "mpeg2video", "-g", "12", "-bf",
                             "2", "-b:v", "6M", "-maxrate", "8M", "-bufsize", "1835k", "-aspect", "4:3", "-f",
                             "mpeg2video", video.string(), "-f", "lavfi", "-i", "sine=duration=" + n, "-ar", "48000",
                             "-ac", "2", "-c:a", "ac3", "-b:a", "192k", audio.string()}) ||
      !WriteBmp(menu, 720, 576)) {
    std::fprintf(stderr, "the streams cannot be made\n");
    return 1;
  }
  double load[3] = {};
  if (::getloadavg(load, 3) == 3) std::printf("load average: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
  const fs::path ours = scratch / "ours.iso", peer = scratch / "peer.iso";
  bool oursOk = true, peerOk = true;
  const vmbbench::Alternated t = vmbbench::Alternate(
      rounds,
      [&] {
        const fs::path work = scratch / "ours-work";
        fs::create_directories(work);
        // The compile stands left of && so that it runs in every round; the other way round, one
        // failure would skip all later compiles. An earlier failure still sticks in the flag.
        oursOk = CompileOurs(video, audio, menu, titles, ours, work) && oursOk;
        std::error_code ec;
        fs::remove(ours, ec);
        fs::remove_all(work, ec);
      },
      [&] {
        const fs::path work = scratch / "peer-work";
        fs::create_directories(work);
        peerOk = CompilePeer(video, audio, menu, titles, peer, work) && peerOk;
        std::error_code ec;
        fs::remove(peer, ec);
        fs::remove_all(work, ec);
      });
  std::error_code ec;
  // Removed before the flags are checked, so a failed run clears the scratch folder as well.
  fs::remove_all(scratch, ec);
  if (!oursOk || !peerOk) {
    std::fprintf(stderr, "%s failed\n", oursOk ? "ffmpeg, dvdauthor or xorriso" : "the disc compiler");
    return 1;
  }
  std::printf("\nDisc of %d titles of %ld s and %d menus, %d rounds (medians)\n", titles, seconds, kMenus, rounds);
  std::printf("  ours                           %8.2f s\n", t.MedianA());
  std::printf("  ffmpeg + dvdauthor + xorriso   %8.2f s\n", t.MedianB());
  // A ratio of the two medians, not a median of per-round ratios: 12 s against 10 s prints 1.20. A
  // zero median prints 0.00 rather than dividing by it.
  std::printf("  ours over theirs: %.2f (of the medians; target at most 1.2)\n",
              t.MedianB() > 0 ? t.MedianA() / t.MedianB() : 0.0);
  return 0;
}
