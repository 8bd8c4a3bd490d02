// DVD compiles onto real images: four projects compiled through the
// recorder's engine into a DVD-Video folder and an image that lsdvd lists
// and libdvdread opens, and a compile onto a disc that keeps its titles.
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "ContentCenter.h"
#include "GeneratedPhoto.h"
#include "dvd/DvdRecorderEngine.h"
#include "dvd/IsoFolderExport.h"
#include "dvd/KLXDVDDiscCompiler.h"
#include "dvd/KLXOnDiscDVDDiscCompiler.h"
#include "platform/Modules.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"

namespace discplan {
namespace {

std::string Shell(const std::string& command, int* status = nullptr) {
  std::string out;
  if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    const int rc = ::pclose(p);
    if (status) *status = rc;
  }
  return out;
}

std::vector<double> TitleLengths(const std::string& listing) {
  std::vector<double> lengths;
  const std::regex line(R"(Title: (\d+), Length: (\d+):(\d+):(\d+)\.(\d+))");
  for (auto it = std::sregex_iterator(listing.begin(), listing.end(), line); it != std::sregex_iterator(); ++it) {
    lengths.push_back(std::stod((*it)[2]) * 3600 + std::stod((*it)[3]) * 60 + std::stod((*it)[4]) +
                      std::stod((*it)[5]) / 1000);
  }
  return lengths;
}

// The disc's manager and every title set open with libdvdread.
void ExpectDvdReadOpens(const std::string& path, int titles) {
  dvd_reader_t* dvd = DVDOpen(path.c_str());
  ASSERT_NE(dvd, nullptr) << path;
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr) << path;
  ASSERT_NE(vmg->tt_srpt, nullptr);
  // The recorder's disc lists free space as titles too.
  EXPECT_GE(vmg->tt_srpt->nr_of_srpts, titles) << path;
  for (int v = 1; v <= vmg->vmgi_mat->vmg_nr_of_title_sets; ++v) {
    ifo_handle_t* vts = ifoOpen(dvd, v);
    EXPECT_NE(vts, nullptr) << path << " set " << v;
    if (vts) ifoClose(vts);
  }
  ifoClose(vmg);
  DVDClose(dvd);
}

// The disc's titles after its `shows` (those standing for free space) may
// be neither played by number nor searched by chapter; the shows' chapters
// may.
void ExpectFreeSpaceTitlesHidden(const std::string& path, int shows) {
  dvd_reader_t* dvd = DVDOpen(path.c_str());
  ASSERT_NE(dvd, nullptr) << path;
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr) << path;
  ASSERT_GT(vmg->tt_srpt->nr_of_srpts, shows) << "no title stands for the free space";
  for (int t = 0; t < vmg->tt_srpt->nr_of_srpts; ++t) {
    const playback_type_t& type = vmg->tt_srpt->title[t].pb_ty;
    EXPECT_EQ(type.chapter_search_or_play, t < shows ? 0u : 1u) << "title " << t + 1;
    if (t >= shows) EXPECT_EQ(type.title_or_time_play, 1u) << "title " << t + 1;
    if (t < shows) continue;
    // Its one cell holds nothing to play: a player that reaches the title
    // anyway leaves it at once, for the first show.
    const title_info_t& info = vmg->tt_srpt->title[t];
    ifo_handle_t* vts = ifoOpen(dvd, info.title_set_nr);
    ASSERT_NE(vts, nullptr) << "title " << t + 1;
    const int pgcn = vts->vts_ptt_srpt->title[info.vts_ttn - 1].ptt[0].pgcn;
    const pgc_t* pgc = vts->vts_pgcit->pgci_srp[pgcn - 1].pgc;
    // The chain record is packed: its table pointer is copied out.
    pgc_command_tbl_t* table = nullptr;
    if (pgc != nullptr)
      std::memcpy(&table, reinterpret_cast<const char*>(pgc) + offsetof(pgc_t, command_tbl), sizeof table);
    std::vector<int> first;  // its first pre-command
    if (table != nullptr && table->nr_of_pre >= 1) first.assign(table->pre_cmds[0].bytes, table->pre_cmds[0].bytes + 8);
    ifoClose(vts);
    EXPECT_EQ(first, (std::vector<int>{0x30, 0x02, 0, 0, 0, 1, 0, 0})) << "title " << t + 1 << ": JumpTT 1";
  }
  ifoClose(vmg);
  DVDClose(dvd);
}

