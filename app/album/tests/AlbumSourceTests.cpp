// The album source in a manager of its own, over a generated tree of real
// files: synchronisation (new, changed, vanished, renamed files; cancelled
// runs; link loops; paths too long to store), the date filter and day
// counts on camera pictures with known EXIF dates, and the operations that
// act on the real files.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "platform/Files.h"
#include "platform/MessageBoxCodes.h"
#include "platform/TextCodec.h"
#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"
#include "testing/TestPictures.h"
#include "vfs/VfsFolderEntries.h"
#include "vfs/VfsManager.h"
#include "vfsalbum/VfsAlbumSource.h"

namespace fs = std::filesystem;

namespace {

// Without a desktop session bus GIO's trash works only through its local
// file system layer; chosen before anything starts GIO.
const bool g_localVfs = setenv("GIO_USE_VFS", "local", 1) == 0;

// The environment's callbacks read these two globals at each call, so a test can change them while
// the source is already running.
int g_addDefault = 1;
std::string g_defaultFolder;

bool IsPicture(const std::string& path) {
  // The path is put in lower case first, so IMG_0001.JPG counts as a picture as well.
  const std::string name = platform::AsciiLower(path);
  return name.ends_with(".jpg") || name.ends_with(".png");
}

AlbumEnvironment TestEnvironment() {
  AlbumEnvironment env;
  env.addDefaultFolder = [] { return g_addDefault; };
  env.defaultFolder = [] { return g_defaultFolder; };
  env.isMediaFile = IsPicture;
  return env;
}

fs::path CameraFile(const char* name) { return fs::path(VMB_CAMERA_EXIF_DIR) / name; }

void WritePng(const fs::path& path) {
  // Parent folders are made on the way, so a test can name a file in a subfolder that does not
  // exist yet.
  fs::create_directories(path.parent_path());
  vmbtest::WritePicture(path, vmbtest::MakeGradient(8, 6), vmbtest::PictureFormat::Png);
}

void CopyCamera(const char* name, const fs::path& to) {
  fs::create_directories(to.parent_path());
  // Overwriting is allowed because a test plays a changed picture by copying another camera's file
  // over the first.
  fs::copy_file(CameraFile(name), to, fs::copy_options::overwrite_existing);
}

// Sets a file's last write to a local day at noon.
void SetLocalDay(const fs::path& path, int y, int m, int d) {
  std::tm t{};
  // A std::tm counts years from 1900 and months from 0, so April 2008 becomes 108 and 3.
  t.tm_year = y - 1900;
  t.tm_mon = m - 1;
  t.tm_mday = d;
  t.tm_hour = 12;
  // -1 lets mktime find out whether summer time applies on that day. The 0 from the initialisation
  // would claim standard time and shift summer dates by an hour.
  t.tm_isdst = -1;
  const std::time_t when = std::mktime(&t);
  // The cast comes before the multiplication, so the nanoseconds are calculated in 64 bits.
  const FILETIME ft = platform::FileTimeFromUnixNanoseconds(static_cast<int64_t>(when) * 1000000000);
  // ASSERT leaves just this helper; a failure is recorded, but the calling test goes on.
  ASSERT_TRUE(platform::SetFileTimes(path.c_str(), nullptr, nullptr, &ft));
}

// Cancels after a number of steps.
class StopAfter : public IAlbumSyncProgress {
 public:
  explicit StopAfter(int steps) : steps_(steps) {}
  void Begin(int total) override { total_ = total; }
  void ShowItem(const std::string&) override { ++shown_; }
  void Step() override { ++done_; }
  // A negative number of steps never cancels. With 1 the answer turns to true as soon as one step
  // has been reported.
  bool IsCancelled() override { return steps_ >= 0 && done_ >= steps_; }
  void End() override { ended_ = true; }
  // total_ starts at -1, which tells a Begin that was not called from one with nothing to do.
  int steps_, total_ = -1, shown_ = 0, done_ = 0;
  bool ended_ = false;
};

class AlbumSource : public ::testing::Test {
 protected:
  void SetUp() override {
    // The globals outlive a single test, so they are set back before each one.
    g_addDefault = 1;
    g_defaultFolder.clear();
    root_ = vmbtest::MakeScratchDir("album");
    // The folder exists but is not watched yet; a test adds it with AddWatchedFolder or names it
    // as the default folder.
    watched_ = root_ / "Pictures";
    fs::create_directories(watched_);
    dataPath_ = (root_ / "DataBase" / "DataBase.data").string();
    fs::create_directories(root_ / "DataBase");
    Open();
  }

