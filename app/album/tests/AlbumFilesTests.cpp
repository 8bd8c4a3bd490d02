// The album database files against golden files made by hand from the
// stored layouts (tests/data/make_golden.py): what the program writes must be
// those bytes, what it reads back must be those fields, and damaged files
// are refused without being touched.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/ByteOrder.h"
#include "testing/FileSizeLimit.h"
#include "testing/TestEnvironment.h"
#include "vfsalbum/AlbumDatabase.h"
#include "vfsalbum/RecordFile.h"

namespace fs = std::filesystem;

namespace {

// VMB_ALBUM_TEST_DATA is not defined here, so the build has to pass it as a quoted path.
fs::path Golden(const std::string& name) { return fs::path(VMB_ALBUM_TEST_DATA) / name; }

// The records the golden files hold, made the way the golden script makes them.
ALBUMRECORD GoldenRecord(const char* folder, uint32_t n) {
  ALBUMRECORD r;
  // The bytes behind each text's end and the fields not set below must be zero, because whole
  // files are compared byte for byte.
  std::memset(&r, 0, sizeof r);
  CopyToField(r.szFolder, sizeof r.szFolder, folder);
  // Every record bears the same file name, so the database has to number the display names: n = 0
  // keeps the bare one, n = 1 becomes "IMG_0001 (#1).JPG".
  CopyToField(r.szFileName, sizeof r.szFileName, "IMG_0001.JPG");
  r.FindData.dwFileAttributes = 0x20;
  // Adding n to the low words tells the records apart, so a field read from the wrong record
  // shows. Record 2 has the last write 0x33330002 and the size 123458.
  r.FindData.ftCreationTime = {0x11110000 + n, 0x01D50000};
  r.FindData.ftLastAccessTime = {0x22220000 + n, 0x01D50000};
  r.FindData.ftLastWriteTime = {0x33330000 + n, 0x01D60000};
  r.FindData.nFileSizeLow = 123456 + n;
  CopyToField(r.FindData.cFileName, sizeof r.FindData.cFileName, "IMG_0001.JPG");
  r.ftModifiedLocal = {0x44440000 + n, 0x01D60000};
  // Here n moves the high word too. One step there is 2^32 units of 100 ns, about 7 minutes, so
  // later records are also taken later.
  r.ftTakenLocal = {0x55550000 + n, 0x01D40000 + n};
  return r;
}

WATCHEDFOLDER Watched(const char* path, FILETIME scan, int files) {
  WATCHEDFOLDER f;
  std::memset(&f, 0, sizeof f);
  CopyToField(f.szPath, sizeof f.szPath, path);
  f.ftLastScan = scan;
  f.nFiles = files;
  return f;
}

std::string Bytes(const fs::path& p) { return vmbtest::ReadFile(p); }

// Copies the five golden files into a scratch folder.
fs::path CopyGolden() {
  // Tests that change files work on this copy, which leaves the golden files as they are for the
  // next test.
  const fs::path dir = vmbtest::MakeScratchDir("album");
  for (const char* ext : {".data", ".index", ".name", ".time", ".dirs"})
    fs::copy_file(Golden(std::string("DataBase") + ext), dir / (std::string("DataBase") + ext));
  return dir;
}

}  // namespace

