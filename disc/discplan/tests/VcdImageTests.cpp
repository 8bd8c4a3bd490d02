// Video CD and Super Video CD images written through vcdxbuild from clips
// that ffmpeg makes at test time, read back with vcd-info: the clips,
// segments, selection lists and play lists of a small project.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "DiscplanTestSupport.h"
#include "kdvdrec/image/ImageTree.h"
#include "testing/TestEnvironment.h"
#include "vcd/VcdCompiler.h"
#include "vcd/VcdxWriter.h"
#include "vcd/VcdJoliet.h"

extern char** environ;

namespace discplan {
namespace {

namespace fs = std::filesystem;

// Runs a program in `folder`, its output into `output` and its errors into
// `errors` (or nowhere).
int RunProgramIn(const std::vector<std::string>& argv, const fs::path& folder, const fs::path& output = {},
                 const fs::path& errors = {}) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  const std::string out = output.empty() ? std::string("/dev/null") : output.string();
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const std::string err = errors.empty() ? std::string("/dev/null") : errors.string();
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Slides of one colour each, `seconds` long.
class PaintedSlides final : public IKXSlideSource {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IKXSlideSource)) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  PaintedSlides(LONG count = 2, LONG seconds = 3) : count_(count), seconds_(seconds) {}
  LONG SlideCount() override { return count_; }
  HRESULT GetSlideInfo(LONG, LONG*, LONG*, LONG* duration) override {
    *duration = seconds_;
    return S_OK;
  }
  HRESULT GetSlideImage(LONG index, LONG width, LONG height, BYTE* pixels) override {
    const size_t stride = (3 * static_cast<size_t>(width) + 3) & ~size_t{3};
    for (LONG y = 0; y < height; ++y) {
      for (LONG x = 0; x < width; ++x) {
        BYTE* p = pixels + stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
        p[0] = index % 2 == 0 ? 200 : 20;
        p[1] = static_cast<BYTE>(x + 10 * index);
        p[2] = index % 2 == 0 ? 20 : 200;
      }
    }
    return S_OK;
  }
  long refs = 1;

 private:
  LONG count_;
  LONG seconds_;
};

// `seconds` of a quiet tone as a WAV file: 8000 samples a second, 8 bits.
std::string ToneWave(int seconds) {
  const uint32_t samples = 8000u * static_cast<uint32_t>(seconds);
  std::string wave;
  const auto put = [&](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wave += static_cast<char>(value >> (8 * i));
  };
  wave += "RIFF";
  put(36 + samples, 4);
  wave += "WAVEfmt ";
  put(16, 4);
  put(1, 2);     // PCM
  put(1, 2);     // mono
  put(8000, 4);  // samples a second
  put(8000, 4);  // bytes a second
  put(1, 2);     // bytes a sample
  put(8, 2);     // bits a sample
  wave += "data";
  put(samples, 4);
  for (uint32_t i = 0; i < samples; ++i) wave += static_cast<char>(128 + ((i / 10) % 2 == 0 ? 8 : -8));
  return wave;
}

// The wizard's extra files: a folder with a copy of the menu picture.
class ExtraFiles final : public IExtraFilesCallBack {
 public:
  explicit ExtraFiles(std::string file) : file_(std::move(file)) {}
  HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG, LONG) override {
    kdvdrec::IKdvdFileFolder* folder = nullptr;
    if (const HRESULT hr = root->AddFolder("PICTURES", nullptr, nullptr, nullptr, &folder); FAILED(hr)) return hr;
    return folder->AddFileA(file_.c_str(), "MENU.BMP", u"Menu picture.bmp", nullptr, nullptr);
  }

 private:
  std::string file_;
};

// The wizard's flag for Joliet names on the archive.
constexpr DWORD kJoliet = 0x8000000;

class VcdImage : public DiscProject, public ::testing::WithParamInterface<bool> {};

