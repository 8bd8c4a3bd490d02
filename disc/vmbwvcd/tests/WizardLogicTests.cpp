// The wizard's logic without windows: the kept settings and their ranges,
// the disc kinds offered, and the disc project a run fills, read back
// through the content centre.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ContentCenter.h"
#include "settings/SettingsStore.h"
#include "testing/SpecialFiles.h"
#include "testing/TestEnvironment.h"
#include "kdvdrec/image/ImageTree.h"
#include "wvcd/WizardExtras.h"
#include "wvcd/WizardProject.h"
#include "wvcd/WizardSettings.h"

using namespace wvcd;
using namespace discplan;
namespace fs = std::filesystem;

namespace {

// ---- settings -----------------------------------------------------------

TEST(WizardSettings, DefaultsWhenNothingIsKept) {
  // Nothing is written to the store first, so the loader's own defaults come back. Its second
  // argument is the label used when none is kept.
  CSettingsStore store;
  const WizardSettings s = LoadWizardSettings(store, "SLIDESHOW");
  EXPECT_EQ(s.media, kDiscDVD);
  EXPECT_EQ(s.archive, 1);
  EXPECT_EQ(s.joliet, 0);
  EXPECT_EQ(s.tvSystem, 0);
  EXPECT_EQ(s.volume, "SLIDESHOW");
  EXPECT_EQ(s.workRoot, DefaultWorkRoot());
  // The default folder must not be an empty string here, as back() needs a last character to look
  // at.
  EXPECT_NE(s.workRoot.back(), '/');
  // A default-built InstallerValues supplies the expected media value, so this check follows the
  // struct if its initial value changes, while the three numbers below are pinned by hand.
  const InstallerValues d;
  EXPECT_EQ(s.installer.safeMargin, 15);
  EXPECT_EQ(s.installer.dvdDefaultFont, 13);
  EXPECT_EQ(s.installer.svcdDefaultFont, 12);
  EXPECT_EQ(s.installer.media, d.media);
  // A fresh setup offers every kind, and selects the default one, DVD.
  const std::vector<int> offered = OfferedDiscKinds(s.installer.media);
  EXPECT_EQ(offered, (std::vector<int>{kDiscVCD, kDiscSVCD, kDiscDVD}));
  // IndexOfKind gives a position in the list and not a kind. Looking that position up again shows
  // that the selected row, 2 of rows 0 to 2, is the one that holds DVD.
  EXPECT_EQ(offered[static_cast<size_t>(IndexOfKind(offered, s.media))], kDiscDVD);
}

// Each row stores one raw number and reads it back through the loader. A number outside its range
// is replaced by a fixed fallback and not moved to the nearest bound: a SafeMargin of 30 loads as
// 10, not as 25. That fallback also differs from the 15 loaded when the key is absent.
TEST(WizardSettings, InstallerValuesAreHeldToTheirRanges) {
  struct Case {
    const char* key;
    int stored;
    // A pointer to the field lets one loop check values that live in different members of
    // InstallerValues.
    int InstallerValues::*field;
    int loaded;
  };
  // Several rows sit on both sides of a limit: margins keep 25 and refuse 26, default sizes keep
  // 600 and refuse 601, minimum sizes keep 50 and refuse 51, transparency keeps 99 and refuses
  // 100.
  const Case cases[] = {
      {"SafeMargin", 30, &InstallerValues::safeMargin, 10},
      {"SafeMargin", 25, &InstallerValues::safeMargin, 25},
      {"SafeMargin", -1, &InstallerValues::safeMargin, 10},
      {"Default font size", 5, &InstallerValues::defaultFont, 10},
      {"Default font size", 600, &InstallerValues::defaultFont, 600},
      {"Minimum font size", 51, &InstallerValues::minimumFont, 6},
      {"Minimum font size", 50, &InstallerValues::minimumFont, 50},
      {"SVCD SafeMargin", 26, &InstallerValues::svcdSafeMargin, 10},
      {"SVCD Default font size", 601, &InstallerValues::svcdDefaultFont, 10},
      {"SVCD Minimum font size", 5, &InstallerValues::svcdMinimumFont, 6},
      {"DVD SafeMargin", 0, &InstallerValues::dvdSafeMargin, 0},
      {"DVD Default font size", 6, &InstallerValues::dvdDefaultFont, 6},
      {"DVD Minimum font size", 100, &InstallerValues::dvdMinimumFont, 6},
      {"Text Transparancy", 100, &InstallerValues::textTransparency, 0},
      {"Text Transparancy", 99, &InstallerValues::textTransparency, 99},
      {"FitSafe", 7, &InstallerValues::fitSafe, 7},  // no range
      {"Show Text", 0, &InstallerValues::showText, 0},
      {"Media", 4, &InstallerValues::media, 4},
  };
  // One store serves the whole table. Rows with the same key overwrite one another, and values
  // left by earlier rows do no harm because each pass looks at its own field.
  CSettingsStore store;
  for (const Case& c : cases) {
    // A failed write has to stop the test, since the load after it would read what an earlier row
    // left under the same key.
    ASSERT_TRUE(store.WriteInt("Installer", c.key, c.stored, nullptr, TRUE));
    EXPECT_EQ(LoadWizardSettings(store, "").installer.*c.field, c.loaded) << c.key << " " << c.stored;
  }
}

TEST(WizardSettings, UserValuesOutOfRangeAndTheirDefaults) {
  CSettingsStore store;
  // The installer's TV system 2 makes PAL the default.
  store.WriteInt("Installer", "TVSystem", 2, nullptr, TRUE);
  // The installer counts TV systems differently from the wizard: its 2 is loaded as 1 here, while
  // the user has not yet stored a choice.
  EXPECT_EQ(LoadWizardSettings(store, "").tvSystem, 1);
  // Once the user's section holds a value, a bad one does not fall back to the installer's choice.
  // The 3 loads as 0, although the installer's default was 1 just above.
  store.WriteInt("Burn", "TVSystem", 3);
  store.WriteInt("Burn", "Media", 5);
  // Forty letters are stored and 32 are expected back, so a long label is shortened and not
  // refused.
  store.WriteString("Burn", "Volume", std::string(40, 'v').c_str());
  // The key must be spelled exactly as the loader reads it. A folder that does not exist is
  // dropped in favour of the default work root.
  store.WriteString("Burn", "Temp foler", "/no/such/folder");
  WizardSettings s = LoadWizardSettings(store, "");
  EXPECT_EQ(s.tvSystem, 0);
  EXPECT_EQ(s.media, kDiscDVD);
  EXPECT_EQ(s.volume, std::string(32, 'v'));
  EXPECT_EQ(s.workRoot, DefaultWorkRoot());
  // A label cut never splits a character.
  store.WriteString("Burn", "Volume", (std::string(31, 'a') + "\xC3\xA9\xC3\xA9").c_str());
  // The limit counts characters and not bytes: 31 letters and one two-byte character make 32
  // characters in 33 bytes, and the second two-byte character is cut off whole.
  EXPECT_EQ(LoadWizardSettings(store, "").volume, std::string(31, 'a') + "\xC3\xA9");
}

// The stored values differ from the defaults, as archive 0 against 1 and joliet 1 against 0, so a
// setting that is not saved or not read shows up as a mismatch.
TEST(WizardSettings, SavedValuesLoadBack) {
  CSettingsStore store;
  // The folder has to exist, because the loader replaces a missing work root with the default. The
  // space in its name must survive the round trip as well.
  const fs::path root = vmbtest::MakeScratchDir("work root");
  WizardSettings s;
  s.media = kDiscSVCD;
  s.archive = 0;
  s.joliet = 1;
  s.tvSystem = 1;
  s.volume = "HOLIDAY";
  s.workRoot = root.string();
  SaveWizardSettings(store, s);
  const WizardSettings back = LoadWizardSettings(store, "DEFAULT");
  EXPECT_EQ(back.media, kDiscSVCD);
  EXPECT_EQ(back.archive, 0);
  EXPECT_EQ(back.joliet, 1);
  EXPECT_EQ(back.tvSystem, 1);
  EXPECT_EQ(back.volume, "HOLIDAY");
  EXPECT_EQ(back.workRoot, root.string());
  // Reading the raw key pins its spelling in the store. If saver and loader both changed it, the
  // round trip above would still pass, but folders kept earlier would no longer be found.
  EXPECT_EQ(store.GetString("Burn", "Temp foler"), root.string());
}

// Nine different numbers fill the nine fields, so a layout that takes a value from another disc
// kind or a neighbouring field cannot pass by chance.
TEST(WizardSettings, LayoutByDiscKind) {
  InstallerValues v;
  v.safeMargin = 1, v.defaultFont = 2, v.minimumFont = 3;
  v.svcdSafeMargin = 4, v.svcdDefaultFont = 5, v.svcdMinimumFont = 6;
  v.dvdSafeMargin = 7, v.dvdDefaultFont = 8, v.dvdMinimumFont = 9;
  EXPECT_EQ(LayoutFor(v, kDiscVCD).safeMargin, 1);
  EXPECT_EQ(LayoutFor(v, kDiscVCD).minimumFont, 3);
  EXPECT_EQ(LayoutFor(v, kDiscSVCD).defaultFont, 5);
  EXPECT_EQ(LayoutFor(v, kDiscDVD).safeMargin, 7);
  EXPECT_EQ(LayoutFor(v, kDiscDVD).minimumFont, 9);
}

TEST(WizardSettings, DiscKindsOfferedAndTheOneSelected) {
  const std::vector<int> all{kDiscVCD, kDiscSVCD, kDiscDVD};
  const std::vector<int> vcdDvd{kDiscVCD, kDiscDVD};
  const std::vector<int> vcd{kDiscVCD};
  struct Case {
    int media;
    // The rows refer to the vectors above and do not copy them, so those vectors must outlive the
    // loop.
    const std::vector<int>& kinds;
  };
  // Values 0 and 3 offer all kinds and 4 leaves out SVCD. The others tried, including -1, offer
  // VCD alone, so the list is never empty for these values.
  for (const Case& c : {Case{0, all}, Case{3, all}, Case{4, vcdDvd}, Case{1, vcd}, Case{2, vcd}, Case{-1, vcd}})
    EXPECT_EQ(OfferedDiscKinds(c.media), c.kinds) << c.media;
  EXPECT_EQ(IndexOfKind(all, kDiscDVD), 2);
  EXPECT_EQ(IndexOfKind(vcdDvd, kDiscDVD), 1);
  EXPECT_EQ(IndexOfKind(vcd, kDiscDVD), 0);  // not offered: the first
}

// ---- the disc project -------------------------------------------------------

TEST(WizardProject, SlideDurationsRound) {
  // Values a hair under a half still go up: 2.4999996 is 0.0000004 short of 2.5 and gives 3, while
  // 2.4999989 is 0.0000011 short and gives 2. Halves go away from zero, so -1.5 gives -2.
  const std::pair<double, LONG> cases[] = {{2.4999996, 3}, {2.4999989, 2}, {-1.2, -1}, {-1.5, -2},
                                           {0, 0},         {3.0, 3},       {7.6, 8}};
  for (const auto& [duration, rounded] : cases) EXPECT_EQ(RoundSlideDuration(duration), rounded) << duration;
}

TEST(WizardProject, LeadInClipByTvSystem) {
  const fs::path folder = vmbtest::MakeScratchDir("CD_Data");
  // The clip is looked for on disk. While the file is missing the answer is an empty path, which
  // the fill takes to mean no lead-in.
  EXPECT_EQ(LeadInClip(folder.string(), 1), "");
  vmbtest::WriteFile(folder / "PhotoVCD_PAL.mpg", "clip");
  EXPECT_EQ(LeadInClip(folder.string(), 1), (folder / "PhotoVCD_PAL.mpg").string());
  // TV system 0 wants a different clip, so the PAL file written above does not stand in for it.
  EXPECT_EQ(LeadInClip(folder.string(), 0), "");
}

// A slide source that records what it was given.
class RecordingSlides final : public ISlideList, public IKXSlideSource {
 public:
  // The fill passes the same name and the same three trailing numbers for all slides. They are
  // checked here, and the duration is the one value kept.
  void AddSlide(const char* name, LONG duration, LONG a, LONG b, LONG c) override {
    EXPECT_STREQ(name, "");
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(c, 0);
    durations.push_back(duration);
  }
  // No count is added for the caller. Whoever keeps the source must call AddRef itself, and the
  // tests watch refs to see that this happens.
  IKXSlideSource* Source() override { return this; }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IKXSlideSource)) return E_NOINTERFACE;
    *ppv = static_cast<IKXSlideSource*>(this);
    AddRef();
    return S_OK;
  }
  // The count is kept for inspection and nothing is deleted at zero, because the object lives on a
  // test's stack. It starts at 1 for the test's own hold, so 1 means that no project holds it.
  ULONG AddRef() override { return static_cast<ULONG>(++refs); }
  ULONG Release() override { return static_cast<ULONG>(--refs); }
  LONG SlideCount() override { return static_cast<LONG>(durations.size()); }
  std::vector<LONG> durations;
  long refs = 1;
};