TEST(AlbumFiles, WritesTheGoldenBytes) {
  const fs::path dir = vmbtest::MakeScratchDir("album");
  {
    // The database lives in a block of its own, so it is gone before its files are read and
    // compared below.
    CAlbumDatabase db;
    ASSERT_EQ(db.Open((dir / "DataBase.data").string(), (dir / "DataBase.index").string()), 1);
    // AddRecord answers with the slot it used, or a negative number when it refuses. In a new
    // database the slots count up from 0.
    EXPECT_EQ(db.AddRecord(GoldenRecord("/photos/a", 0)), 0);
    EXPECT_EQ(db.AddRecord(GoldenRecord("/photos/b", 1)), 1);
    EXPECT_EQ(db.AddRecord(GoldenRecord("/photos/c", 2)), 2);
    EXPECT_EQ(db.GetDisplayName(1), "IMG_0001 (#1).JPG");
    EXPECT_EQ(db.GetDisplayName(2), "IMG_0001 (#2).JPG");
    ASSERT_TRUE(db.Flush());
  }
  EXPECT_EQ(Bytes(dir / "DataBase.data"), Bytes(Golden("DataBase.data")));
  EXPECT_EQ(Bytes(dir / "DataBase.index"), Bytes(Golden("DataBase.index")));

  CRecordArray numbers;
  // Inserting at GetCount() appends, so the array holds 0, 1, 2. That is the name order of three
  // records whose names differ just in their number.
  for (uint32_t n : {0u, 1u, 2u}) numbers.InsertNumber(numbers.GetCount(), n);
  ASSERT_TRUE(SaveRecordArray((dir / "DataBase.name").string(), kAlbumNameIndexMagic, numbers));
  EXPECT_EQ(Bytes(dir / "DataBase.name"), Bytes(Golden("DataBase.name")));

  CRecordArray dirs;
  // Add gets no length with the bytes, so the element size must be set before the first one. The
  // arrays of plain record numbers do without this call.
  dirs.SetElementSize(kWatchedFolderSize);
  uint8_t bytes[kWatchedFolderSize];
  EncodeWatchedFolder(Watched("/photos", {0x12345678, 0x01D70000}, 3), bytes);
  dirs.Add(bytes);
  // The buffer is used again for the second folder, which relies on Add having copied the first.
  // Otherwise both entries would read "/more".
  EncodeWatchedFolder(Watched("/more", {0, 0}, 0), bytes);
  dirs.Add(bytes);
  ASSERT_TRUE(SaveRecordArray((dir / "DataBase.dirs").string(), kAlbumDirsMagic, dirs));
  EXPECT_EQ(Bytes(dir / "DataBase.dirs"), Bytes(Golden("DataBase.dirs")));
}

TEST(AlbumFiles, ReadsTheGoldenFieldsAndKeepsTheirBytes) {
  const fs::path dir = CopyGolden();
  CAlbumDatabase db;
  ASSERT_EQ(db.Open((dir / "DataBase.data").string(), (dir / "DataBase.index").string()), 1);
  ASSERT_EQ(db.GetRecordCount(), 3);
  ALBUMRECORD r;
  ASSERT_TRUE(db.ReadRecord(2, &r));
  // The path is put together from the record's folder and file name, with the slash added between
  // them.
  EXPECT_EQ(AlbumRecordPath(r), "/photos/c/IMG_0001.JPG");
  EXPECT_EQ(r.FindData.nFileSizeLow, 123458u);
  EXPECT_EQ(r.FindData.ftLastWriteTime.dwLowDateTime, 0x33330002u);
  EXPECT_EQ(r.ftTakenLocal.dwHighDateTime, 0x01D40002u);
  EXPECT_EQ(db.GetDisplayName(1), "IMG_0001 (#1).JPG");
  // Valid numbers run from 0 to count - 1, so with three records 3 is the first one refused.
  EXPECT_FALSE(db.ReadRecord(3, &r));

  CRecordArray dirs;
  // As with Add, the size of a folder entry must be known before the file is loaded into the
  // array.
  dirs.SetElementSize(kWatchedFolderSize);
  ASSERT_TRUE(LoadRecordArray((dir / "DataBase.dirs").string(), kAlbumDirsMagic, dirs));
  ASSERT_EQ(dirs.GetCount(), 2);
  WATCHEDFOLDER f;
  DecodeWatchedFolder(dirs.GetAt(0), &f);
  EXPECT_STREQ(f.szPath, "/photos");
  EXPECT_EQ(f.nFiles, 3);
  EXPECT_EQ(f.ftLastScan.dwLowDateTime, 0x12345678u);

  // Saving unchanged content writes the same bytes.
  ASSERT_TRUE(SaveRecordArray((dir / "DataBase.dirs").string(), kAlbumDirsMagic, dirs));
  EXPECT_EQ(Bytes(dir / "DataBase.dirs"), Bytes(Golden("DataBase.dirs")));
  // Closing a database that was just read must not alter its files either, so the comparison comes
  // after it.
  db.Close();
  EXPECT_EQ(Bytes(dir / "DataBase.data"), Bytes(Golden("DataBase.data")));
  EXPECT_EQ(Bytes(dir / "DataBase.index"), Bytes(Golden("DataBase.index")));
}

