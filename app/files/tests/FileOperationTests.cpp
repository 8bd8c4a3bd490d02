#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <map>
#include <string>

#include "FilesTestHost.h"
#include "files/FileOperation.h"
#include "files/FileUndoHistory.h"
#include "platform/FileData.h"
#include "testing/TestEnvironment.h"
#include "vfs/VfsManager.h"
#include "vfs/VfsZipSource.h"
#include "vmbDesc/vmbDesc.h"

namespace fs = std::filesystem;

namespace {

struct EngineFixture {
  CVfsManager vfs;
  ScriptedHost host;
  CFileUndoHistory undo;
  CFileOperationEngine engine{vfs, host, &undo};
  fs::path dir = vmbtest::MakeScratchDir("files");

  std::string P(const std::string& relative) const { return (dir / relative).string(); }
  void Write(const std::string& relative, const std::string& bytes) const { vmbtest::WriteFile(dir / relative, bytes); }
  std::string Read(const std::string& relative) const { return vmbtest::ReadFile(dir / relative); }
  bool Exists(const std::string& relative) const { return fs::exists(fs::symlink_status(dir / relative)); }

  int Run(UINT func, const std::vector<std::string>& sources, const std::string& target, WORD flags = 0) {
    std::vector<std::string> full;
    for (const std::string& s : sources) full.push_back(s.starts_with("/") ? s : P(s));
    const std::string from = MakeFileOpList(full);
    const std::string to = MakeFileOpList({target.starts_with("/") ? target : P(target)});
    SHFILEOPSTRUCTA op;
    op.wFunc = func;
    op.pFrom = from.c_str();
    op.pTo = to.c_str();
    op.fFlags = flags;
    return engine.DoFileOperation(op, FALSE, TRUE);
  }
};

std::string Desc(const std::string& path) {
  std::string text;
  vmbDesc_LoadDesc(nullptr, path.c_str(), text);
  return text;
}

emDescRank Rank(const std::string& path) {
  emDescRank rank = DESCRANK_NONE;
  vmbDesc_LoadRank(nullptr, path.c_str(), rank);
  return rank;
}

}  // namespace

TEST(FileOperation, FolderCopyAndMoveCarryDescriptionsNotStoreFiles) {
  EngineFixture f;
  f.Write("src/a.png", "AAAA");
  f.Write("src/sub/b.png", "BB");
  f.Write("src/plain.txt", "x");
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, f.P("src/a.png").c_str(), "harbour at dusk"));
  ASSERT_TRUE(vmbDesc_SaveRank(nullptr, f.P("src/sub/b.png").c_str(), DESCRANK_3));
  fs::create_directories(f.dir / "dst");

  ASSERT_EQ(f.Run(FO_COPY, {"src"}, "dst"), 0);
  EXPECT_EQ(f.Read("dst/src/a.png"), "AAAA");
  EXPECT_EQ(f.Read("dst/src/sub/b.png"), "BB");
  EXPECT_EQ(Desc(f.P("dst/src/a.png")), "harbour at dusk");
  EXPECT_EQ(Rank(f.P("dst/src/sub/b.png")), DESCRANK_3);
  EXPECT_EQ(f.host.progressBegun, 1);
  EXPECT_EQ(f.host.progressEnded, 1);
  EXPECT_EQ(f.host.stepped, 7);  // the store files are no steps of their own
  // The target's store holds the copied entries only.
  CvmbDescList list;
  ASSERT_TRUE(vmbLoadDescList(nullptr, f.P("dst/src").c_str(), &list, DESCLIST_BOTH));
  EXPECT_EQ(list.fnGetCount(), 1);

  // A move to a new name in the same folder keeps the description under
  // the new name and drops the old entry.
  ASSERT_EQ(f.Run(FO_MOVE, {"dst/src/a.png"}, "dst/src/harbour.png"), 0);
  EXPECT_FALSE(f.Exists("dst/src/a.png"));
  EXPECT_EQ(Desc(f.P("dst/src/harbour.png")), "harbour at dusk");
  EXPECT_EQ(Desc(f.P("dst/src/a.png")), "");

  // A folder moved to a new name on the same file system is one rename:
  // no progress shown.
  const int begun = f.host.progressBegun;
  ASSERT_EQ(f.Run(FO_MOVE, {"dst/src"}, "moved"), 0);
  EXPECT_EQ(f.host.progressBegun, begun);
  EXPECT_EQ(f.Read("moved/sub/b.png"), "BB");
  EXPECT_FALSE(f.Exists("dst/src"));
}