class ProjectTest : public ::testing::Test {
 protected:
  // The centre starts without a reference. AddRef keeps it alive during the query, and the Release
  // after it leaves edit as the holder, so deleting either call would upset the count checked in
  // TearDown.
  void SetUp() override {
    auto* centre = new KXContentCenter;
    centre->AddRef();
    ASSERT_EQ(centre->QueryInterface(IID_IKXContentCenterEdit, reinterpret_cast<void**>(&edit)), S_OK);
    centre->Release();
    ASSERT_EQ(edit->GetContent(&content), S_OK);
  }
  // The content goes first so that edit gives back the last reference. The zero it must return
  // makes each test also a check that no reference to the centre was left behind.
  void TearDown() override {
    content->Release();
    EXPECT_EQ(edit->Release(), 0u);
  }
  // Fetches a title as the interface asked for, or null if the title or the interface is missing.
  // The result is borrowed: it is good while the project holds the title, and not after Clear or
  // another fill.
  template <class T>
  T* Title(LONG index, REFIID iid) {
    IUnknown* unknown = nullptr;
    if (content->GetTitle(index, &unknown) != S_OK || !unknown) return nullptr;
    T* title = nullptr;
    if (unknown->QueryInterface(iid, reinterpret_cast<void**>(&title)) != S_OK) return nullptr;
    title->Release();  // the project keeps it
    return title;
  }
  static std::string FileOf(IKXVideoTitle* title) {
    // The zeroed buffer makes a call that writes nothing read as an empty path and not as stray
    // bytes.
    char path[kPathBytes] = {};
    LONG e = -1, f = -1;
    WORD value = 0;
    title->GetFile(path, &e, &f, &value, 0);
    return path;
  }
  // A result of -1 means that the title has no chapter list at all, which keeps that case apart
  // from a list with no chapters.
  static LONG ChaptersOf(IUnknown* title) {
    IKXChapterList* chapters = nullptr;
    if (title->QueryInterface(IID_IKXChapterList, reinterpret_cast<void**>(&chapters)) != S_OK) return -1;
    return chapters->ChapterCount();
  }
  IKXContentCenterEdit* edit = nullptr;
  IKXContent* content = nullptr;
};

