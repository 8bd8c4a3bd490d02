#pragma once
// Every test runs in a fresh, private world: $HOME, the XDG folders, $TMPDIR
// and the runtime folder point into a new temporary folder that is removed
// after the test. No test ever reads or writes the user's real settings, and
// none reaches the machine's cameras or sound cards.

#include <filesystem>
#include <gtest/gtest.h>

namespace vmbtest {

// The root of the current test's private world (valid between a test's start
// and its end).
const std::filesystem::path& TestRoot();

// Folders inside the private world.
std::filesystem::path HomeDir();
std::filesystem::path TempDir();      // $TMPDIR
std::filesystem::path RuntimeDir();   // $XDG_RUNTIME_DIR
std::filesystem::path ConfigDir();    // $XDG_CONFIG_HOME

// A fresh, empty scratch folder under $TMPDIR, unique within the test.
std::filesystem::path MakeScratchDir(const std::string& hint = "scratch");

// Sets the environment of a fresh private world under `root` (made if
// missing). Used by the listener before each test; exposed so that child
// processes of a test can be pointed at the same world.
void SetUpPrivateWorld(const std::filesystem::path& root);

// Registers the listener that makes a private world for every test. The test
// mains call it; a program with its own main must call it after
// testing::InitGoogleTest.
void InstallPrivateWorldListener();

// Path of the test program itself (for tests that start a copy of themselves
// as a second process).
std::filesystem::path SelfExe();

// Writes bytes to a file, making its folders; fails the test on error.
void WriteFile(const std::filesystem::path& p, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& p);

}  // namespace vmbtest
