// The search source on a generated tree, through its own manager: what a
// query finds, the unique names and numbers of the results, the results
// browsed and changed through the manager, and a search stopped mid-way.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/MessageBoxCodes.h"
#include "search/VfsSearchSource.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"
#include "vfs/ZipLib.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoot = "Search Results";

// What the worker reported, for the tests' callback (a plain function).
struct Reports {
  // The worker thread changes these through the callback while the test thread polls them, hence
  // the atomics.
  std::atomic<int> started{0}, folders{0}, results{0}, ended{0}, deleted{0};
  std::atomic<bool> holdFirstResult{false};
  std::atomic<bool> released{false};
};
// The callback receives no pointer of the test's own, so it finds the counters through this
// global. While it is null, OnNotify ignores what it is told.
Reports* g_reports = nullptr;

int OnNotify(int kind, int code, int value, CVfsSource*) {
  if (!g_reports || kind != VFS_SOURCE_SEARCH) return 0;
  Reports& r = *g_reports;
  if (code == kSearchNotifyState && value == kSearchStateStarted) ++r.started;
  if (code == kSearchNotifyState && value == kSearchStateFolder) ++r.folders;
  if (code == kSearchNotifyState && value == kSearchStateEnded) ++r.ended;
  if (code == kSearchNotifyDeleted) ++r.deleted;
  // The order of the conditions matters: the counter goes up for every result report, whether or
  // not a hold is wanted, and only the first report can wait.
  if (code == kSearchNotifyResult && ++r.results == 1 && r.holdFirstResult) {
    // Stands for a main window that is busy with the report: the worker
    // waits until the stopping thread's pump has run.
    while (!r.released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

// Each test gets its own manager, tree and counters. Make builds files, Query sets up a search
// over the tree, Run carries it through to the end and Listed reads the results back through the
// manager as any other folder.
class SearchSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_reports = &reports_;
    dir_ = vmbtest::MakeScratchDir("tree");
    // The manager owns the source; search_ is only a typed pointer to it for calls that the
    // general interface does not offer. It is valid as long as vfs_ lives.
    search_ = dynamic_cast<CVfsSearchSource*>(vfs_.GetSource(VFS_SOURCE_SEARCH));
    ASSERT_NE(search_, nullptr) << "the search source takes its slot when it is linked";
    std::vector<std::string> roots;
    search_->GetRoots(roots);
    ASSERT_EQ(roots, std::vector<std::string>{kRoot}) << "the search folder comes with the source";
    search_->SetNotifyCallback(&OnNotify);
  }
  void TearDown() override {
    // The worker has to be stopped before the pointer is cleared, since a callback still running
    // could otherwise be using the counters while the fixture goes away.
    search_->StopSearch();
    g_reports = nullptr;
  }

  std::string Make(const std::string& relative, const std::string& content = "x") {
    const fs::path p = dir_ / relative;
    fs::create_directories(p.parent_path());
    vmbtest::WriteFile(p, content);
    return p.string();
  }
  // The rank mask must be set here, because the default of 0 would let the search find nothing.
  CVfsSearchQuery Query(const std::string& pattern, bool subfolders = true) {
    CVfsSearchQuery q;
    q.FilePattern = pattern;
    q.RankMask = kSearchAnyRank;
    q.LookIn = dir_.string();
    q.IncludeSubfolders = subfolders ? 1 : 0;
    return q;
  }
  // Runs a search to its end; the display names listed in the search folder.
  std::vector<std::string> Run(const CVfsSearchQuery& q) {
    // The count is taken before the start. A worker that finishes before the wait begins has then
    // already changed it, and the loop ends at once.
    const int ended = reports_.ended.load();
    EXPECT_TRUE(search_->StartSearch(q));
    while (reports_.ended.load() == ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    search_->StopSearch();  // the worker has ended: this only joins it
    return Listed();
  }
  std::vector<std::string> Listed(const std::string& pattern = "*") {
    std::vector<std::string> names;
    // Dot entries are asked for, so the exact lists in the tests also show that the search folder
    // reports none.
    for (const WIN32_FIND_DATAA& data : VfsFolderEntries(vfs_, std::string(kRoot) + "/" + pattern, platform::FindDots::kWithDots))
      names.push_back(data.cFileName);
    // The sort goes by bytes, and a blank comes before a dot. That is why "IMG_1 (#1).jpg" stands
    // ahead of "IMG_1.jpg" in the expected lists.
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string R(const std::string& name) { return std::string(kRoot) + "/" + name; }

  Reports reports_;
  CVfsManager vfs_;
  CVfsSearchSource* search_ = nullptr;
  fs::path dir_;
};

}  // namespace

TEST_F(SearchSourceTest, FindsByNameThroughTheTreeWithUniqueNames) {
  Make("IMG_1.jpg");
  Make("a/IMG_1.jpg");
  Make("a/b/IMG_1.JPG");
  Make("README");
  Make("a/readme");
  Make("b/x.jpg.bak");
  Make("b/notes.txt");
  // Folders are walked but are not results themselves: "*.*" lists neither a, b nor this empty
  // one.
  fs::create_directories(dir_ / "empty");

  using Names = std::vector<std::string>;
  struct Case {
    const char* pattern;
    bool subfolders;
    Names found;
  } cases[] = {
      {"*.jpg", true, {"IMG_1 (#1).jpg", "IMG_1 (#2).JPG", "IMG_1.jpg", "x.jpg.bak"}},
      {"*.jpg", false, {"IMG_1.jpg"}},
      {"readme", true, {"README", "readme (#1)."}},
      {"*.*", true,
       {"IMG_1 (#1).jpg", "IMG_1 (#2).JPG", "IMG_1.jpg", "README", "notes.txt", "readme (#1).", "x.jpg.bak"}},
      {"nothing", true, {}},
  };
  // The cases share one source. Each search has to drop the results and the name table of the last
  // one, or the numbering would go on from there instead of starting again at #1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Names listed = Run(Query(c.pattern, c.subfolders));
    // A folder's files come before its subfolders, so the numbering is fixed.
    EXPECT_EQ(listed, c.found);
    EXPECT_EQ(search_->GetResultCount(), c.found.size());
    EXPECT_EQ(reports_.ended.load(), reports_.started.load());
  }
  // Each result names its own real file.
  Run(Query("IMG_1*"));
  std::vector<std::string> reals;
  for (const std::string& name : Listed()) {
    std::string real;
    ASSERT_TRUE(vfs_.GetRealPath(R(name), real));
    // Each real path that is fetched is also released; the string itself stays usable for the
    // comparison below.
    vfs_.ReleaseRealPath(R(name), FALSE, TRUE);
    // The three files differ only in their folders and in case, so the path relative to the tree
    // shows which file each display name stands for.
    reals.push_back(fs::relative(real, dir_).string());
  }
  std::sort(reals.begin(), reals.end());
  EXPECT_EQ(reals, (Names{"IMG_1.jpg", "a/IMG_1.jpg", "a/b/IMG_1.JPG"}));
  EXPECT_EQ(vfs_.GetFileAttributes(kRoot), DWORD{FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_NORMAL});
  EXPECT_NE(vfs_.GetFileAttributes(R("img_1 (#1).jpg")), INVALID_FILE_ATTRIBUTES) << "names compare without case";
  EXPECT_EQ(vfs_.GetFileAttributes(R("IMG_9.jpg")), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(vfs_.FindSourceIndex(R("IMG_1.jpg")), VFS_SOURCE_SEARCH);
}

TEST_F(SearchSourceTest, ZipArchivesAreEnteredOnlyWhenAsked) {
  const std::string zip = (dir_ / "trip.zip").string();
  ASSERT_TRUE(WriteEmptyZipFile(zip));
  const std::string src = Make("src.tmp", "in the archive");
  // The file src.tmp is stored in the archive under the name inside.jpg, so its own name cannot be
  // what the search finds.
  const char* names[] = {src.c_str(), "-in", "inside.jpg"};
  ZIPOPTIONS o;
  ZpSetOptions(&o);
  ASSERT_EQ(ZpArchive(3, zip.c_str(), names), ZIP_OK);
  // With the source file gone, the text read back later can only come from the archive.
  fs::remove(src);
  Make("folder.zip/real.jpg");  // a real folder with a zip name is a folder

  // IncludeZip is off by default, so trip.zip is not entered. The folder with the zip name is
  // walked all the same, because it is a directory on the disk.
  EXPECT_EQ(Run(Query("*.jpg")), std::vector<std::string>{"real.jpg"});
  CVfsSearchQuery q = Query("*.jpg");
  q.IncludeZip = 1;
  EXPECT_EQ(Run(q), (std::vector<std::string>{"inside.jpg", "real.jpg"}));

  // A result inside an archive: its real path is a temporary copy, which
  // the release of the result's path gives back to the zip source.
  std::string real;
  ASSERT_TRUE(vfs_.GetRealPath(R("inside.jpg"), real));
  EXPECT_EQ(vmbtest::ReadFile(real), "in the archive");
  EXPECT_TRUE(vfs_.ReleaseRealPath(R("inside.jpg"), FALSE, TRUE));
  EXPECT_FALSE(fs::exists(real)) << "the archive's copy is released with the result";
  EXPECT_FALSE(search_->ReleaseRealPath("/not/a/result.jpg", -1, FALSE, TRUE)) << "only its own paths";
}

// The described files lie in two different folders, so the walk has to take up the description
// data of each folder it enters and not only that of the first.
TEST_F(SearchSourceTest, DatesRanksAndDescriptionsThroughTheWalk) {
  const fs::path exif = VMB_CAMERA_EXIF_DIR;
  fs::create_directories(dir_ / "2008");
  fs::create_directories(dir_ / "2004");
  fs::copy_file(exif / "CanonEOS450D.jpg", dir_ / "2008" / "canon.jpg");  // taken 2008-04-15
  fs::copy_file(exif / "NikonD70.jpg", dir_ / "2004" / "nikon.jpg");      // taken 2004-11-21
  const std::string plain = Make("plain.jpg");
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, (dir_ / "2008" / "canon.jpg").c_str(), "Sunset on the beach"));
  ASSERT_TRUE(vmbDesc_SaveRank(nullptr, (dir_ / "2008" / "canon.jpg").c_str(), DESCRANK_2));
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, plain.c_str(), "beach day"));

  auto date = [](int y, int m, int d) {
    std::tm t{};
    t.tm_year = y - 1900;
    t.tm_mon = m - 1;
    t.tm_mday = d;
    t.tm_isdst = -1;
    return std::mktime(&t);
  };
  using Names = std::vector<std::string>;
  CVfsSearchQuery q = Query("*.jpg");
  q.DateBasis = SEARCH_DATE_TAKEN;
  q.DateFrom = date(2009, 1, 1);  // either order
  q.DateTo = date(2004, 1, 1);
  EXPECT_EQ(Run(q), (Names{"canon.jpg", "nikon.jpg"})) << "plain.jpg has no EXIF data";
  // The range now runs from the start of 2005 to the start of 2009 and leaves out nikon.jpg, taken
  // in November 2004.
  q.DateTo = date(2005, 1, 1);
  EXPECT_EQ(Run(q), Names{"canon.jpg"});

  q = Query("*.jpg");
  q.DateBasis = SEARCH_DATE_CREATED;  // the files were made just now
  // An hour on either side leaves room for the time the test takes and for coarse file times.
  q.DateFrom = std::time(nullptr) - 3600;
  q.DateTo = std::time(nullptr) + 3600;
  EXPECT_EQ(Run(q), (Names{"canon.jpg", "nikon.jpg", "plain.jpg"}));
  // DateTo is worked out from the old DateFrom, so this line must come before the next one changes
  // it. The range then ends 25 hours before the files were made.
  q.DateTo = q.DateFrom - 86400;
  q.DateFrom = date(1990, 1, 1);
  EXPECT_EQ(Run(q), Names{});

  q = Query("*.jpg");
  q.RankMask = kSearchNoRank;
  EXPECT_EQ(Run(q), (Names{"nikon.jpg", "plain.jpg"}));
  q.RankMask = kSearchRank2;
  EXPECT_EQ(Run(q), Names{"canon.jpg"});
  // Only one result is left, so its number must be 0. Its rank is available because the mask asked
  // for a particular rank.
  EXPECT_EQ(search_->GetResultRank(0), 2);

  q = Query("*");
  q.Description = "BEACH";
  EXPECT_EQ(Run(q), (Names{"canon.jpg", "plain.jpg"}));
  // Both descriptions spell the word in small letters, so "BEACH" stops matching as soon as case
  // counts.
  q.MatchCase = 1;
  EXPECT_EQ(Run(q), Names{});
}