  // Builds a new source and manager over the files in root_. With mustOpen false it stops before
  // the database, so a test can call OpenDatabase itself and look at the failure.
  void Open(bool mustOpen = true) {
    auto made = std::make_unique<CVfsAlbumSource>(TestEnvironment());
    // The manager takes over ownership below, so album_ is a borrowed pointer, valid as long as
    // this manager lives.
    album_ = made.get();
    manager_ = std::make_unique<CVfsManager>();
    manager_->InstallSource(std::move(made));
    // No window is shown: the question is noted as "id:argument" and answered with answer_, which
    // a test may change between calls.
    manager_->SetMessageBoxProc([this](UINT id, UINT, const std::string& arg) {
      asked_.push_back(std::to_string(id) + ":" + arg);
      return answer_;
    });
    CVfsAlbumRoot rootInfo("Album");
    ASSERT_TRUE(manager_->AddRoot(rootInfo));
    if (!mustOpen) return;
    ASSERT_TRUE(album_->OpenDatabase(dataPath_));
    album_->SetListMode(CVfsAlbumSource::kListByDate);
  }

  void Reopen(bool mustOpen = true) {
    // The old source must be gone before the new one opens the same files. Questions noted in
    // asked_ and the value of answer_ survive.
    manager_.reset();
    Open(mustOpen);
  }

  // Runs a synchronisation over all watched folders. The list is read again first, which also adds
  // the default folder when there is no list; folders added with AddWatchedFolder survive this.
  bool SyncAll(IAlbumSyncProgress* progress = nullptr) {
    album_->LoadWatchedFolders();
    std::vector<std::string> folders;
    for (int i = 0; i < album_->GetWatchedFolderCount(); ++i) folders.emplace_back(album_->GetWatchedFolder(i).szPath);
    return album_->SyncWatchedFolders(FALSE, folders, nullptr, progress) != 0;
  }

  // Lists through the manager, the way a user of the album sees it. The order is that of the
  // current list mode, so tests that do not care about it use Sorted.
  std::vector<std::string> List(const std::string& pattern = "Album/*") {
    std::vector<std::string> names;
    for (const WIN32_FIND_DATAA& data : VfsFolderEntries(*manager_, pattern, platform::FindDots::kWithDots)) names.emplace_back(data.cFileName);
    return names;
  }

  std::vector<std::string> Sorted(std::vector<std::string> v) {
    // The order is by bytes: "IMG_0001 (#1).JPG" comes before "IMG_0001.JPG", since a space is
    // less than a dot, and capitals come before small letters.
    std::sort(v.begin(), v.end());
    return v;
  }

  fs::path root_, watched_;
  std::string dataPath_;
  std::unique_ptr<CVfsManager> manager_;
  CVfsAlbumSource* album_ = nullptr;
  std::vector<std::string> asked_;
  int answer_ = IDYES;
};

}  // namespace

TEST_F(AlbumSource, FirstSyncWatchesTheDefaultFolderAndWritesTheList) {
  g_defaultFolder = watched_.string();
  CopyCamera("NikonD70.jpg", watched_ / "a.jpg");
  // Opening the database does not end the missing state; the first synchronisation does.
  EXPECT_TRUE(album_->IsDatabaseMissing());
  ASSERT_TRUE(SyncAll());
  EXPECT_FALSE(album_->IsDatabaseMissing());
  ASSERT_EQ(album_->GetWatchedFolderCount(), 1);
  const WATCHEDFOLDER f = album_->GetWatchedFolder(0);
  EXPECT_EQ(std::string(f.szPath), watched_.string());
  EXPECT_EQ(f.nFiles, 1);
  // A finished scan leaves its time in the folder's entry.
  EXPECT_NE(platform::FileTimeToUInt64(f.ftLastScan), 0u);
  EXPECT_EQ(List(), std::vector<std::string>{"a.jpg"});

  // Without a list file and with the default switched off, nothing is watched.
  fs::remove(root_ / "DataBase" / "DataBase.dirs");
  // The list file is gone at this point, so this switch alone decides whether the default folder
  // comes back.
  g_addDefault = 0;
  album_->LoadWatchedFolders();
  EXPECT_EQ(album_->GetWatchedFolderCount(), 0);
}

