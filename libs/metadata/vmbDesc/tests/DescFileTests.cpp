// The keyword and rank files byte for byte, and how damaged files are refused.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "SideFileBytes.h"
#include "platform/AtomicFile.h"
#include "testing/FileSizeLimit.h"
#include "testing/TestEnvironment.h"
#include "vmbDesc/CvmbDescList.h"

namespace fs = std::filesystem;
using vmbtest::ReadFile;
using vmbtest::WriteFile;
using descbytes::Le32;
using descbytes::NameField;

namespace {

// The rank file of two records (a.jpg rank 2, b.jpg rank 3) as the Windows
// program writes it.
const std::string kTwoRecordRankFile = std::string(
    "\xFF\xFF\x01\x00\x0E\x00" "CvmbRankHeader"
    "\x14" "VmbRankFile Version:"
    "\x01\x00\x00\x00" "\x02\x00\x00\x00"
    "\xFF\xFF\x00\x00\x08\x00" "CObArray"
    "\x02\x00"
    "\xFF\xFF\x01\x00\x0E\x00" "CvmbRankRecord"
    "\x01\x00\x00\x00" "\x04\x00\x00\x00" "\x05" "a.jpg" "\x02\x00\x00\x00"
    "\x05\x80"
    "\x01\x00\x00\x00" "\x04\x00\x00\x00" "\x05" "b.jpg" "\x03\x00\x00\x00",
    6 + 14 + 1 + 20 + 8 + 6 + 8 + 2 + 6 + 14 + 18 + 2 + 18);

// Tests that need a folder share this fixture, which gtest builds anew for each test, so `dir` is
// set before the test body runs. The usual path through a test is to fill one CvmbDescList, save
// it into `dir`, compare the raw bytes on disk, then load them into a second list, so that a
// mistake made alike in writing and reading still shows up against the literal bytes.
class DescFiles : public ::testing::Test {
 protected:
  void SetUp() override { dir = vmbtest::MakeScratchDir("folder"); }
  fs::path dir;
};

}  // namespace

// Pins the writer and the reader to the same 123 literal bytes. The second record's tag, 05 80, is
// 0x8005: the high bit marks a class seen before, and 5 is its number when classes and objects are
// counted together (header class 1 and object 2, array class 3 and object 4, record class 5).
TEST_F(DescFiles, RankFileMatchesTheGoldenBytesBothWays) {
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  list.fnAdd("a.jpg", DESCRANK_2, nullptr);
  list.fnAdd("x.jpg", DESCRANK_NONE, nullptr);  // unranked: not written
  list.fnAdd("b.jpg", DESCRANK_3, nullptr);
  ASSERT_EQ(list.fnSerialize(DESC_SAVE, DESCLIST_RANK), 1);
  EXPECT_EQ(ReadFile(dir / "VmbRank.vmb"), kTwoRecordRankFile);

  // A second list does the loading, so the names and ranks checked below can only come from the
  // file.
  CvmbDescList back;
  back.fnSetPath(dir.c_str());
  back.fnSetMode(DESCLIST_RANK);
  ASSERT_EQ(back.fnSerialize(DESC_LOAD, DESCLIST_RANK), 1);
  // Three entries were added but the unranked x.jpg was skipped, so b.jpg comes back at index 1
  // rather than 2.
  ASSERT_EQ(back.fnGetCount(), 2);
  EXPECT_STREQ(back.fnGetAt(0, DESC_NO_REFRESH)->FileName(), "a.jpg");
  EXPECT_EQ(back.fnGetAt(0, DESC_NO_REFRESH)->fnGetRank(), DESCRANK_2);
  EXPECT_EQ(back.fnGetAt(1, DESC_NO_REFRESH)->fnGetRank(), DESCRANK_3);
}

TEST_F(DescFiles, KeywordFileHoldsOnlyDescribedEntries) {
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  list.fnAdd("one.jpg", "", nullptr, DESCRANK_NONE);
  list.fnAdd("two.jpg", "Harbour at dusk", nullptr, DESCRANK_NONE);
  list.fnAdd("three.jpg", "", nullptr, DESCRANK_1);
  ASSERT_EQ(list.fnSerialize(DESC_SAVE, DESCLIST_DESC), 1);
  // The count at the front covers the entries written, 1, not the 3 in the list: one.jpg has no
  // text, and three.jpg has a rank but no text. The text follows its name field behind a one-byte
  // length, 0x0F for 15 characters.
  const std::string expected = Le32(1) + NameField("two.jpg") + "\x0F" "Harbour at dusk";
  EXPECT_EQ(ReadFile(dir / "keyword.bas"), expected);
}