TEST(AlbumFiles, NamesStayUniqueAcrossRestartsAndSlotsAreReused) {
  const fs::path dir = CopyGolden();
  const std::string data = (dir / "DataBase.data").string(), index = (dir / "DataBase.index").string();
  {
    CAlbumDatabase db;
    ASSERT_EQ(db.Open(data, index), 1);
    // The bare name, #1 and #2 are in use from the files, so the fourth record gets slot 3 and the
    // number 3.
    EXPECT_EQ(db.AddRecord(GoldenRecord("/photos/d", 3)), 3);
    EXPECT_EQ(db.GetDisplayName(3), "IMG_0001 (#3).JPG");
    // A freed slot is taken again; its old name is not handed to another file.
    db.DeleteRecord(1);
    // -1 is the answer for a name no record bears. The deleted record's name must be out of the
    // lookup at once, not after the next start.
    EXPECT_EQ(db.FindDisplayName("img_0001 (#1).jpg"), -1);
    EXPECT_EQ(db.AddRecord(GoldenRecord("/photos/e", 4)), 1);
    // Slot and number are separate things: slot 1 is used again, but the numbering goes on from 3
    // to 4 while this database stays open.
    EXPECT_EQ(db.GetDisplayName(1), "IMG_0001 (#4).JPG");
    ASSERT_TRUE(db.Flush());
  }
  CAlbumDatabase db;
  // The second database knows just what Flush and the closing of the first one left in the files.
  ASSERT_EQ(db.Open(data, index), 1);
  EXPECT_EQ(db.GetDisplayName(1), "IMG_0001 (#4).JPG");
  EXPECT_EQ(db.FindDisplayName("IMG_0001 (#3).JPG"), 3);
  // After the restart the free number 1 is found again.
  EXPECT_EQ(db.AddRecord(GoldenRecord("/photos/f", 5)), 4);
  // The names now in use are the bare one, #2, #3 and #4, in slots 0, 2, 3 and 1. The lowest free
  // number is 1, and the record goes behind the others into slot 4.
  EXPECT_EQ(db.GetDisplayName(4), "IMG_0001 (#1).JPG");
}

TEST(AlbumFiles, GeneratedNamesNeverMeetRealOnes) {
  const fs::path dir = vmbtest::MakeScratchDir("album");
  CAlbumDatabase db;
  ASSERT_EQ(db.Open((dir / "d.data").string(), (dir / "d.index").string()), 1);
  // Adds a record and returns the display name it got, or "(refused)". Just szFileName is
  // replaced; FindData.cFileName still says IMG_0001.JPG, so the results also show that names are
  // made from szFileName.
  auto add = [&](const char* folder, const char* name, std::string_view given = {}) {
    ALBUMRECORD r = GoldenRecord(folder, 0);
    CopyToField(r.szFileName, sizeof r.szFileName, name);
    const int n = db.AddRecord(r, given);
    return n < 0 ? std::string("(refused)") : db.GetDisplayName(n);
  };
  EXPECT_EQ(add("/a", "pic.jpg"), "pic.jpg");
  // Names that differ in case alone count as the same. The number goes before the extension, and
  // the file's own spelling is kept.
  EXPECT_EQ(add("/b", "PIC.JPG"), "PIC (#1).JPG");
  // A real file that bears the generated name gets a name of its own.
  EXPECT_EQ(add("/c", "pic (#1).jpg"), "pic (#1) (#1).jpg");
  // A real name that looks like a generated one is taken as it stands as long as it is free.
  EXPECT_EQ(add("/d", "pic (#2).jpg"), "pic (#2).jpg");
  // The search passes over both numbers in use, whether generated (#1) or real (#2), and ends at
  // 3.
  EXPECT_EQ(add("/e", "pic.jpg"), "pic (#3).jpg");
  // A given name in use by another file is not taken.
  EXPECT_EQ(add("/f", "x.jpg", "pic.jpg"), "x.jpg");
  EXPECT_EQ(add("/g", "noext"), "noext");
  // Without an extension the number goes to the end.
  EXPECT_EQ(add("/h", "noext"), "noext (#1)");
  // Names that do not fit their field are refused, never cut.
  EXPECT_EQ(add("/i", std::string(255, 'n').c_str()), std::string(255, 'n'));
  // The bare name is taken by the line above, and " (#1)" would make it 255 + 5 = 260 characters,
  // more than the field holds.
  EXPECT_EQ(add("/j", std::string(255, 'n').c_str()), "(refused)");
}

