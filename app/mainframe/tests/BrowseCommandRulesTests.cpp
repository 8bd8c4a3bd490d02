// The rules of the browse and file commands without a display: numbered
// series, thumbnail size marks, the browsing history's steps past folders
// that are gone, frame and voice-note file names, and the enabled and
// checked state of every command of the two groups.
#include <gtest/gtest.h>

#include <set>

#include "mainframe/BrowseCommandRules.h"
#include "notify/BrowseHistory.h"

using namespace browsecmd;

TEST(NumberedSeries, MembersShareThePrefixAndExtensionWithOnlyDigitsBetween) {
  const SeriesPattern p = NumberedSeriesPattern("/pics/IMG_0012.JPG");
  EXPECT_EQ(p.folder, "/pics/");
  EXPECT_EQ(p.prefix, "IMG_");
  EXPECT_EQ(p.extension, ".JPG");
  EXPECT_EQ(p.Wildcard(), "/pics/IMG_*.JPG");
  const struct {
    const char* name;
    bool member;
  } cases[] = {{"IMG_0001.JPG", true}, {"IMG_0099.JPG", true}, {"IMG_1.JPG", true}, {"IMG_0012.JPG", true},
               {"IMG_.JPG", false},    {"IMG_12a.JPG", false}, {"IMG_0001.jpg", false}, {"IMG_0001.JPG.bak", false},
               {"XIMG_1.JPG", false},  {"IMG_-1.JPG", false}};
  for (const auto& c : cases) EXPECT_EQ(IsSeriesMember(c.name, p), c.member) << c.name;

  // No extension, a leading dot, a dot in a folder's name, digits only.
  const SeriesPattern bare = NumberedSeriesPattern("/a.b/scan042");
  EXPECT_EQ(bare.folder, "/a.b/");
  EXPECT_EQ(bare.prefix, "scan");
  EXPECT_EQ(bare.extension, "");
  EXPECT_TRUE(IsSeriesMember("scan7", bare));
  EXPECT_FALSE(IsSeriesMember("scan7.jpg", bare));
  const SeriesPattern hidden = NumberedSeriesPattern("/p/.12");
  EXPECT_EQ(hidden.prefix, ".");
  EXPECT_EQ(hidden.extension, "");
  const SeriesPattern digits = NumberedSeriesPattern("/p/0001.png");
  EXPECT_EQ(digits.prefix, "");
  EXPECT_TRUE(IsSeriesMember("7.png", digits));
  EXPECT_FALSE(IsSeriesMember(".png", digits));
}

TEST(ThumbSizes, CommandsAndTheMarkedOne) {
  const ThumbSize custom{100, 120};
  EXPECT_EQ(ThumbSizeOfCommand(10213, custom), (ThumbSize{64, 64}));
  EXPECT_EQ(ThumbSizeOfCommand(10216, custom), (ThumbSize{128, 128}));
  EXPECT_EQ(ThumbSizeOfCommand(10219, custom), (ThumbSize{256, 256}));
  EXPECT_EQ(ThumbSizeOfCommand(10220, custom), custom);
  EXPECT_FALSE(ThumbSizeOfCommand(10212, custom));
  EXPECT_FALSE(ThumbSizeOfCommand(10221, custom));
  // A custom size that is one of the squares marks the square.
  EXPECT_EQ(MarkedThumbSize({128, 128}, {128, 128}), 10216u);
  EXPECT_EQ(MarkedThumbSize({100, 120}, custom), 10220u);
  EXPECT_EQ(MarkedThumbSize({100, 100}, custom), 0u);
  EXPECT_EQ(MarkedThumbSize({80, 96}, custom), 0u);
  // The custom item never reads like a fixed one.
  EXPECT_EQ(CustomThumbSizeText({100, 120}), "100 x 120");
  EXPECT_EQ(CustomThumbSizeText({100, 100}), "100 x 100");
  EXPECT_EQ(CustomThumbSizeText({80, 80}), "Custom (80 x 80)");
  EXPECT_EQ(CustomThumbSizeText({256, 256}), "Custom (256 x 256)");
}