// The length of a text takes one byte when short, FF and two bytes when that is too small, and FF
// FF FF and four bytes beyond that. 300 and 70000 are picked to land in the second and third form.
TEST_F(DescFiles, LongStringsUseTheWideLengthForms) {
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  const std::string medium(300, 'm'), large(70000, 'L');
  list.fnAdd("m.jpg", medium, nullptr, DESCRANK_NONE);
  list.fnAdd("l.jpg", large, nullptr, DESCRANK_NONE);
  ASSERT_EQ(list.fnSerialize(DESC_SAVE, DESCLIST_DESC), 1);
  const std::string bytes = ReadFile(dir / "keyword.bas");
  // The first text starts after the 4-byte count and a 260-byte name field. Its length 300 is
  // 0x012C, stored low byte first as 2C 01 behind the FF.
  EXPECT_EQ(bytes.substr(4 + 260, 3), std::string("\xFF\x2C\x01", 3));
  // Skips the count, the first name, its 3 length bytes and 300 characters, then the second name:
  // 4 + 260 + 3 + 300 + 260 = 827, where the length of the large text begins.
  const size_t second = 4 + 260 + 3 + 300 + 260;
  EXPECT_EQ(bytes.substr(second, 7), std::string("\xFF\xFF\xFF", 3) + Le32(70000));

  CvmbDescList back;
  back.fnSetPath(dir.c_str());
  ASSERT_EQ(back.fnSerialize(DESC_LOAD, DESCLIST_DESC), 1);
  std::string text;
  back.fnGetAt(1, DESC_NO_REFRESH)->fnGetItemText(text);
  EXPECT_EQ(text, large);
}

TEST_F(DescFiles, ReadsUtf16AndWindows1252Strings) {
  // "Été" as a UTF-16 string, and "Café" in Windows-1252.
  const std::string wide = std::string("\xFF\xFE\xFF\x03\xC9\x00t\x00\xE9\x00", 10);
  // The two forms are told apart by their first bytes: FF FE FF announces UTF-16 and the 03 after
  // it counts 16-bit units, not bytes, while a plain length byte such as 04 leads Windows-1252
  // text. Either way the list hands out UTF-8, so the single byte E9 comes back as C3 A9.
  const std::string ansi = "\x04" "Caf\xE9";
  WriteFile(dir / "keyword.bas", Le32(2) + NameField("w.jpg") + wide + NameField("c.jpg") + ansi);
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  ASSERT_EQ(list.fnSerialize(DESC_LOAD, DESCLIST_DESC), 1);
  std::string text;
  list.fnGetAt(0, DESC_NO_REFRESH)->fnGetItemText(text);
  EXPECT_EQ(text, "\xC3\x89t\xC3\xA9");
  list.fnGetAt(1, DESC_NO_REFRESH)->fnGetItemText(text);
  EXPECT_EQ(text, "Caf\xC3\xA9");
}

// Extension bytes travel inside the rank record, behind the rank, and the record's version follows
// from whether there are such bytes, not from the version the entry was given.
TEST_F(DescFiles, RankExtensionBytesAndVersions) {
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  const BYTE ext[5] = {1, 2, 3, 4, 5};
  list.fnAdd("v2.jpg", DESCRANK_1, nullptr);
  list.fnGetAt(0, DESC_NO_REFRESH)->fnSetRankExtendData(ext, 5, 2);
  list.fnAdd("v2empty.jpg", DESCRANK_2, nullptr);
  list.fnGetAt(1, DESC_NO_REFRESH)->fnSetRankExtendData(nullptr, 0, 2);
  ASSERT_EQ(list.fnSerialize(DESC_SAVE, DESCLIST_RANK), 1);

  const std::string bytes = ReadFile(dir / "VmbRank.vmb");
  // The record holds version 2, then a size of 9 for the 4 rank bytes and 5 extension bytes, then
  // the name, the rank and the extension itself.
  EXPECT_NE(bytes.find(Le32(2) + Le32(9) + "\x06" "v2.jpg" + Le32(1) + "\x01\x02\x03\x04\x05"),
            std::string::npos);
  // This entry was also given version 2, but with no extension bytes it is written as version 1
  // with size 4, the rank alone. That is why it reads back as version 1 at the end of the test.
  EXPECT_NE(bytes.find(Le32(1) + Le32(4) + "\x0B" "v2empty.jpg" + Le32(2)), std::string::npos);

  CvmbDescList back;
  back.fnSetPath(dir.c_str());
  back.fnSetMode(DESCLIST_RANK);
  ASSERT_EQ(back.fnSerialize(DESC_LOAD, DESCLIST_RANK), 1);
  CvmbDescItem* item = back.fnGetAt(0, DESC_NO_REFRESH);
  ASSERT_EQ(item->fnGetRankExtenDataLength(), 5);
  BYTE out[5];
  item->fnGetRankExtendData(out);
  EXPECT_EQ(0, std::memcmp(out, ext, 5));
  EXPECT_EQ(item->fnGetRankRecVersion(), 2);
  EXPECT_EQ(back.fnGetAt(1, DESC_NO_REFRESH)->fnGetRankRecVersion(), 1);
}