TEST(FileOperation, NameClashesAskAsTheAnswersSay) {
  struct Case {
    std::vector<int> answers;
    std::vector<std::string> names;
    size_t questions;
    int result;
    std::vector<std::string> expected;  // contents of t/1..3.png after the copy
    std::string renamed;                // a file made under a typed name
  };
  const Case cases[] = {
      {{kAnswerReplaceAll}, {}, 1, 0, {"new1", "new2", "new3"}, ""},
      {{kAnswerSkip, kAnswerSkip, kAnswerSkip}, {}, 3, 0, {"old1", "old2", "old3"}, ""},
      {{kAnswerSkipAll}, {}, 1, 0, {"old1", "old2", "old3"}, ""},
      {{kAnswerReplace, kAnswerSkip, kAnswerReplace}, {}, 3, 0, {"new1", "old2", "new3"}, ""},
      // A typed name that is taken too is asked about again.
      {{kAnswerRename, kAnswerRename, kAnswerSkipAll}, {"2.png", "fresh.png"}, 3, 0, {"old1", "old2", "old3"}, "fresh.png"},
      {{kAnswerReplace, kAnswerCancel}, {}, 2, -1, {"new1", "old2", "old3"}, ""},
  };
  for (const Case& c : cases) {
    EngineFixture f;
    for (int i = 1; i <= 3; ++i) {
      f.Write("s/" + std::to_string(i) + ".png", "new" + std::to_string(i));
      f.Write("t/" + std::to_string(i) + ".png", "old" + std::to_string(i));
    }
    f.host.replaceAnswers.assign(c.answers.begin(), c.answers.end());
    f.host.newNames.assign(c.names.begin(), c.names.end());
    EXPECT_EQ(f.Run(FO_COPY, {"s/1.png", "s/2.png", "s/3.png"}, "t"), c.result);
    EXPECT_EQ(f.host.replaceQuestions.size(), c.questions);
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(f.Read("t/" + std::to_string(i) + ".png"), c.expected[i - 1]) << i;
    if (!c.renamed.empty()) {
      EXPECT_EQ(f.Read("t/" + c.renamed), "new1");
    }
    EXPECT_EQ(f.host.progressEnded, 1);
    // No temporary file is left beside the targets.
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(f.dir / "t")) ++entries;
    EXPECT_EQ(entries, 3 + (c.renamed.empty() ? 0 : 1));
  }
}

TEST(FileOperation, RefusalsAndCancelStopEverything) {
  EngineFixture f;
  f.Write("tree/a.png", "a");
  f.Write("tree/inner/b.png", "b");
  // Into its own sub-folder: refused with nothing copied.
  EXPECT_EQ(f.Run(FO_COPY, {"tree"}, "tree/inner"), -1);
  EXPECT_EQ(f.host.messages, (std::vector<UINT>{kIdsTargetInsideSource}));
  EXPECT_FALSE(f.Exists("tree/inner/tree"));
  EXPECT_FALSE(f.Exists("tree/inner/a.png"));

  // Onto itself (the same string): nothing happens, nothing is reported.
  f.host.messages.clear();
  int answer = kAnswerReplace;
  EXPECT_EQ(f.engine.CopyMoveTree(f.P("tree"), f.P("tree"), FALSE, answer, 0, 0, TRUE), 0);
  EXPECT_TRUE(f.host.messages.empty());

  // A folder whose target name is a file: 21012 and cancel.
  f.Write("out/tree", "a file");
  EXPECT_EQ(f.Run(FO_COPY, {"tree"}, "out"), -1);
  EXPECT_EQ(f.host.messages, (std::vector<UINT>{kIdsFolderTargetIsFile}));

  // A merge answered No skips that folder and goes on with the next; the
  // operation still succeeds.
  f.host.messages.clear();
  f.Write("other/x.png", "x");
  fs::create_directories(f.dir / "out2/tree");
  f.host.messageAnswers = {IDNO};
  EXPECT_EQ(f.Run(FO_COPY, {"tree", "other"}, "out2"), 0);
  EXPECT_FALSE(f.Exists("out2/tree/a.png"));
  EXPECT_EQ(f.Read("out2/other/x.png"), "x");

  // Cancel in the replace question inside a sub-folder stops the whole
  // operation: no later file of any folder is copied.
  f.Write("c/sub/1.png", "1");
  f.Write("c/z/2.png", "2");
  f.Write("c/zz.png", "3");
  f.Write("d/c/sub/1.png", "old");
  f.host.messageAnswers = {IDYES, IDYES};
  f.host.replaceAnswers = {kAnswerCancel};
  EXPECT_EQ(f.Run(FO_COPY, {"c"}, "d"), -1);
  EXPECT_EQ(f.Read("d/c/sub/1.png"), "old");
  const bool subFirst = !f.Exists("d/c/z/2.png") && !f.Exists("d/c/zz.png");
  EXPECT_TRUE(subFirst || f.host.replaceQuestions.size() == 1);

  // The progress dialog's Cancel ends it too.
  EngineFixture g;
  for (int i = 0; i < 5; ++i) g.Write("many/" + std::to_string(i) + ".png", "p");
  g.host.cancelAfterSteps = 2;
  EXPECT_EQ(g.Run(FO_COPY, {"many"}, "copy"), -1);
  int copied = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(g.dir / "copy")) ++copied;
  EXPECT_EQ(copied, 2);
}

