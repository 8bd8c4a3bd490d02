/*
 * Checks the library's file name and exported entry, then drives kbFindFile with a scripted
 * chooser in place of the dialog. ScriptedFolderChooser installs itself on construction, records
 * the start folder it is given and answers with a preset one. A test therefore sets the answer
 * first, calls the entry, and then reads the start folder and the returned block, which it frees.
 */
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "K32BROWS/k32Brows.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

// The installed lambda holds this object's address, so the destructor removes it before the
// members go. An empty answer plays a cancel.
class ScriptedFolderChooser {
 public:
  ScriptedFolderChooser() {
    k32brows::SetFolderChooser([this](const std::string& s, std::string& chosen) {
      start = s;
      if (answer.empty()) return false;
      chosen = answer;
      return true;
    });
  }
  ~ScriptedFolderChooser() { k32brows::SetFolderChooser({}); }
  std::string start;
  std::string answer;
};

}  // namespace

TEST(K32BROWS, LoadableByItsNameWithTheEntryExported) {
  const fs::path file = K32BROWS_FILE;
  EXPECT_EQ(file.filename(), "libk32Brows.so");
  // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here
  // rather than at a first call.
  void* lib = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(lib, nullptr) << dlerror();
  EXPECT_NE(dlsym(lib, "kbFindFile"), nullptr);
  dlclose(lib);
}

TEST(K32BROWS, ChosenFolderComesBackInACallersBlock) {
  const fs::path dir = vmbtest::MakeScratchDir("pictures");
  const fs::path chosen = vmbtest::MakeScratchDir("chosen");
  ScriptedFolderChooser chooser;
  chooser.answer = chosen.string();

  char path[260] = {};
  dir.string().copy(path, sizeof path - 1);
  HGLOBAL block = reinterpret_cast<HGLOBAL>(0x1);
  ASSERT_EQ(kbFindFile(nullptr, nullptr, nullptr, path, KB_MODE_FOLDER, &block, 0, 1), 1);
  EXPECT_EQ(chooser.start, dir.string());
  ASSERT_NE(block, nullptr);
  EXPECT_STREQ(static_cast<const char*>(block), chosen.c_str());
  std::free(block);

  // A pattern starts at its folder.
  const std::string pattern = (dir / "*.*").string();
  ASSERT_EQ(kbFindFile(nullptr, nullptr, nullptr, pattern.c_str(), KB_MODE_FOLDER_FROM_PATTERN, &block, 1, 1), 1);
  EXPECT_EQ(chooser.start, dir.string());
  std::free(block);
}

TEST(K32BROWS, CancelAndRefusalsHandNothingBack) {
  ScriptedFolderChooser chooser;
  // Starts non-null so that the null check after the cancel proves the entry cleared it.
  HGLOBAL block = reinterpret_cast<HGLOBAL>(0x1);
  EXPECT_EQ(kbFindFile(nullptr, nullptr, nullptr, "/no/such/folder", KB_MODE_FOLDER, &block, 0, 1), 0);
  EXPECT_EQ(block, nullptr);
  EXPECT_EQ(chooser.start, vmbtest::HomeDir().string()) << "a missing start folder starts at home";

  // The chooser agrees this time, but the folder does not exist, so the entry refuses it.
  chooser.answer = (vmbtest::TempDir() / "not-there").string();
  EXPECT_EQ(kbFindFile(nullptr, nullptr, nullptr, "", KB_MODE_FOLDER, &block, 0, 1), 0);
  EXPECT_EQ(block, nullptr);

  // An existing folder, so the two refusals below come from the mode and the null result alone.
  chooser.answer = vmbtest::TempDir().string();
  EXPECT_EQ(kbFindFile(nullptr, nullptr, nullptr, "", 7, &block, 0, 1), 0) << "unknown mode";
  EXPECT_EQ(kbFindFile(nullptr, nullptr, nullptr, "", KB_MODE_FOLDER, nullptr, 0, 1), 0);

  // A start path that fills its 260 bytes without an end is read within them.
  char full[260];
  std::fill(std::begin(full), std::end(full), 'a');
  EXPECT_EQ(kbFindFile(nullptr, nullptr, nullptr, full, KB_MODE_FOLDER, &block, 0, 1), 1);
  std::free(block);
}