TEST(AlbumFiles, RecordFileFrame) {
  const fs::path dir = vmbtest::MakeScratchDir("album");
  const std::string path = (dir / "f.name").string();
  {
    CRecordFile file;
    // The last argument is the record size in bytes. Open answers 1 both for a file it creates and
    // for one it accepts.
    ASSERT_EQ(file.Open(path, kAlbumNameIndexMagic, 4), 1);
    ASSERT_EQ(fs::file_size(path), 24u);  // a new file: the bare header, at once
    const uint32_t n = 7;
    EXPECT_FALSE(file.Write(1, &n, 4));  // past the count
    // Writing at the index equal to the count appends. The count is 0 here, which is also why
    // index 1 was refused above.
    ASSERT_TRUE(file.Write(0, &n, 4));
    // Index 1 would be the next one to append, so the length of 5 is the sole reason for the
    // refusal.
    EXPECT_FALSE(file.Write(1, &n, 5));  // longer than a record
    ASSERT_TRUE(file.Flush());
  }
  // One record was written, but room is made for 100 at a time: 24 + 400 = 424 bytes.
  EXPECT_EQ(fs::file_size(path), 24u + 100 * 4);

  // A shorter array keeps the file's length and sets its count.
  CRecordArray numbers;
  for (uint32_t i = 0; i < 150; ++i) numbers.InsertNumber(numbers.GetCount(), i);
  ASSERT_TRUE(SaveRecordArray(path, kAlbumNameIndexMagic, numbers));
  // 150 records need a second block of 100, so the file grows to 24 + 800 = 824 bytes.
  EXPECT_EQ(fs::file_size(path), 24u + 200 * 4);
  numbers.Clear();
  numbers.InsertNumber(0, 9);
  ASSERT_TRUE(SaveRecordArray(path, kAlbumNameIndexMagic, numbers));
  const std::string bytes = Bytes(path);
  ASSERT_EQ(bytes.size(), 24u + 200 * 4);
  // The count is the little-endian number at offset 16 of the header. The size check above must
  // stop the test first if the file is too short to read here.
  EXPECT_EQ(platform::LoadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 16), 1u);
  // Offset 28 is record 1. It still holds the 1 from the run of 150, since the shorter save wrote
  // record 0 and the count but did not clear the rest.
  EXPECT_EQ(platform::LoadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + 24 + 4), 1u);  // stale record kept
}

TEST(AlbumFiles, DamagedFilesAreRefusedAndLeftAlone) {
  const std::string golden = Bytes(Golden("DataBase.name"));
  // Returns the golden bytes with one 32-bit header field replaced: the version is at 12, the
  // count at 16, the room at 20.
  auto patched = [&](size_t offset, uint32_t value) {
    std::string b = golden;
    platform::StoreLE32(reinterpret_cast<uint8_t*>(b.data()) + offset, value);
    return b;
  };
  // Each case breaks one rule of the frame. A room of 101 needs 24 + 404 = 428 bytes, 4 more than
  // the file has. A room of 0xFFFFFFFF times 4 plus 24 would wrap round to 20 in 32-bit arithmetic
  // and seem to fit, so the check must calculate wider.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"short header", golden.substr(0, 20)},
      {"foreign magic", "VFS_DB_INX_T" + golden.substr(12)},
      {"version", patched(12, 0x00020000)},
      {"count beyond room", patched(16, 101)},
      {"room beyond the file", patched(20, 101)},
      {"room beyond any size", patched(20, 0xFFFFFFFF)},
      {"cut records", golden.substr(0, golden.size() - 1)},
  };
  const fs::path dir = vmbtest::MakeScratchDir("album");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir / "x.name";
    vmbtest::WriteFile(path, c.bytes);
    CRecordFile file;
    EXPECT_EQ(file.Open(path.string(), kAlbumNameIndexMagic, 4), 0);
    CRecordArray numbers;
    EXPECT_FALSE(LoadRecordArray(path.string(), kAlbumNameIndexMagic, numbers));
    // Saving refuses too: a file that cannot be understood is not replaced, even though the new
    // content would not need the old.
    EXPECT_FALSE(SaveRecordArray(path.string(), kAlbumNameIndexMagic, numbers));
    EXPECT_EQ(Bytes(path), c.bytes);
    CAlbumDatabase db;
    // The third argument has the database accept the magic of a name index in place of its default
    // one, so the cases are not all turned away for the magic alone.
    EXPECT_EQ(db.Open(path.string(), (dir / "x.index").string(), kAlbumNameIndexMagic), 0);
  }
}