TEST_F(DescFiles, ManyRecordsUseTheShortClassTag) {
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  for (int i = 0; i < 300; ++i) list.fnAdd(("p" + std::to_string(i) + ".jpg").c_str(), DESCRANK_1, nullptr);
  ASSERT_EQ(list.fnSerialize(DESC_SAVE, DESCLIST_RANK), 1);
  const std::string bytes = ReadFile(dir / "VmbRank.vmb");
  // The record count sits directly behind the 8 letters of the array's class name. 300 is 0x012C,
  // so the two bytes are 2C 01.
  const size_t countAt = bytes.find("CObArray") + 8;
  EXPECT_EQ(bytes.substr(countAt, 2), std::string("\x2C\x01", 2));
  size_t tags = 0;
  // Looks for the short tag 05 80 followed by version 1, which makes a chance match unlikely. The
  // explicit length 6 is needed because the pattern holds zero bytes, and `++pos` steps past each
  // match so that the search ends.
  for (size_t pos = 0; (pos = bytes.find(std::string("\x05\x80\x01\x00\x00\x00", 6), pos)) != std::string::npos; ++pos) ++tags;
  // One less than the 300 records, because the first one spells out its class name and the rest
  // refer back to it.
  EXPECT_EQ(tags, 299u);
}

// Loading both files gives one entry per name, with the text from one file and the rank from the
// other. The entry keeps the spelling of the keyword file, A.JPG, and a name found only in the
// rank file is appended after the described ones.
TEST_F(DescFiles, BothFilesMergeByNameWithoutCase) {
  WriteFile(dir / "keyword.bas", Le32(1) + NameField("A.JPG") + "\x04" "Boat");
  CvmbDescList ranks;
  ranks.fnSetPath(dir.c_str());
  ranks.fnAdd("a.jpg", DESCRANK_3, nullptr);
  ranks.fnAdd("only-ranked.jpg", DESCRANK_1, nullptr);
  ASSERT_EQ(ranks.fnSerialize(DESC_SAVE, DESCLIST_RANK), 1);

  CvmbDescList both;
  both.fnSetPath(dir.c_str());
  ASSERT_EQ(both.fnSerialize(DESC_LOAD, DESCLIST_BOTH), 1);
  ASSERT_EQ(both.fnGetCount(), 2);
  std::string text;
  both.fnGetAt(0, DESC_NO_REFRESH)->fnGetItemText(text);
  EXPECT_STREQ(both.fnGetAt(0, DESC_NO_REFRESH)->FileName(), "A.JPG");
  EXPECT_EQ(text, "Boat");
  EXPECT_EQ(both.fnGetAt(0, DESC_NO_REFRESH)->fnGetRank(), DESCRANK_3);
  EXPECT_STREQ(both.fnGetAt(1, DESC_NO_REFRESH)->FileName(), "only-ranked.jpg");
}