// The sectors of the title area that title `title` plays, from its chain's
// first cell to its last.
bool TitleSectors(const std::string& path, int title, std::uint32_t* first, std::uint32_t* last) {
  dvd_reader_t* dvd = DVDOpen(path.c_str());
  if (dvd == nullptr) return false;
  bool found = false;
  if (ifo_handle_t* vmg = ifoOpen(dvd, 0)) {
    if (vmg->tt_srpt != nullptr && title >= 1 && title <= vmg->tt_srpt->nr_of_srpts) {
      const title_info_t& info = vmg->tt_srpt->title[title - 1];
      if (ifo_handle_t* vts = ifoOpen(dvd, info.title_set_nr)) {
        const int pgcn = vts->vts_ptt_srpt->title[info.vts_ttn - 1].ptt[0].pgcn;
        const pgc_t* pgc = vts->vts_pgcit->pgci_srp[pgcn - 1].pgc;
        if (pgc != nullptr && pgc->nr_of_cells > 0) {
          *first = pgc->cell_playback[0].first_sector;
          *last = pgc->cell_playback[pgc->nr_of_cells - 1].last_sector;
          found = true;
        }
        ifoClose(vts);
      }
    }
    ifoClose(vmg);
  }
  DVDClose(dvd);
  return found;
}

// A slide list that the recorder can render: generated photos, two seconds each.
class PhotoSlides final : public IKXSlideSource, public kdvdrec::IKdvdSlideProvider {
 public:
  explicit PhotoSlides(int count) : count_(count) {}
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (IsEqualIID(riid, IID_IKdvdSlideProvider)) {
      *ppv = static_cast<kdvdrec::IKdvdSlideProvider*>(this);
    } else if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IKXSlideSource)) {
      *ppv = static_cast<IKXSlideSource*>(this);
    } else {
      return E_NOINTERFACE;
    }
    ++refs;
    return S_OK;
  }
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  LONG SlideCount() override { return count_; }
  HRESULT GetSlideCount(int* count) override {
    *count = count_;
    return S_OK;
  }
  HRESULT GetSlideTiming(int, std::uint8_t* duration, std::uint8_t*, std::uint8_t*) override {
    *duration = 2;
    return S_OK;
  }
  HRESULT GetSlideLayout(int, int* margin, int* filter, int* seconds) override {
    *margin = 0;
    *filter = 0;
    *seconds = 2;
    return S_OK;
  }
  HRESULT GetSlideSize(int, int* w, int* h, int* num, int* den) override {
    *w = 800;
    *h = 600;
    *num = *den = 1;
    return S_OK;
  }
  HRESULT RenderSlide(int index, int w, int h, std::uint8_t* rgb) override {
    const auto photo = kdvdrec_test::GeneratedPhoto(w, h, static_cast<unsigned>(index + 1));
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) & ~size_t{3};
    for (int r = 0; r < h; ++r) {
      std::memcpy(rgb + r * stride, photo.data() + static_cast<size_t>(h - 1 - r) * w * 3, static_cast<size_t>(w) * 3);
    }
    return S_OK;
  }
  long refs = 1;

 private:
  int count_;
};

// A 24-bit bottom-up BMP of a generated photo.
void WriteBmp(const std::string& path, int w, int h) {
  const auto photo = kdvdrec_test::GeneratedPhoto(w, h, 7);
  const int stride = (w * 3 + 3) & ~3;
  const auto size = static_cast<std::uint32_t>(54 + stride * h);
  std::vector<std::uint8_t> b(size, 0);
  auto put32 = [&](size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put32(2, size);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(w));
  put32(22, static_cast<std::uint32_t>(h));
  b[26] = 1;
  b[28] = 24;
  for (int r = 0; r < h; ++r) {
    for (int x = 0; x < w; ++x) {
      const std::uint8_t* p = photo.data() + (static_cast<size_t>(h - 1 - r) * w + x) * 3;
      std::uint8_t* q = b.data() + 54 + static_cast<size_t>(r) * stride + x * 3;
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), f);
  std::fclose(f);
}