TEST_F(ProjectTest, VideoProjectHoldsTheRenderedShowAndReplacesAnEarlierFill) {
  RecordingSlides slides;
  // The fields are the durations, the lead-in clip, the audio file and the TV system, in that
  // order. This first fill exists to be replaced by the next one.
  FillStillsProject(edit, {{2.0, 3.0}, "", "", 1}, slides);
  FillVideoProject(edit, "/work/vmb00001.mpg");
  // A count of one shows that the second fill cleared the project. Had it appended, the image
  // title would still be there beside the video title.
  ASSERT_EQ(content->TitleCount(), 1);
  auto* title = Title<IKXVideoTitle>(0, IID_IKXVideoTitle);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(FileOf(title), "/work/vmb00001.mpg");
  EXPECT_EQ(ChaptersOf(title), 1);
  IUnknown* vcd = nullptr;
  content->GetVcdTitle(&vcd);
  EXPECT_EQ(vcd, nullptr);
  EXPECT_EQ(slides.refs, 1) << "the earlier project still holds the slide source";
  EXPECT_GE(edit->GetLastResult(), 0);
}

TEST_F(ProjectTest, StillsVcdGetsTheLeadInTheSlidesAndTheAudio) {
  const fs::path dir = vmbtest::MakeScratchDir("stills");
  const fs::path audio = dir / "vmb00002.mpa";
  vmbtest::WriteFile(audio, "audio bytes");
  RecordingSlides slides;
  // The durations arrive rounded: 4.2 becomes 4, 2.4999996 becomes 3 and 5.0 stays 5. The lead-in
  // path is not created on disk, so the fill must take it as given, while the audio file needs
  // real bytes to be accepted.
  FillStillsProject(edit, {{4.2, 2.4999996, 5.0}, "/disc/CD_Data/PhotoVCD_PAL.mpg", audio.string(), 1}, slides);
  EXPECT_EQ(slides.durations, (std::vector<LONG>{4, 3, 5}));

  IUnknown* vcdTitle = nullptr;
  content->GetVcdTitle(&vcdTitle);
  ASSERT_NE(vcdTitle, nullptr);
  IKXVideoTitle* vcd = nullptr;
  ASSERT_EQ(vcdTitle->QueryInterface(IID_IKXVideoTitle, reinterpret_cast<void**>(&vcd)), S_OK);
  vcd->Release();
  EXPECT_EQ(FileOf(vcd), "/disc/CD_Data/PhotoVCD_PAL.mpg");
  // The project gives a VCD title its hidden start chapter; ours follows.
  EXPECT_EQ(ChaptersOf(vcd), 2);

  // The VCD title is reached through GetVcdTitle and is not counted here, so the image title alone
  // makes up the one.
  ASSERT_EQ(content->TitleCount(), 1);
  auto* title = Title<IKXImageTitle>(0, IID_IKXImageTitle);
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetVideoStandard(), 1);
  char path[kPathBytes] = {};
  LONG value = -1;
  title->GetAudio(path, &value);
  EXPECT_EQ(path, audio.string());
  EXPECT_GT(slides.refs, 1) << "the image title keeps the slide source";
  // The slide source is a local and is destroyed before TearDown runs. Clearing here makes the
  // project let go while the object still exists.
  edit->Clear();
  EXPECT_EQ(slides.refs, 1);
}