TEST_F(AlbumSource, SyncFollowsNewChangedVanishedAndRenamedFiles) {
  ASSERT_TRUE(album_->AddWatchedFolder(watched_.string(), TRUE));
  EXPECT_FALSE(album_->AddWatchedFolder(watched_.string() + "/", TRUE));  // watched already
  ASSERT_EQ(asked_.size(), 1u);
  // The trailing slash does not make it another folder. The user is told through the message box,
  // with the path as it is already watched.
  EXPECT_EQ(asked_[0], "24743:" + watched_.string());

  CopyCamera("CanonEOS450D.jpg", watched_ / "a" / "IMG_0001.JPG");
  CopyCamera("CasioEXZ3.jpg", watched_ / "b" / "IMG_0001.JPG");
  WritePng(watched_ / "b" / "gone.png");
  WritePng(watched_ / "c" / "old.png");
  vmbtest::WriteFile(watched_ / "notes.txt", "not a picture");
  ASSERT_TRUE(SyncAll());
  EXPECT_EQ(Sorted(List()), (std::vector<std::string>{"IMG_0001 (#1).JPG", "IMG_0001.JPG", "gone.png", "old.png"}));
  // Four pictures are counted: the text file is passed over, and both files of the same name
  // count.
  EXPECT_EQ(album_->GetWatchedFolder(0).nFiles, 4);
  // Which of the two files got the bare name depends on the order of the scan, so the test notes
  // the name instead of expecting one.
  const std::string firstName = album_->GetDisplayNameOf((watched_ / "b" / "IMG_0001.JPG").string());

  // Change one, delete one, rename one, add one.
  CopyCamera("KodakDX6490.jpg", watched_ / "b" / "IMG_0001.JPG");
  fs::remove(watched_ / "b" / "gone.png");
  // For the synchronisation a rename is one file gone and another one new, so old.png leaves the
  // list and new.png enters it.
  fs::rename(watched_ / "c" / "old.png", watched_ / "c" / "new.png");
  WritePng(watched_ / "a" / "added.png");
  ASSERT_TRUE(SyncAll());
  EXPECT_EQ(Sorted(List()), (std::vector<std::string>{"IMG_0001 (#1).JPG", "IMG_0001.JPG", "added.png", "new.png"}));
  // The changed file keeps its name, and its record follows the new content.
  EXPECT_EQ(album_->GetDisplayNameOf((watched_ / "b" / "IMG_0001.JPG").string()), firstName);
  WIN32_FIND_DATAA stored{};
  ASSERT_TRUE(album_->GetRecordByPath((watched_ / "b" / "IMG_0001.JPG").string(), &stored, nullptr));
  // The size in the record must be that of the Kodak picture now on disk, not that of the Casio
  // picture scanned first.
  EXPECT_EQ(stored.nFileSizeLow, fs::file_size(watched_ / "b" / "IMG_0001.JPG"));

  // The names survive a restart; a new file of the same name takes the next number.
  Reopen();
  EXPECT_EQ(album_->GetDisplayNameOf((watched_ / "b" / "IMG_0001.JPG").string()), firstName);
  CopyCamera("NikonD70.jpg", watched_ / "d" / "IMG_0001.JPG");
  ASSERT_TRUE(SyncAll());
  // The bare name and #1 are still held by the files in a and b, so the third one gets 2.
  EXPECT_EQ(album_->GetDisplayNameOf((watched_ / "d" / "IMG_0001.JPG").string()), "IMG_0001 (#2).JPG");
}