class DvdDisc : public ::testing::Test {
 protected:
  // The clip and the menu picture are made in each test's own world: tests
  // may run as programs side by side.
  void SetUp() override {
    dir = vmbtest::MakeScratchDir("dvddisc");
    clip = (dir / "clip.m2v").string();
    audio = (dir / "clip.ac3").string();
    const std::string make =
        "ffmpeg -nostdin -v fatal -y -f lavfi -i testsrc=duration=3:size=720x576:rate=25 -c:v mpeg2video -g 12 "
        "-bf 2 -b:v 4M -maxrate 8M -bufsize 1835k -aspect 4:3 -f mpeg2video '" + clip +
        "' && ffmpeg -nostdin -v fatal -y -f lavfi -i sine=duration=3 -ar 48000 -ac 2 -c:a ac3 -b:a 192k '" + audio +
        "'";
    ASSERT_EQ(std::system(make.c_str()), 0);
    WriteBmp((dir / "menu.bmp").string(), 720, 576);
    KXContentCenter* centre = new KXContentCenter;
    centre->AddRef();
    ASSERT_EQ(centre->QueryInterface(IID_IKXContentCenterEdit, reinterpret_cast<void**>(&edit)), S_OK);
    centre->Release();
    ASSERT_EQ(edit->GetContent(&content), S_OK);
  }
  void TearDown() override {
    for (IUnknown* u : held) u->Release();
    edit->Clear();
    content->Release();
    edit->Release();
  }
  IKXVideoTitle* Video(bool withAudio, GUID* guid = nullptr) {
    IKXVideoTitle* t = nullptr;
    EXPECT_EQ(edit->NewVideoTitle(&t, guid), S_OK);
    EXPECT_EQ(t->SetFile(clip.c_str(), 0, 0, 0, 0), S_OK);
    if (withAudio) {
      EXPECT_EQ(t->SetAudio(audio.c_str(), 0, 0), S_OK);
    }
    held.push_back(t);
    return t;
  }
  IKXImageTitle* Still(int slides) {
    IKXImageTitle* t = nullptr;
    EXPECT_EQ(edit->NewImageTitle(&t, nullptr), S_OK);
    EXPECT_EQ(t->SetSlideSource(&slideLists.emplace_back(slides), nullptr), S_OK);
    t->SetVideoStandard(1);
    held.push_back(t);
    return t;
  }
  // Compiles the project into <name>/folder and <name>.iso; both must list
  // the project's titles first, with these lengths in seconds.
  void CompileAndRead(const std::string& name, DWORD flags, const std::vector<double>& expected) {
    const int titles = static_cast<int>(expected.size());
    const std::string work = (dir / name).string();
    auto* engine = new DvdRecorderEngine(work + "/engine");
    engine->AddRef();
    auto* compiler = new KLXDVDDiscCompiler;
    compiler->AddRef();
    compiler->Inner().Core().UseEngine(engine, engine);
    engine->Release();
    const std::string folder = work + "/folder", image = work + ".iso";
    const HRESULT hr =
        compiler->Compile(content, nullptr, 0, "VOLUME", folder.c_str(), image.c_str(), nullptr, flags, 0, nullptr);
    compiler->Release();
    ASSERT_EQ(hr, S_OK) << name;
    for (const std::string& path : {folder, image}) {
      int status = 0;
      const std::string listing = Shell("lsdvd '" + path + "'", &status);
      ASSERT_EQ(status, 0) << listing;
      const std::vector<double> lengths = TitleLengths(listing);
      ASSERT_GE(lengths.size(), expected.size()) << listing;
      for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(lengths[i], expected[i], 0.7) << i << "\n" << listing;
      ExpectDvdReadOpens(path, titles);
    }
  }

  std::filesystem::path dir;
  std::string clip;
  std::string audio;
  IKXContentCenterEdit* edit = nullptr;
  IKXContent* content = nullptr;
  std::vector<IUnknown*> held;
  std::deque<PhotoSlides> slideLists;
};

TEST_F(DvdDisc, OneTitle) {
  Video(true);
  CompileAndRead("one", 0, {3.2});
}

TEST_F(DvdDisc, TitlesWithChapters) {
  IKXVideoTitle* a = Video(true);
  for (int c = 0; c < 3; ++c) a->AddChapter(c * 25, c == 1 ? 0 : kChapterVisible, nullptr);
  IKXVideoTitle* b = Video(false);
  b->AddChapter(0, kChapterVisible, nullptr);
  b->AddChapter(40, kChapterVisible, nullptr);
  Still(2);
  CompileAndRead("chapters", kCompileStopAfterLastTitle, {3.2, 3.2, 4.0});
}