// The album's files are the program's own: a link at their name is followed
// only to a file in the same folder. One out of it, to nothing or round in
// a circle is neither opened for writing nor written through, and the file
// outside keeps its bytes.
TEST(AlbumFiles, AFileIsNeverWrittenThroughALinkOutOfItsFolder) {
  const fs::path scratch = vmbtest::MakeScratchDir("album-links");
  const fs::path dir = scratch / "album", home = scratch / "home";
  const std::string golden = Bytes(Golden("DataBase.name"));
  const struct {
    const char* what;
    // The texts are relative, so they are resolved from the folder the link lies in, not from the
    // working folder.
    std::vector<std::pair<std::string, std::string>> links;  // (name in the folder, what it holds)
    bool written;
  } cases[] = {
      {"link out of the folder", {{"x.name", "../home/DataBase.name"}}, false},
      {"link to a file in the folder", {{"x.name", "kept.name"}}, true},
      {"dangling link", {{"x.name", "missing.name"}}, false},
      {"link loop", {{"x.name", "loop.name"}, {"loop.name", "x.name"}}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are made anew for each case, so no link or changed file is left over from the
    // case before.
    fs::remove_all(dir);
    fs::remove_all(home);
    fs::create_directories(dir);
    fs::create_directories(home);
    vmbtest::WriteFile(home / "DataBase.name", golden);
    // This file exists in every case, so the check below can also tell when it was changed without
    // being linked to.
    vmbtest::WriteFile(dir / "kept.name", golden);
    for (const auto& [at, text] : c.links) fs::create_symlink(text, dir / at);
    CRecordFile file;
    const uint32_t n = 7;
    // The chain stops at the first failure, so nothing is written after a refused Open. The 7
    // replaces a golden record 0 that holds 0, which makes a write show in the bytes.
    const bool written = file.Open((dir / "x.name").string(), kAlbumNameIndexMagic, 4) == 1 &&
                         file.Write(0, &n, 4) && file.Flush();
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(Bytes(home / "DataBase.name"), golden);
    // Compares two truths: the file in the folder must have changed exactly when the case expects
    // a write.
    EXPECT_EQ(c.written, Bytes(dir / "kept.name") != golden);
    // Opening through a dangling link must not create the file it points to.
    EXPECT_FALSE(fs::exists(dir / "missing.name"));
    // The link must still be a link with its old text. Replacing it by a regular file would make
    // read_symlink throw.
    for (const auto& [at, text] : c.links) EXPECT_EQ(fs::read_symlink(dir / at), text);
  }
}

TEST(AlbumFiles, AFailedWriteKeepsTheOldFile) {
  const fs::path dir = CopyGolden();
  const std::string data = (dir / "DataBase.data").string();
  CAlbumDatabase db;
  ASSERT_EQ(db.Open(data, (dir / "DataBase.index").string()), 1);
  // The new record is pending now; the data file on disk does not hold it before a Flush succeeds.
  ASSERT_EQ(db.AddRecord(GoldenRecord("/photos/d", 3)), 3);
  {  // a full disk
    // The limit holds until the end of the block, so the second Flush below runs without it.
    const vmbtest::FileSizeLimit fullDisk(1000);
    EXPECT_FALSE(db.Flush());
  }
  EXPECT_EQ(Bytes(data), Bytes(Golden("DataBase.data")));
  // A failed Flush must not drop what was pending: the same call succeeds once there is room and
  // writes the added record.
  EXPECT_TRUE(db.Flush());
  EXPECT_NE(Bytes(data), Bytes(Golden("DataBase.data")));
}

TEST(AlbumFiles, AnIndexThatLacksRecordsIsMadeAgainFromTheData) {
  const std::string goldenIndex = Bytes(Golden("DataBase.index"));
  std::string olderIndex = goldenIndex;  // it knew record 0 only
  // Setting the count at offset 16 to 1 makes the entries of records 1 and 2 unknown, though their
  // bytes are still in the file. That is why 2 entries are rebuilt here and 3 in the other cases.
  platform::StoreLE32(reinterpret_cast<uint8_t*>(olderIndex.data()) + 16, 1);
  const struct {
    const char* what;
    bool present;
    std::string bytes;
    int rebuilt;
  } cases[] = {{"emptied", true, "", 3}, {"missing", false, "", 3}, {"older than the data", true, olderIndex, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = CopyGolden();
    const std::string data = (dir / "DataBase.data").string(), index = (dir / "DataBase.index").string();
    fs::remove(index);
    if (c.present) vmbtest::WriteFile(index, c.bytes);
    {
      CAlbumDatabase db;
      ASSERT_EQ(db.Open(data, index), 1) << db.GetOpenError();
      EXPECT_EQ(db.GetRebuiltEntryCount(), c.rebuilt);
      ASSERT_EQ(db.GetRecordCount(), 3);
      for (int i = 0; i < 3; ++i) {
        ALBUMRECORD r;
        ASSERT_TRUE(db.ReadRecord(i, &r));
        EXPECT_EQ(AlbumRecordPath(r), std::string("/photos/") + char('a' + i) + "/IMG_0001.JPG");
      }
      // The rebuilt entries get their names in record order, so record 2 has the same number as
      // before.
      EXPECT_EQ(db.GetDisplayName(2), "IMG_0001 (#2).JPG");
      // New files take new slots; the records already there stay as they are.
      EXPECT_EQ(db.AddRecord(GoldenRecord("/photos/d", 3)), 3);
      EXPECT_EQ(db.AddRecord(GoldenRecord("/photos/e", 4)), 4);
      EXPECT_EQ(db.GetDisplayName(4), "IMG_0001 (#4).JPG");
      ASSERT_TRUE(db.Flush());
    }
    const std::string golden = Bytes(Golden("DataBase.data")), now = Bytes(data);
    const size_t records = 3 * kAlbumRecordSize;
    // The header is skipped, because its count went from 3 to 5. Comparing inside EXPECT_TRUE
    // keeps a failure from printing the binary content.
    EXPECT_TRUE(now.substr(CRecordFile::kHeaderSize, records) == golden.substr(CRecordFile::kHeaderSize, records));
    // The made index is the one the program would have written itself.
    const size_t entries = 3 * kAlbumNameEntrySize;
    EXPECT_TRUE(Bytes(index).substr(CRecordFile::kHeaderSize, entries) ==
                goldenIndex.substr(CRecordFile::kHeaderSize, entries));
    CAlbumDatabase again;
    ASSERT_EQ(again.Open(data, index), 1);
    // Flush saved the completed index, so the next start finds nothing left to rebuild.
    EXPECT_EQ(again.GetRebuiltEntryCount(), 0);
    EXPECT_EQ(again.FindDisplayName("IMG_0001 (#3).JPG"), 3);
  }
}

TEST(AlbumFiles, AnIndexNamingRecordsTheDataLacksIsRefusedAndKept) {
  std::string shorterData = Bytes(Golden("DataBase.data"));  // it holds record 0 only
  // The count at offset 16 becomes 1 while the index still names three records.
  platform::StoreLE32(reinterpret_cast<uint8_t*>(shorterData.data()) + 16, 1);
  const struct {
    const char* what;
    bool present;
    std::string bytes;
  } cases[] = {{"emptied", true, ""}, {"missing", false, ""}, {"older than the index", true, shorterData}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path dir = CopyGolden();
    const std::string data = (dir / "DataBase.data").string(), index = (dir / "DataBase.index").string();
    fs::remove(data);
    if (c.present) vmbtest::WriteFile(data, c.bytes);
    // The second attempt shows that the first left nothing behind, such as a new data file, that
    // would let the pair pass.
    for (int attempt = 0; attempt < 2; ++attempt) {
      CAlbumDatabase db;
      EXPECT_EQ(db.Open(data, index), 0);
      EXPECT_NE(db.GetOpenError().find("do not belong together"), std::string::npos) << db.GetOpenError();
      EXPECT_FALSE(db.IsOpen());
      // A database that did not open refuses additions with -1.
      EXPECT_EQ(db.AddRecord(GoldenRecord("/photos/d", 3)), -1);
    }
    EXPECT_TRUE(Bytes(index) == Bytes(Golden("DataBase.index")));
    if (!c.bytes.empty()) {
      EXPECT_TRUE(Bytes(data) == c.bytes);
    }
  }
}