TEST_F(AlbumSource, ACancelledSyncKeepsWhatItDidNotReach) {
  ASSERT_TRUE(album_->AddWatchedFolder(watched_.string(), TRUE));
  for (const char* name : {"a/1.png", "a/2.png", "b/3.png", "b/4.png"}) WritePng(watched_ / name);
  ASSERT_TRUE(SyncAll());
  ASSERT_EQ(List().size(), 4u);
  const FILETIME firstScan = album_->GetWatchedFolder(0).ftLastScan;

  // Folder b vanishes, but the run is cancelled in folder a: b's records stay.
  fs::remove_all(watched_ / "b");
  WritePng(watched_ / "a" / "5.png");
  // The run is told to stop after one step, while there are still files of folder a to do.
  StopAfter stop(1);
  SyncAll(&stop);
  EXPECT_TRUE(stop.ended_);
  // The total is known before the first step and counts the files that exist: 1, 2 and 5 in folder
  // a, none in b.
  EXPECT_EQ(stop.total_, 3);
  // 5.png was not reached and is missing, while 3.png and 4.png are still listed although their
  // files are gone. Taking files not seen for files deleted would lose records at each cancelled
  // run.
  EXPECT_EQ(Sorted(List()), (std::vector<std::string>{"1.png", "2.png", "3.png", "4.png"}));
  // A folder not scanned to its end keeps its last scan.
  EXPECT_EQ(platform::FileTimeToUInt64(album_->GetWatchedFolder(0).ftLastScan), platform::FileTimeToUInt64(firstScan));

  // A full run catches up on both: b's records go and 5.png comes in.
  ASSERT_TRUE(SyncAll());
  EXPECT_EQ(Sorted(List()), (std::vector<std::string>{"1.png", "2.png", "5.png"}));
}

TEST_F(AlbumSource, LoopsAndOverlongPathsDoNotTrapTheScan) {
  ASSERT_TRUE(album_->AddWatchedFolder(watched_.string(), TRUE));
  WritePng(watched_ / "a" / "1.png");
  // The link leads from a back to the folder above it, so a scan that followed it blindly would go
  // round without end.
  fs::create_directory_symlink(watched_, watched_ / "a" / "loop");
  fs::path deep = watched_;
  while (deep.string().size() < 300) deep /= std::string(40, 'd');
  // Each level adds 41 characters until the path has at least 300. The file system accepts that,
  // but a record cannot store it.
  WritePng(deep / "deep.png");
  ASSERT_TRUE(SyncAll());
  // The picture is listed once, not a second time by way of the loop, and the deep one is left out
  // without failing the run.
  EXPECT_EQ(List(), std::vector<std::string>{"1.png"});
  EXPECT_FALSE(album_->AddFile((deep / "deep.png").string()));
  EXPECT_FALSE(album_->AddWatchedFolder(std::string(600, 'x'), TRUE));
}

TEST_F(AlbumSource, RemovingAFolderKeepsItsNamesakes) {
  // One path is the beginning of the other as text. Records must be matched by whole folder names,
  // or removing Photo would take Photos along.
  const fs::path photo = watched_ / "Photo", photos = watched_ / "Photos";
  WritePng(photo / "1.png");
  WritePng(photos / "2.png");
  ASSERT_TRUE(album_->AddWatchedFolder(photo.string(), TRUE));
  ASSERT_TRUE(album_->AddWatchedFolder(photos.string(), TRUE));
  ASSERT_TRUE(SyncAll());
  // Taking the folder off the watched list and removing its records are two separate calls. Index
  // 0 is Photo, which was added first.
  album_->RemoveWatchedFolderAt(0);
  album_->RemoveFolders({photo.string()});
  EXPECT_EQ(List(), std::vector<std::string>{"2.png"});
  // The shorter list must also be what the file holds, so it is read again after a restart.
  Reopen();
  album_->LoadWatchedFolders();
  ASSERT_EQ(album_->GetWatchedFolderCount(), 1);
  EXPECT_EQ(std::string(album_->GetWatchedFolder(0).szPath), photos.string());
}

