// The clash check and the renaming on disk: swaps, shifts, names of "~",
// letter case, and the names reported back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "RenameTestHost.h"
#include "renamer/RenameSession.h"

using namespace renamer;
namespace fs = std::filesystem;
using renamertest::AddFiles;

namespace {

struct RenameOnDisk : ::testing::Test {
  renamertest::Host host;
  renamertest::FakeMetadata meta;
  CRenameSession session{host, meta};

  // Gives each file its new name (extension kept) through one rule per file
  // position: a replacement of the whole name.
  void Target(const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i) session.Files()[i].newName = names[i];
    CRenameRule keep;  // a rule of no kind: the list is not empty
    keep.kind = 99;
    session.AddRule(keep);
  }
  static std::vector<std::string> Listing(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string() + "=" +
                                                                    vmbtest::ReadFile(e.path()));
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(RenameOnDisk, SwapAndShiftGoThroughTemporaryNames) {
  const auto dir = AddFiles(session, {"cat.jpg", "dog.jpg"});
  Target({"dog", "cat"});
  ASSERT_TRUE(session.CheckNameClashes());
  session.RenameFilesOnDisk();
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"cat.jpg=dog.jpg", "dog.jpg=cat.jpg"}));
  EXPECT_TRUE(host.problems.empty());

  CRenameSession shift(host, meta);
  const auto dir2 = AddFiles(shift, {"img1.png", "img2.png", "img3.png"});
  for (size_t i = 0; i < 3; ++i) shift.Files()[i].newName = "img" + std::to_string(i + 2);
  shift.RenameFilesOnDisk();
  EXPECT_EQ(Listing(dir2), (std::vector<std::string>{"img2.png=img1.png", "img3.png=img2.png", "img4.png=img3.png"}));
  for (const auto& f : shift.Files()) EXPECT_EQ(f.renamed, 1);
  EXPECT_EQ(shift.ResultNames({"i1", "i2", "i3"}), (std::vector<std::string>{"img2.png", "img3.png", "img4.png"}));
}

TEST_F(RenameOnDisk, TemporaryNameTakenIsReportedAndNothingIsLost) {
  // 1, 2, 3 to 2, 3, 4: both moved files would take "~".
  const auto dir = AddFiles(session, {"1", "2", "3"});
  for (size_t i = 0; i < 3; ++i) session.Files()[i].newName = std::to_string(i + 2);
  host.answers = {IDOK, IDOK, IDOK};
  session.RenameFilesOnDisk();
  EXPECT_FALSE(host.problems.empty());
  // Every file is still there under some name, with its content.
  std::vector<std::string> contents;
  for (const auto& e : fs::directory_iterator(dir)) contents.push_back(vmbtest::ReadFile(e.path()));
  std::sort(contents.begin(), contents.end());
  EXPECT_EQ(contents, (std::vector<std::string>{"1", "2", "3"}));
  // The reported names are the names on disk.
  for (const std::string& n : session.ResultNames({"a", "b", "c"})) EXPECT_TRUE(fs::exists(dir / n)) << n;
}

TEST_F(RenameOnDisk, ClashesWithOtherEntriesAndWithinTheList) {
  const auto dir = AddFiles(session, {"a.jpg", "b.jpg"});
  vmbtest::WriteFile(dir / "Other.JPG", "o");
  fs::create_directory(dir / "sub");
  struct Case {
    std::vector<std::string> names;
    const char* warning;  // empty: passes
  } cases[] = {
      {{"other", "b"}, "other"},
      {{"SUB.jpg", "b"}, ""},
      {{"x", "X"}, "list a.jpg x.jpg"},
      {{"b", "a"}, ""},
      {{"B", "b2"}, ""},
  };
  for (const Case& c : cases) {
    host.warnings.clear();
    for (size_t i = 0; i < 2; ++i) session.Files()[i].newName = c.names[i];
    if (session.Rules().empty()) Target(c.names);
    const bool ok = session.CheckNameClashes();
    EXPECT_EQ(ok, *c.warning == 0) << c.names[0];
    if (*c.warning) {
      ASSERT_EQ(host.warnings.size(), 1u);
      EXPECT_EQ(host.warnings[0].rfind(c.warning, 0), 0u) << host.warnings[0];
    }
  }
  // The sub folder "sub" does not clash with "sub.jpg" but would with "sub".
  session.Files()[0].newName = "SUB";
  session.Files()[0].newExt = "";
  EXPECT_FALSE(session.CheckNameClashes());
}

TEST_F(RenameOnDisk, LetterCaseOnlyRename) {
  // Alone: done, by the exact name.
  const auto dir = AddFiles(session, {"a.jpg"});
  Target({"A"});
  ASSERT_TRUE(session.CheckNameClashes());
  session.RenameFilesOnDisk();
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"A.jpg=a.jpg"}));
  EXPECT_EQ(session.ResultNames({"x"}), (std::vector<std::string>{"A.jpg"}));

  // Beside an existing "A.jpg": refused by the check, and the kernel would
  // not replace it either.
  CRenameSession beside(host, meta);
  const auto dir2 = AddFiles(beside, {"a.jpg"});
  vmbtest::WriteFile(dir2 / "A.jpg", "existing");
  beside.Files()[0].newName = "A";
  CRenameRule keep;
  keep.kind = 99;
  beside.AddRule(keep);
  EXPECT_FALSE(beside.CheckNameClashes());
  host.answers = {IDOK};
  beside.RenameFilesOnDisk();
  EXPECT_EQ(Listing(dir2), (std::vector<std::string>{"A.jpg=existing", "a.jpg=a.jpg"}));
  EXPECT_EQ(beside.Files()[0].renamed, 0);
  EXPECT_EQ(beside.ResultNames({"x"}), (std::vector<std::string>{"a.jpg"}));
}

TEST_F(RenameOnDisk, StopKeepsTheRestAndReportsNamesByPosition) {
  const auto dir = vmbtest::MakeScratchDir("stop");
  for (const char* n : {"p.jpg", "q.jpg", "r.jpg"}) vmbtest::WriteFile(dir / n, n);
  vmbtest::WriteFile(dir / "taken.jpg", "t");
  const std::vector<std::string> inputs = {(dir / "p.jpg").string(), (dir / "gone.jpg").string(),
                                           (dir / "q.jpg").string(), (dir / "r.jpg").string()};
  for (size_t i = 0; i < inputs.size(); ++i) session.AddPath(inputs[i], i);
  ASSERT_EQ(session.Files().size(), 3u);
  session.Files()[0].newName = "P";
  session.Files()[1].newName = "taken";  // refused by the kernel
  session.Files()[2].newName = "R";
  host.answers = {IDCANCEL};
  session.RenameFilesOnDisk();
  EXPECT_EQ(host.problems.size(), 1u);
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{"P.jpg=p.jpg", "q.jpg=q.jpg", "r.jpg=r.jpg", "taken.jpg=t"}));
  // A skipped input keeps its place; each file reports its name on disk.
  EXPECT_EQ(session.ResultNames(inputs), (std::vector<std::string>{"P.jpg", "gone.jpg", "q.jpg", "r.jpg"}));
}

TEST_F(RenameOnDisk, FilesLeftAloneKeepTheirFlag) {
  const auto dir = AddFiles(session, {"same.jpg", "other.jpg"});
  session.Files()[1].newName = "moved";
  session.RenameFilesOnDisk();
  EXPECT_EQ(session.Files()[0].renamed, 0);
  EXPECT_EQ(session.Files()[1].renamed, 1);
  EXPECT_TRUE(fs::exists(dir / "moved.jpg"));
}

}  // namespace