TEST_F(ProjectTest, StillsWithoutAudioOrLeadIn) {
  const fs::path dir = vmbtest::MakeScratchDir("stills");
  const fs::path empty = dir / "empty.mpa";
  vmbtest::WriteFile(empty, "");
  // No path, an empty file and a missing file must end alike: the slides are still filled in and
  // the title gets no audio path.
  for (const std::string& audio : {std::string(), empty.string(), (dir / "missing.mpa").string()}) {
    RecordingSlides slides;
    FillStillsProject(edit, {{1.0}, "", audio, 0}, slides);
    IUnknown* vcd = nullptr;
    content->GetVcdTitle(&vcd);
    EXPECT_EQ(vcd, nullptr);
    ASSERT_EQ(content->TitleCount(), 1);
    auto* title = Title<IKXImageTitle>(0, IID_IKXImageTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetVideoStandard(), 0);
    char path[kPathBytes] = {};
    LONG value = -1;
    title->GetAudio(path, &value);
    EXPECT_STREQ(path, "") << audio;
    // The project must release this pass's slide source before the loop body ends and destroys it.
    edit->Clear();
  }
}

TEST(WizardProjectNone, NoProjectIsLeftAlone) {
  RecordingSlides slides;
  FillVideoProject(nullptr, "/x.mpg");
  FillStillsProject(nullptr, {{1.0}, "", "", 0}, slides);
  // An empty list shows that the fill returned before it touched the slides.
  EXPECT_TRUE(slides.durations.empty());
}

