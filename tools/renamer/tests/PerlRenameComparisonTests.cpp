// The plain text rules give the same names on disk as the Perl rename with
// the matching expression, run over a copy of the same folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "RenameTestHost.h"
#include "platform/Process.h"
#include "platform/Sync.h"
#include "renamer/RenameSession.h"

using namespace renamer;
namespace fs = std::filesystem;

namespace {

// Runs eight rename rules twice, once through a CRenameSession and once through the installed Perl
// program, and expects the same sorted names in two scratch folders. Each case pairs a rule with a
// Perl expression and starts from fresh folders holding these files. The order of the names
// matters on both sides: it is the order of the AddPath calls and of the program's arguments, so
// it decides which file gets which number.
const std::vector<std::string> kNames = {"beach foo.jpg", "Dinner.PNG", "foo_party_foo.jpeg", "morning walk.jpg",
                                         "zoo.tif"};

std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

bool RunPerlRename(const fs::path& dir, const std::string& expression) {
  // The "--" ends the options, so a name that begins with a dash would still be taken as a file.
  std::vector<std::string> argv = {"file-rename", "-e", expression, "--"};
  for (const std::string& n : kNames) argv.push_back(n);
  HANDLE process = platform::SpawnProcess(argv, dir);
  if (!process) return false;
  WaitForSingleObject(process, 30000);
  // Starts as a failure, so an exit code that can't be read doesn't count as success.
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  return code == 0;
}

TEST(PerlRenameComparison, PlainTextRulesGiveTheSameNames) {
  if (!fs::exists("/usr/bin/file-rename")) GTEST_SKIP() << "the Perl rename is not installed (scripts/install-deps)";
  struct Case {
    const char* what;
    const char* perl;
    CRenameRule rule;
  };
  std::vector<Case> cases;
  auto add = [&](const char* what, const char* perl, auto set) {
    CRenameRule r;
    set(r);
    cases.push_back({what, perl, r});
  };
  add("text before", "s/^/2024 /", [](CRenameRule& r) { r.SetAddReplace(0, "2024 ", 0, 0, 0, 1, ""); });
  add("text after the name", "s/(\\.[^.]*)$/_kept$1/", [](CRenameRule& r) { r.SetAddReplace(0, "_kept", 0, 0, 1, 1, ""); });
  add("text at a position", "s/^(.{3})/$1-/", [](CRenameRule& r) { r.SetAddReplace(0, "-", 0, 0, 2, 3, ""); });
  add("first match replaced", "s/foo/bar/", [](CRenameRule& r) { r.SetAddReplace(0, "foo", 0, 0, 3, 1, "bar"); });
  add("name in upper case", "s/^(.*)(\\.[^.]*)$/\\U$1\\E$2/", [](CRenameRule& r) { r.SetCase(2, 0); });
  add("extension in lower case", "s/(\\.[^.]*)$/\\L$1/", [](CRenameRule& r) { r.SetCase(0, 2); });
  // "our" makes $n a package variable, so the count runs on from file to file: "beach foo.jpg"
  // becomes "Img001.jpg" and "Dinner.PNG" becomes "Img002.PNG".
  add("numbered", "our $n; s/^.*(\\.[^.]*)$/sprintf(\"Img%03d%s\", ++$n, $1)/e",
      [](CRenameRule& r) { r.SetNameNumber(1, 3, "Img", 1, ""); });
  // Drops the two characters before the last one of the stem: "beach foo.jpg" becomes "beach
  // o.jpg" and "zoo.tif" becomes "o.tif".
  add("cut from the end", "s/^(.*).{2}(.{1})(\\.[^.]*)$/$1$2$3/", [](CRenameRule& r) { r.SetCrop(2, 0, 1, 1); });
  for (const Case& c : cases) {
    const fs::path ours = vmbtest::MakeScratchDir("ours"), theirs = vmbtest::MakeScratchDir("perl");
    for (const std::string& n : kNames) {
      vmbtest::WriteFile(ours / n, n);
      vmbtest::WriteFile(theirs / n, n);
    }
    renamertest::Host host;
    renamertest::FakeMetadata meta;
    CRenameSession session(host, meta);
    for (size_t i = 0; i < kNames.size(); ++i) session.AddPath((ours / kNames[i]).string(), i);
    ASSERT_TRUE(session.AddRule(c.rule)) << c.what;
    ASSERT_TRUE(session.CheckNameClashes()) << c.what;
    session.RenameFilesOnDisk();
    ASSERT_TRUE(RunPerlRename(theirs, c.perl)) << c.what;
    EXPECT_EQ(Listing(ours), Listing(theirs)) << c.what;
    EXPECT_TRUE(host.problems.empty()) << c.what;
  }
}

}  // namespace