TEST_F(AlbumSource, DatesFilterAndDayCounts) {
  CopyCamera("CanonEOS450D.jpg", watched_ / "canon.jpg");    // 2008-04-15 13:11:23
  CopyCamera("KodakDX6490.jpg", watched_ / "kodak.jpg");     // 2008-07-03
  CopyCamera("NikonD70.jpg", watched_ / "nikon.jpg");        // 2004-11-21
  CopyCamera("CasioEXZ3.jpg", watched_ / "casio.jpg");       // 2003-10-25
  WritePng(watched_ / "plain.png");                          // no EXIF: its last write
  // The date must be set before the synchronisation, which is when it goes into the record.
  SetLocalDay(watched_ / "plain.png", 2008, 4, 20);
  ASSERT_TRUE(album_->AddWatchedFolder(watched_.string(), TRUE));
  ASSERT_TRUE(SyncAll());

  // By date, oldest first: 2003, 2004, then 15 April, 20 April and 3 July 2008.
  EXPECT_EQ(List(), (std::vector<std::string>{"casio.jpg", "nikon.jpg", "canon.jpg", "plain.png", "kodak.jpg"}));

  int counts[31];
  EXPECT_EQ(album_->GetDayCounts(2008, 4, counts, 31), 2);
  // The array was not initialised, so this also checks that days without pictures are set to 0.
  for (int d = 1; d <= 31; ++d) EXPECT_EQ(counts[d - 1], d == 15 || d == 20 ? 1 : 0) << d;
  // Without an array the call just answers the total.
  EXPECT_EQ(album_->GetDayCounts(2008, 4, nullptr, 0), 2);
  EXPECT_EQ(album_->GetDayCounts(2008, 5, nullptr, 0), 0);
  // Day 20 lies past the 16 entries and is not stored, but it still counts in the answer of 2.
  EXPECT_EQ(album_->GetDayCounts(2008, 4, counts, 16), 2);  // days past the length are not stored
  // Day d is at index d - 1, so index 14 is the 15th.
  EXPECT_EQ(counts[14], 1);

  // Both ends belong to the range, and whole days count: a one-day range finds the picture taken
  // at 13:11.
  album_->SetDateFilter(2008, 4, 15, 2008, 4, 15);
  EXPECT_EQ(List(), std::vector<std::string>{"canon.jpg"});
  album_->SetDateFilter(2008, 7, 31, 2004, 11, 21);  // reversed: swapped
  // The swapped range starts on 21 November 2004, the day of nikon.jpg, so that one is in and the
  // picture from 2003 is out.
  EXPECT_EQ(List(), (std::vector<std::string>{"nikon.jpg", "canon.jpg", "plain.png", "kodak.jpg"}));
  album_->SetDateFilter(2009, 1, 1, 2009, 1, 1);
  EXPECT_TRUE(List().empty());
  // Zeros switch the filter off.
  album_->SetDateFilter(0, 0, 0, 0, 0, 0);
  EXPECT_EQ(List().size(), 5u);

  std::vector<std::string> files;
  // The range is given with the call and needs no filter; the files come back as display names in
  // date order.
  EXPECT_EQ(album_->GetFilesByDateRange(2008, 4, 1, 2008, 4, 30, &files), 2);
  EXPECT_EQ(files, (std::vector<std::string>{"canon.jpg", "plain.png"}));

  int y = 0, m = 0, d = 0;
  ASSERT_TRUE(album_->FindNextDate(2008, 4, 15, &y, &m, &d));
  // The search starts after the given day, so 15 April itself is not the answer although it has a
  // picture.
  EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({2008, 4, 20}));
  ASSERT_TRUE(album_->FindPreviousDate(2008, 4, 15, &y, &m, &d));
  EXPECT_EQ(std::vector<int>({y, m, d}), std::vector<int>({2004, 11, 21}));
  // At the first and the last day with pictures there is nothing further to find, and the call
  // answers false.
  EXPECT_FALSE(album_->FindPreviousDate(2003, 10, 25, &y, &m, &d));
  EXPECT_FALSE(album_->FindNextDate(2008, 7, 3, &y, &m, &d));
}