// ---- the wizard's own files on a disc ---------------------------------------

// A disc's root folder that records what is added to it.
class RecordingFolder final : public kdvdrec::IKdvdFileFolder {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The folder lives on the test's stack, so it keeps no count and Release never destroys it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetCount(int*) override { return E_NOTIMPL; }
  HRESULT GetItem(int, kdvdrec::ImageItemInfo*) override { return E_NOTIMPL; }
  HRESULT Remove(int) override { return E_NOTIMPL; }
  HRESULT GetSubFolder(int, IKdvdFileFolder**) override { return E_NOTIMPL; }
  HRESULT GetParent(IKdvdFileFolder**) override { return E_NOTIMPL; }
  HRESULT AddFolder(const char*, const char16_t*, int*, kdvdrec::ImageItemInfo*, IKdvdFileFolder**) override {
    return E_NOTIMPL;
  }
  HRESULT AddFileA(const char* source, const char* name, const char16_t*, int*, kdvdrec::ImageItemInfo*) override {
    EXPECT_EQ(name, nullptr);
    // Files and trees go into one list with a prefix, so the tests can check the order between the
    // two kinds as well as within each.
    added.push_back("file " + std::string(source));
    return S_OK;
  }
  HRESULT AddFileW(const char16_t*, const char*, const char16_t*, int*, kdvdrec::ImageItemInfo*) override {
    return E_NOTIMPL;
  }
  HRESULT AddTreeA(const char* source, const char* name, const char16_t*, int continueOnError, int*,
                   kdvdrec::ImageItemInfo*, IKdvdFileFolder**) override {
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(continueOnError, 1);
    // The call is recorded before the chosen result is returned, so a test can make a tree fail
    // and still see that it was tried.
    added.push_back("tree " + std::string(source));
    return treeResult;
  }
  HRESULT AddTreeW(const char16_t*, const char*, const char16_t*, int, int*, kdvdrec::ImageItemInfo*,
                   IKdvdFileFolder**) override {
    return E_NOTIMPL;
  }
  HRESULT GetTotalBlocks(std::uint64_t*) override { return E_NOTIMPL; }
  HRESULT GetLastError(HRESULT*, const char**, const char16_t**, int) override { return E_NOTIMPL; }
  std::vector<std::string> added;
  HRESULT treeResult = S_OK;
};