TEST_F(DvdDisc, MenusAndPlayLists) {
  IKXImageTitle* first = nullptr;
  ASSERT_EQ(edit->NewFirstPlayImageTitle(&first, nullptr), S_OK);
  ASSERT_EQ(first->SetSlideSource(&slideLists.emplace_back(1), nullptr), S_OK);
  first->SetVideoStandard(1);
  held.push_back(first);
  GUID a{};
  Video(true, &a);
  Video(false);
  IKXMenu* menu = nullptr;
  GUID menuGuid{}, buttons[2]{};
  ASSERT_EQ(edit->NewMenu(&menu, &menuGuid), S_OK);
  held.push_back(menu);
  ASSERT_EQ(menu->SetStillImage((dir / "menu.bmp").string().c_str()), S_OK);
  auto* list = AskRaw<IKXButtonList>(menu, IID_IKXButtonList);
  ASSERT_EQ(list->AddButton(100, 300, 100, 160, 0, 0, 0, 0, 0, &buttons[0]), S_OK);
  ASSERT_EQ(list->AddButton(100, 300, 200, 260, 0, 0, 0, 0, 0, &buttons[1]), S_OK);
  IKXButton* button = nullptr;
  ASSERT_EQ(list->GetButton(0, &button), S_OK);
  const BYTE jump[8] = {0x30, 0x02, 0, 0, 0, 2, 0, 0};
  AskRaw<IKXButtonCommand>(button, IID_IKXButtonCommand)->SetCommand(jump);
  IKXPlayList* playList = nullptr;
  ASSERT_EQ(edit->NewPlayList(&playList, &menuGuid, &buttons[1], nullptr), S_OK);
  held.push_back(playList);
  ASSERT_EQ(playList->AddItem(&a, kPlayItemLoopPlayList), S_OK);
  CompileAndRead("menus", 0, {2.0, 3.2, 3.2});
}

TEST_F(DvdDisc, NoMenus) {
  IKXVideoTitle* first = nullptr;
  ASSERT_EQ(edit->NewFirstPlayVideoTitle(&first, nullptr), S_OK);
  first->SetFile(clip.c_str(), 0, 0, 0, 0);
  held.push_back(first);
  Video(true);
  Video(false);
  CompileAndRead("nomenus", kCompileNoMenus, {3.2, 3.2, 3.2});
}

// Writes down the folders it is given.
class RecordingHook final : public IExtraFilesCallBack {
 public:
  HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* folder, LONG, LONG) override {
    kdvdrec::IKdvdFileFolder* parent = nullptr;
    if (folder != nullptr && SUCCEEDED(folder->GetParent(&parent)) && parent != nullptr) {
      int count = 0;
      parent->GetCount(&count);
      for (int i = 0; i < count; ++i) {
        kdvdrec::IKdvdFileFolder* sub = nullptr;
        kdvdrec::ImageItemInfo info;
        if (SUCCEEDED(parent->GetSubFolder(i, &sub)) && sub == folder && SUCCEEDED(parent->GetItem(i, &info))) {
          names.push_back(info.isoName ? info.isoName : "");
        }
        if (sub != nullptr) sub->Release();
      }
      parent->Release();
    }
    ++calls;
    return S_OK;
  }
  int calls = 0;
  std::vector<std::string> names;
};

// Adds a folder with a file and a file at the root, as the disc wizard
// adds the show's archive and the player files.
class AddingHook final : public IExtraFilesCallBack {
 public:
  AddingHook(std::string folderFile, std::string rootFile)
      : folderFile_(std::move(folderFile)), rootFile_(std::move(rootFile)) {}
  HRESULT AddExtraFiles(kdvdrec::IKdvdFileFolder* root, LONG, LONG) override {
    kdvdrec::IKdvdFileFolder* extras = nullptr;
    if (HRESULT hr = root->AddFolder("EXTRAS", nullptr, nullptr, nullptr, &extras); FAILED(hr)) return hr;
    if (HRESULT hr = extras->AddFileA(folderFile_.c_str(), "SHOW.DAT", nullptr, nullptr, nullptr); FAILED(hr)) {
      return hr;
    }
    return root->AddFileA(rootFile_.c_str(), "README.TXT", u"Read me first.txt", nullptr, nullptr);
  }

 private:
  std::string folderFile_, rootFile_;
};