// The steps build on each other: one search supplies the results, and every operation after it
// changes both the real files and the list that the next step sees. The three numbers taken at the
// start are used to the end to show that they stay valid.
TEST_F(SearchSourceTest, OperationsOnResultsReachTheRealFiles) {
  const std::string first = Make("IMG_1.jpg", "first");
  const std::string second = Make("a/IMG_1.jpg", "second");
  const std::string third = Make("a/other.jpg", "third");
  Run(Query("*.jpg"));
  ASSERT_EQ(Listed(), (std::vector<std::string>{"IMG_1 (#1).jpg", "IMG_1.jpg", "other.jpg"}));
  // Result numbers by name (a folder's files come in the listing's order).
  auto numberOf = [&](const std::string& wanted) {
    // The search gave three results, so the numbers 0 to 2 cover them. GetResult accepts null for
    // an output that is not wanted.
    for (int n = 0; n < 3; ++n) {
      std::string name;
      if (search_->GetResult(n, &name, nullptr) && name == wanted) return n;
    }
    return -1;
  };
  const int firstNumber = numberOf("IMG_1.jpg");
  const int secondNumber = numberOf("IMG_1 (#1).jpg");
  const int otherNumber = numberOf("other.jpg");
  ASSERT_EQ(firstNumber, 0) << "the top folder's files come first";
  std::string name;

  // Copy out: the real file's bytes.
  const std::string out = (vmbtest::MakeScratchDir("out") / "copy.jpg").string();
  ASSERT_TRUE(vfs_.CopyFile(R("IMG_1 (#1).jpg"), out, TRUE));
  std::string real1;
  ASSERT_TRUE(search_->GetResult(secondNumber, nullptr, &real1));
  EXPECT_EQ(vmbtest::ReadFile(out), vmbtest::ReadFile(real1));
  EXPECT_FALSE(vfs_.CopyFile(out, R("new.jpg"), TRUE)) << "nothing is copied into the results";

  // Rename inside the results renames the real file in its own folder.
  std::string otherReal;
  ASSERT_TRUE(search_->GetResult(otherNumber, nullptr, &otherReal));
  EXPECT_EQ(otherReal, third);
  // The new name differs from IMG_1.jpg only in case. That file lies in another folder, so the
  // clash exists only among the display names.
  EXPECT_FALSE(vfs_.MoveFile(R("other.jpg"), R("img_1.JPG"))) << "a name another result has";
  ASSERT_TRUE(vfs_.MoveFile(R("other.jpg"), R("renamed.jpg")));
  EXPECT_FALSE(fs::exists(third));
  EXPECT_EQ(vmbtest::ReadFile(dir_ / "a" / "renamed.jpg"), "third");
  EXPECT_NE(vfs_.GetFileAttributes(R("renamed.jpg")), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(vfs_.GetFileAttributes(R("other.jpg")), INVALID_FILE_ATTRIBUTES);
  // This file is made after the search and is not a result. The name is free in the results, so
  // only a look at the real folder can refuse the move.
  Make("a/taken.jpg");
  EXPECT_FALSE(vfs_.MoveFile(R("renamed.jpg"), R("taken.jpg"))) << "never over a real file";
  EXPECT_TRUE(fs::exists(dir_ / "a" / "renamed.jpg"));

  // Delete asks first; No keeps the file.
  int asked = 0;
  int answer = IDNO;
  // The lambda holds answer by reference, so setting it to IDYES further down changes the reply
  // without installing a new procedure.
  vfs_.SetMessageBoxProc([&](UINT id, UINT, const std::string&) {
    EXPECT_EQ(id, IDS_VFS_CONFIRM_DELETE);
    ++asked;
    return answer;
  });
  EXPECT_FALSE(vfs_.DeleteFile(R("IMG_1.jpg"), TRUE));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(fs::exists(first) && fs::exists(second));
  answer = IDYES;
  ASSERT_TRUE(vfs_.DeleteFile(R("IMG_1.jpg"), TRUE));
  // One report for two attempts: the delete answered with No sent none.
  EXPECT_EQ(reports_.deleted.load(), 1);
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));
  EXPECT_EQ(Listed(), (std::vector<std::string>{"IMG_1 (#1).jpg", "renamed.jpg"}));
  // Numbers stay with their results after the delete.
  EXPECT_FALSE(search_->GetResult(firstNumber, nullptr, nullptr));
  ASSERT_TRUE(search_->GetResult(secondNumber, &name, nullptr));
  EXPECT_EQ(name, "IMG_1 (#1).jpg");
  ASSERT_TRUE(search_->GetResult(otherNumber, &name, nullptr));
  EXPECT_EQ(name, "renamed.jpg");
  WIN32_FIND_DATAA data{};
  ASSERT_TRUE(search_->GetResultFindData(otherNumber, &data));
  EXPECT_STREQ(data.cFileName, "renamed.jpg");
  // The size belongs to the real file after its rename: "third" has five bytes.
  EXPECT_EQ(data.nFileSizeLow, 5u);

  // A move out of the results moves the real file.
  const std::string moved = (vmbtest::MakeScratchDir("moved") / "m.jpg").string();
  ASSERT_TRUE(vfs_.MoveFile(R("renamed.jpg"), moved));
  EXPECT_FALSE(fs::exists(dir_ / "a" / "renamed.jpg"));
  EXPECT_EQ(vmbtest::ReadFile(moved), "third");
  EXPECT_EQ(Listed(), std::vector<std::string>{"IMG_1 (#1).jpg"});

  // A file gone since the search is passed over by the listing.
  fs::remove(first);
  // The file is removed behind the manager's back, so no report reaches the source. The listing
  // has to notice by itself that the real file is missing.
  fs::remove(second);
  EXPECT_EQ(Listed(), std::vector<std::string>{});
}