TEST(WizardExtras, ArchiveTreeOnlyWhenBuilt) {
  RecordingFolder root;
  // An empty path means that no archive was built. That counts as success, and the disc folder is
  // not called at all.
  EXPECT_EQ(AddArchiveTree(&root, ""), 0);
  EXPECT_TRUE(root.added.empty());
  root.treeResult = E_FAIL;
  EXPECT_EQ(AddArchiveTree(&root, "/work/Photos"), E_FAIL) << "the tree's own result";
  EXPECT_EQ(root.added, std::vector<std::string>{"tree /work/Photos"});
  EXPECT_EQ(AddArchiveTree(nullptr, "/work/Photos"), 0);
}

TEST(WizardExtras, PCDiscRootFilesThenFolders) {
  RecordingFolder root;
  root.treeResult = E_FAIL;  // not checked
  // The blank entry is skipped, the files come before the folders, and the failing first tree does
  // not stop the second or change the result of 0.
  EXPECT_EQ(AddPCDiscFiles(&root, {"/tmp/autorun.inf", "", "/bin/Discstart"}, {"/work/Kavlo", "/work/Media"}), 0);
  EXPECT_EQ(root.added, (std::vector<std::string>{"file /tmp/autorun.inf", "file /bin/Discstart", "tree /work/Kavlo",
                                                  "tree /work/Media"}));
}

