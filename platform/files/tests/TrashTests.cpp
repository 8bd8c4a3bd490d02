/*
 * Moves files and folders to the trash, brings them back and reads trash records, checking the
 * disk after each step. MoveToTrash fills a TrashEntry, and its infoFile path is what
 * RestoreFromTrash later needs, so a test has to keep the entry between the two calls.
 * ReadTrashInfo is tested on handwritten records. Failures return false and leave their reason in
 * GetLastError(), which is read before other calls can change it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/Files.h"
#include "platform/LastError.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;
using platform::TrashEntry;
using vmbtest::ReadFile;
using vmbtest::WriteFile;

TEST(Trash, ATrashedFileComesBackWithTheSameBytesAndPath) {
  const fs::path dir = vmbtest::MakeScratchDir("trash");
  const std::string file = (dir / "My Photo.jpg").string();
  // The explicit length takes exactly four bytes that are no text, and with the 5000 letters the
  // file has 5004 bytes to compare.
  const std::string bytes = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(5000, 'p');
  WriteFile(file, bytes);

  TrashEntry entry;
  // ASSERT ends the test on failure, because the checks below depend on the paths in entry.
  ASSERT_TRUE(platform::MoveToTrash(file.c_str(), &entry)) << GetLastError();
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(entry.originalPath, file);
  EXPECT_EQ(ReadFile(entry.trashedFile), bytes);
  EXPECT_TRUE(fs::exists(entry.infoFile));
  EXPECT_FALSE(entry.deletionDate.empty());

  ASSERT_TRUE(platform::RestoreFromTrash(entry.infoFile.c_str())) << GetLastError();
  EXPECT_EQ(ReadFile(file), bytes);
  // A restore uses up both halves, the stored file and its record.
  EXPECT_FALSE(fs::exists(entry.trashedFile));
  EXPECT_FALSE(fs::exists(entry.infoFile));
}

TEST(Trash, SameNamesFromTwoFoldersRestoreToTheirOwnPlaces) {
  const fs::path dir = vmbtest::MakeScratchDir("trash");
  const std::string one = (dir / "a" / "x.jpg").string(), two = (dir / "b" / "x.jpg").string();
  WriteFile(one, "one");
  WriteFile(two, "two");
  TrashEntry e1, e2;
  ASSERT_TRUE(platform::MoveToTrash(one.c_str(), &e1));
  ASSERT_TRUE(platform::MoveToTrash(two.c_str(), &e2));
  // Both files are called x.jpg, so each needs a record of its own; with a shared one, the first
  // file's original path would be lost.
  EXPECT_NE(e1.infoFile, e2.infoFile);
  EXPECT_EQ(e2.originalPath, two);

  // The folder it came from is made again when it went meanwhile.
  fs::remove_all(dir / "b");
  ASSERT_TRUE(platform::RestoreFromTrash(e2.infoFile.c_str()));
  ASSERT_TRUE(platform::RestoreFromTrash(e1.infoFile.c_str()));
  EXPECT_EQ(ReadFile(one), "one");
  EXPECT_EQ(ReadFile(two), "two");
}

TEST(Trash, RestoreNeverOverwrites) {
  const fs::path dir = vmbtest::MakeScratchDir("trash");
  const std::string file = (dir / "x.jpg").string();
  WriteFile(file, "old");
  TrashEntry entry;
  ASSERT_TRUE(platform::MoveToTrash(file.c_str(), &entry));
  // A new file now occupies the original path while the old one is in the trash. The refused
  // restore must leave both contents and the record as they were, so the old file can still be
  // recovered.
  WriteFile(file, "new");
  EXPECT_FALSE(platform::RestoreFromTrash(entry.infoFile.c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadFile(file), "new");
  EXPECT_EQ(ReadFile(entry.trashedFile), "old");
  EXPECT_TRUE(fs::exists(entry.infoFile));
}

TEST(Trash, FoldersGoAndComeBackWhole) {
  const fs::path dir = vmbtest::MakeScratchDir("trash");
  WriteFile(dir / "album" / "one.jpg", "1");
  WriteFile(dir / "album" / "deep" / "two.jpg", "2");
  TrashEntry entry;
  ASSERT_TRUE(platform::MoveToTrash((dir / "album").c_str(), &entry));
  EXPECT_FALSE(fs::exists(dir / "album"));
  ASSERT_TRUE(platform::RestoreFromTrash(entry.infoFile.c_str()));
  EXPECT_EQ(ReadFile(dir / "album" / "deep" / "two.jpg"), "2");
  EXPECT_EQ(ReadFile(dir / "album" / "one.jpg"), "1");

  // A missing source must fail with a reason.
  EXPECT_FALSE(platform::MoveToTrash((dir / "none").c_str(), &entry));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Trash, ReadsRecordsAndRefusesBadOnes) {
  // A trash at the top of a mount keeps paths relative to that top.
  const fs::path top = vmbtest::MakeScratchDir("top");
  const fs::path trash = top / (".Trash-" + std::to_string(::getuid()));
  WriteFile(trash / "info" / "a b.jpg.trashinfo",
            "[Trash Info]\nPath=photos/a%20b.jpg\nDeletionDate=2024-05-01T12:00:00\n");
  TrashEntry entry;
  // The original path comes from the record's text: photos/a%20b.jpg becomes "photos/a b.jpg" and
  // is joined to top. The stored file comes from the record's own name: info/a b.jpg.trashinfo
  // leads to files/a b.jpg.
  ASSERT_TRUE(platform::ReadTrashInfo((trash / "info" / "a b.jpg.trashinfo").c_str(), &entry));
  EXPECT_EQ(entry.originalPath, (top / "photos" / "a b.jpg").string());
  EXPECT_EQ(entry.trashedFile, (trash / "files" / "a b.jpg").string());
  EXPECT_EQ(entry.deletionDate, "2024-05-01T12:00:00");

  // The last record has a date but no Path line, so there is nowhere to restore to.
  const char* bad[] = {
      "[Trash Info]\nPath=../../etc/passwd\n",  // above the top of its mount
      "Path=/x/y.jpg\n",                         // no group
      "[Other]\nPath=/x/y.jpg\n",                // not in the group
      "[Trash Info]\nPath=/x/%zz.jpg\n",         // broken escape
      "[Trash Info]\nPath=/x/%00.jpg\n",         // a zero byte
      "[Trash Info]\nDeletionDate=2024-05-01T12:00:00\n",
  };
  for (const char* text : bad) {
    // Each round overwrites the same record, and the streamed text shows which case failed.
    WriteFile(trash / "info" / "bad.trashinfo", text);
    EXPECT_FALSE(platform::ReadTrashInfo((trash / "info" / "bad.trashinfo").c_str(), &entry)) << text;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA) << text;
  }
  // This record lies in a folder not called info. Only the false return is checked, not the error
  // code.
  WriteFile(top / "not-info" / "x.trashinfo", "[Trash Info]\nPath=/x\n");
  EXPECT_FALSE(platform::ReadTrashInfo((top / "not-info" / "x.trashinfo").c_str(), &entry));
}