// A save with nothing to write deletes the file instead of leaving one with a count of 0. Both
// files must exist after the first save, or the last two checks would pass without any removal.
TEST_F(DescFiles, NothingDescribedOrRankedRemovesBothFiles) {
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  list.fnAdd("a.jpg", "x", nullptr, DESCRANK_1);
  ASSERT_EQ(list.fnSerialize(DESC_SAVE, DESCLIST_BOTH), 1);
  ASSERT_TRUE(fs::exists(dir / "keyword.bas"));
  ASSERT_TRUE(fs::exists(dir / "VmbRank.vmb"));
  // The entry itself stays in the list; it merely has no text and no rank any more, which is
  // enough for both files to go.
  list.fnGetAt(0, DESC_NO_REFRESH)->fnSetItemText("");
  list.fnGetAt(0, DESC_NO_REFRESH)->fnSetRank(DESCRANK_NONE);
  ASSERT_EQ(list.fnSerialize(DESC_SAVE, DESCLIST_BOTH), 1);
  EXPECT_FALSE(fs::exists(dir / "keyword.bas"));
  EXPECT_FALSE(fs::exists(dir / "VmbRank.vmb"));
}

// The file is found whatever the case of its name, and the save goes to that same name. Writing
// keyword.bas beside KEYWORD.BAS would leave two keyword files in the folder on a case-sensitive
// file system.
TEST_F(DescFiles, ReadOnlyAndUpperCaseFilesAreReplacedUnderTheirOwnName) {
  WriteFile(dir / "KEYWORD.BAS", Le32(1) + NameField("a.jpg") + "\x03" "old");
  ::chmod((dir / "KEYWORD.BAS").c_str(), 0444);
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  ASSERT_EQ(list.fnSerialize(DESC_LOAD, DESCLIST_DESC), 1);
  list.fnGetAt(0, DESC_NO_REFRESH)->fnSetItemText("new");
  ASSERT_EQ(list.fnSerialize(DESC_SAVE, DESCLIST_DESC), 1);
  EXPECT_FALSE(fs::exists(dir / "keyword.bas"));
  // Offset 264 is the 4-byte count plus the 260-byte name field, so what remains is the length
  // byte and the new text.
  EXPECT_EQ(ReadFile(dir / "KEYWORD.BAS").substr(264), "\x03" "new");
  struct stat st;
  ASSERT_EQ(::stat((dir / "KEYWORD.BAS").c_str(), &st), 0);
  // The file was set to 0444 before the load, and the save leaves it writable by its owner.
  EXPECT_TRUE(st.st_mode & S_IWUSR);
}

// A missing file is a success, not an error, but the two kinds differ in what happens to the list:
// loading descriptions drops the stale entry, while loading ranks on a list whose mode was never
// set keeps it.
TEST_F(DescFiles, MissingFilesReadAsEmpty) {
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  list.fnAdd("stale.jpg", DESCRANK_1, nullptr);
  EXPECT_EQ(list.fnSerialize(DESC_LOAD, DESCLIST_DESC), 1);
  EXPECT_EQ(list.fnGetCount(), 0);
  list.fnAdd("kept.jpg", DESCRANK_1, nullptr);
  EXPECT_EQ(list.fnSerialize(DESC_LOAD, DESCLIST_RANK), 1) << "mode 0 keeps the list without a rank file";
  EXPECT_EQ(list.fnGetCount(), 1);
  // A mode outside the known values is reported by the return value 0, not by an exception.
  EXPECT_EQ(list.fnSerialize(DESC_LOAD, static_cast<emDescListMode>(7)), 0);
}