TEST(FileOperation, ReadOnlyTargetsAreReplacedAndFailuresReported) {
  EngineFixture f;
  f.Write("s/a.png", "new");
  f.Write("t/a.png", "old");
  fs::permissions(f.dir / "t/a.png", fs::perms::owner_read);
  f.host.replaceAnswers = {kAnswerReplace};
  EXPECT_EQ(f.Run(FO_COPY, {"s/a.png"}, "t"), 0);
  EXPECT_EQ(f.Read("t/a.png"), "new");

  // A copy into a folder that cannot take it fails, is reported, and the
  // old target stays as it was.
  if (::geteuid() != 0) {
    f.Write("locked/a.png", "kept");
    fs::permissions(f.dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    f.host.replaceAnswers = {kAnswerReplace};
    EXPECT_EQ(f.Run(FO_COPY, {"s/a.png"}, "locked"), -1);
    EXPECT_EQ(f.host.systemErrors.size(), 1u);
    EXPECT_EQ(f.Read("locked/a.png"), "kept");
    fs::permissions(f.dir / "locked", fs::perms::owner_all);
  }
}

// A file or folder chosen for a copy or move that is gone when the copier
// reaches it (deleted or moved away meanwhile) fails the operation with the
// system's "not found" text; nothing appears at the target.
TEST(FileOperation, ASourceGoneSinceItWasChosenFailsAndIsReported) {
  const struct {
    const char* what;
    UINT func;
    std::vector<std::string> sources;
    int result;
    std::vector<DWORD> errors;
  } cases[] = {
      {"copy of a file", FO_COPY, {"gone.png"}, -1, {ERROR_FILE_NOT_FOUND}},
      {"move of a file", FO_MOVE, {"gone.png"}, -1, {ERROR_FILE_NOT_FOUND}},
      {"copy of a folder", FO_COPY, {"gone"}, -1, {ERROR_FILE_NOT_FOUND}},
      {"move of a folder", FO_MOVE, {"gone"}, -1, {ERROR_FILE_NOT_FOUND}},
      {"the second of two", FO_COPY, {"s/a.png", "gone.png"}, -1, {ERROR_FILE_NOT_FOUND}},
      {"an empty folder is there", FO_COPY, {"empty"}, 0, {}},
  };
  for (const auto& c : cases) {
    EngineFixture f;
    f.Write("s/a.png", "a");
    fs::create_directories(f.dir / "empty");
    fs::create_directories(f.dir / "t");
    EXPECT_EQ(f.Run(c.func, c.sources, "t"), c.result) << c.what;
    EXPECT_EQ(f.host.systemErrors, c.errors) << c.what;
    EXPECT_FALSE(f.Exists("t/gone.png")) << c.what;
    EXPECT_FALSE(f.Exists("t/gone")) << c.what;
    EXPECT_EQ(f.host.progressBegun, f.host.progressEnded) << c.what;
  }
}

TEST(FileOperation, InterruptedMoveAcrossFileSystemsLeavesEveryFileWhole) {
  for (int stopAfter = 0; stopAfter < 4; ++stopAfter) {
    EngineFixture f;
    std::map<std::string, std::string> files;
    for (int i = 0; i < 4; ++i) {
      const std::string name = "pic" + std::to_string(i) + ".png";
      files[name] = std::string(70000 + i * 1000, static_cast<char>('a' + i));
      f.Write("from/" + name, files[name]);
    }
    f.Write("to/from/pic0.png", "previous");  // replaced: must never be lost half-way
    ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, f.P("from/pic1.png").c_str(), "one"));
    f.host.messageAnswers = {IDYES};
    f.host.replaceAnswers = {kAnswerReplaceAll};
    f.engine.SetMoveByCopy(true);
    f.engine.SetStopAfterFiles(stopAfter);
    EXPECT_EQ(f.Run(FO_MOVE, {"from"}, "to"), -1);
    f.engine.SetStopAfterFiles(-1);
    // Every file is whole on one side or both; none is lost or cut.
    for (const auto& [name, bytes] : files) {
      const bool there = f.Exists("from/" + name), here = f.Exists("to/from/" + name);
      EXPECT_TRUE(there || here) << name;
      if (there) {
        EXPECT_EQ(f.Read("from/" + name), bytes) << name;
      }
      if (here && (name != "pic0.png" || !there)) {
        EXPECT_EQ(f.Read("to/from/" + name), bytes) << name;
      }
      if (name == "pic0.png" && !here) ADD_FAILURE();
    }
    EXPECT_TRUE(f.Exists("from"));  // the source folder stays while it holds files
    // Finishing the move afterwards completes it.
    f.host.messageAnswers = {IDYES};
    f.host.replaceAnswers = {kAnswerReplaceAll};
    EXPECT_EQ(f.Run(FO_MOVE, {"from"}, "to"), 0);
    for (const auto& [name, bytes] : files) EXPECT_EQ(f.Read("to/from/" + name), bytes) << name;
    EXPECT_FALSE(f.Exists("from"));
    EXPECT_EQ(Desc(f.P("to/from/pic1.png")), "one");
  }
}