TEST_P(VcdImage, ImageCarriesClipsMenusAndPlayLists) {
  const bool svcd = GetParam();
  const fs::path folder = vmbtest::MakeScratchDir(svcd ? "svcd" : "vcd");
  const std::string target = svcd ? "pal-svcd" : "pal-vcd";
  const std::string size = svcd ? "480x576" : "352x288";
  for (const char* name : {"a.mpg", "b & <c>.mpg"}) {
    ASSERT_EQ(RunProgramIn({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                            "testsrc=size=" + size + ":rate=25", "-f", "lavfi", "-i",
                            "sine=frequency=440:sample_rate=44100", "-t", "3", "-target", target, name},
                           folder),
              0);
  }
  ASSERT_EQ(RunProgramIn({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x480",
                          "-frames:v", "1", "menu.bmp"},
                         folder),
            0);
  ASSERT_EQ(RunProgramIn({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "sine=frequency=330:sample_rate=44100", "-t", "4", "-c:a", "mp2", "tune.mp2"},
                         folder),
            0);

  // A menu whose buttons play a title, or a title and a slide show, and come
  // back.
  const auto path = [&](const char* name) { return (folder / name).string(); };
  GUID a{}, b{}, menu{}, one{}, two{};
  IKXVideoTitle* title = nullptr;
  ASSERT_EQ(edit->NewVideoTitle(&title, &a), S_OK);
  title->SetFile(path("a.mpg").c_str(), 0, 0, 0, 0);
  title->AddChapter(0, kChapterVisible, nullptr);
  title->AddChapter(40, kChapterVisible, nullptr);
  title->Release();
  ASSERT_EQ(edit->NewVideoTitle(&title, &b), S_OK);
  title->SetFile(path("b & <c>.mpg").c_str(), 0, 0, 0, 0);
  title->Release();
  PaintedSlides slides;
  IKXImageTitle* image = nullptr;
  GUID show{};
  ASSERT_EQ(edit->NewImageTitle(&image, &show), S_OK);
  image->SetVideoStandard(1);
  ASSERT_EQ(image->SetSlideSource(&slides, nullptr), S_OK);
  // On the Super Video CD the menu and the show have sound: each is then one
  // moving segment.
  if (svcd) image->SetAudio(path("tune.mp2").c_str(), 0, 0);
  image->Release();
  IKXMenu* m = nullptr;
  ASSERT_EQ(edit->NewMenu(&m, &menu), S_OK);
  m->SetStillImage(path("menu.bmp").c_str());
  if (svcd) m->SetBackgroundAudio(path("tune.mp2").c_str());
  void* p = nullptr;
  ASSERT_EQ(m->QueryInterface(IID_IKXButtonList, &p), S_OK);
  auto* buttons = static_cast<IKXButtonList*>(p);
  for (auto [guid, number] : {std::pair{&one, 1L}, std::pair{&two, 2L}}) {
    ASSERT_EQ(buttons->AddButton(0, 0, 10, 10, 0, 0, 10, 10, 0, guid), S_OK);
    ASSERT_EQ(buttons->SetVcdButtonNumberOf(guid, number), S_OK);
  }
  m->Release();
  for (auto [button, plays] : {std::pair{one, std::vector<GUID>{a, menu}}, std::pair{two, std::vector<GUID>{b, show, menu}}}) {
    IKXPlayList* list = nullptr;
    ASSERT_EQ(edit->NewPlayList(&list, &menu, &button, nullptr), S_OK);
    for (const GUID& play : plays) list->AddItem(&play, 0);
    list->Release();
  }

  const VcdWriterFactory before = SetVcdWriterFactory(CreateVcdxWriter);
  IKLXVCDCompile* compiler = svcd ? static_cast<IKLXVCDCompile*>(new KLXSVCDDiscCompiler)
                                  : static_cast<IKLXVCDCompile*>(new KLXVCDDiscCompiler);
  compiler->AddRef();
  const fs::path image_file = folder / "disc.bin";
  ExtraFiles extra(path("menu.bmp"));
  const HRESULT hr =
      compiler->Compile(content, nullptr, kJoliet, "Holiday <&> 2026", image_file.c_str(), &extra, 0, 0, nullptr);
  compiler->Release();
  SetVcdWriterFactory(before);
  ASSERT_EQ(hr, S_OK);
  ASSERT_TRUE(fs::exists(folder / "disc.cue"));
  EXPECT_FALSE(fs::exists(folder / "disc.bin.parts"));

  ASSERT_EQ(RunProgramIn({"vcd-info", "--no-banner", "-i", image_file.string()}, folder, folder / "info.txt"), 0);
  const std::string info = vmbtest::ReadFile(folder / "info.txt");
  EXPECT_NE(info.find(svcd ? "SVCD detected" : "VCD 2.0 detected"), std::string::npos) << info;
  EXPECT_NE(info.find("volume id: `HOLIDAY__2026'"), std::string::npos) << info;
  EXPECT_NE(info.find(" /PICTURES/:"), std::string::npos) << info;
  EXPECT_NE(info.find("921654  MENU.BMP;1"), std::string::npos) << info;
  // The menu picture and two slides; two clips, the first with its chapter.
  // (A segment with sound takes as many numbers as its length needs.)
  if (!svcd) {
    EXPECT_NE(info.find("number of segments: 3"), std::string::npos) << info;
  }
  EXPECT_NE(info.find("entries: 3"), std::string::npos) << info;
  // Play starts at the menu: its buttons lead to the play lists of the two
  // clips and the slides, which return to it.
  const size_t lists = svcd ? 3 : 4;
  const size_t psd = info.find(svcd ? "SVCD/PSD.SVD" : "VCD/PSD.VCD");
  ASSERT_NE(psd, std::string::npos) << info;
  const std::string control = info.substr(psd, info.find("-----", psd) - psd);
  EXPECT_NE(control.find("PSD[00] (LID[1] @0x0000): selection list descriptor"), std::string::npos) << control;
  EXPECT_NE(control.find("NOS: 2"), std::string::npos) << control;
  EXPECT_NE(control.find("play-item: SEGMENT[0]"), std::string::npos) << control;
  EXPECT_EQ(Occurrences(control, "play list descriptor"), lists) << control;
  EXPECT_NE(control.find("play-item[0]: SEQUENCE[0]"), std::string::npos) << control;
  EXPECT_NE(control.find("play-item[0]: SEQUENCE[1]"), std::string::npos) << control;
  EXPECT_EQ(Occurrences(control, "return: LID[1] @0x0000"), lists) << control;
  EXPECT_NE(control.find("play-item[0]: SEGMENT[2]"), std::string::npos) << control;
  EXPECT_EQ(control.find("play-item[0]: SEGMENT[1]") != std::string::npos, !svcd) << control;
  // Computers read the extra files under their long names: the Joliet side,
  // read from the image's data sectors as a plain file system.
  {
    std::ifstream raw(image_file, std::ios::binary);
    std::ofstream cooked(folder / "disc.iso", std::ios::binary);
    std::vector<char> sector(2352);
    while (raw.read(sector.data(), 2352)) cooked.write(sector.data() + 24, 2048);
  }
  const fs::path iso = folder / "disc.iso";
  // The error codes of a sector written here are those the image program
  // writes: its information file's sector, sealed again, is unchanged.
  {
    std::ifstream raw(image_file, std::ios::binary);
    std::vector<unsigned char> sector(2352);
    raw.seekg(150 * 2352);
    ASSERT_TRUE(raw.read(reinterpret_cast<char*>(sector.data()), 2352));
    std::vector<unsigned char> sealed = sector;
    std::fill(sealed.begin() + 2072, sealed.end(), 0);
    SealMode2Form1Sector(sealed.data());
    EXPECT_TRUE(sealed == sector);
  }
  ASSERT_EQ(RunProgramIn({"isoinfo", "-J", "-f", "-i", iso.string()}, folder, folder / "joliet.txt"), 0);
  const std::string joliet = vmbtest::ReadFile(folder / "joliet.txt");
  EXPECT_NE(joliet.find("/PICTURES/Menu picture.bmp;1\n"), std::string::npos) << joliet;
  EXPECT_NE(joliet.find(svcd ? "/SVCD/INFO.SVD;1\n" : "/VCD/INFO.VCD;1\n"), std::string::npos) << joliet;
  ASSERT_EQ(RunProgramIn({"isoinfo", "-J", "-x", "/PICTURES/Menu picture.bmp;1", "-i", iso.string()}, folder,
                         folder / "menu-back.bmp"),
            0);
  EXPECT_TRUE(vmbtest::ReadFile(folder / "menu-back.bmp") == vmbtest::ReadFile(folder / "menu.bmp"));
  ASSERT_EQ(RunProgramIn({"isoinfo", "-d", "-i", iso.string()}, folder, folder / "volume.txt"), 0);
  EXPECT_NE(vmbtest::ReadFile(folder / "volume.txt").find("Joliet with UCS level 3 found"), std::string::npos);

  if (svcd) {
    // The menu's sound plays, then the menu starts again.
    EXPECT_NE(control.find("wait: 0 secs"), std::string::npos) << control;
    EXPECT_NE(info.find("audio: 1 stream"), std::string::npos) << info;
  }
}

