/*
 * Drives one manager over the disk, zip archives and sources held in memory, and checks the
 * outcome in the sources' own maps, on the disk and in the temporary folder. The fixture installs
 * a camera and an album source and keeps plain pointers to them, so that a test can seed files,
 * switch failures on and look at the result behind the manager's back. The tests cover which
 * source claims a path, listings, root names, copies and moves between sources, shared real paths
 * and the steps that must fail as a whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakeSource.h"
#include "platform/MessageBoxCodes.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"
#include "vfs/ZipLib.h"

namespace fs = std::filesystem;

namespace {

// A search source: its results stand for files of other sources.
class CFakeSearch : public CFakeSource {
 public:
  CFakeSearch() : CFakeSource(VFS_SOURCE_SEARCH, "Search") {}
  std::map<std::string, std::string> results;  // result path -> real path
  // Results are known only to this map, so they are looked up first; the root and ordinary files
  // fall through to the base class.
  DWORD GetFileAttributes(const std::string& path) override {
    return results.count(path) ? FILE_ATTRIBUTE_NORMAL : CFakeSource::GetFileAttributes(path);
  }
  // Hands out the path that the result stands for. Nothing is copied, so the release below has
  // nothing to undo.
  BOOL GetRealPath(const std::string& path, int, std::string& out, int, BOOL, BOOL) override {
    if (!results.count(path)) return FALSE;
    out = results[path];
    return TRUE;
  }
  BOOL ReleaseRealPath(const std::string& path, int, BOOL, BOOL) override { return results.count(path) ? TRUE : FALSE; }
};

struct Fixture {
  CVfsManager manager;
  // Plain pointers to objects that the manager owns: valid only as long as the manager is.
  CFakeSource* camera;
  CFakeSource* album;
  fs::path dir = vmbtest::MakeScratchDir();

  Fixture() {
    auto c = std::make_unique<CFakeSource>(VFS_SOURCE_CAMERA, "Camera name");
    auto a = std::make_unique<CFakeSource>(VFS_SOURCE_ALBUM, "Album");
    // Read before the move below, after which the unique_ptr is empty.
    camera = c.get();
    album = a.get();
    manager.InstallSource(std::move(c));
    manager.InstallSource(std::move(a));
  }
  std::string Disk(const std::string& name) const { return (dir / name).string(); }
  // Temporary files of the manager still present.
  size_t TempLeft() {
    size_t n = 0;
    // Looks at all levels below the temporary root, so that copies kept in subfolders are counted
    // too.
    for (const auto& e : fs::recursive_directory_iterator(manager.GetTempRoot()))
      if (e.path().filename().string().rfind("vmb_vfs", 0) == 0) ++n;
    return n;
  }
  // Creates the archive empty and adds one entry per call, so an empty list gives a valid archive
  // with nothing in it.
  std::string MakeZip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::string zip = Disk(name);
    EXPECT_TRUE(WriteEmptyZipFile(zip));
    for (const auto& [entry, content] : entries) {
      const std::string src = Disk("src.tmp");
      vmbtest::WriteFile(src, content);
      // The text after "-in" is the name inside the archive, so the entry becomes "day1/img.jpg"
      // and not the path of the temporary file.
      const char* names[] = {src.c_str(), "-in", entry.c_str()};
      ZIPOPTIONS o;
      ZpSetOptions(&o);
      EXPECT_EQ(ZpArchive(3, zip.c_str(), names), ZIP_OK);
      // Removed so that listings of the scratch folder show the archive but no leftover input
      // file.
      fs::remove(src);
    }
    return zip;
  }
};

}  // namespace

TEST(VfsManager, ClaimOrderPutsTheZipSourceLast) {
  Fixture f;
  const std::string zip = f.MakeZip("trip.zip", {{"day1/img.jpg", "jpeg"}});
  EXPECT_EQ(f.manager.FindSourceIndex(zip), VFS_SOURCE_ZIP);
  EXPECT_EQ(f.manager.FindSourceIndex(zip + "/day1/img.jpg"), VFS_SOURCE_ZIP);
  EXPECT_EQ(f.manager.FindSourceIndex(f.dir.string()), VFS_SOURCE_DISK);
  // 0x90 is FILE_ATTRIBUTE_DIRECTORY, 0x10, together with FILE_ATTRIBUTE_NORMAL, 0x80: the archive
  // is a file that can be opened as a folder.
  EXPECT_EQ(f.manager.GetFileAttributes(zip), 0x90u);
  EXPECT_TRUE(f.manager.IsFolder(zip));
  EXPECT_TRUE(f.manager.IsFolder(zip + "/day1"));
  EXPECT_FALSE(f.manager.IsFolder(zip + "/day1/img.jpg"));
  EXPECT_EQ(f.manager.GetLastAnsweringIndex(), VFS_SOURCE_ZIP);

  // Two virtual sources claiming one path: the lower slot wins.
  f.camera->files["Album/shared.jpg"] = "c";
  f.album->files["Album/shared.jpg"] = "a";
  // The fake answers for any key in its map, whatever its root, so the camera really does claim
  // this album path as well.
  EXPECT_EQ(f.manager.FindSourceIndex("Album/shared.jpg"), VFS_SOURCE_CAMERA);
  EXPECT_EQ(f.manager.FindSourceIndex("Nowhere/x.jpg"), -1);
  EXPECT_EQ(f.manager.GetFileAttributes("Nowhere/x.jpg"), INVALID_FILE_ATTRIBUTES);

  // A relative path is never taken for a disk path.
  EXPECT_EQ(f.manager.FindSourceIndex("."), -1);
}

TEST(VfsManager, ListingADiskFolderEndsWithItsArchivesAsFolders) {
  Fixture f;
  f.MakeZip("trip.zip", {{"a.jpg", "x"}});
  vmbtest::WriteFile(f.dir / "photo.jpg", "p");
  std::vector<std::pair<std::string, bool>> seen;
  WIN32_FIND_DATAA data{};
  HANDLE h = f.manager.FindFirstFile(f.Disk("*"), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    seen.emplace_back(data.cFileName, (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0);
  } while (f.manager.FindNextFile(h, &data));
  // The handle has moved on from the disk to the zip source by the end of the walk, and it names
  // the source that gave the latest entry.
  EXPECT_EQ(CVfsManager::GetFindSourceIndex(h), VFS_SOURCE_ZIP);
  EXPECT_TRUE(f.manager.FindClose(h));
  // At least the photo, the archive as a file and the archive as a folder; dot entries may add to
  // that.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.back(), std::make_pair(std::string("trip.zip"), true));
  // The disk still lists the archive once as a plain file, so it appears twice in all.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), std::make_pair(std::string("trip.zip"), false)), 1);

  // The archives come once more, as folders, each once; a folder that is
  // only named like an archive does not.
  f.MakeZip("more.zip", {{"b.jpg", "y"}});
  fs::create_directory(f.dir / "album.zip");
  for (const char* pattern : {"*", "*.*", "*.zip"}) {
    SCOPED_TRACE(pattern);
    std::vector<std::string> names;
    h = f.manager.FindFirstFile(f.Disk(pattern), &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    int disk = 0;
    do {
      // Asked before the next call moves the handle on, so the answer belongs to the entry in
      // data.
      if (CVfsManager::GetFindSourceIndex(h) == VFS_SOURCE_DISK) ++disk;
      else names.push_back(data.cFileName);
    } while (f.manager.FindNextFile(h, &data));
    f.manager.FindClose(h);
    // The order of a disk listing is not fixed, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"more.zip", "trip.zip"}));
    // Even "*.zip" matches three disk entries: the two archives and the folder "album.zip".
    EXPECT_GE(disk, 3);
  }

  // A pattern that admits no archive ends with the disk's entries.
  h = f.manager.FindFirstFile(f.Disk("*.jpg"), &data);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(data.cFileName, "photo.jpg");
  // The first call already returned the only match, so there is no second entry and no zip part
  // after it.
  EXPECT_FALSE(f.manager.FindNextFile(h, &data));
  f.manager.FindClose(h);
  EXPECT_FALSE(f.manager.FindNextFile(INVALID_HANDLE_VALUE, &data));
  EXPECT_FALSE(f.manager.FindClose(nullptr));
}

TEST(VfsManager, AddRootMakesNamesUnique) {
  Fixture f;
  CFakeSearch* search;
  {
    auto s = std::make_unique<CFakeSearch>();
    search = s.get();
    f.manager.InstallSource(std::move(s));
  }
  // The source added "Search" as its own root when it was built, so this name is taken already.
  CVfsRootInfo second("Search", VFS_SOURCE_SEARCH);
  EXPECT_TRUE(f.manager.AddRoot(second));
  // AddRoot writes the name it settled on back into the caller's struct, which is how the caller
  // learns the real root.
  EXPECT_STREQ(second.name, "Search#1");
  CVfsRootInfo third("Search", VFS_SOURCE_SEARCH);
  EXPECT_TRUE(f.manager.AddRoot(third));
  EXPECT_STREQ(third.name, "Search#2");
  CVfsRootInfo seventh("Album#7", VFS_SOURCE_ALBUM);
  EXPECT_TRUE(f.manager.AddRoot(seventh));
  EXPECT_STREQ(seventh.name, "Album#7");
  CVfsRootInfo eighth("Album#7", VFS_SOURCE_ALBUM);
  EXPECT_TRUE(f.manager.AddRoot(eighth));
  // A number at the end is counted up, giving "Album#8" and not "Album#7#1".
  EXPECT_STREQ(eighth.name, "Album#8");
  // Type -1 belongs to no source, so there is nowhere to put the root.
  CVfsRootInfo none("X", -1);
  EXPECT_FALSE(f.manager.AddRoot(none));

  std::vector<std::string> roots;
  const int searchOnly[] = {VFS_SOURCE_SEARCH};
  f.manager.GetAllRoots(roots, searchOnly, 1);
  EXPECT_EQ(roots, (std::vector<std::string>{"Search", "Search#1", "Search#2"}));
  EXPECT_TRUE(f.manager.RemoveRoot("Search#1"));
  EXPECT_FALSE(f.manager.RemoveRoot("Search#1"));
  f.manager.ClearAllRoots();
  f.manager.GetAllRoots(roots);
  EXPECT_TRUE(roots.empty());
  (void)search;
}

TEST(VfsManager, CopyBetweenVirtualSourcesGoesThroughOneTemporaryFile) {
  Fixture f;
  const std::string zip = f.MakeZip("trip.zip", {{"day1/img.jpg", "JPEGDATA"}});
  // Neither side is a disk path, so the file is first taken out to the disk and then copied in.
  // TempLeft shows afterwards that this middle copy is gone.
  EXPECT_TRUE(f.manager.CopyFile(zip + "/day1/img.jpg", "Album/IMG_0001 (#1).JPG", FALSE));
  EXPECT_EQ(f.album->files["Album/IMG_0001 (#1).JPG"], "JPEGDATA");
  EXPECT_EQ(f.TempLeft(), 0u);

  // Album to camera, camera to disk, disk to album.
  EXPECT_TRUE(f.manager.CopyFile("Album/IMG_0001 (#1).JPG", "Camera name/IMG_0001.JPG", TRUE));
  EXPECT_EQ(f.camera->files["Camera name/IMG_0001.JPG"], "JPEGDATA");
  EXPECT_TRUE(f.manager.CopyFile("Camera name/IMG_0001.JPG", f.Disk("out.jpg"), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "out.jpg"), "JPEGDATA");
  // The target was written two lines up, and TRUE as the last argument forbids replacing it.
  EXPECT_FALSE(f.manager.CopyFile("Camera name/IMG_0001.JPG", f.Disk("out.jpg"), TRUE));
  EXPECT_TRUE(f.manager.CopyFile(f.Disk("out.jpg"), "Album/new.jpg", TRUE));
  EXPECT_EQ(f.album->files["Album/new.jpg"], "JPEGDATA");
  // Into an archive, and from one archive into another.
  EXPECT_TRUE(f.manager.CopyFile("Album/new.jpg", zip + "/day1/new.jpg", TRUE));
  // The target archive starts empty, so "moved.jpg" can only have come from the copy.
  const std::string other = f.MakeZip("other.zip", {});
  EXPECT_TRUE(f.manager.CopyFile(zip + "/day1/new.jpg", other + "/moved.jpg", TRUE));
  EXPECT_TRUE(f.manager.CopyFile(other + "/moved.jpg", f.Disk("back.jpg"), TRUE));
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "back.jpg"), "JPEGDATA");
  EXPECT_EQ(f.TempLeft(), 0u);
}

TEST(VfsManager, MoveAcrossSourcesRemovesTheSourceOnlyAfterTheCopy) {
  Fixture f;
  f.album->files["Album/a.jpg"] = "A";
  EXPECT_TRUE(f.manager.MoveFile("Album/a.jpg", "Camera name/a.jpg"));
  EXPECT_EQ(f.album->files.count("Album/a.jpg"), 0u);
  EXPECT_EQ(f.camera->files["Camera name/a.jpg"], "A");

  // A failed copy keeps the source.
  f.album->failCopyIn = true;
  // The copy into the album is refused, and the camera's file must not be deleted on the strength
  // of it.
  EXPECT_FALSE(f.manager.MoveFile("Camera name/a.jpg", "Album/a.jpg"));
  EXPECT_EQ(f.camera->files["Camera name/a.jpg"], "A");

  // A move never replaces what is there, whatever the sources.
  f.album->files["Album/b.jpg"] = "B";
  f.camera->files["Camera name/b.jpg"] = "old";
  // The album still refuses copies in, but this one goes out of it, so the refusal comes from the
  // file already at the target.
  EXPECT_FALSE(f.manager.MoveFile("Album/b.jpg", "Camera name/b.jpg"));
  EXPECT_EQ(f.camera->files["Camera name/b.jpg"], "old");
  EXPECT_EQ(f.album->files["Album/b.jpg"], "B");
  vmbtest::WriteFile(f.dir / "x.jpg", "x");
  vmbtest::WriteFile(f.dir / "y.jpg", "y");
  // Both paths are on the disk here, where a plain rename would replace the target without a word.
  EXPECT_FALSE(f.manager.MoveFile(f.Disk("x.jpg"), f.Disk("y.jpg")));
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "y.jpg"), "y");
  EXPECT_TRUE(f.manager.MoveFile(f.Disk("x.jpg"), f.Disk("z.jpg")));
  EXPECT_FALSE(fs::exists(f.dir / "x.jpg"));

  // Disk into an archive: stored there, then gone from the disk.
  const std::string zip = f.MakeZip("trip.zip", {});
  EXPECT_TRUE(f.manager.MoveFile(f.Disk("z.jpg"), zip + "/z.jpg"));
  EXPECT_FALSE(fs::exists(f.dir / "z.jpg"));
  EXPECT_EQ(f.manager.GetFileAttributes(zip + "/z.jpg"), FILE_ATTRIBUTE_NORMAL);
}

TEST(VfsManager, RealPathsAreSharedCountedAndCopiedBack) {
  Fixture f;
  f.album->files["Album/IMG_0001 (#1).JPG"] = "original";
  const std::string path = "Album/IMG_0001 (#1).JPG";
  std::string first, second;
  ASSERT_TRUE(f.manager.GetRealPath(path, first));
  ASSERT_TRUE(f.manager.GetRealPath(path, second));
  EXPECT_EQ(first, second);
  // Two requests made one copy: the second was given the same path and only raised the count.
  EXPECT_EQ(f.album->copies, 1);
  EXPECT_EQ(fs::path(first).filename(), "IMG_0001 (#1).JPG");
  // The copy sits in a folder of its own ending in ".dir", which lets it keep the file's real name
  // without clashing with another copy.
  EXPECT_EQ(fs::path(first).parent_path().extension(), ".dir");
  EXPECT_EQ(vmbtest::ReadFile(first), "original");

  // The modified flag sticks to the entry until the last release.
  vmbtest::WriteFile(first, "edited");
  // One user is still left after this release, so the edit is not written back yet and the copy
  // stays.
  EXPECT_TRUE(f.manager.ReleaseRealPath(path, TRUE, TRUE));
  EXPECT_TRUE(fs::exists(first));
  EXPECT_EQ(f.album->files[path], "original");
  // This caller reports no change, yet the edit is written back, because the first release had
  // marked the entry as modified.
  EXPECT_TRUE(f.manager.ReleaseRealPath(path, FALSE, TRUE));
  EXPECT_EQ(f.album->files[path], "edited");
  EXPECT_FALSE(fs::exists(first));
  EXPECT_FALSE(fs::exists(fs::path(first).parent_path()));
  EXPECT_EQ(f.TempLeft(), 0u);
  // The entry went with the last release, so one release too many is reported as a failure.
  EXPECT_FALSE(f.manager.ReleaseRealPath(path, FALSE, TRUE));

  // Paths compare exactly: another spelling is another copy.
  f.album->files["Album/img_0001 (#1).jpg"] = "lower";
  std::string lower;
  // The earlier entry is gone, so this takes out a new copy that holds "edited".
  ASSERT_TRUE(f.manager.GetRealPath(path, first));
  ASSERT_TRUE(f.manager.GetRealPath("Album/img_0001 (#1).jpg", lower));
  EXPECT_NE(first, lower);
  EXPECT_EQ(f.album->GetMaterialisedCount(), 2u);

  // A copy-back that fails keeps the entry and its copy for another try.
  vmbtest::WriteFile(first, "edited twice");
  f.album->failCopyIn = true;
  // The only user releases here, but the source refuses the write, and dropping the copy now would
  // lose the edit.
  EXPECT_FALSE(f.manager.ReleaseRealPath(path, TRUE, TRUE));
  EXPECT_TRUE(fs::exists(first));
  EXPECT_EQ(f.album->files[path], "edited");
  f.album->failCopyIn = false;
  // Passing FALSE is enough on the second try, since the entry still carries its modified mark.
  EXPECT_TRUE(f.manager.ReleaseRealPath(path, FALSE, TRUE));
  EXPECT_EQ(f.album->files[path], "edited twice");
}

TEST(VfsManager, DiskRealPathsAreThePathsThemselves) {
  Fixture f;
  vmbtest::WriteFile(f.dir / "a.jpg", "a");
  std::string out;
  ASSERT_TRUE(f.manager.GetRealPath(f.Disk("a.jpg"), out));
  EXPECT_EQ(out, f.Disk("a.jpg"));
  // No copy was made for a disk file, so the release has nothing to write back or delete, even
  // with both flags set.
  EXPECT_TRUE(f.manager.ReleaseRealPath(f.Disk("a.jpg"), TRUE, TRUE));
  EXPECT_TRUE(fs::exists(f.dir / "a.jpg"));
  EXPECT_FALSE(f.manager.GetRealPath(f.Disk("missing.jpg"), out));
  EXPECT_EQ(f.TempLeft(), 0u);
}

TEST(VfsManager, SearchResultsLeadToTheirOwnSource) {
  Fixture f;
  auto s = std::make_unique<CFakeSearch>();
  CFakeSearch* search = s.get();
  f.manager.InstallSource(std::move(s));
  vmbtest::WriteFile(f.dir / "IMG_1.jpg", "1");
  search->results["Search/IMG_1 (#1).jpg"] = f.Disk("IMG_1.jpg");
  f.album->files["Album/x.jpg"] = "album";
  search->results["Search/x (#2).jpg"] = "Album/x.jpg";

  std::string out;
  ASSERT_TRUE(f.manager.GetRealPath("Search/IMG_1 (#1).jpg", out));
  // The result stands for a disk file, so its path comes back as it is, without a copy.
  EXPECT_EQ(out, f.Disk("IMG_1.jpg"));
  // The answer is credited to the source that the result led to, not to the search source that was
  // asked first.
  EXPECT_EQ(f.manager.GetLastAnsweringIndex(), VFS_SOURCE_DISK);
  ASSERT_TRUE(f.manager.GetRealPath("Search/x (#2).jpg", out));
  // This result leads to the album, which has no disk path to offer, so the content is read from
  // the copy that was taken out.
  EXPECT_EQ(vmbtest::ReadFile(out), "album");
  EXPECT_EQ(f.manager.GetLastAnsweringIndex(), VFS_SOURCE_ALBUM);
}

TEST(VfsManager, CanPerformAndReadOnlyFollowTheClaimingSource) {
  Fixture f;
  const std::string zip = f.MakeZip("trip.zip", {{"a.jpg", "x"}});
  EXPECT_TRUE(f.manager.CanPerform(zip + "/a.jpg", 1));
  EXPECT_FALSE(f.manager.CanPerform(zip + "/a.jpg", 2));
  EXPECT_TRUE(f.manager.CanPerform(zip + "/a.jpg", 4));
  EXPECT_TRUE(f.manager.CanPerform(f.dir.string(), 2));
  f.album->files["Album/a.jpg"] = "a";
  EXPECT_FALSE(f.manager.CanPerform("Album/a.jpg", 1));
  EXPECT_TRUE(f.manager.CanPerform("Album/a.jpg", 26));
  // The camera's root exists, but no such file lies below it, so the operation is denied.
  EXPECT_FALSE(f.manager.CanPerform("Camera name/none.jpg", 31));
  // An empty path and a path that no source claims both count as read-only, so nothing tries to
  // write there.
  EXPECT_TRUE(f.manager.IsReadOnly(""));
  EXPECT_FALSE(f.manager.IsReadOnly(f.dir.string() + "/"));
  EXPECT_TRUE(f.manager.IsReadOnly("Nowhere/x"));
  EXPECT_TRUE(f.manager.IsOnline(zip + "/a.jpg"));
  EXPECT_FALSE(f.manager.IsOnline("Nowhere/x"));
  // Starts at 0, so the bits found below were set by the call.
  DWORD attrs = 0;
  f.manager.GetShellAttributes(zip + "/a.jpg", attrs);
  EXPECT_EQ(attrs & 0x13u, 0x13u);
  EXPECT_TRUE(attrs & SFGAO_CANDELETE);
}

TEST(VfsManager, FileStatusCarriesSizesBeyondFourGigabytes) {
  Fixture f;
  const fs::path big = f.dir / "big.bin";
  vmbtest::WriteFile(big, "");
  // Sets only the length, so the test needs no five gigabytes of data.
  fs::resize_file(big, 5ull << 30);
  CVfsFileStatus status;
  uint64_t size = 0;
  ASSERT_TRUE(f.manager.GetFileStatus(big.string(), status, &size));
  EXPECT_EQ(size, 5ull << 30);
  // The status field holds 32 bits: 5 GiB less 4 GiB leaves 1073741824. The full size comes back
  // only through the separate 64-bit argument.
  EXPECT_EQ(status.m_size, static_cast<uint32_t>((5ull << 30) & 0xFFFFFFFF));
  EXPECT_EQ(status.m_szFullName, big.string());
  EXPECT_FALSE(f.manager.GetFileStatus(f.Disk("none"), status));
}

TEST(VfsManager, FolderTreesCopyMoveAndDeleteAcrossSources) {
  Fixture f;
  vmbtest::WriteFile(f.dir / "tree/a.jpg", "a");
  vmbtest::WriteFile(f.dir / "tree/sub/b.jpg", "b");
  std::vector<std::string> created;
  EXPECT_TRUE(f.manager.CopyFolderTree(f.Disk("tree"), "Album/tree", &created));
  EXPECT_EQ(f.album->files["Album/tree/a.jpg"], "a");
  EXPECT_EQ(f.album->files["Album/tree/sub/b.jpg"], "b");
  // Folders are recorded with a slash at the end, which tells them from files, and each must be
  // recorded once.
  EXPECT_EQ(std::count(created.begin(), created.end(), "Album/tree/sub/"), 1);

  // A move whose copy fails keeps the source tree and leaves no staging copy.
  f.camera->failCopyIn = true;
  EXPECT_FALSE(f.manager.MoveFolderTree(f.Disk("tree"), "Camera name/tree"));
  EXPECT_TRUE(fs::exists(f.dir / "tree/sub/b.jpg"));
  EXPECT_EQ(f.TempLeft(), 0u);
  f.camera->failCopyIn = false;
  // Works only because the failed attempt before it left no "Camera name/tree" behind, since a
  // move refuses a target that exists.
  EXPECT_TRUE(f.manager.MoveFolderTree(f.Disk("tree"), "Camera name/tree"));
  EXPECT_EQ(f.camera->files["Camera name/tree/sub/b.jpg"], "b");
  EXPECT_FALSE(fs::exists(f.dir / "tree"));
  EXPECT_EQ(f.TempLeft(), 0u);
  EXPECT_FALSE(f.manager.MoveFolderTree("Album/tree", "Camera name/tree"));  // never merges

  // The delete question: No keeps everything and says so.
  int questions = 0;
  int answer = IDNO;
  // The lambda holds the locals by reference, so changing answer or resetting questions later also
  // changes what this one handler does.
  f.manager.SetMessageBoxProc([&](UINT id, UINT style, const std::string&) {
    EXPECT_EQ(id, IDS_VFS_CONFIRM_DELETE);
    // The mask keeps only the button type, so icon and default button bits may be added without
    // breaking the test.
    EXPECT_EQ(style & MB_TYPEMASK, MB_YESNO);
    ++questions;
    return answer;
  });
  BOOL aborted = FALSE;
  EXPECT_FALSE(f.manager.DeleteFolderTree("Album/tree", TRUE, &aborted));
  // The result is FALSE for a failure as well; the flag is what tells the caller that the user
  // said no.
  EXPECT_TRUE(aborted);
  EXPECT_EQ(f.album->files.count("Album/tree/a.jpg"), 1u);

  // A shell delete of a folder and two files asks once, for the first name.
  answer = IDYES;
  questions = 0;
  f.album->files["Album/one.jpg"] = "1";
  f.album->files["Album/two.jpg"] = "2";
  // The names are separated by zeros and an empty name ends the list. The literal's own
  // terminating zero supplies that second zero after the last name.
  const char list[] = "Album/tree\0Album/one.jpg\0Album/two.jpg\0";
  SHFILEOPSTRUCTA op;
  op.wFunc = FO_DELETE;
  op.pFrom = list;
  // Zero means success here, unlike the BOOL results of the other calls.
  EXPECT_EQ(f.manager.FileOperationDelete(op), 0);
  EXPECT_EQ(questions, 1);
  // The fake calls a path a folder while any key lies below it, so this also proves that no file
  // or marker was left.
  EXPECT_EQ(f.album->GetFileAttributes("Album/tree"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(f.album->files.count("Album/two.jpg"), 0u);
}

TEST(VfsManager, FolderTreeStepsThatFailFailTheOperation) {
  Fixture f;
  // A folder that is not there is neither copied nor moved, and the move
  // leaves no empty folder behind.
  EXPECT_FALSE(f.manager.CopyFolderTree(f.Disk("missing"), "Album/copy", nullptr));
  EXPECT_FALSE(f.manager.MoveFolderTree(f.Disk("missing"), "Album/moved"));
  EXPECT_EQ(f.album->GetFileAttributes("Album/copy"), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(f.album->GetFileAttributes("Album/moved"), INVALID_FILE_ATTRIBUTES);
  // Also rules out a ".folder" marker, which is what a folder made too early would leave in the
  // map.
  EXPECT_TRUE(f.album->files.empty());
  EXPECT_EQ(f.TempLeft(), 0u);

  // The target folder cannot be made: the copy fails even where its files
  // could be written.
  vmbtest::WriteFile(f.dir / "tree/a.jpg", "a");
  vmbtest::WriteFile(f.dir / "tree/sub/b.jpg", "b");
  f.album->failCreate = true;
  EXPECT_FALSE(f.manager.CopyFolderTree(f.Disk("tree"), "Album/tree", nullptr));
  f.album->failCreate = false;
  // The failed copy may have left some of its files, so the map is cleared for the steps that
  // follow.
  f.album->files.clear();
  // A folder that is there already takes the copy.
  ASSERT_TRUE(f.manager.CreateDirectory(f.Disk("merged")));
  EXPECT_TRUE(f.manager.CopyFolderTree(f.Disk("tree"), f.Disk("merged"), nullptr));
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "merged/sub/b.jpg"), "b");

  // Every file arrived but the source cannot be removed: no success.
  f.album->files["Album/src/a.jpg"] = "a";
  f.album->files["Album/src/sub/b.jpg"] = "b";
  f.album->failDelete = true;
  // The copy succeeds and the delete after it fails. The tree then exists in both places, and the
  // caller must not be told that it has moved.
  EXPECT_FALSE(f.manager.MoveFolderTree("Album/src", f.Disk("moved")));
  EXPECT_EQ(vmbtest::ReadFile(f.dir / "moved/sub/b.jpg"), "b");
  EXPECT_EQ(f.album->files.count("Album/src/sub/b.jpg"), 1u);
  EXPECT_EQ(f.TempLeft(), 0u);

  // Nor does a file move whose source stays behind.
  EXPECT_FALSE(f.manager.MoveFile("Album/src/a.jpg", "Camera name/a.jpg"));
  EXPECT_EQ(f.album->files.count("Album/src/a.jpg"), 1u);
  f.album->failDelete = false;
  // Uses another target name because the failed move may have left its copy at "a.jpg", and a move
  // does not replace an existing file.
  EXPECT_TRUE(f.manager.MoveFile("Album/src/a.jpg", "Camera name/b.jpg"));
  EXPECT_EQ(f.album->files.count("Album/src/a.jpg"), 0u);
  EXPECT_EQ(f.camera->files["Camera name/b.jpg"], "a");
}

TEST(VfsManager, BaseSourceAnswersTheNeutralFailures) {
  CVfsSource base;
  WIN32_FIND_DATAA data{};
  // A plain base object has no slot, and its type of -1 is the same value that the manager returns
  // for an unclaimed path.
  EXPECT_EQ(base.GetType(), -1);
  EXPECT_EQ(base.FindFirstFile("/", &data), INVALID_HANDLE_VALUE);
  EXPECT_EQ(base.GetFileAttributes("/"), INVALID_FILE_ATTRIBUTES);
  EXPECT_TRUE(base.CanDelete("x"));
  EXPECT_EQ(base.QueryDropEffect({}, "x"), DROPEFFECT_NONE);
  CFakeSource album(VFS_SOURCE_ALBUM, "Album");
  // The fake does not override this call, so the base class answers here too; the difference is
  // that the album has a root.
  EXPECT_EQ(album.QueryDropEffect({}, "Album"), DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK);
  // Starts at a value other than 0, so the check below proves that the call wrote to it.
  int stop = 5;
  EXPECT_EQ(base.GetThumbnail("x", nullptr, nullptr, nullptr, &stop), nullptr);
  EXPECT_EQ(stop, 0);
  // The constructor added "Album" already. A source refuses a second root of that name, whereas
  // the manager picks a new name for it.
  EXPECT_FALSE(album.AddRoot(CVfsRootInfo("Album", VFS_SOURCE_ALBUM)));
  EXPECT_EQ(album.FindRoot("Album"), 0);
}

TEST(VfsManager, TemporaryRootIsPrivateOrAsSet) {
  CVfsManager manager;
  const std::string root = manager.GetTempRoot();
  ASSERT_FALSE(root.empty());
  EXPECT_EQ(root.back(), '/');
  EXPECT_TRUE(fs::is_directory(root));
  // Exactly read, write and search for the owner, with nothing for group or others.
  EXPECT_EQ(fs::status(root).permissions() & fs::perms::all, fs::perms::owner_all);
  // The path ends in a slash, so the first parent_path only drops the slash and the second goes up
  // one level, to the folder whose name must begin with "vmb-".
  EXPECT_EQ(fs::path(root).parent_path().parent_path().filename().string().rfind("vmb-", 0), 0u);
  char small[4];
  // Four bytes cannot hold the path, and 0 reports that instead of a path cut short.
  EXPECT_EQ(manager.GetTempPath(sizeof(small), small), 0u);
  const auto dir = vmbtest::MakeScratchDir();
  manager.SetTempRoot(dir.string());
  char buf[MAX_PATH];
  // The length includes the slash that was added but not the terminating zero.
  EXPECT_EQ(manager.GetTempPath(sizeof(buf), buf), dir.string().size() + 1);
  EXPECT_EQ(std::string(buf), dir.string() + "/");
}

namespace {
// A file source that also offers the disc interface, so a test can see which of the two ways a
// delete takes.
class CFakeCatalog : public CFakeSource, public IVfsDiscCatalog {
 public:
  CFakeCatalog() : CFakeSource(VFS_SOURCE_CATALOG, "Catalog") {}
  std::vector<std::string> deleted;
  BOOL DeleteDisc(const std::string& disc) override {
    // Only notes the name and leaves the files alone, so that any file missing later was deleted
    // by the manager itself.
    deleted.push_back(disc);
    return TRUE;
  }
};
}  // namespace

TEST(VfsManager, DeletingACatalogTreeDeletesTheDisc) {
  Fixture f;
  auto c = std::make_unique<CFakeCatalog>();
  CFakeCatalog* catalog = c.get();
  f.manager.InstallSource(std::move(c));
  catalog->files["Catalog/Disc/Folder/file.jpg"] = "x";
  EXPECT_TRUE(f.manager.DeleteFolderTree("Catalog/Disc", TRUE, nullptr));
  // The root is not a disc, so it cannot be deleted this way and DeleteDisc is not called for it.
  EXPECT_FALSE(f.manager.DeleteFolderTree("Catalog", TRUE, nullptr));
  // The name arrives without the root: "Catalog/Disc" becomes "Disc".
  EXPECT_EQ(catalog->deleted, (std::vector<std::string>{"Disc"}));
  EXPECT_EQ(catalog->files.size(), 1u);  // the catalog itself decides what goes
}

TEST(VfsManagerFactories, RegisteredSourceTakesItsSlotInLaterManagers) {
  // Static, so that the factory lambda can set it without a capture and it outlives this test, as
  // the registration may do.
  static CVfsSource* made = nullptr;
  // The disk and zip slots cannot be given to a factory, and neither can any slot without a
  // function to call.
  EXPECT_FALSE(RegisterVfsSourceFactory(VFS_SOURCE_DISK, [] { return std::unique_ptr<CVfsSource>(); }));
  EXPECT_FALSE(RegisterVfsSourceFactory(VFS_SOURCE_ZIP, [] { return std::unique_ptr<CVfsSource>(); }));
  EXPECT_FALSE(RegisterVfsSourceFactory(VFS_SOURCE_CAMERA, nullptr));
  ASSERT_TRUE(RegisterVfsSourceFactory(VFS_SOURCE_CAMERA, [] {
    auto source = std::make_unique<CFakeSource>(VFS_SOURCE_CAMERA, "Camera");
    made = source.get();
    return std::unique_ptr<CVfsSource>(std::move(source));
  }));
  // Building the manager runs the factory, which is why made is checked only after this line.
  CVfsManager manager;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(manager.GetSource(VFS_SOURCE_CAMERA), made);
  // The source is also told which manager owns it, just as if it had been installed by hand.
  EXPECT_EQ(made->GetManager(), &manager);
  EXPECT_EQ(manager.FindSourceIndex("Camera"), VFS_SOURCE_CAMERA);
}
