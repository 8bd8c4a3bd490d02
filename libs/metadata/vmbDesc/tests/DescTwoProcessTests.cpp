// Two processes saving descriptions and ranks into one folder: nothing that
// either saved may be lost.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "testing/TestEnvironment.h"
#include "vmbDesc/vmbDesc.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Starts the writer program with `args`; its pid.
pid_t StartWriter(const std::vector<std::string>& args) {
  std::vector<std::string> storage = {VMBDESC_TEST_WRITER};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, storage[0].c_str(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return pid;
}

// Waits for the writer; its exit code, -1 when it did not exit normally.
int Finish(pid_t pid) {
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void LoadFolder(const fs::path& dir, CvmbDescList& list) {
  EXPECT_EQ(vmbLoadDescList(nullptr, (dir.string() + "/").c_str(), &list, DESCLIST_BOTH), 1);
}

}  // namespace

TEST(DescTwoProcesses, SavesOfBothProcessesAllReachTheFolder) {
  constexpr int kEach = 60;
  const fs::path dir = vmbtest::MakeScratchDir("shared");
  for (const char* what : {"desc", "rank"}) {
    SCOPED_TRACE(what);
    const pid_t a = StartWriter({what, dir.string(), "a", std::to_string(kEach)});
    const pid_t b = StartWriter({what, dir.string(), "b", std::to_string(kEach)});
    EXPECT_EQ(Finish(a), 0);
    EXPECT_EQ(Finish(b), 0);
  }
  CvmbDescList list;
  LoadFolder(dir, list);
  ASSERT_EQ(list.fnGetCount(), 2 * kEach);
  for (const char* prefix : {"a", "b"}) {
    for (int i = 0; i < kEach; ++i) {
      const std::string name = prefix + std::to_string(i);
      const int at = list.fnFindItem((name + ".png").c_str(), DESC_FIND_ONLY);
      ASSERT_GE(at, 0) << name;
      std::string text;
      list.fnGetAt(at, DESC_NO_REFRESH)->fnGetItemText(text);
      EXPECT_EQ(text, name);
      EXPECT_EQ(list.fnGetAt(at, DESC_NO_REFRESH)->fnGetRank(), 1 + i % 3) << name;
    }
  }
}

TEST(DescTwoProcesses, ARankSavedByAnotherProcessSurvivesOurCachedFolder) {
  const fs::path dir = vmbtest::MakeScratchDir("ranks");
  const std::string folder = dir.string() + "/";
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, (folder + "a.png").c_str(), DESCRANK_1), 1);
  emDescRank rank = DESCRANK_NONE;
  ASSERT_EQ(vmbDesc_LoadRank(nullptr, (folder + "a.png").c_str(), rank), 1);  // the folder is now cached
  ASSERT_EQ(Finish(StartWriter({"setrank", folder + "b.png", "2"})), 0);
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, (folder + "c.png").c_str(), DESCRANK_3), 1);
  CvmbDescList list;
  LoadFolder(dir, list);
  ASSERT_EQ(list.fnGetCount(), 3);
  const std::pair<const char*, int> expected[] = {{"a.png", 1}, {"b.png", 2}, {"c.png", 3}};
  for (const auto& [name, want] : expected) {
    const int at = list.fnFindItem(name, DESC_FIND_ONLY);
    ASSERT_GE(at, 0) << name;
    EXPECT_EQ(list.fnGetAt(at, DESC_NO_REFRESH)->fnGetRank(), want) << name;
  }
  // A query after another process's save shows that save.
  ASSERT_EQ(Finish(StartWriter({"setrank", folder + "a.png", "3"})), 0);
  ASSERT_EQ(vmbDesc_LoadRank(nullptr, (folder + "a.png").c_str(), rank), 1);
  EXPECT_EQ(rank, DESCRANK_3);
}

// A folder's list read here, another process saving descriptions and ranks
// into the folder, then the list saved back whole: the other process's
// entries stay, and so do this list's own changes.
TEST(DescTwoProcesses, SavingAFolderListKeepsWhatAnotherProcessSavedSinceItWasRead) {
  const fs::path dir = vmbtest::MakeScratchDir("merge");
  const std::string folder = dir.string() + "/";
  for (const auto& [name, text] : {std::pair{"a.png", "A"}, {"b0.png", "old"}, {"c.png", "C"}}) {
    ASSERT_EQ(vmbDesc_SaveDesc(nullptr, (folder + name).c_str(), text), 1);
  }
  ASSERT_EQ(vmbDesc_SaveRank(nullptr, (folder + "c.png").c_str(), DESCRANK_2), 1);
  CvmbDescList list;
  LoadFolder(dir, list);
  ASSERT_EQ(list.fnGetCount(), 3);

  // The other process: b0 to b2 described (b0 changed), r0 and r1 ranked.
  ASSERT_EQ(Finish(StartWriter({"desc", dir.string(), "b", "3"})), 0);
  ASSERT_EQ(Finish(StartWriter({"rank", dir.string(), "r", "2"})), 0);

  // This list: a changed, a ranked, c (description and rank) removed.
  const int a = list.fnFindItem("a.png", DESC_FIND_ONLY);
  list.fnGetAt(a, DESC_NO_REFRESH)->fnSetItemText("A, changed here");
  list.fnGetAt(a, DESC_NO_REFRESH)->fnSetRank(DESCRANK_3);
  list.fnRemoveAt(list.fnFindItem("c.png", DESC_FIND_ONLY));
  ASSERT_EQ(vmbSaveDescList(nullptr, folder.c_str(), &list, DESCLIST_BOTH), 1);

  CvmbDescList after;
  LoadFolder(dir, after);
  struct Want {
    const char* name;
    const char* text;
    int rank;
  } wants[] = {{"a.png", "A, changed here", 3}, {"b0.png", "b0", 0}, {"b1.png", "b1", 0}, {"b2.png", "b2", 0},
               {"r0.png", "", 1},  {"r1.png", "", 2}};
  EXPECT_EQ(after.fnGetCount(), static_cast<int>(std::size(wants)));
  for (const Want& w : wants) {
    const int at = after.fnFindItem(w.name, DESC_FIND_ONLY);
    ASSERT_GE(at, 0) << w.name;
    std::string text;
    after.fnGetAt(at, DESC_NO_REFRESH)->fnGetItemText(text);
    EXPECT_EQ(text, w.text) << w.name;
    EXPECT_EQ(after.fnGetAt(at, DESC_NO_REFRESH)->fnGetRank(), w.rank) << w.name;
  }
  EXPECT_LT(after.fnFindItem("c.png", DESC_FIND_ONLY), 0);

  // Saved again with nothing new on either side, the list writes itself.
  ASSERT_EQ(vmbSaveDescList(nullptr, folder.c_str(), &list, DESCLIST_BOTH), 1);
  CvmbDescList again;
  LoadFolder(dir, again);
  EXPECT_EQ(again.fnGetCount(), static_cast<int>(std::size(wants)));
}