// The discs a user's player and computer meet: a still menu leading to a
// show of 2 photos with 20 s of music, a video clip and a show of photos
// without sound. vcd-info and vcdxrip read the image without a word of
// complaint, every one-picture segment is a still, the show with music
// lasts as long as its photos, and ffprobe reads the track that vcdxrip
// takes off the disc.
TEST_P(VcdImage, OutsideToolsReadTheDiscCleanly) {
  const bool svcd = GetParam();
  const fs::path folder = vmbtest::MakeScratchDir(svcd ? "svcd-tools" : "vcd-tools");
  const std::string target = svcd ? "pal-svcd" : "pal-vcd";
  const std::string size = svcd ? "480x576" : "352x288";
  ASSERT_EQ(RunProgramIn({"ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                          "testsrc=size=" + size + ":rate=25", "-f", "lavfi", "-i",
                          "sine=frequency=440:sample_rate=44100", "-t", "2", "-target", target, "clip.mpg"},
                         folder),
            0);
  const auto path = [&](const char* name) { return (folder / name).string(); };
  // The menu picture and the music are made here: each program run costs.
  std::string menuPicture = "P6\n160 120\n255\n";
  for (int i = 0; i < 160 * 120; ++i) menuPicture += {static_cast<char>(i % 160), static_cast<char>(i / 160), '\x80'};
  vmbtest::WriteFile(path("menu.ppm"), menuPicture);
  vmbtest::WriteFile(path("music.wav"), ToneWave(20));

  GUID clip{}, music{}, stills{}, menu{};
  IKXVideoTitle* title = nullptr;
  ASSERT_EQ(edit->NewVideoTitle(&title, &clip), S_OK);
  title->SetFile(path("clip.mpg").c_str(), 0, 0, 0, 0);
  title->Release();
  PaintedSlides photos(2, 10), quiet(2, 2);
  for (auto [show, slides, audio] : {std::tuple{&music, &photos, true}, std::tuple{&stills, &quiet, false}}) {
    IKXImageTitle* image = nullptr;
    ASSERT_EQ(edit->NewImageTitle(&image, show), S_OK);
    image->SetVideoStandard(1);
    ASSERT_EQ(image->SetSlideSource(slides, nullptr), S_OK);
    if (audio) image->SetAudio(path("music.wav").c_str(), 0, 0);
    image->Release();
  }
  IKXMenu* m = nullptr;
  ASSERT_EQ(edit->NewMenu(&m, &menu), S_OK);
  m->SetStillImage(path("menu.ppm").c_str());
  void* p = nullptr;
  ASSERT_EQ(m->QueryInterface(IID_IKXButtonList, &p), S_OK);
  auto* buttons = static_cast<IKXButtonList*>(p);
  const GUID plays[] = {music, clip, stills};
  for (LONG number = 1; number <= 3; ++number) {
    GUID button{};
    ASSERT_EQ(buttons->AddButton(0, 0, 10, 10, 0, 0, 10, 10, 0, &button), S_OK);
    ASSERT_EQ(buttons->SetVcdButtonNumberOf(&button, number), S_OK);
    IKXPlayList* list = nullptr;
    ASSERT_EQ(edit->NewPlayList(&list, &menu, &button, nullptr), S_OK);
    list->AddItem(&plays[number - 1], 0);
    list->AddItem(&menu, 0);
    list->Release();
  }
  m->Release();

  const VcdWriterFactory before = SetVcdWriterFactory(CreateVcdxWriter);
  IKLXVCDCompile* compiler = svcd ? static_cast<IKLXVCDCompile*>(new KLXSVCDDiscCompiler)
                                  : static_cast<IKLXVCDCompile*>(new KLXVCDDiscCompiler);
  compiler->AddRef();
  const HRESULT hr =
      compiler->Compile(content, nullptr, 0, "Tools", (folder / "disc.bin").c_str(), nullptr, 0, 0, nullptr);
  compiler->Release();
  SetVcdWriterFactory(before);
  ASSERT_EQ(hr, S_OK);

  // Every warning of the tools counts, on either stream.
  const auto clean = [](const std::string& text) {
    return text.find("WARN") == std::string::npos && text.find("ERROR") == std::string::npos;
  };
  ASSERT_EQ(RunProgramIn({"vcd-info", "--no-banner", "-c", "disc.cue"}, folder, folder / "info.txt",
                         folder / "info-errors.txt"),
            0);
  const std::string info = vmbtest::ReadFile(folder / "info.txt");
  const std::string infoErrors = vmbtest::ReadFile(folder / "info-errors.txt");
  EXPECT_TRUE(clean(info)) << info;
  EXPECT_EQ(infoErrors, "");
  // The menu and the two quiet photos are stills; the show with music is
  // one moving segment (over as many segment numbers as its length takes).
  size_t stillSegments = 0, movingSegments = 0;
  for (size_t at = info.find("\n SEGMENT["); at != std::string::npos; at = info.find("\n SEGMENT[", at + 1)) {
    const size_t line = info.find('\n', at + 1) + 1;
    const std::string kind = info.substr(line, info.find('\n', line) - line);
    ASSERT_NE(kind.find("video: "), std::string::npos) << kind;
    if (kind.find("still") != std::string::npos) ++stillSegments;
    if (kind.find("motion") != std::string::npos && kind.find("continuation no") != std::string::npos) {
      ++movingSegments;
    }
  }
  EXPECT_EQ(stillSegments, 3u) << info;
  EXPECT_EQ(movingSegments, 1u) << info;

  const fs::path rip = folder / "rip";
  fs::create_directories(rip);
  ASSERT_EQ(RunProgramIn({"vcdxrip", "-c", (folder / "disc.cue").string()}, rip, rip / "rip.txt",
                         rip / "rip-errors.txt"),
            0);
  const std::string ripped = vmbtest::ReadFile(rip / "rip.txt") + vmbtest::ReadFile(rip / "rip-errors.txt");
  EXPECT_TRUE(clean(ripped)) << ripped;
  std::vector<fs::path> streams, tracks;
  for (const auto& entry : fs::directory_iterator(rip)) {
    if (entry.path().extension() != ".mpg") continue;
    streams.push_back(entry.path());
    if (entry.path().filename().string().rfind("avseq", 0) == 0) tracks.push_back(entry.path());
  }
  // The clip's track, and a file for each of the four segments.
  EXPECT_EQ(streams.size(), 5u);
  EXPECT_EQ(tracks.size(), 1u);
  // The show with music plays its last photo for all its 10 s too.
  double longest = 0;
  for (const fs::path& stream : streams) {
    if (std::find(tracks.begin(), tracks.end(), stream) != tracks.end()) continue;
    ASSERT_EQ(RunProgramIn({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0",
                            stream.string()},
                           rip, rip / "length.txt", rip / "length-errors.txt"),
              0);
    longest = std::max(longest, std::atof(vmbtest::ReadFile(rip / "length.txt").c_str()));
  }
  EXPECT_NEAR(longest, 20.0, 0.2);
  for (const fs::path& stream : tracks) {
    SCOPED_TRACE(stream.filename().string());
    ASSERT_EQ(RunProgramIn({"ffprobe", "-v", "error", "-show_entries", "stream=codec_type", "-of", "csv=p=0",
                            stream.string()},
                           rip, rip / "probe.txt", rip / "probe-errors.txt"),
              0);
    EXPECT_NE(vmbtest::ReadFile(rip / "probe.txt").find("video"), std::string::npos);
    EXPECT_EQ(vmbtest::ReadFile(rip / "probe-errors.txt"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(VcdAndSvcd, VcdImage, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Svcd") : std::string("Vcd"); });

}  // namespace
}  // namespace discplan