TEST_F(SearchSourceTest, StartRefusesTheSearchFolderAndResultsAreReadOnlyWhileRunning) {
  Make("a.jpg");
  CVfsSearchQuery q = Query("*");
  q.LookIn = kRoot;
  // The search is refused before a worker starts, so no start report may arrive. Searching its own
  // results would have the source read the list it is filling.
  EXPECT_FALSE(search_->StartSearch(q));
  EXPECT_EQ(reports_.started.load(), 0);
  Run(Query("*"));
  EXPECT_FALSE(search_->IsReadOnly(R("a.jpg")));
  EXPECT_FALSE(search_->IsSearching());
}

// The hold makes the stop land at a known point. The worker waits inside the report of its first
// result, and only the pump, which runs while StopSearch waits, lets it go. By then the stop has
// been asked for, so of the 1000 files exactly one is listed, whatever the speed of the machine.
TEST_F(SearchSourceTest, StopMidwayKeepsWhatWasFound) {
  for (int folder = 0; folder < 20; ++folder)
    for (int file = 0; file < 50; ++file) Make("f" + std::to_string(folder) + "/p" + std::to_string(file) + ".jpg");
  // This must be set before the search starts, or the worker could pass its first result without
  // waiting.
  reports_.holdFirstResult = true;
  int pumped = 0;
  search_->SetWaitPump([&] {
    ++pumped;
    // Setting this flag is what frees the worker. A StopSearch that waited without calling the
    // pump would never return, as each thread would be waiting for the other.
    reports_.released = true;
  });
  ASSERT_TRUE(search_->StartSearch(Query("*.jpg")));
  while (reports_.results.load() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(search_->IsSearching());
  EXPECT_TRUE(search_->IsReadOnly(R("anything"))) << "read-only while the worker runs";
  search_->StopSearch();
  EXPECT_GE(pumped, 1) << "the stopping thread keeps its events moving";
  EXPECT_FALSE(search_->IsSearching());
  EXPECT_EQ(reports_.ended.load(), 1);
  // The worker ended after the entry it was on: the one result stays listed.
  EXPECT_EQ(search_->GetResultCount(), 1u);
  EXPECT_EQ(Listed().size(), 1u);

  // A new search starts afresh.
  reports_.holdFirstResult = false;
  // The pattern is open at both ends, yet p10.jpg and p11.jpg do not contain "p1.jpg". One file in
  // each of the 20 folders remains, listed under 20 different display names.
  EXPECT_EQ(Run(Query("p1.jpg")).size(), 20u);
}

TEST_F(SearchSourceTest, FoldersReachedAgainThroughLinksAreSearchedOnce) {
  Make("a/one.jpg");
  Make("a/b/two.jpg");
  // Followed blindly, this link would lead from a/b/back to the top and down again without end.
  fs::create_directory_symlink(dir_, dir_ / "a" / "b" / "back");  // a loop to the top
  fs::create_directory_symlink(dir_ / "a", dir_ / "again");       // the same folder twice
  // A second visit to a folder would show as an extra entry such as "one (#1).jpg", so the exact
  // list proves that each file was found once.
  EXPECT_EQ(Run(Query("*.jpg")), (std::vector<std::string>{"one.jpg", "two.jpg"}));
}
