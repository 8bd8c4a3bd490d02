// The main window's zip packing, metadata, favourites, editor and
// wallpaper commands without a display: names, walks, tables.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include <gio/gio.h>

#include "appcore/FileKinds.h"
#include "browser/FolderModel.h"
#include "mainframe/BrowseSession.h"
#include "mainframe/DesktopCommandLogic.h"
#include "mainframe/MetadataCommandLogic.h"
#include "mainframe/ZipPacking.h"
#include "testing/TestEnvironment.h"
#include "vfs/ZipArchiveCache.h"
#include <zip.h>
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;

namespace {

// Runs a program and answers its exit code, its output in *out.
int RunTool(const std::vector<std::string>& argv, std::string* out = nullptr) {
  // Each call writes this same file, so the output has to be read before the next call.
  const fs::path log = vmbtest::TempDir() / "run.log";
  std::string line;
  // Single quotes keep a path with spaces, such as one below "Day 1", together as one argument. An
  // argument must not hold a single quote itself.
  for (const auto& a : argv) line += "'" + a + "' ";
  const int rc = std::system((line + "> '" + log.string() + "' 2>&1").c_str());
  if (out) *out = vmbtest::ReadFile(log);
  // std::system answers a wait status, not an exit code. Anything but a normal exit becomes -1,
  // which fails a check for 0.
  return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Reads the names back with libzip directly, so the result does not rest on the cache that wrote
// the archive. An archive that cannot be opened gives an empty set, the same as one without
// entries.
std::set<std::string> Entries(const fs::path& zip) {
  std::set<std::string> names;
  int err = 0;
  zip_t* za = zip_open(zip.c_str(), ZIP_RDONLY, &err);
  if (!za) return names;
  // The name belongs to the open archive; the set makes its own string of it before zip_close.
  for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) names.insert(zip_get_name(za, i, 0));
  zip_close(za);
  return names;
}

// Keeps what the packer reports and plays the user who cancels. With cancelAfter at 2, IsCancelled
// answers false after 0 or 1 steps and true from the second on, so the cut falls at a known point.
class Progress : public zippack::IZipPackProgress {
 public:
  void SetItemText(const std::string& text) override { texts.push_back(text); }
  void Step(int64_t n) override { steps += n; }
  bool IsCancelled() override { return cancelAfter >= 0 && steps >= cancelAfter; }
  std::vector<std::string> texts;
  int64_t steps = 0;
  // Below 0 the run is never cancelled; 0 would cancel it before the first step.
  int64_t cancelAfter = -1;
};

// A folder to pack: files at two levels, a link back up the tree, and the
// archive being written inside it.
fs::path MakePackFolder() {
  const fs::path root = vmbtest::MakeScratchDir("pack") / "Trip";
  // The four files differ in size and add up to 3000 + 3 + 5000 + 2 = 8005 bytes, so a file left
  // out or counted twice shows in the total.
  vmbtest::WriteFile(root / "a.jpg", std::string(3000, 'a'));
  vmbtest::WriteFile(root / "b.txt", "bee");
  vmbtest::WriteFile(root / "Day 1" / "c.jpg", std::string(5000, 'c'));
  vmbtest::WriteFile(root / "Day 1" / "Night" / "d.png", "dd");
  // The target is resolved from the link's own folder, so ".." is Trip. A walk that followed it
  // blindly from Trip would never end.
  fs::create_directory_symlink("..", root / "Day 1" / "up");  // a cycle
  // Opening a pipe for reading waits for a writer, so a packer that tried it would hang instead of
  // failing.
  mkfifo((root / "pipe").c_str(), 0600);                     // never read
  return root;
}

}  // namespace