std::string FileBytes(const std::string& path) {
  std::string bytes;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string VolumeId(const std::string& image) {
  std::smatch m;
  const std::string info = Shell("isoinfo -d -i '" + image + "'");
  return std::regex_search(info, m, std::regex(R"(Volume id: *([^\n]*))")) ? m[1].str() : info;
}

// The disc wizard's compile: the hook's files and the label go into the
// image beside a DVD that players and readers still find whole; a second
// compile without them gets the recorder's image as it was closed.
TEST_F(DvdDisc, ImageHookFilesAndVolumeLabel) {
  Video(true);
  Still(2);
  // Sizes that are no multiple of a sector.
  std::string show(300001, '\0'), readme = "Insert the disc into a DVD player.\n";
  for (size_t i = 0; i < show.size(); ++i) show[i] = static_cast<char>((i * 7919) >> 3);
  const std::string showPath = (dir / "show.dat").string(), readmePath = (dir / "readme.txt").string();
  WriteBytes(showPath, show);
  WriteBytes(readmePath, readme);

  const std::string work = (dir / "hook").string();
  auto* engine = new DvdRecorderEngine(work + "/engine");
  engine->AddRef();
  const std::string closed = engine->ImagePath();
  auto* compiler = new KLXDVDDiscCompiler;
  compiler->AddRef();
  compiler->Inner().Core().UseEngine(engine, engine);
  engine->Release();
  const std::string folder = work + "/folder", image = work + ".iso";
  AddingHook hook(showPath, readmePath);
  HRESULT hr = compiler->Compile(content, nullptr, 0, "HOLIDAY_2026", folder.c_str(), image.c_str(), &hook, 0, 0,
                                 nullptr);
  ASSERT_EQ(hr, S_OK);

  int status = 0;
  const std::string listing = Shell("lsdvd '" + image + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  const std::vector<double> lengths = TitleLengths(listing);
  ASSERT_GE(lengths.size(), 2u) << listing;
  EXPECT_NEAR(lengths[0], 3.2, 0.7) << listing;
  EXPECT_NEAR(lengths[1], 4.0, 0.7) << listing;
  ExpectDvdReadOpens(image, 2);
  EXPECT_EQ(VolumeId(image), "HOLIDAY_2026");

  const std::string found = Shell("xorriso -indev '" + image + "' -find / -type f 2>/dev/null");
  // The reader takes the Joliet names, where the hook's files keep their long ones.
  for (const char* path : {"/EXTRAS/SHOW.DAT", "/Read me first.txt", "/VIDEO_TS/VIDEO_TS.IFO", "/VIDEO_TS/VTS_01_1.VOB"}) {
    EXPECT_NE(found.find(std::string("'") + path + "'"), std::string::npos) << path << "\n" << found;
  }
  const std::string out = (dir / "out").string();
  std::filesystem::create_directories(out);
  Shell("xorriso -osirrox on -indev '" + image + "' -extract /EXTRAS/SHOW.DAT '" + out +
        "/show' -extract '/Read me first.txt' '" + out + "/readme' -extract /VIDEO_TS/VTS_01_0.IFO '" + out + "/vts.ifo'");
  EXPECT_TRUE(FileBytes(out + "/show") == show);
  EXPECT_EQ(FileBytes(out + "/readme"), readme);
  // The title set's IFO differs from the folder's only where it says how
  // far its title data and backup lie from it.
  std::string ifo = FileBytes(out + "/vts.ifo"), built = FileBytes(folder + "/VIDEO_TS/VTS_01_0.IFO");
  ASSERT_EQ(ifo.size(), built.size());
  ASSERT_GT(ifo.size(), 0xC8u);
  for (size_t at : {size_t{12}, size_t{0xC4}}) {
    ifo.replace(at, 4, 4, '\0');
    built.replace(at, 4, 4, '\0');
  }
  EXPECT_TRUE(ifo == built);

  // Asked to write over the image it copies from, the writer refuses and
  // keeps it.
  const auto closedSize = std::filesystem::file_size(closed);
  ASSERT_EQ(engine->SetSourceFolder(folder.c_str()), S_OK);
  EXPECT_EQ(engine->WriteImage(0, 0, closed.c_str(), "OTHER", nullptr), E_INVALIDARG);
  EXPECT_EQ(std::filesystem::file_size(closed), closedSize);

  hr = compiler->Compile(content, nullptr, 0, "", folder.c_str(), image.c_str(), nullptr, 0, 0, nullptr);
  compiler->Release();
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(FileBytes(image) == FileBytes(closed));
  EXPECT_EQ(VolumeId(image), "DVD_VIDEO");
}

// What a player's computer sees in the image of a show: 20 photos and a
// clip with its sound. libdvdread reads the navigation without a word on
// stderr, every VOB carries its streams for as long as the titles last, and
// the image lists its DVD files through UDF and ISO 9660 alike.
TEST_F(DvdDisc, ShowImageReadsCleanlyWithOutsideTools) {
  Video(true);
  Still(20);
  const std::string work = (dir / "show").string();
  auto* engine = new DvdRecorderEngine(work + "/engine");
  engine->AddRef();
  auto* compiler = new KLXDVDDiscCompiler;
  compiler->AddRef();
  compiler->Inner().Core().UseEngine(engine, engine);
  engine->Release();
  const std::string folder = work + "/folder", image = work + ".iso";
  const HRESULT hr =
      compiler->Compile(content, nullptr, 0, "SHOW", folder.c_str(), image.c_str(), nullptr, 0, 0, nullptr);
  compiler->Release();
  ASSERT_EQ(hr, S_OK);

  int status = 0;
  // libdvdread's warnings come with lsdvd's listing; only its notes on the
  // machine (no decryption library, no device behind a path) are not about
  // the disc.
  const std::string full = Shell("lsdvd -x '" + image + "'", &status);
  EXPECT_EQ(status, 0) << full;
  std::istringstream lines(full);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("libdvdread:") != std::string::npos &&
        line.find("Encrypted DVD support unavailable") == std::string::npos &&
        line.find("Couldn't find device name") == std::string::npos) {
      ADD_FAILURE() << line;
    }
  }
  const std::string listing = Shell("lsdvd '" + image + "' 2>/dev/null");
  const std::vector<double> lengths = TitleLengths(listing);
  ASSERT_GE(lengths.size(), 2u) << listing;
  EXPECT_NEAR(lengths[0], 3.2, 0.7) << listing;
  EXPECT_NEAR(lengths[1], 40.0, 1.0) << listing;
  // Each show is listed once; only the disc's free space may follow, as a
  // title of its own that plays for a second.
  for (size_t i = 2; i < lengths.size(); ++i) EXPECT_LE(lengths[i], 1.5) << i << "\n" << listing;
  ExpectDvdReadOpens(image, 2);
  // That title stays out of a player's way: the longest track is the show,
  // and the title cannot be played or searched by its number.
  std::smatch longest;
  ASSERT_TRUE(std::regex_search(listing, longest, std::regex(R"(Longest track: (\d+))"))) << listing;
  EXPECT_EQ(std::stoi(longest[1]), 2) << listing;
  ExpectFreeSpaceTitlesHidden(image, 2);

  // Each title's stretch of the VOB carries its streams for as long as the
  // title lasts (for stills, up to the start of the last picture).
  const std::string vob = folder + "/VIDEO_TS/VTS_01_1.VOB";
  const std::string vobBytes = FileBytes(vob);
  const double expectedSeconds[2] = {3.0, 19 * 2.0};
  for (int t = 1; t <= 2; ++t) {
    SCOPED_TRACE(t);
    std::uint32_t first = 0, last = 0;
    ASSERT_TRUE(TitleSectors(folder, t, &first, &last));
    ASSERT_LT(std::uint64_t{last} * 2048, vobBytes.size());
    const std::string part = (dir / ("title" + std::to_string(t) + ".vob")).string();
    WriteBytes(part, vobBytes.substr(std::size_t{first} * 2048, std::size_t{last - first + 1} * 2048));
    const std::string streams =
        Shell("ffprobe -v error -show_entries stream=codec_type,codec_name -of csv=p=0 '" + part + "'");
    EXPECT_NE(streams.find("mpeg2video,video"), std::string::npos) << streams;
    if (t == 1) EXPECT_NE(streams.find("ac3,audio"), std::string::npos) << streams;
    const std::string duration = Shell("ffprobe -v error -show_entries format=duration -of csv=p=0 '" + part + "'");
    EXPECT_NEAR(std::atof(duration.c_str()), expectedSeconds[t - 1], 0.5) << duration;
  }

  const std::string udf = Shell("udfinfo '" + image + "'", &status);
  EXPECT_EQ(status, 0) << udf;
  EXPECT_NE(udf.find("label=SHOW"), std::string::npos) << udf;
  const std::string iso = Shell("isoinfo -l -i '" + image + "'", &status);
  EXPECT_EQ(status, 0) << iso;
  const std::string found = Shell("xorriso -indev '" + image + "' -find / -type f 2>/dev/null");
  for (const char* name : {"VIDEO_TS.IFO", "VIDEO_TS.BUP", "VTS_01_0.IFO", "VTS_01_0.BUP", "VTS_01_1.VOB"}) {
    EXPECT_NE(iso.find(name), std::string::npos) << name << "\n" << iso;
    EXPECT_NE(found.find(std::string("'/VIDEO_TS/") + name + "'"), std::string::npos) << name << "\n" << found;
  }

  // Beside the titles the image holds the room kept in front of them (the
  // title area starts at sector 16384, where a later session looks for it
  // and writes its navigation before it) and the backups behind them;
  // nothing grows with the disc's free space.
  std::smatch vobAt;
  ASSERT_TRUE(std::regex_search(iso, vobAt, std::regex(R"(\[\s*(\d+)\s+\d+\]\s+VTS_01_1\.VOB)"))) << iso;
  EXPECT_EQ(std::stoul(vobAt[1]), 16384u) << iso;
  const std::uintmax_t imageBytes = std::filesystem::file_size(image);
  ASSERT_GT(imageBytes, 16384u * 2048 + vobBytes.size());
  EXPECT_LT(imageBytes - 16384u * 2048 - vobBytes.size(), 256u * 1024) << imageBytes;
}