TEST(FileOperation, WalksDoNotFollowLinks) {
  EngineFixture f;
  f.Write("tree/a.png", "a");
  f.Write("outside/secret.png", "s");
  fs::create_directory_symlink(f.dir / "tree", f.dir / "tree/loop");
  fs::create_directory_symlink(f.dir / "outside", f.dir / "tree/elsewhere");
  ASSERT_EQ(f.Run(FO_COPY, {"tree"}, "copy"), 0);
  EXPECT_EQ(f.Read("copy/a.png"), "a");
  EXPECT_TRUE(fs::is_symlink(f.dir / "copy/loop"));
  EXPECT_TRUE(fs::is_symlink(f.dir / "copy/elsewhere"));
  EXPECT_EQ(fs::read_symlink(f.dir / "copy/elsewhere"), f.dir / "outside");
  int files = 0;
  int64_t bytes = 0;
  f.engine.CountFiles(f.P("tree"), files, bytes);
  EXPECT_EQ(files, 3);  // a.png and the two links
}

TEST(FileOperation, NamesOfTheLongestLengthCopyToNewNamesAndOverFiles) {
  // A picture and a link with 255-byte names, the longest Linux takes:
  // the temporary names beside them must fit as well.
  EngineFixture f;
  const std::string name = std::string(251, 'p') + ".png", link = std::string(255, 'l');
  f.Write("tree/" + name, "picture");
  fs::create_symlink(name, f.dir / "tree" / link);
  ASSERT_EQ(f.Run(FO_COPY, {"tree"}, "copy"), 0);
  EXPECT_EQ(f.Read("copy/" + name), "picture");
  EXPECT_EQ(fs::read_symlink(f.dir / "copy" / link), name);
  f.Write("tree/" + name, "newer picture");
  f.host.replaceAnswers = {kAnswerReplaceAll};
  ASSERT_EQ(f.Run(FO_COPY, {"tree/" + name, "tree/" + link}, "copy"), 0);
  EXPECT_EQ(f.Read("copy/" + name), "newer picture");
  EXPECT_EQ(fs::read_symlink(f.dir / "copy" / link), name);
  EXPECT_TRUE(f.host.systemErrors.empty());
  for (const auto& e : fs::directory_iterator(f.dir / "copy")) {
    const std::string left = e.path().filename().string();
    EXPECT_TRUE(left == name || left == link) << "left behind: " << left;
  }
}