TEST(History, StepsPastFoldersThatAreGone) {
  CBrowseHistory h;
  for (const char* p : {"/a/", "/b/", "/c/", "/d/", "/e/"}) h.Add(p, true);
  std::set<std::string> gone = {"/b/", "/c/"};
  const auto isFolder = [&](const std::string& p) { return !gone.count(p); };
  EXPECT_EQ(StepHistory(h, false, isFolder), "/d/");
  // Back over two deleted folders lands on the first, and they leave.
  EXPECT_EQ(StepHistory(h, false, isFolder), "/a/");
  EXPECT_EQ(h.Entries(), (std::vector<std::string>{"/a/", "/d/", "/e/"}));
  EXPECT_EQ(h.Current(), 0);
  EXPECT_EQ(StepHistory(h, false, isFolder), "");
  EXPECT_EQ(StepHistory(h, true, isFolder), "/d/");
  // Forward over a deleted last entry: nothing, and the current stays.
  gone.insert("/e/");
  EXPECT_EQ(StepHistory(h, true, isFolder), "");
  EXPECT_EQ(h.Entries(), (std::vector<std::string>{"/a/", "/d/"}));
  EXPECT_EQ(h.Current(), 1);
  // Every earlier entry gone: they go, the shown folder stays current.
  gone.insert("/a/");
  EXPECT_EQ(StepHistory(h, false, isFolder), "");
  EXPECT_EQ(h.Entries(), (std::vector<std::string>{"/d/"}));
  EXPECT_EQ(h.Current(), 0);
}

TEST(FrameNames, DigitsFollowTheFrameCount) {
  EXPECT_EQ(FrameFileName("/out/pic", 1, 9, ".tif"), "/out/pic_1.tif");
  EXPECT_EQ(FrameFileName("/out/pic", 9, 9, ".tif"), "/out/pic_9.tif");
  EXPECT_EQ(FrameFileName("/out/pic", 1, 10, ".gif"), "/out/pic_01.gif");
  EXPECT_EQ(FrameFileName("/out/pic", 10, 10, ".gif"), "/out/pic_10.gif");
  EXPECT_EQ(FrameFileName("/out/pic", 7, 100, ""), "/out/pic_007");
  EXPECT_TRUE(FrameNamesFit(std::string(259, 'a'), 9));
  EXPECT_FALSE(FrameNamesFit(std::string(259, 'a'), 10));
  EXPECT_EQ(VoiceNoteFileName("/p/IMG_1.jpg"), "/p/IMG_1.WAV");
  EXPECT_EQ(VoiceNoteFileName("/p.d/IMG"), "/p.d/IMG.WAV");
}

namespace {

ItemFacts Item(const char* name, int kind, DWORD flags = 0, bool canDelete = true) {
  return ItemFacts{name, kind, flags, canDelete};
}
constexpr int kVideo = 2;

}  // namespace