HRESULT RunExport(const char* module, const char* name) {
  HMODULE m = LoadLibrary(module);
  if (!m) return E_FAIL;
  auto fn = reinterpret_cast<DllRegisterServerFn>(GetProcAddress(m, name));
  const HRESULT hr = fn ? fn() : E_FAIL;
  FreeLibrary(m);
  return hr;
}

// As the disc wizard meets it: the compiler made by class id creates the
// authoring engine by class id, and its writer writes the image.
TEST_F(DvdDisc, CompilerAndEngineByClassId) {
  CoInitialize(nullptr);
  ASSERT_EQ(RunExport("Discplan", "DllRegisterServer"), S_OK);
  ASSERT_EQ(RunExport("DvdAuthoringEngine", "DllRegisterServer"), S_OK);
  Video(true);
  IKLXDVDCompile* compiler = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_KLXDVDDiscCompiler, nullptr, CLSCTX_INPROC_SERVER, IID_IKLXDVDCompile,
                             reinterpret_cast<void**>(&compiler)),
            S_OK);
  const std::string folder = (dir / "byclass" / "folder").string(), image = (dir / "byclass.iso").string();
  EXPECT_EQ(compiler->Compile(content, nullptr, 0, "BYCLASS", folder.c_str(), image.c_str(), nullptr, 0, 0, nullptr),
            S_OK);
  EXPECT_EQ(compiler->GetTitleSetCount(), 1);
  compiler->Release();
  CoFreeUnusedLibraries();
  EXPECT_EQ(RunExport("DvdAuthoringEngine", "DllUnregisterServer"), S_OK);
  EXPECT_EQ(RunExport("Discplan", "DllUnregisterServer"), S_OK);
  CoUninitialize();
  int status = 0;
  const std::string listing = Shell("lsdvd '" + image + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  const std::vector<double> lengths = TitleLengths(listing);
  ASSERT_GE(lengths.size(), 1u) << listing;
  EXPECT_NEAR(lengths[0], 3.2, 0.7) << listing;
}

