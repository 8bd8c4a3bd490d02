/*
 * Tests CheckDestOptions against a fake environment, so no real folder, drive or message box is
 * involved. FakeEnv answers from sets and flags that a test fills in beforehand, and records
 * questions, creations and refreshes for checking afterwards. The table covers the outcome of each
 * rule and which one wins when several apply; the two tests after it look at the side effects of
 * creating folders and at the pending error flag.
 */
#include <gtest/gtest.h>

#include <set>

#include "appcommon/DestOptions.h"
#include "platform/Paths.h"

using namespace appcommon;

namespace {

class FakeEnv : public IDestEnvironment {
 public:
  std::set<std::string> folders;
  std::set<std::string> readOnly;
  bool driveOk = true;
  bool answerYes = true;
  bool createFails = false;
  std::vector<std::string> asked, created, refreshed;

  bool IsFolder(const std::string& p) override {
    // Folders are listed without a trailing separator, and a query may carry one. The root counts
    // as a folder without being listed.
    return folders.count(platform::RemoveTrailingSeparator(p)) > 0 || p == "/";
  }
  // Matches the exact text, so neither a trailing separator nor a read-only parent makes a path
  // read-only.
  bool IsReadOnly(const std::string& p) override { return readOnly.count(p) > 0; }
  bool CheckDestinationDrive(const std::string&) override { return driveOk; }
  bool CreateDirectory(const std::string& p) override {
    // A failed attempt leaves no trace in created or folders.
    if (createFails) return false;
    created.push_back(p);
    // The new folder exists from now on, so a later IsFolder call sees it, as it would on a real
    // file system.
    folders.insert(p);
    return true;
  }
  bool AskYesNo(UINT id, const std::string& arg) override {
    // Keeps the argument only; the text id is not recorded.
    asked.push_back(arg);
    return answerYes;
  }
  void RefreshFolderTree(const std::string& parent) override { refreshed.push_back(parent); }
};

}  // namespace

TEST(DestOptions, RulesInTheirOrder) {
  // One row is one call with its expected result. Mode, prefix, suffix and folder are the inputs,
  // and setup may change the environment just before the call.
  struct Case {
    const char* what;
    int mode;
    const char* prefix;
    const char* suffix;
    const char* folder;
    std::function<void(FakeEnv&)> setup;
    bool accepted;
    UINT text;
    DestField field;
    // Null means that the argument is not compared, as in the row for the failing drive.
    const char* stored;  // accepted folder, or the argument of the refusal
  } cases[] = {
      {"mode 0 takes any folder text", 0, "p_", "_s", "::bad::", {}, true, 0, DestField::None, "::bad::"},
      {"mode 2 takes any folder text", 2, "", "", "", {}, true, 0, DestField::None, ""},
      {"a colon in the prefix is refused before the folder", 1, "a:b", "", "::bad::", {}, false,
       kDestBadPrefixText, DestField::Prefix, ""},
      {"a bar in the suffix", 0, "", "x|y", "", {}, false, kDestBadSuffixText, DestField::Suffix, ""},
      {"an existing folder gets its separator", 1, "", "", "/dest", {}, true, 0, DestField::None,
       "/dest/"},
      {"quotes and blanks are cleaned first", 1, "", "", "  \"/dest/sub\" ", {}, true, 0,
       DestField::None, "/dest/sub/"},
      {"an invalid path", 1, "", "", "/dest/a*b", {}, false, kDestBadPathText, DestField::Folder,
       "/dest/a*b"},
      {"a failing drive", 1, "", "", "/dest", [](FakeEnv& e) { e.driveOk = false; }, false,
       kDestBadDriveText, DestField::Folder, nullptr},
      {"a read-only destination", 1, "", "", "/dest/ro", {}, false, kDestReadOnlyText,
       DestField::Folder, "/dest/ro"},
      {"a missing folder is made after Yes", 1, "", "", "/dest/new/deeper", {}, true, 0,
       DestField::None, "/dest/new/deeper/"},
      {"No leaves it refused without a text", 1, "", "", "/dest/new",
       [](FakeEnv& e) { e.answerYes = false; }, false, 0, DestField::Folder, ""},
      {"a folder that cannot be made", 1, "", "", "/dest/new",
       [](FakeEnv& e) { e.createFails = true; }, false, kDestCreateFailedText, DestField::Folder,
       "/dest/new"},
  };
  for (const auto& c : cases) {
    // A fresh environment for each row, so folders made or answers changed in one do not affect
    // the next.
    FakeEnv env;
    env.folders = {"/dest", "/dest/sub", "/dest/ro"};
    // This folder exists as well, so its row is refused for being read-only and not for being
    // missing.
    env.readOnly = {"/dest/ro"};
    // Runs after the defaults so that it can override them; rows with {} hold an empty function,
    // which must not be called.
    if (c.setup) c.setup(env);
    const DestCheck r = CheckDestOptions(c.mode, c.prefix, c.suffix, c.folder, env);
    // These checks do not stop the loop, and the row's description in the message tells which one
    // failed.
    EXPECT_EQ(r.accepted, c.accepted) << c.what;
    EXPECT_EQ(r.textId, c.text) << c.what;
    EXPECT_EQ(r.field, c.field) << c.what;
    if (c.stored) {
      // The expected text is compared with folder on acceptance and with argument on refusal.
      EXPECT_EQ(c.accepted ? r.folder : r.argument, c.stored) << c.what;
    }
  }
}

TEST(DestOptions, CreatingAMissingFolderAsksOnceAndRefreshesItsParent) {
  FakeEnv env;
  env.folders = {"/dest"};
  // Two levels are missing below /dest. One question names the full path, two folders are then
  // made from the top down, and the refresh goes to /dest, the nearest folder that already
  // existed.
  const DestCheck r = CheckDestOptions(1, "", "", "/dest/a/b", env);
  ASSERT_TRUE(r.accepted);
  EXPECT_EQ(env.asked, std::vector<std::string>{"/dest/a/b"});
  EXPECT_EQ(env.created, (std::vector<std::string>{"/dest/a", "/dest/a/b"}));
  EXPECT_EQ(env.refreshed, std::vector<std::string>{"/dest"});
  // folderText has no closing separator, unlike the folder value in the table above.
  EXPECT_EQ(r.folderText, "/dest/a/b");
}

TEST(DestOptions, RefusalsThatShowThePendingError) {
  FakeEnv env;
  env.folders = {"/dest"};
  env.readOnly = {"/dest"};
  // A read-only destination and an invalid path set the flag; a failed creation does not.
  EXPECT_TRUE(CheckDestOptions(1, "", "", "/dest", env).withPendingError);
  EXPECT_TRUE(CheckDestOptions(1, "", "", "rel\"*", env).withPendingError);
  env.createFails = true;
  // "/dest/x" is not itself in readOnly, so the fake does not report it as read-only even though
  // its parent is listed.
  EXPECT_FALSE(CheckDestOptions(1, "", "", "/dest/x", env).withPendingError);
}
