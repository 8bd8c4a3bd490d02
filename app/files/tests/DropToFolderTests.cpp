/*
 * Checks what happens when files are dropped or pasted into a folder: the names copies receive,
 * the descriptions and ranks that go with them, the refusals and the reported errors. The tests
 * work on real files in scratch folders, while a ScriptedHost records the messages and system
 * errors the engine raises. Steps within the first test build on the files left by earlier ones,
 * so their order matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "FilesTestHost.h"
#include "files/DropToFolder.h"
#include "files/FileOperation.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;

TEST(DropToFolder, PastedCopiesGetNewNamesAndTheirDescriptions) {
  CVfsManager vfs;
  ScriptedHost host;
  CFileOperationEngine engine(vfs, host, nullptr);
  const fs::path dir = vmbtest::MakeScratchDir("drop");
  const std::string a = (dir / "a.png").string();
  vmbtest::WriteFile(a, "A");
  vmbtest::WriteFile(dir / "elsewhere/b.png", "B");
  vmbtest::WriteFile(dir / "elsewhere/a.png", "other A");
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, a.c_str(), "first"));
  ASSERT_TRUE(vmbDesc_SaveRank(nullptr, a.c_str(), DESCRANK_2));
  int begun = 0, ended = 0;
  // Counts the calls around an operation, to show that they come in pairs and are left out when
  // nothing is done.
  const DropBracket bracket{[&] { ++begun; }, [&] { ++ended; }};

  // The same file is pasted into its own folder three times. Earlier copies stay, so each round
  // has to find the next free name.
  for (const char* expected : {"Copy of a.png", "Copy (1) of a.png", "Copy (2) of a.png"}) {
    EXPECT_EQ(DropFilesToFolder(engine, vfs, host, {a}, dir.string(), FALSE, TRUE, bracket), 1);
    EXPECT_EQ(vmbtest::ReadFile(dir / expected), "A") << expected;
    std::string text;
    // Text and rank start out empty in each round, so a load that finds nothing cannot pass on the
    // values of the round before.
    emDescRank rank = DESCRANK_NONE;
    vmbDesc_LoadDesc(nullptr, (dir / expected).c_str(), text);
    vmbDesc_LoadRank(nullptr, (dir / expected).c_str(), rank);
    EXPECT_EQ(text, "first") << expected;
    EXPECT_EQ(rank, DESCRANK_2) << expected;
  }
  EXPECT_EQ(begun, 3);
  EXPECT_EQ(ended, 3);

  // A mixed paste: files of other folders keep their names unless taken.
  EXPECT_EQ(DropFilesToFolder(engine, vfs, host, {a, (dir / "elsewhere/b.png").string(),
                                                  (dir / "elsewhere/a.png").string()},
                              dir.string(), FALSE, TRUE),
            1);
  EXPECT_EQ(vmbtest::ReadFile(dir / "b.png"), "B");
  // Numbering goes on from the copies made above, where (2) was the last. The folder's own a.png
  // takes (3), and elsewhere/a.png, whose name is taken as well, gets (4).
  EXPECT_EQ(vmbtest::ReadFile(dir / "Copy (3) of a.png"), "A");
  EXPECT_EQ(vmbtest::ReadFile(dir / "Copy (4) of a.png"), "other A");

  // A folder pasted into its own parent.
  vmbtest::WriteFile(dir / "album/x.png", "x");
  EXPECT_EQ(DropFilesToFolder(engine, vfs, host, {(dir / "album").string()}, dir.string(), FALSE, TRUE), 1);
  EXPECT_EQ(vmbtest::ReadFile(dir / "Copy of album/x.png"), "x");

  // Refusals: ".." alone does nothing at all; a folder onto itself.
  begun = ended = 0;
  // The result is 1 for a refusal too, so it is the untouched bracket and the recorded message
  // that show nothing was done.
  EXPECT_EQ(DropFilesToFolder(engine, vfs, host, {(dir / "..").string()}, dir.string(), FALSE, FALSE, bracket), 1);
  EXPECT_EQ(begun + ended, 0);
  EXPECT_EQ(DropFilesToFolder(engine, vfs, host, {(dir / "album").string()}, (dir / "album").string(), TRUE, FALSE),
            1);
  // The host has gathered messages since the start of the test, so this also shows that none of
  // the pastes above raised one.
  EXPECT_EQ(host.messages, (std::vector<UINT>{kIdsDropParentFolder, kIdsDropOntoItself}));

  // A plain drop moves into the folder.
  const fs::path target = dir / "target";
  fs::create_directory(target);
  EXPECT_EQ(DropFilesToFolder(engine, vfs, host, {(dir / "b.png").string()}, target.string(), TRUE, FALSE), 1);
  EXPECT_EQ(vmbtest::ReadFile(target / "b.png"), "B");
  // The source is gone, which tells a move from a copy.
  EXPECT_FALSE(fs::exists(dir / "b.png"));
}

// A paste of files that were deleted after they were copied to the
// clipboard tells so and fails, into another folder and into their own.
TEST(DropToFolder, PastedFilesThatAreGoneAreReported) {
  CVfsManager vfs;
  const fs::path dir = vmbtest::MakeScratchDir("gone");
  const std::string gone = (dir / "from/gone.png").string();
  // The folder is made but gone.png is never written, so only the file itself is missing.
  fs::create_directories(dir / "from");
  fs::create_directories(dir / "to");
  for (const fs::path& into : {dir / "to", dir / "from"}) {
    // A new host for each target keeps the error of the first round out of the second.
    ScriptedHost host;
    CFileOperationEngine engine(vfs, host, nullptr);
    EXPECT_EQ(DropFilesToFolder(engine, vfs, host, {gone}, into.string(), FALSE, TRUE), 0) << into;
    EXPECT_EQ(host.systemErrors, (std::vector<DWORD>{ERROR_FILE_NOT_FOUND})) << into;
    // No empty or partial file may be left at the target; "from" is empty beforehand, so it has to
    // stay so.
    EXPECT_TRUE(fs::is_empty(into)) << into;
  }
}

TEST(DropToFolder, LongNamesAreCutToFit) {
  CVfsManager vfs;
  ScriptedHost host;
  const fs::path dir = vmbtest::MakeScratchDir("long");
  // The name has 245 bytes, and "Copy of " brings it to 253. That fits a Linux file name, but with
  // the scratch folder in front the whole path grows past the 258 checked below.
  const std::string name = std::string(240, 'n') + ".jpeg";
  vmbtest::WriteFile(dir / name, "x");
  const std::string copy = MakeCopyName(vfs, host, (dir / name).string(), dir.string());
  EXPECT_TRUE(copy.starts_with((dir / "Copy of nnn").string()));
  // The cut falls in the run of n's, so both the prefix and the extension survive.
  EXPECT_TRUE(copy.ends_with("n.jpeg"));
  EXPECT_LE(copy.size(), 258u);
  // 255 bytes is the longest file name the usual Linux file systems take.
  EXPECT_LE(fs::path(copy).filename().string().size(), 255u);
}