// Each kind of damage must end in CvmbDescFileError, while records read whole before the damage
// stay in the list. A count too large for the file is refused before the first record, so it keeps
// 0 entries even though a good record follows; a stray byte at the end is found after the last
// record, so it keeps 1.
TEST_F(DescFiles, DamagedFilesAreRefusedWithWhatWasReadKept) {
  const std::string good = NameField("a.jpg") + "\x01" "A";
  struct Case {
    const char* what;
    const char* file;
    std::string bytes;
    // Entries the list must hold after the throw. Cutting 3 bytes off the rank file hits the rank
    // of b.jpg, so a.jpg alone survives and the value is 1.
    int keptEntries;
  } cases[] = {
      {"count beyond the file", "keyword.bas", Le32(0x7FFFFFFF) + good, 0},
      {"truncated second record", "keyword.bas", Le32(2) + good + NameField("b.jpg") + "\x09" "cut", 1},
      {"string longer than the file", "keyword.bas", Le32(1) + NameField("a.jpg") + "\xFF\xFF\xFF" + Le32(0xFFFFFFF0), 0},
      {"truncated count", "keyword.bas", std::string("\x01\x00", 2), 0},
      {"zeroed by a crash", "keyword.bas", std::string(512, '\0'), 0},
      {"bytes after the last record", "keyword.bas", Le32(1) + good + "x", 1},
      {"unknown class", "VmbRank.vmb", std::string("\xFF\xFF\x01\x00\x05\x00" "Other", 11), 0},
      {"wrong array schema", "VmbRank.vmb", kTwoRecordRankFile.substr(0, 49) + std::string("\xFF\xFF\x01\x00\x08\x00" "CObArray", 14), 0},
      {"huge record count", "VmbRank.vmb", kTwoRecordRankFile.substr(0, 63) + std::string("\xFF\xFF\xFF\xFF\xFF\x7F", 6), 0},
      {"truncated record", "VmbRank.vmb", kTwoRecordRankFile.substr(0, kTwoRecordRankFile.size() - 3), 1},
      {"dangling class reference", "VmbRank.vmb", kTwoRecordRankFile.substr(0, 63) + std::string("\x01\x00\x09\x80", 4), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both files go before each case, so that no case can read the file written by an earlier one.
    fs::remove(dir / "keyword.bas");
    fs::remove(dir / "VmbRank.vmb");
    WriteFile(dir / c.file, c.bytes);
    CvmbDescList list;
    list.fnSetPath(dir.c_str());
    list.fnSetMode(DESCLIST_RANK);
    const emDescListMode which = std::string(c.file) == "keyword.bas" ? DESCLIST_DESC : DESCLIST_RANK;
    EXPECT_THROW(list.fnSerialize(DESC_LOAD, which), CvmbDescFileError);
    EXPECT_EQ(list.fnGetCount(), c.keptEntries);
  }
}

// The folder's own files are never written out of it through a link: a
// save is refused with a message that names the file and the link, and
// nothing outside the folder, nor the link, changes. A link to a file in
// the folder is written through.
TEST_F(DescFiles, ALinkedSideFileIsNeverWrittenOutOfTheFolder) {
  // Lies beside `dir`, not in it, so that the link text ../home/.bashrc leads from the folder to
  // this place.
  const fs::path home = dir.parent_path() / "home";
  struct Link {
    const char* what;
    // More than one pair is needed for the loop, where the side file points to loop.dat and
    // loop.dat points back.
    std::vector<std::pair<std::string, std::string>> links;  // (name in the folder, what it holds)
    bool saved;
  };
  const char* files[] = {"keyword.bas", "VmbRank.vmb"};
  for (const char* file : files) {
    const Link links[] = {
        {"link out of the folder", {{file, "../home/.bashrc"}}, false},
        {"link to a file in the folder", {{file, "kept.dat"}}, true},
        {"dangling link", {{file, "missing.dat"}}, false},
        {"link loop", {{file, "loop.dat"}, {"loop.dat", file}}, false},
    };
    const emDescListMode which = std::string(file) == "keyword.bas" ? DESCLIST_DESC : DESCLIST_RANK;
    for (const Link& link : links) {
      SCOPED_TRACE(std::string(file) + ", " + link.what);
      // Each case starts from fresh folders. remove_all deletes a link itself and does not follow
      // it.
      fs::remove_all(dir);
      fs::remove_all(home);
      fs::create_directories(dir);
      fs::create_directories(home);
      WriteFile(home / ".bashrc", "export PATH");
      // What the folder held before: a file that reads whole.
      const std::string before = which == DESCLIST_DESC ? Le32(0) : kTwoRecordRankFile;
      WriteFile(dir / "kept.dat", before);
      for (const auto& [at, text] : link.links) fs::create_symlink(text, dir / at);
      CvmbDescList list;
      list.fnSetPath(dir.c_str());
      // Has both a text and a rank, so the same entry gives either file something to write.
      list.fnAdd("a.jpg", "words", nullptr, DESCRANK_2);
      if (link.saved) {
        EXPECT_EQ(list.fnSerialize(DESC_SAVE, which), 1);
        // The changed content of kept.dat shows that the save went through the link; the link
        // itself is checked further down.
        EXPECT_NE(ReadFile(dir / "kept.dat"), before);
      } else {
        try {
          list.fnSerialize(DESC_SAVE, which);
          ADD_FAILURE() << "saved through the link";
        } catch (const CvmbDescFileError& e) {
          const std::string message = e.what();
          EXPECT_NE(message.find(file), std::string::npos) << message;
          EXPECT_NE(message.find("symbolic link"), std::string::npos) << message;
        }
      }
      EXPECT_EQ(ReadFile(home / ".bashrc"), "export PATH");
      // Counts the names in a folder. The default-constructed iterator marks the end, and
      // directory_iterator leaves out the dot entries.
      const auto entries = [](const fs::path& folder) {
        return std::distance(fs::directory_iterator(folder), fs::directory_iterator());
      };
      EXPECT_EQ(entries(home), 1);
      for (const auto& [at, text] : link.links) EXPECT_EQ(fs::read_symlink(dir / at), text);
      // kept.dat plus the links, so 2 for the single-link cases and 3 for the loop. A temporary or
      // backup file would raise the number.
      EXPECT_EQ(entries(dir), static_cast<long>(1 + link.links.size())) << "nothing kept aside or left behind";
    }
  }
}

TEST_F(DescFiles, FailedWriteLeavesThePreviousFileWhole) {
  CvmbDescList list;
  list.fnSetPath(dir.c_str());
  list.fnAdd("a.jpg", "first words", nullptr, DESCRANK_2);
  ASSERT_EQ(list.fnSerialize(DESC_SAVE, DESCLIST_BOTH), 1);
  const std::string keyword = ReadFile(dir / "keyword.bas");
  const std::string rank = ReadFile(dir / "VmbRank.vmb");

  // Both values change, so a save that got through would alter both files and break the
  // comparisons below.
  list.fnGetAt(0, DESC_NO_REFRESH)->fnSetItemText(std::string(5000, 'z').c_str());
  list.fnGetAt(0, DESC_NO_REFRESH)->fnSetRank(DESCRANK_3);
  {
    // Both files must be larger than the limit or the saves would succeed. The keyword file holds
    // a text of 5000 bytes, and the rank file with its single record takes 85 + 18 = 103 bytes,
    // barely over 100; a shorter file name could bring it under.
    const vmbtest::FileSizeLimit fullDisk(100);
    EXPECT_THROW(list.fnSerialize(DESC_SAVE, DESCLIST_DESC), CvmbDescFileError);
    EXPECT_THROW(list.fnSerialize(DESC_SAVE, DESCLIST_RANK), CvmbDescFileError);
  }
  EXPECT_EQ(ReadFile(dir / "keyword.bas"), keyword);
  EXPECT_EQ(ReadFile(dir / "VmbRank.vmb"), rank);
  size_t files = 0;
  for (auto& e : fs::directory_iterator(dir)) { (void)e; ++files; }
  EXPECT_EQ(files, 2u) << "no temporary file is left behind";
}

TEST_F(DescFiles, RankClassesOfAnySchemaAreRead) {
  // The header's schema sits at offset 2 and the record class's at offset 67
  // of the two-record file; CObArray's must stay 0.
  struct Case {
    const char* what;
    uint16_t header;
    uint16_t record;
  } cases[] = {{"header schema 2", 2, 1}, {"record schema 2", 1, 2}, {"both schema 7", 7, 7}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = kTwoRecordRankFile;
    // Changes the low byte of the two-byte schema only. The high byte is 0 already, so the value
    // is right for schemas up to 255.
    bytes[2] = static_cast<char>(c.header);
    bytes[67] = static_cast<char>(c.record);
    // Guards the offsets used above: the class name must start 4 bytes after the record's schema,
    // behind the schema and the name length, 67 + 2 + 2 = 71.
    ASSERT_EQ(bytes.substr(71, 14), "CvmbRankRecord");
    WriteFile(dir / "VmbRank.vmb", bytes);
    CvmbDescList list;
    list.fnSetPath(dir.c_str());
    list.fnSetMode(DESCLIST_RANK);
    ASSERT_EQ(list.fnSerialize(DESC_LOAD, DESCLIST_RANK), 1);
    ASSERT_EQ(list.fnGetCount(), 2);
    EXPECT_EQ(list.fnGetAt(0, DESC_NO_REFRESH)->fnGetRank(), DESCRANK_2);
    EXPECT_EQ(list.fnGetAt(1, DESC_NO_REFRESH)->fnGetRank(), DESCRANK_3);
    // Written back in the form the program writes: schema 1.
    ASSERT_EQ(list.fnSerialize(DESC_SAVE, DESCLIST_RANK), 1);
    EXPECT_EQ(ReadFile(dir / "VmbRank.vmb"), kTwoRecordRankFile);
  }
}