// A disc made by a first compile gets a second session: its title kept as an
// on-disc title, a new title added after it.
TEST_F(DvdDisc, OnDiscCompileKeepsTheEarlierTitles) {
  Video(true);
  const std::string work = (dir / "ondisc").string();
  auto* engine = new DvdRecorderEngine(work + "/engine");
  engine->AddRef();
  const std::string image = engine->ImagePath();
  {
    auto* compiler = new KLXDVDDiscCompiler;
    compiler->AddRef();
    compiler->Inner().Core().UseEngine(engine, engine);
    engine->Release();
    ASSERT_EQ(compiler->CompileToFolder(content, nullptr, 0, (work + "/first").c_str(), 0, 0, nullptr), S_OK);
    compiler->Release();
  }
  for (IUnknown* u : held) u->Release();
  held.clear();
  edit->Clear();

  // The disc as a mounted disc shows it, on the same drive.
  const std::string mounted = work + "/mnt", temp = work + "/temp";
  std::filesystem::create_directories(temp);
  ASSERT_EQ(ExportIsoFolders(image, {"VIDEO_TS", "VIDEO_RM"}, mounted), S_OK);
  ASSERT_TRUE(std::filesystem::exists(mounted + "/VIDEO_RM"));
  FileImageDrive drive(image, false);
  IKXOnDiscTitle* kept = nullptr;
  ASSERT_EQ(edit->NewOnDiscTitle(&kept, nullptr), S_OK);
  held.push_back(kept);
  ASSERT_EQ(kept->SetOnDiscValue(0), S_OK);
  Still(2);

  auto* compiler = new KLXOnDiscDVDDiscCompiler;
  compiler->AddRef();
  compiler->Core().SetRecorderFactory([&drive](kdvdrec::IKdvdDiscAccess** access) {
    auto* recorder = new kdvdrec::KdvdRecorder(nullptr, &drive);
    recorder->AddRef();
    *access = recorder;
    return S_OK;
  });
  EXPECT_EQ(compiler->Compile(1, mounted.c_str(), content, nullptr, 0, "SESSION2", "", nullptr, 0, 0, nullptr), E_FAIL)
      << "a temporary folder is needed";
  RecordingHook hook;
  ASSERT_EQ(compiler->Compile(1, mounted.c_str(), content, nullptr, 0, "SESSION2", temp.c_str(), &hook, 0, 0,
                              nullptr),
            S_OK);
  // The hook is given the image's recorder folder.
  EXPECT_EQ(hook.calls, 1);
  EXPECT_EQ(hook.names, std::vector<std::string>{"VIDEO_RM"});
  EXPECT_EQ(compiler->GetLastResult(), S_OK);
  const std::vector<DWORD> numbers = compiler->Core().TitleNumbers();
  ASSERT_EQ(numbers.size(), 2u);
  EXPECT_EQ(numbers[0], 1u);
  EXPECT_EQ(numbers[1], 2u);
  EXPECT_EQ(compiler->Reserved7(), E_NOTIMPL);
  compiler->Release();

  int status = 0;
  const std::string listing = Shell("lsdvd '" + image + "'", &status);
  ASSERT_EQ(status, 0) << listing;
  const std::vector<double> lengths = TitleLengths(listing);
  ASSERT_GE(lengths.size(), 2u) << listing;
  EXPECT_NEAR(lengths[0], 3.2, 0.7) << listing;
  EXPECT_NEAR(lengths[1], 4.0, 0.7) << listing;
  ExpectDvdReadOpens(image, 2);
  // The session's photo title joins the kept title's title set.
  dvd_reader_t* dvd = DVDOpen(image.c_str());
  ASSERT_NE(dvd, nullptr);
  ifo_handle_t* vmg = ifoOpen(dvd, 0);
  ASSERT_NE(vmg, nullptr);
  ASSERT_GE(vmg->tt_srpt->nr_of_srpts, 2);
  EXPECT_EQ(vmg->tt_srpt->title[0].title_set_nr, 1);
  EXPECT_EQ(vmg->tt_srpt->title[1].title_set_nr, 1);
  ifoClose(vmg);
  DVDClose(dvd);
}

// An image named by a FIFO or a link to a device is refused at once: no open
// that waits for a writer, nothing read from the device, no folder made.
TEST(IsoFolderExport, FifosAndDevicesAreRefusedAtOnce) {
  const std::filesystem::path dir = vmbtest::MakeScratchDir("special");
  vmbtest::MakeFifo(dir / "pipe.iso");
  vmbtest::LinkToZeroDevice(dir / "zero.iso");
  const uint64_t readBefore = vmbtest::BytesReadSoFar();
  for (const char* name : {"pipe.iso", "zero.iso"}) {
    SCOPED_TRACE(name);
    HRESULT result = S_OK;
    ASSERT_TRUE(vmbtest::EndsWithin(
        vmbtest::kBusyMachineLimit,
        [&] { result = ExportIsoFolders((dir / name).string(), {"VIDEO_TS"}, (dir / "out").string()); },
        {dir / "pipe.iso"}));
    EXPECT_EQ(result, E_FAIL);
    EXPECT_FALSE(std::filesystem::exists(dir / "out"));
  }
  EXPECT_LT(vmbtest::BytesReadSoFar() - readBefore, uint64_t{1} << 20);
}

}  // namespace
}  // namespace discplan