// The enabled and checked state of each command for a row of facts.
TEST(BrowseCommandStates, Table) {
  const ItemFacts image = Item("a.jpg", kKindImage);
  const ItemFacts multi = Item("b.tif", kKindImage, kFlagMultiFrame);
  const ItemFacts note = Item("c.jpg", kKindImage, kFlagVoiceNote | kFlagExif);
  const ItemFacts link = Item("d.lnk", kKindImage, kFlagShortcut);
  const ItemFacts parent = Item("..", kKindFolder);
  const ItemFacts folder = Item("sub", kKindFolder);
  const ItemFacts video = Item("v.mp4", kVideo);
  const ItemFacts locked = Item("e.jpg", kKindImage, 0, false);
  auto with = [](std::vector<ItemFacts> items, auto&& change) {
    CommandFacts f;
    f.selected = std::move(items);
    change(f);
    return f;
  };
  auto plain = [](CommandFacts&) {};
  const struct Row {
    UINT id;
    CommandFacts facts;
    CommandState expected;
  } rows[] = {
      // Numbered series: one image that is not a shortcut.
      {kNumberedSeries, with({image}, plain), {true}},
      {kNumberedSeries, with({image, multi}, plain), {false}},
      {kNumberedSeries, with({link}, plain), {false}},
      {kNumberedSeries, with({video}, plain), {false}},
      {kNumberedSeries, with({}, plain), {false}},
      // History.
      {kBack, with({}, [](CommandFacts& f) { f.canGoBack = true; }), {true}},
      {kBack, with({}, plain), {false}},
      {kForward, with({}, [](CommandFacts& f) { f.canGoForward = true; }), {true}},
      {kForward, with({}, plain), {false}},
      {kGoToFolder, with({}, plain), {true}},
      // Copy: two items, or one that is not "..".
      {kCopy, with({image}, plain), {true}},
      {kCopy, with({parent}, plain), {false}},
      {kCopy, with({parent, image}, plain), {true}},
      {kCopy, with({}, plain), {false}},
      {kCopy, with({image}, [](CommandFacts& f) { f.hasActiveView = false; }), {false}},
      {kCopy, with({}, [](CommandFacts& f) { f.leftPaneActive = true, f.contextPath = "/home/u", f.contextShellAttributes = 1; }), {true}},
      {kCopy, with({}, [](CommandFacts& f) { f.leftPaneActive = true, f.contextPath = "/ho", f.contextShellAttributes = 1; }), {false}},
      {kCopy, with({}, [](CommandFacts& f) { f.leftPaneActive = true, f.contextPath = "/home/u", f.contextShellAttributes = 2; }), {false}},
      // Cut: something that may be deleted; never from the disc catalog.
      {kCut, with({image}, plain), {true}},
      {kCut, with({locked}, plain), {false}},
      {kCut, with({locked, image}, plain), {true}},
      {kCut, with({parent}, plain), {false}},
      {kCut, with({image}, [](CommandFacts& f) { f.browseMode = kSourceCatalog; }), {false}},
      {kCut, with({}, [](CommandFacts& f) { f.leftPaneActive = true, f.contextPath = "/home/u", f.contextShellAttributes = 2; }), {true}},
      {kCut, with({}, [](CommandFacts& f) { f.leftPaneActive = true, f.contextPath = "/home/u", f.contextShellAttributes = 1; }), {false}},
      // Paste: files on the clipboard and a place that takes them.
      {kPaste, with({}, [](CommandFacts& f) { f.clipboardHasFiles = true; }), {true}},
      {kPaste, with({}, plain), {false}},
      {kPaste, with({}, [](CommandFacts& f) { f.clipboardHasFiles = true, f.contextReadOnly = true; }), {false}},
      {kPaste, with({}, [](CommandFacts& f) { f.clipboardHasFiles = true, f.browseMode = kSourceAlbum; }), {false}},
      {kPaste, with({}, [](CommandFacts& f) { f.clipboardHasFiles = true, f.browseMode = kSourceSearch; }), {false}},
      {kPaste, with({}, [](CommandFacts& f) { f.clipboardHasFiles = true, f.browseMode = kSourceZip; }), {true}},
      // Save frames: exactly one image, with several frames.
      {kSaveFrames, with({multi}, plain), {true}},
      {kSaveFrames, with({multi, folder}, plain), {true}},
      {kSaveFrames, with({multi, image}, plain), {false}},
      {kSaveFrames, with({image}, plain), {false}},
      {kSaveFrames, with({}, plain), {false}},
      {kSaveFrames, with({multi}, [](CommandFacts& f) { f.folderReadOnly = true; }), {false}},
      // Voice notes: some picture holding one in its EXIF data.
      {kSaveVoiceNotes, with({image, note}, plain), {true}},
      {kSaveVoiceNotes, with({Item("x.jpg", kKindImage, kFlagVoiceNote)}, plain), {false}},
      {kSaveVoiceNotes, with({image}, plain), {false}},
      {kSaveVoiceNotes, with({note}, [](CommandFacts& f) { f.folderReadOnly = true; }), {false}},
      {kSaveVoiceNotes, with({note}, [](CommandFacts& f) { f.browseMode = kSourceZip; }), {false}},
      {kSaveVoiceNotes, with({note}, [](CommandFacts& f) { f.browseMode = kSourceAlbum; }), {false}},
      {kSaveVoiceNotes, with({note}, [](CommandFacts& f) { f.browseMode = kSourceSearch; }), {false}},
      {kSaveVoiceNotes, with({note}, [](CommandFacts& f) { f.browseMode = kSourceCatalog; }), {true}},
      // Open with the desktop's program: some item that is not a folder.
      {kOpenWithProgram, with({folder, video}, plain), {true}},
      {kOpenWithProgram, with({folder, parent}, plain), {false}},
      {kOpenWithProgram, with({image}, [](CommandFacts& f) { f.folderOnline = false; }), {false}},
      // Thumbnail sizes: a radio mark on the current size.
      {10216, with({}, [](CommandFacts& f) { f.thumbSize = {128, 128}, f.customSize = {128, 128}; }), {true, 1}},
      {10220, with({}, [](CommandFacts& f) { f.thumbSize = {128, 128}, f.customSize = {128, 128}; }), {true, 0}},
      {10220, with({}, [](CommandFacts& f) { f.thumbSize = {100, 120}, f.customSize = {100, 120}; }), {true, 1}},
      {10214, with({}, [](CommandFacts& f) { f.thumbSize = {100, 120}, f.customSize = {100, 120}; }), {true, 0}},
  };
  for (const Row& r : rows) {
    const std::optional<CommandState> s = CommandStateOf(r.id, r.facts);
    ASSERT_TRUE(s) << r.id;
    EXPECT_EQ(*s, r.expected) << "command " << r.id << " with " << r.facts.selected.size() << " selected";
  }
  EXPECT_FALSE(CommandStateOf(1, CommandFacts{}));
}

TEST(BrowseCommandRules, TypedFoldersLoseTheirStrayBlanks) {
  const std::pair<const char*, const char*> cases[] = {
      {"  /home/me/ Pictures/  ", "/home/me/Pictures/"},
      {"/a/  b c/\td", "/a/b c/d"},
      {"smb: //server/ share", "smb://server/share"},
      {"   ", ""},
  };
  for (const auto& [typed, tidy] : cases) EXPECT_EQ(browsecmd::TidyFolderText(typed), tidy) << typed;
}