TEST(ZipNames, ChosenNameGetsTheZipExtensionUnlessItHasIt) {
  // Only the last part of the path counts, and case does not. A folder called x.zip lends its file
  // no extension, and a name that is nothing but ".zip" counts as having none.
  const std::map<std::string, std::string> cases = {
      {"/p/Trip", "/p/Trip.zip"},           {"/p/Trip.txt", "/p/Trip.txt.zip"},
      {"/p/Trip.ZIP", "/p/Trip.ZIP"},       {"/p/Trip.zip", "/p/Trip.zip"},
      {"/p/x.zip/Trip", "/p/x.zip/Trip.zip"}, {"/p/.zip", "/p/.zip.zip"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(zippack::ZipTargetName(in), out) << in;
}

TEST(ZipNames, TheProposedNameLeavesAFilesExtensionOut) {
  // Just the last extension goes, so clip.tar.gz becomes clip.tar.zip. A leading dot begins a
  // name, not an extension, and a folder keeps its dots: Trip.2020 stays whole, with or without
  // the closing slash.
  const struct {
    const char* path;
    bool folder;
    const char* proposed;
  } cases[] = {
      {"/p/IMG_0001.JPG", false, "/p/IMG_0001.zip"},
      {"/p/clip.tar.gz", false, "/p/clip.tar.zip"},
      {"/p/notes", false, "/p/notes.zip"},
      {"/p/.profile", false, "/p/.profile.zip"},
      {"/p/Trip.2020", true, "/p/Trip.2020.zip"},
      {"/p/Trip.2020/", true, "/p/Trip.2020.zip"},
      {"/p.d/notes", false, "/p.d/notes.zip"},
  };
  for (const auto& c : cases) EXPECT_EQ(zippack::ProposedArchiveName(c.path, c.folder), c.proposed) << c.path;
}

TEST(ZipNames, NewArchiveTakesTheFirstFreeNumber) {
  // The plain name counts as the first, so numbering starts at 2: "New (1).zip" is free here and
  // still not chosen. The lookup is a callback, so no files are needed.
  const std::set<std::string> taken = {"/f/New.zip", "/f/New (2).zip", "/f/New (3).zip"};
  auto isTaken = [&](const std::string& n) { return taken.count(n) != 0; };
  EXPECT_EQ(zippack::NewArchiveName("/f/", "New", isTaken), "/f/New (4).zip");
  EXPECT_EQ(zippack::NewArchiveName("/g/", "New", isTaken), "/g/New.zip");
}

TEST(ZipStates, EnableTable) {
  using zippack::ZipCommandState;
  // Packing needs something chosen that is not an archive; making a new one needs the folder to
  // exist. With the tree's folder as the target neither of these counts, but being offline or
  // inside an archive refuses both commands in the list, and being inside an archive does so in
  // the tree too.
  struct Case {
    ZipCommandState s;
    bool pack, create;
  } cases[] = {
      {{false, false, true, true, {"a.jpg"}}, true, true},
      {{false, false, true, true, {"a.zip", "B.ZIP"}}, false, true},   // only archives chosen
      {{false, false, true, true, {"a.zip", "c.jpg"}}, true, true},
      {{false, false, true, true, {}}, false, true},                   // nothing chosen
      {{false, true, true, true, {"a.jpg"}}, false, false},            // inside an archive
      {{false, false, false, true, {"a.jpg"}}, false, false},          // offline
      {{false, false, true, false, {"a.jpg"}}, true, false},           // the folder is gone
      {{true, false, true, false, {}}, true, true},                    // the tree's folder
      {{true, true, true, true, {}}, false, false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(zippack::CanPackZip(cases[i].s), cases[i].pack) << i;
    EXPECT_EQ(zippack::CanMakeNewZip(cases[i].s), cases[i].create) << i;
  }
}

TEST(ZipPacker, PacksAFolderIntoAnArchiveInsideIt) {
  const fs::path root = MakePackFolder();
  const fs::path target = root / "Trip.zip";  // inside the folder it packs
  zippack::PackCounts counts;
  // The count gets the target as well, so that it can leave out the same archive the packer must
  // not pack into itself. Both walks have to agree, or the progress would not end at its total.
  zippack::CountPackItems(root.string(), target.string(), counts);
  EXPECT_EQ(counts.folders, 3);  // Trip, Day 1, Night; "up" goes back up
  EXPECT_EQ(counts.files, 4);
  EXPECT_EQ(counts.bytes, 3000 + 3 + 5000 + 2);

  // Declared before the packer that is built on it, and so destroyed after it.
  CZipArchiveCache cache;
  ZIPARCHIVE* archive = cache.OpenArchive(target.string(), 1, TRUE);
  ASSERT_NE(archive, nullptr);
  Progress progress;
  zippack::CZipPacker packer(cache, archive, target.string(), progress);
  // The folder under its name, as a list selection packs it.
  EXPECT_TRUE(packer.Add("Trip", root.string()));
  // Add gathers entries in batches and Finish writes what is left, so it has to run before the
  // archive is closed.
  EXPECT_TRUE(packer.Finish());
  cache.CloseArchive(target.string());
  EXPECT_EQ(progress.steps, counts.Steps());
  // Neither the link, the pipe nor Trip.zip itself appears. Folders are entries of their own,
  // ending in a slash.
  EXPECT_EQ(Entries(target), (std::set<std::string>{"Trip/", "Trip/a.jpg", "Trip/b.txt", "Trip/Day 1/",
                                                     "Trip/Day 1/c.jpg", "Trip/Day 1/Night/",
                                                     "Trip/Day 1/Night/d.png"}));
  // A second reader, independent of the code that wrote the file, tests the stored data of the
  // entries.
  std::string out;
  EXPECT_EQ(RunTool({"unzip", "-t", target.string()}, &out), 0) << out;
  // Folder entries carry the folder's own time, not another folder's.
  int err = 0;
  zip_t* za = zip_open(target.c_str(), ZIP_RDONLY, &err);
  ASSERT_NE(za, nullptr);
  zip_stat_t st;
  ASSERT_EQ(zip_stat(za, "Trip/Day 1/", 0, &st), 0);
  struct stat folder {};
  // Writing the archive changes the time of Trip, where it lies, but not that of Day 1, so the
  // time read now is still the one the packer saw.
  ASSERT_EQ(stat((root / "Day 1").c_str(), &folder), 0);
  // The classic zip time field counts in steps of two seconds, so the entry may differ from the
  // folder by that much.
  EXPECT_LE(std::abs(static_cast<long>(st.mtime - folder.st_mtime)), 2);
  zip_close(za);
}

TEST(ZipPacker, TreeFolderAtTheRootAndAnExistingArchiveKeepsItsEntries) {
  const fs::path root = MakePackFolder();
  const fs::path target = vmbtest::MakeScratchDir("out") / "Old.zip";
  vmbtest::WriteFile(vmbtest::TempDir() / "old.txt", "old");
  {
    // This cache ends with the block, so the second one has to find old.txt in the file on disk
    // and not in memory.
    CZipArchiveCache cache;
    ZIPARCHIVE* a = cache.OpenArchive(target.string(), 1, TRUE);
    ASSERT_TRUE(cache.AddEntry(a, "old.txt", (vmbtest::TempDir() / "old.txt").string()));
    cache.CloseArchive(target.string());
  }
  CZipArchiveCache cache;
  ZIPARCHIVE* archive = cache.OpenArchive(target.string(), 1, TRUE);
  Progress progress;
  zippack::CZipPacker packer(cache, archive, target.string(), progress);
  // With an empty name the folder gets no entry of its own, so c.jpg stands at the top and there
  // is no "Day 1/".
  EXPECT_TRUE(packer.Add("", (root / "Day 1").string()));  // contents at the root
  EXPECT_TRUE(packer.Finish());
  cache.CloseArchive(target.string());
  // The walk starts at Day 1 this time, so the link leads to Trip, a folder not yet on the way,
  // and its files are packed below up/. Day 1, met again inside Trip, would close the circle and
  // is left out.
  EXPECT_EQ(Entries(target), (std::set<std::string>{"old.txt", "c.jpg", "Night/", "Night/d.png", "up/", "up/a.jpg",
                                                     "up/b.txt"}));
  EXPECT_EQ(RunTool({"unzip", "-t", target.string()}), 0);
}

TEST(ZipPacker, CancelKeepsWhatWasAddedAndTheArchiveSound) {
  const fs::path root = MakePackFolder();
  const fs::path target = vmbtest::MakeScratchDir("out") / "Cut.zip";
  CZipArchiveCache cache;
  ZIPARCHIVE* archive = cache.OpenArchive(target.string(), 1, TRUE);
  Progress progress;
  // Together with batches of one entry, this lets two entries reach the file before the packer
  // sees the cancel.
  progress.cancelAfter = 2;
  // Batches of one entry to start with, then as large as the archive: 1, 1, 2, ...
  zippack::CZipPacker packer(cache, archive, target.string(), progress, {1, 1});
  EXPECT_FALSE(packer.Add("Trip", root.string()));
  EXPECT_TRUE(packer.Cancelled());
  // A cancelled run stays failed to the end, yet the two entries already written are kept and the
  // archive still reads well.
  EXPECT_FALSE(packer.Finish());
  cache.CloseArchive(target.string());
  EXPECT_EQ(Entries(target).size(), 2u);
  EXPECT_EQ(RunTool({"unzip", "-t", target.string()}), 0);
}

// Every write of an archive copies all of it: packing many files one write
// each took time in the square of their number.
TEST(ZipPacker, ManyFilesAreWrittenInFewWritesOfTheArchive) {
  const fs::path root = vmbtest::MakeScratchDir("many") / "Roll";
  for (int i = 0; i < 1500; ++i) vmbtest::WriteFile(root / ("IMG_" + std::to_string(i) + ".jpg"), std::to_string(i));
  const fs::path target = vmbtest::MakeScratchDir("out") / "Roll.zip";
  CZipArchiveCache cache;
  ZIPARCHIVE* archive = cache.OpenArchive(target.string(), 1, TRUE);
  ASSERT_NE(archive, nullptr);
  // The number of listings serves as the measure of how often the archive was written. It is taken
  // after OpenArchive, so what opening itself needs is not counted.
  const size_t listedBefore = cache.GetListingCount();
  Progress progress;
  {
    zippack::CZipPacker packer(cache, archive, target.string(), progress);
    EXPECT_TRUE(packer.Add("Roll", root.string()));
    EXPECT_TRUE(packer.Finish());
    // The 1500 files and one entry for the folder Roll.
    EXPECT_EQ(packer.Added(), 1501);
  }
  // A batch grows with what the archive already holds: 512 entries, then another 512, then room
  // for 1024, into which the last 1501 - 1024 = 477 fit. One write for each entry would make 1501.
  EXPECT_LE(cache.GetListingCount() - listedBefore, 3u);  // 512, 512 (what is in), the rest
  EXPECT_EQ(progress.steps, 1501);
  cache.CloseArchive(target.string());
  EXPECT_EQ(Entries(target).size(), 1501u);
  EXPECT_EQ(RunTool({"unzip", "-tq", target.string()}), 0);
}

TEST(MetadataStates, RankChoicesAndCommands) {
  // Choice numbers fall as the rank rises, 504 for rank 0 and 502 for rank 2, so the round trip
  // guards against a reversed order.
  for (int rank = 0; rank <= 3; ++rank) EXPECT_EQ(metacmd::ChoiceToRank(metacmd::RankToChoice(rank)), rank);
  EXPECT_EQ(metacmd::RankToChoice(0), 504);
  EXPECT_EQ(metacmd::RankToChoice(2), 502);
  EXPECT_EQ(metacmd::ChoiceToRank(0), 0);
  // Rank 0 has a command of its own, 10120, so a number that is no rank command has to answer -1
  // and not 0.
  EXPECT_EQ(metacmd::RankOfCommand(10117), 1);
  EXPECT_EQ(metacmd::RankOfCommand(10120), 0);
  EXPECT_EQ(metacmd::RankOfCommand(10116), -1);
}

TEST(MetadataStates, EnableTable) {
  using metacmd::MetadataState;
  // Fills the facts the first rows vary and keeps the folder online throughout; all other fields
  // stay at their defaults.
  auto make = [](bool writable, int mode, int images) {
    MetadataState s;
    s.folderWritable = writable;
    s.folderOnline = true;
    s.browseMode = mode;
    s.selectedImages = images;
    return s;
  };
  EXPECT_TRUE(metacmd::CanEditDescriptions(make(true, 0, 1)));
  EXPECT_FALSE(metacmd::CanEditDescriptions(make(true, 5, 1)));   // zip
  EXPECT_FALSE(metacmd::CanEditDescriptions(make(false, 0, 1)));  // read-only
  EXPECT_FALSE(metacmd::CanEditDescriptions(make(true, 0, 0)));
  // From here one state is changed step by step, so each check depends on the flags set above it.
  // Each new flag is the one the next command was waiting for: a report, for example, needs
  // exifFlag besides reportAllowed.
  MetadataState s = make(true, 0, 2);
  EXPECT_FALSE(metacmd::CanEditExif(s));
  s.exifExtension = true;
  EXPECT_TRUE(metacmd::CanEditExif(s));
  s.reportAllowed = true;
  EXPECT_FALSE(metacmd::CanReportExif(s));
  s.exifFlag = true;
  EXPECT_TRUE(metacmd::CanReportExif(s));
  EXPECT_FALSE(metacmd::CanEditAudioNotes(s));  // no JPEG chosen
  s.jpegSelected = true;
  EXPECT_TRUE(metacmd::CanEditAudioNotes(s));
  s.folderWritable = false;
  EXPECT_FALSE(metacmd::CanEditAudioNotes(s));
  MetadataState album;
  album.contextPathExists = true;
  album.selectedFolders = 2;
  EXPECT_TRUE(metacmd::CanAddToAlbum(album));
  album.firstFolderIsParent = true;
  EXPECT_FALSE(metacmd::CanAddToAlbum(album));
  // With the focus in the tree the selection no longer counts. The ".." flag stays set, yet the
  // command comes back as soon as the model's folder is known.
  album.treeFocused = true;
  EXPECT_FALSE(metacmd::CanAddToAlbum(album));
  album.modelFolderKnown = true;
  EXPECT_TRUE(metacmd::CanAddToAlbum(album));
  album.contextPathExists = false;
  EXPECT_FALSE(metacmd::CanAddToAlbum(album));
}

TEST(MetadataRanks, ByBrowseMode) {
  // Built before the folder is opened, because the model's classifier asks GetFileTypeEx what each
  // file is.
  appcore::BuildImageExtensionList();
  const fs::path folder = vmbtest::MakeScratchDir("ranks");
  vmbtest::WriteFile(folder / "a.jpg", "a");
  vmbtest::WriteFile(folder / "b.jpg", "b");
  CFolderModel model;
  model.SetClassifier([](const char* name, DWORD* flags) { return appcore::GetFileTypeEx(name, flags); });
  model.Open(folder.string() + "/", TRUE);
  // The checks below build their expected texts from these indexes, so they do not depend on the
  // order in which the folder is listed.
  const int32_t a = model.FindItem("a.jpg"), b = model.FindItem("b.jpg");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  CBrowseSession session;
  CBrowseSession::ListSource list;
  // Holds the model by reference; the model is declared before the session and so outlives it.
  list.model = [&model] { return &model; };
  session.SetListSource(std::move(list));

  // The folder's own list: a new entry, also for "no rank", and stored.
  session.ApplyRank({a}, 2, metacmd::kModeLocal, {});
  session.ApplyRank({b}, 0, metacmd::kModeLocal, {});
  // Rank 0 still gives the item an entry in memory, though one with neither rank nor text does not
  // reach the stored list.
  EXPECT_GE(model.GetItemAt(b)->nDescIndex, 0);
  emDescRank rank = DESCRANK_NONE;
  // Reads the rank by the picture's path and not from the model, which shows that ApplyRank has
  // already stored it.
  ASSERT_TRUE(vmbDesc_LoadRank(nullptr, (folder / "a.jpg").c_str(), rank));
  EXPECT_EQ(rank, DESCRANK_2);
  session.ApplyRank({a}, 3, metacmd::kModeLocal, {});  // the entry's rank replaced
  CvmbDescList stored;
  ASSERT_TRUE(vmbLoadDescList(nullptr, (folder.string() + "/").c_str(), &stored, DESCLIST_BOTH));
  // Three calls leave two entries: the third changed the rank in the entry of a.jpg instead of
  // adding another.
  EXPECT_EQ(model.Descriptions().fnGetCount(), 2);  // "no rank" and no text is not written
  const int storedA = stored.fnFindItem("a.jpg", 0);
  ASSERT_GE(storedA, 0);
  EXPECT_EQ(stored.fnGetAt(storedA, 0)->fnGetRank(), DESCRANK_3);

  // Search results: the result's record and the real file; a file that
  // cannot be materialised still gets the item's rank.
  std::vector<std::string> calls;
  // The writers just note their calls, so the comparison fixes the order too: the result's record,
  // the rank saved beside the real file, then the release of that file.
  metacmd::RankWriters w;
  w.searchResult = [&](int32_t i, int r) { calls.push_back("result " + std::to_string(i) + " " + std::to_string(r)); };
  // The empty path for b stands for a file that cannot be had. Neither saveBeside nor release may
  // then be called for it, while its item still takes rank 1.
  w.realPath = [&](int32_t i) { return i == a ? std::string("/real/a.jpg") : std::string(); };
  w.saveBeside = [&](const std::string& p, int r) {
    calls.push_back("beside " + p + " " + std::to_string(r));
    return TRUE;
  };
  w.release = [&](const std::string& p) { calls.push_back("release " + p); };
  session.ApplyRank({a, b}, 1, metacmd::kModeSearch, w);
  EXPECT_EQ(calls, (std::vector<std::string>{"result " + std::to_string(a) + " 1", "beside /real/a.jpg 1",
                                              "release /real/a.jpg", "result " + std::to_string(b) + " 1"}));
  EXPECT_EQ(model.GetItemAt(b)->nRank, 1);
  calls.clear();
  // An album has no result record, so searchResult stays unused even though it is set; the real
  // file is handled as for a search.
  session.ApplyRank({a}, 2, metacmd::kModeAlbum, w);
  EXPECT_EQ(calls, (std::vector<std::string>{"beside /real/a.jpg 2", "release /real/a.jpg"}));
}

TEST(FavoritesMenu, IdsFromTheFirstAndRefusedBeyondTheLast) {
  std::vector<std::string> names;
  // The menu has room for the ids 10310 to 10390, which is 81 entries, so 83 names leave two
  // refused.
  for (int i = 0; i < 83; ++i) names.push_back("Fav " + std::to_string(i));
  // A single & in a menu label marks the shortcut letter, so a real one has to be doubled to be
  // shown.
  names[1] = "Tom & Jerry";
  const desktopcmd::FavoritesMenuPlan plan = desktopcmd::PlanFavoritesMenu(names);
  ASSERT_EQ(plan.entries.size(), 81u);
  EXPECT_EQ(plan.refused, 2u);
  EXPECT_EQ(plan.entries.front().id, 10310u);
  EXPECT_EQ(plan.entries.back().id, 10390u);
  EXPECT_EQ(plan.entries[1].label, "Tom && Jerry");
  // The way back from id to index: 10390 - 10310 = 80. Past the last id the answer is -1, so it
  // cannot be taken for an entry.
  EXPECT_EQ(desktopcmd::FavoriteIndexOf(10390), 80);
  EXPECT_EQ(desktopcmd::FavoriteIndexOf(10391), -1);
  EXPECT_EQ(desktopcmd::PlanFavoritesMenu({"a", "b"}).refused, 0u);
}

TEST(Editors, MenuItemsCommandsAndArguments) {
  appcore::EDITORENTRY editors[3] = {};
  editors[0] = {1, "Paint", "/usr/bin/paint"};
  editors[1] = {0, "Off", "/usr/bin/off"};
  editors[2] = {1, "Draw & Co", "/opt/draw"};
  const auto items = desktopcmd::EditorMenuItems(editors, "Edit with %s");
  ASSERT_EQ(items.size(), 2u);
  // Ids follow the slot and not the place in the menu: slot 2 gets 10436 + 2 = 10438, and the
  // disabled slot 1 leaves 10437 unused.
  EXPECT_EQ(items[0].id, 10436u);
  EXPECT_EQ(items[0].label, "Edit with Paint");
  EXPECT_EQ(items[1].id, 10438u);
  EXPECT_EQ(items[1].label, "Edit with Draw && Co");
  // 10435 belongs to no slot but means the first enabled editor: 0 here, and 2 once slot 0 is
  // switched off below. 10437 names slot 1 directly, and the lookup does not ask whether it is
  // enabled.
  EXPECT_EQ(desktopcmd::EditorOfCommand(10435, editors), 0);
  EXPECT_EQ(desktopcmd::EditorOfCommand(10437, editors), 1);
  editors[0].enabled = 0;
  EXPECT_EQ(desktopcmd::EditorOfCommand(10435, editors), 2);
  // Each file one argument, whatever it holds.
  const auto argv = desktopcmd::EditorArguments(editors[2], {"/p/a b.jpg", "/p/\"q\";rm.jpg", "/p/c.jpg"});
  EXPECT_EQ(argv, (std::vector<std::string>{"/opt/draw", "/p/a b.jpg", "/p/\"q\";rm.jpg", "/p/c.jpg"}));
  // Without files the list is empty and does not even hold the program, so there is nothing to
  // start.
  EXPECT_TRUE(desktopcmd::EditorArguments(editors[2], {}).empty());
  // Update rule.
  EXPECT_FALSE(desktopcmd::CanRunEditor(false, true, true, 1));
  EXPECT_FALSE(desktopcmd::CanRunEditor(true, false, true, 1));
  // The third argument lets the editor run with nothing chosen; when it is false the count has to
  // be above 0.
  EXPECT_TRUE(desktopcmd::CanRunEditor(true, true, true, 0));
  EXPECT_FALSE(desktopcmd::CanRunEditor(true, true, false, 0));
  EXPECT_TRUE(desktopcmd::CanRunEditor(true, true, false, 3));
}

TEST(Wallpaper, UpdateRuleAndTheDesktopSetting) {
  // The accepted case. Each row below changes a single argument of it, so each refusal can be laid
  // to one fact.
  EXPECT_TRUE(desktopcmd::CanSetWallpaper(true, 1, 1, 0, false));
  EXPECT_FALSE(desktopcmd::CanSetWallpaper(true, 2, 1, 0, false));
  EXPECT_FALSE(desktopcmd::CanSetWallpaper(true, 1, 1, 0x8, false));
  EXPECT_FALSE(desktopcmd::CanSetWallpaper(true, 1, 1, 0x100, false));
  EXPECT_FALSE(desktopcmd::CanSetWallpaper(true, 1, 2, 0, false));
  EXPECT_FALSE(desktopcmd::CanSetWallpaper(true, 1, 1, 0, true));
  EXPECT_FALSE(desktopcmd::CanSetWallpaper(false, 1, 1, 0, false));

  // A private settings store in memory: nothing of the real desktop changes.
  setenv("GSETTINGS_BACKEND", "memory", 1);
  const fs::path pictures = vmbtest::MakeScratchDir("pics");
  // The two pictures share a file name but not their content, so their copies would meet in the
  // one keep folder.
  vmbtest::WriteFile(pictures / "one" / "sky.jpg", "first sky");
  vmbtest::WriteFile(pictures / "two" / "sky.jpg", "second sky");
  const fs::path keep = vmbtest::MakeScratchDir("keep");
  std::string uri;
  ASSERT_EQ(desktopcmd::SetDesktopWallpaper((pictures / "one" / "sky.jpg").string(), keep.string(),
                                            desktopcmd::kBackgroundSchema, &uri),
            desktopcmd::WallpaperResult::Set);
  // Opened after the environment variable is set, since GLib picks its default backend once for
  // the process. The object then reads what SetDesktopWallpaper stored in memory.
  GSettings* settings = g_settings_new(desktopcmd::kBackgroundSchema);
  gchar* set = g_settings_get_string(settings, "picture-uri");
  EXPECT_EQ(std::string(set), uri);
  // g_settings_get_string hands out a new string, which the caller has to free.
  g_free(set);
  // The setting holds a URI, so it is turned back into a path before the file can be read.
  gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(vmbtest::ReadFile(path), "first sky");
  g_free(path);
  // Another picture of the same name gets an address of its own.
  std::string second;
  ASSERT_EQ(desktopcmd::SetDesktopWallpaper((pictures / "two" / "sky.jpg").string(), keep.string(),
                                            desktopcmd::kBackgroundSchema, &second),
            desktopcmd::WallpaperResult::Set);
  // With the same address the setting would keep its old value, and nothing that watches the value
  // could tell that the picture is another.
  EXPECT_NE(second, uri);
  set = g_settings_get_string(settings, "picture-uri");
  EXPECT_EQ(std::string(set), second);
  g_free(set);
  g_object_unref(settings);
  // A kept copy that is a link: the file it names is written again and
  // keeps its mode, and the link stays.
  const fs::path linked = vmbtest::MakeScratchDir("keep-linked");
  const fs::path real = vmbtest::MakeScratchDir("keep-real") / "sky.jpg";
  vmbtest::WriteFile(real, "first sky");
  // A mode other than the usual 0644 of a new file, so a file made afresh in its place would show.
  fs::permissions(real, fs::perms(0640));
  fs::create_symlink(real, linked / "sky.jpg");
  ASSERT_EQ(desktopcmd::SetDesktopWallpaper((pictures / "one" / "sky.jpg").string(), linked.string(),
                                            desktopcmd::kBackgroundSchema),
            desktopcmd::WallpaperResult::Set);
  // Putting a new file over the link would still leave a readable sky.jpg in the folder, so the
  // link itself is checked.
  EXPECT_TRUE(fs::is_symlink(linked / "sky.jpg"));
  EXPECT_EQ(vmbtest::ReadFile(real), "first sky");
  EXPECT_EQ(fs::status(real).permissions(), fs::perms(0640));
  // A desktop without the setting says so and changes nothing.
  EXPECT_EQ(desktopcmd::SetDesktopWallpaper((pictures / "one" / "sky.jpg").string(), keep.string(),
                                            "org.example.no.such.schema"),
            desktopcmd::WallpaperResult::NoDesktopSetting);
  // A picture that does not exist has its own result, so a caller can tell a failed copy from a
  // desktop without the setting.
  EXPECT_EQ(desktopcmd::SetDesktopWallpaper((pictures / "gone.jpg").string(), keep.string()),
            desktopcmd::WallpaperResult::CopyFailed);
}