TEST(WizardExtras, DoubtfulMediaByTheirFirstBytes) {
  const fs::path dir = vmbtest::MakeScratchDir("media");
  // Samples with zero bytes are given a length of 8, because a string built from the bare literal
  // would end at the first zero.
  const std::pair<const char*, std::string> files[] = {
      {"a.gif", "GIF89a..."},           {"b.tif", std::string("II*\0rest", 8)},
      {"c.tif", std::string("MM\0*rest", 8)}, {"d.mpg", std::string("\0\0\1\xBA....", 8)},
      {"e.m2v", std::string("\0\0\1\xB3....", 8)}, {"f.jpg", "\xFF\xD8\xFF\xE0rest"},
      {"g.gif", "GIF"},  // too short to tell
  };
  std::vector<std::string> paths;
  for (const auto& [name, bytes] : files) {
    vmbtest::WriteFile(dir / name, bytes);
    paths.push_back((dir / name).string());
  }
  // A path that cannot be opened must be left out of the result and must not end the scan, since
  // more paths follow it.
  paths.push_back((dir / "missing.gif").string());
  // A FIFO and a device are passed over without waiting for a writer.
  vmbtest::MakeFifo(dir / "pipe.mpg");
  vmbtest::LinkToZeroDevice(dir / "zero.gif");
  paths.push_back((dir / "pipe.mpg").string());
  paths.push_back((dir / "zero.gif").string());
  std::vector<std::string> expected;
  // The expected names stand in the order of the input, so the scan must keep that order.
  for (const char* name : {"a.gif", "b.tif", "c.tif", "d.mpg", "e.m2v"}) expected.push_back((dir / name).string());
  std::vector<std::string> doubtful;
  // The time limit turns a scan that waits on the pipe into a failed check. ASSERT then skips the
  // comparison, as there would be no finished list to compare.
  ASSERT_TRUE(vmbtest::EndsWithin(vmbtest::kBusyMachineLimit, [&] { doubtful = DoubtfulMedia(paths); },
                                  {dir / "pipe.mpg"}));
  EXPECT_EQ(doubtful, expected);
}

TEST(WizardExtras, DropDownWidth) {
  // widest, list height, items height, control width, edges, scroll bar
  struct Case {
    int widest, list, items, control, expected;
  };
  // With edges of 2 and a bar of 15, the items need 100 + 2 * 2 = 104 of height. A list of 104
  // gives a width of 200 + 4 + 1 = 205, and a list of 103 needs the bar and gives 220. In the last
  // row 105 is less than the control's 400, so 400 wins.
  for (const Case& c : {Case{200, 300, 100, 50, 200 + 2 * 2 + 1},          // all fit: no scroll bar
                        Case{200, 103, 100, 50, 200 + 2 * 2 + 1 + 15},     // two edges short: scroll bar
                        Case{200, 104, 100, 50, 200 + 2 * 2 + 1},          // exactly fits
                        Case{100, 300, 100, 400, 400}})                    // never below the control
    EXPECT_EQ(DropDownWidth(c.widest, c.list, c.items, c.control, 2, 2, 15), c.expected) << c.widest << " " << c.list;
}

}  // namespace