TEST(FileOperation, IntoAndOutOfAZipArchive) {
  EngineFixture f;
  f.Write("album/a.png", std::string(3000, 'a'));
  f.Write("album/day/b.png", "bbb");
  ASSERT_TRUE(vmbDesc_SaveDesc(nullptr, f.P("album/a.png").c_str(), "kept outside"));
  const std::string zip = f.P("trip.zip");
  ASSERT_TRUE(f.vfs.GetSource(VFS_SOURCE_ZIP)->CreateDirectory(zip, nullptr));

  ASSERT_EQ(f.Run(FO_COPY, {"album"}, zip), 0) ;
  // A clash inside the archive is asked about like any other.
  f.Write("again/a.png", "replacement");
  f.host.replaceAnswers = {kAnswerReplace};
  ASSERT_EQ(f.Run(FO_COPY, {"again/a.png"}, zip + "/album"), 0);
  EXPECT_EQ(f.host.replaceQuestions.size(), 1u);

  fs::create_directory(f.dir / "out");
  ASSERT_EQ(f.Run(FO_COPY, {zip + "/album"}, "out"), 0);
  EXPECT_EQ(f.Read("out/album/a.png"), "replacement");
  EXPECT_EQ(f.Read("out/album/day/b.png"), "bbb");

  // A move out of the archive takes the entries out of it.
  ASSERT_EQ(f.Run(FO_MOVE, {zip + "/album/day/b.png"}, "out"), 0);
  EXPECT_EQ(f.Read("out/b.png"), "bbb");
  EXPECT_EQ(f.vfs.GetFileAttributes(zip + "/album/day/b.png"), INVALID_FILE_ATTRIBUTES);
  // The archive itself copied as a file stays a file.
  ASSERT_EQ(f.Run(FO_COPY, {zip}, "out"), 0);
  EXPECT_TRUE(fs::is_regular_file(f.dir / "out/trip.zip"));
}

namespace {

// The kernel's copy refused, as between file systems.
ssize_t RefuseRange(int, int, size_t) {
  errno = EXDEV;
  return -1;
}

// The source cut short while it is being copied; the kernel then copies nothing.
std::string g_shrinking;
ssize_t ShrinkSource(int, int, size_t) {
  const int cut = ::truncate(g_shrinking.c_str(), 10);
  return cut == 0 ? 0 : -1;
}

}  // namespace

// Whichever way the bytes travel, a copy arrives whole with its mode and
// date, or not at all: a source that ends early leaves neither the target nor
// a temporary file behind, and the failure is reported.
TEST(FileOperation, CopiesArriveWholeOrNotAtAllWhicheverWayTheBytesGo) {
  EngineFixture f;
  std::string large(3 * (1 << 20) + 777, '\0');
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 131 + i / 4093) & 0xFF);
  f.Write("s/empty.png", "");
  f.Write("s/small.png", "small");
  f.Write("s/large.png", large);
  fs::permissions(f.dir / "s/small.png", fs::perms::owner_read | fs::perms::group_read);
  const auto date = fs::last_write_time(f.dir / "s/large.png") - std::chrono::hours(48);
  fs::last_write_time(f.dir / "s/large.png", date);

  fs::create_directories(f.dir / "refused");
  fs::create_directories(f.dir / "kernel");
  f.engine.SetCopyRange(RefuseRange);
  EXPECT_EQ(f.Run(FO_COPY, {"s"}, "refused"), 0);
  f.engine.SetCopyRange(nullptr);
  EXPECT_EQ(f.Run(FO_COPY, {"s"}, "kernel"), 0);
  for (const char* copy : {"refused", "kernel"}) {
    SCOPED_TRACE(copy);
    const std::string folder = std::string(copy) + "/s/";
    EXPECT_EQ(f.Read(folder + "empty.png"), "");
    EXPECT_EQ(f.Read(folder + "small.png"), "small");
    EXPECT_TRUE(f.Read(folder + "large.png") == large);
    EXPECT_EQ(fs::status(f.dir / (folder + "small.png")).permissions(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_EQ(fs::last_write_time(f.dir / (folder + "large.png")), date);
  }

  fs::create_directories(f.dir / "short");
  g_shrinking = f.P("s/large.png");
  f.engine.SetCopyRange(ShrinkSource);
  EXPECT_EQ(f.Run(FO_COPY, {"s/large.png"}, "short"), -1);
  EXPECT_EQ(f.host.systemErrors.size(), 1u);
  EXPECT_TRUE(fs::is_empty(f.dir / "short"));
}