TEST_F(AlbumSource, OperationsActOnTheRealFiles) {
  WritePng(watched_ / "a" / "one.png");
  WritePng(watched_ / "b" / "two.png");
  WritePng(watched_ / "b" / "three.png");
  ASSERT_TRUE(album_->AddWatchedFolder(watched_.string(), TRUE));
  ASSERT_TRUE(SyncAll());

  EXPECT_EQ(manager_->GetFileAttributes("Album"), 0x90u);
  EXPECT_NE(manager_->GetFileAttributes("Album/one.png") & FILE_ATTRIBUTE_ARCHIVE, 0u);
  EXPECT_EQ(album_->GetFileAttributes("Album/none.png"), INVALID_FILE_ATTRIBUTES);
  // The name alone is not enough: the path must start with this source's own root.
  EXPECT_EQ(album_->GetFileAttributes("Other/one.png"), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(album_->CanDelete("Album"));
  EXPECT_TRUE(album_->CanDelete("Album/one.png"));

  std::string real;
  ASSERT_TRUE(album_->GetRealPath("Album/ONE.PNG", -1, real, 1, FALSE, TRUE));
  // The lookup ignores case and answers with the real spelling. A plain file is handed out under
  // its own path, not as a copy.
  EXPECT_EQ(real, (watched_ / "a" / "one.png").string());
  EXPECT_TRUE(album_->ReleaseRealPath("Album/one.png", -1, FALSE, TRUE));
  // Releases of other sources' paths are not this source's to answer.
  EXPECT_FALSE(album_->ReleaseRealPath("Other/one.png", -1, FALSE, TRUE));
  EXPECT_FALSE(album_->ReleaseRealPath((watched_ / "a" / "one.png").string(), -1, FALSE, TRUE));

  // A rename renames the real file in its own folder; the record follows at
  // the next synchronisation.
  ASSERT_TRUE(manager_->MoveFile("Album/one.png", "Album/uno.png"));
  EXPECT_TRUE(fs::exists(watched_ / "a" / "uno.png"));
  EXPECT_FALSE(manager_->MoveFile("Album/two.png", "Album/three.png"));  // never over another file
  // ".." would name a folder rather than a file, so it is refused as a new name.
  EXPECT_FALSE(manager_->MoveFile("Album/two.png", "Album/.."));
  const fs::path outside = root_ / "copy.png";
  ASSERT_TRUE(manager_->CopyFile("Album/two.png", outside.string(), TRUE));
  EXPECT_EQ(fs::file_size(outside), fs::file_size(watched_ / "b" / "two.png"));

  // While the question waits for the user, another thread can read the
  // album (the window thread refreshes and updates its menus meanwhile).
  bool readDuringQuestion = false;
  // Declared outside the callback so that it can be joined after DeleteFile has returned. Joining
  // inside could hang for good if the reader were waiting for a lock held around the question.
  std::thread reader;
  manager_->SetMessageBoxProc([&](UINT, UINT, const std::string&) {
    std::promise<void> read;
    std::future<void> done = read.get_future();
    // The promise moves into the thread, because it must still exist there if the wait below gives
    // up first. Setting it changes the captured object, hence mutable.
    reader = std::thread([&, read = std::move(read)]() mutable {
      manager_->GetFileAttributes("Album/two.png");
      read.set_value();
    });
    // The wait has a limit, so a manager that kept its lock during the question fails the test
    // instead of hanging it.
    readDuringQuestion = done.wait_for(vmbtest::kBusyMachineLimit) == std::future_status::ready;
    // No keeps two.png for the checks that follow.
    return IDNO;
  });
  EXPECT_FALSE(manager_->DeleteFile("Album/two.png", TRUE));
  reader.join();
  EXPECT_TRUE(readDuringQuestion);
  // Puts the fixture's own answer back, since the callback above refers to local variables of this
  // test.
  manager_->SetMessageBoxProc([this](UINT id, UINT, const std::string& arg) {
    asked_.push_back(std::to_string(id) + ":" + arg);
    return answer_;
  });

  // Delete asks first; No keeps everything.
  answer_ = IDNO;
  EXPECT_FALSE(manager_->DeleteFile("Album/two.png", TRUE));
  EXPECT_TRUE(fs::exists(watched_ / "b" / "two.png"));
  answer_ = IDYES;
  EXPECT_TRUE(manager_->DeleteFile("Album/two.png", TRUE));
  EXPECT_FALSE(fs::exists(watched_ / "b" / "two.png"));
  // one.png is still listed although its file is called uno.png by now: a delete updates the album
  // at once, a rename waits for the next synchronisation.
  EXPECT_EQ(Sorted(List()), (std::vector<std::string>{"one.png", "three.png"}));
  Reopen();
  EXPECT_EQ(Sorted(List()), (std::vector<std::string>{"one.png", "three.png"}));
  ASSERT_TRUE(SyncAll());
  EXPECT_EQ(Sorted(List()), (std::vector<std::string>{"three.png", "uno.png"}));
}

TEST_F(AlbumSource, AnArchivedFileIsMaterialisedAndWrittenBack) {
  const fs::path work = root_ / "zipwork";
  WritePng(work / "inzip.png");
  const fs::path archive = watched_ / "trip.zip";
  // Changing into the folder first stores the entry as plain inzip.png, without the folders above
  // it. The quotes keep paths with spaces whole.
  const std::string command = "cd '" + work.string() + "' && zip -q '" + archive.string() + "' inzip.png";
  ASSERT_EQ(std::system(command.c_str()), 0);
  // The archive is treated like a folder in the path, so the entry is named as trip.zip/inzip.png.
  const std::string entry = (archive / "inzip.png").string();
  ASSERT_TRUE(album_->AddFile(entry));
  ASSERT_TRUE(album_->SaveIndexes());
  EXPECT_EQ(List(), std::vector<std::string>{"inzip.png"});

  std::string copy;
  ASSERT_TRUE(manager_->GetRealPath("Album/inzip.png", copy));
  // An entry in an archive is not a file that other code could open, so the manager hands out an
  // unpacked copy under another path.
  EXPECT_NE(copy, entry);
  vmbtest::WriteFile(copy, "changed");
  // The first TRUE has the changed copy packed back into the archive; the release at the end of
  // the test passes FALSE there.
  ASSERT_TRUE(manager_->ReleaseRealPath("Album/inzip.png", TRUE, TRUE));
  // The archive now holds the changed entry.
  std::string again;
  // Asking by the archive's own path goes round the album record and shows what the archive itself
  // holds.
  ASSERT_TRUE(manager_->GetRealPath(entry, again));
  EXPECT_EQ(vmbtest::ReadFile(again), "changed");
  manager_->ReleaseRealPath(entry, FALSE, TRUE);
}

namespace {
int g_notices = 0;
int CountNotice(int kind, int code, int value, CVfsSource*) {
  // Other notices also arrive here, so just the ones with this source, code and value are counted.
  if (kind == VFS_SOURCE_ALBUM && code == 4 && value == 0) ++g_notices;
  return 0;
}
}  // namespace

TEST_F(AlbumSource, ShellMovesAndTrashDeletesGoThroughTheRealFiles) {
  WritePng(watched_ / "a" / "one.png");
  WritePng(watched_ / "a" / "two.png");
  ASSERT_TRUE(album_->AddWatchedFolder(watched_.string(), TRUE));
  ASSERT_TRUE(SyncAll());

  // The shell structure takes lists of paths, each ended by a null and the list by one more. The
  // strings must outlive op, which holds bare pointers into them.
  const std::string from = std::string("Album/one.png") + '\0' + '\0';
  const std::string to = std::string("Album/first.png") + '\0' + '\0';
  SHFILEOPSTRUCTA op;
  op.wFunc = FO_RENAME;
  op.pFrom = from.c_str();
  op.pTo = to.c_str();
  // As with the shell's own call, 0 means success.
  EXPECT_EQ(album_->FileOperationMove(op), 0);
  // The structure is passed by reference, and the call leaves this flag set in it for the caller.
  EXPECT_NE(op.fFlags & FOF_NOERRORUI, 0);
  EXPECT_TRUE(fs::exists(watched_ / "a" / "first.png"));
  EXPECT_FALSE(fs::exists(watched_ / "a" / "one.png"));

  g_notices = 0;
  // The callback is installed after the move, so just the deletes below are counted.
  manager_->SetNotifyCallback(CountNotice);
  ASSERT_TRUE(album_->DeleteFile("Album/two.png", FALSE, 1));  // to the trash
  EXPECT_FALSE(fs::exists(watched_ / "a" / "two.png"));
  // The record goes together with the file, and a path without a record has an empty display name.
  EXPECT_EQ(album_->GetDisplayNameOf((watched_ / "a" / "two.png").string()), "");
  EXPECT_EQ(g_notices, 1);
  // A file gone from under its record cannot be deleted; the record stays
  // until the next update.
  EXPECT_FALSE(album_->DeleteFile("Album/one.png", FALSE, 0));
  // A delete that failed changes nothing in the album and so sends no notice.
  EXPECT_EQ(g_notices, 1);
  // The file is called first.png since the move, but its record still has the old name because no
  // synchronisation has run.
  EXPECT_EQ(Sorted(List()), std::vector<std::string>{"one.png"});
}

TEST_F(AlbumSource, IndexesThatDoNotFitTheDataAreMadeAgain) {
  CopyCamera("NikonD70.jpg", watched_ / "b.jpg");    // 2004
  CopyCamera("CasioEXZ3.jpg", watched_ / "a.jpg");   // 2003
  CopyCamera("KodakDX6490.jpg", watched_ / "c.jpg");  // 2008
  ASSERT_TRUE(album_->AddWatchedFolder(watched_.string(), TRUE));
  ASSERT_TRUE(SyncAll());
  album_->SetListMode(CVfsAlbumSource::kListByName);
  EXPECT_EQ(List(), (std::vector<std::string>{"a.jpg", "b.jpg", "c.jpg"}));
  album_->SetListMode(CVfsAlbumSource::kListByDate);
  // The pictures were chosen so that the order by name and the order by date are the same.
  const std::vector<std::string> byDate{"a.jpg", "b.jpg", "c.jpg"};
  EXPECT_EQ(List(), byDate);

  // A name index out of order and naming a record twice and one that is
  // not there; a time index that is not an index file at all.
  CRecordArray wrong;
  // Record 1 is missing as well, so the index cannot be repaired by dropping the bad entries
  // alone.
  for (uint32_t n : {2u, 0u, 0u, 77u}) wrong.InsertNumber(wrong.GetCount(), n);
  const fs::path base = root_ / "DataBase" / "DataBase";
  // The source must be closed before the files are damaged, or its own saving could overwrite the
  // damage.
  manager_.reset();
  ASSERT_TRUE(SaveRecordArray(base.string() + ".name", kAlbumNameIndexMagic, wrong));
  vmbtest::WriteFile(base.string() + ".time", "not an index");
  Open();
  EXPECT_EQ(List(), byDate);
  EXPECT_EQ(album_->GetDisplayNameOf((watched_ / "c.jpg").string()), "c.jpg");
  int counts[31];
  EXPECT_EQ(album_->GetDayCounts(2004, 11, counts, 31), 1);
  // Closing the manager again lets the test read from disk what became of the time index.
  manager_.reset();
  CRecordArray times;
  ASSERT_TRUE(LoadRecordArray(base.string() + ".time", kAlbumTimeIndexMagic, times));
  ASSERT_EQ(times.GetCount(), 3);
  // The index holds record numbers in order of date, so its last place names the latest picture.
  EXPECT_EQ(times.GetNumber(2), 2u);  // the 2008 picture last
}

TEST_F(AlbumSource, AnEmptiedIndexIsMadeAgainAndNewFilesTakeNewRecords) {
  for (int i = 0; i < 3; ++i) WritePng(watched_ / ("pic" + std::to_string(i) + ".png"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(album_->AddFile((watched_ / ("pic" + std::to_string(i) + ".png")).string()));
  manager_.reset();
  // The data file stays as it is, so the three records are still there to build the index from.
  vmbtest::WriteFile(root_ / "DataBase" / "DataBase.index", "");
  Reopen();
  EXPECT_EQ(Sorted(List()), (std::vector<std::string>{"pic0.png", "pic1.png", "pic2.png"}));
  for (int i = 3; i < 5; ++i) {
    WritePng(watched_ / ("pic" + std::to_string(i) + ".png"));
    ASSERT_TRUE(album_->AddFile((watched_ / ("pic" + std::to_string(i) + ".png")).string()));
  }
  Reopen();
  for (int i = 0; i < 5; ++i) {
    int number = -1;
    EXPECT_TRUE(album_->GetRecordByPath((watched_ / ("pic" + std::to_string(i) + ".png")).string(), nullptr, &number));
    // Numbers 0 to 2 must still belong to the first three files. If the emptied index were taken
    // for an empty album, the new files would be written over their records.
    EXPECT_EQ(number, i);
  }
  EXPECT_EQ(List().size(), 5u);
}

TEST_F(AlbumSource, AnIndexWithoutItsDataIsRefusedWithAReasonAndLeftAlone) {
  WritePng(watched_ / "pic0.png");
  ASSERT_TRUE(album_->AddFile((watched_ / "pic0.png").string()));
  manager_.reset();
  const fs::path index = root_ / "DataBase" / "DataBase.index";
  const std::string kept = vmbtest::ReadFile(index);
  vmbtest::WriteFile(dataPath_, "");
  // The database must not be opened by the fixture here, because its ASSERT would turn the
  // expected refusal into a failure.
  Reopen(false);
  EXPECT_FALSE(album_->OpenDatabase(dataPath_));
  EXPECT_NE(album_->GetOpenError().find("do not belong together"), std::string::npos) << album_->GetOpenError();
  // A refused album lists nothing and takes nothing.
  EXPECT_TRUE(List().empty());
  WritePng(watched_ / "pic1.png");
  EXPECT_FALSE(album_->AddFile((watched_ / "pic1.png").string()));
  EXPECT_FALSE(SyncAll());
  // The index is compared after the source is gone, so that closing a refused album is covered
  // too.
  manager_.reset();
  EXPECT_TRUE(vmbtest::ReadFile(index) == kept);
}
