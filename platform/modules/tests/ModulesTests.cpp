/*
 * Exercises the Win32-style module calls against two real libraries, chiefly a test module whose
 * VmbTestAdd export adds two numbers and whose DllMain logs to an environment variable. The tests
 * share one process, and with it the loader's reference counts, the last error and the
 * environment. A test that loads the module therefore releases it again: the start-up test can
 * only see its first "A" if nothing still holds the module. Failure checks read the last error
 * straight after the call that should have set it.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/Modules.h"
#include "testing/TestEnvironment.h"

namespace fs = std::filesystem;

namespace {

using AddFn = int (*)(int, int);

int CallAdd(HMODULE m) {
  // A missing export gives -1, so a comparison with 5 (2 + 3) fails cleanly instead of calling
  // through a null pointer.
  auto add = reinterpret_cast<AddFn>(GetProcAddress(m, "VmbTestAdd"));
  return add ? add(2, 3) : -1;
}

TEST(Modules, SystemNamesAndPluginPathsLoad) {
  // Kept in a named string because the table below stores its c_str(), which must stay valid for
  // the whole loop.
  const std::string plugin = (vmbtest::SelfExe().parent_path() / "plugin" / "modtest.kpi").string();
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"VmbModTest", "libVmbModTest.so"},     {"VmbModTest.dll", "libVmbModTest.so"},
      {"VMBMODTEST.DLL", "libVmbModTest.so"}, {"plugin/modtest.kpi", "modtest.kpi"},
      {"plugin\\ModTest.KPI", "modtest.kpi"}, {plugin.c_str(), "modtest.kpi"},
  };
  for (const auto& c : cases) {
    HMODULE m = LoadLibrary(c.name);
    ASSERT_NE(m, nullptr) << c.name << ": " << platform::LastModuleErrorText();
    EXPECT_EQ(CallAdd(m), 5) << c.name;
    char path[MAX_PATH];
    const DWORD n = GetModuleFileName(m, path, sizeof path);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(fs::path(path).filename(), c.file);
    // Looking the module up by the same spelling must give the handle that the load returned.
    EXPECT_EQ(GetModuleHandle(c.name), m);
    // Releasing in each pass keeps the counts balanced, as several spellings name the same file.
    EXPECT_TRUE(FreeLibrary(m));
  }
}

TEST(Modules, MissingModulesAndSymbolsFailWithTheirCodes) {
  const fs::path bad = vmbtest::MakeScratchDir() / "bad.kpi";
  // This file exists but is no library; it must fail with the same code as a file that is absent.
  vmbtest::WriteFile(bad, "not a shared object");
  for (const std::string& name :
       {std::string("NoSuchModule"), std::string("plugin/none.kpi"), bad.string()}) {
    // Cleared so that a code left by the previous pass cannot satisfy the check below.
    SetLastError(0);
    EXPECT_EQ(LoadLibrary(name.c_str()), nullptr) << name;
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << name;
    EXPECT_FALSE(platform::LastModuleErrorText().empty());
  }

  HMODULE m = LoadLibrary("VmbModTest");
  ASSERT_NE(m, nullptr);
  // "getenv" is reachable through the module's C library, but not its export.
  for (const char* symbol : {"NoSuchExport", "getenv", ""}) {
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(m, symbol), nullptr) << symbol;
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND) << symbol;
  }
  // The failed lookups must leave the handle usable for a real export.
  EXPECT_NE(GetProcAddress(m, "VmbTestName"), nullptr);
  FreeLibrary(m);
}

TEST(Modules, ReferencesAreCountedAndForgedHandlesRefused) {
  HMODULE a = LoadLibrary("VmbModTest");
  HMODULE b = LoadLibrary("VmbModTest.dll");
  ASSERT_NE(a, nullptr);
  // Both spellings give one handle, now with two references.
  EXPECT_EQ(a, b);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(CallAdd(b), 5);  // still loaded by the second reference
  EXPECT_TRUE(FreeLibrary(b));
  // The count went 2, 1, 0, so a third release finds a handle that is no longer valid.
  EXPECT_FALSE(FreeLibrary(b));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(GetModuleHandle("VmbModTest"), nullptr);  // unloaded

  int local = 0;
  // A non-null address that no load ever returned, to show that handles are checked against the
  // known ones and not just for null.
  HMODULE forged = reinterpret_cast<HMODULE>(&local);
  EXPECT_EQ(GetProcAddress(forged, "VmbTestAdd"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(FreeLibrary(forged));
  EXPECT_FALSE(FreeLibrary(nullptr));
}

// A module's start-up entry runs once when it is first loaded and once more
// when the last reference goes; a refusing start-up fails the load.
TEST(Modules, StartUpEntryRunsOnceAndCanRefuseTheLoad) {
  // DllMain only tests whether this variable exists, so one inherited from the environment would
  // refuse the first load.
  unsetenv("VMB_TEST_REFUSE_START");
  // DllMain appends to the old value, so the log has to start empty.
  setenv("VMB_TEST_MODULE_EVENTS", "", 1);
  HMODULE a = LoadLibrary("VmbModTest");
  ASSERT_NE(a, nullptr);
  HMODULE b = LoadLibrary("VmbModTest.dll");
  ASSERT_EQ(a, b);
  EXPECT_STREQ(std::getenv("VMB_TEST_MODULE_EVENTS"), "A");
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_STREQ(std::getenv("VMB_TEST_MODULE_EVENTS"), "A");
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_STREQ(std::getenv("VMB_TEST_MODULE_EVENTS"), "AD");

  setenv("VMB_TEST_REFUSE_START", "1", 1);
  setenv("VMB_TEST_MODULE_EVENTS", "", 1);
  SetLastError(0);
  // DllMain writes its "A" before it returns 0, so even the refused load leaves a trace in the
  // log.
  EXPECT_EQ(LoadLibrary("VmbModTest"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  EXPECT_FALSE(platform::LastModuleErrorText().empty());
  EXPECT_STREQ(std::getenv("VMB_TEST_MODULE_EVENTS"), "A");  // no shut-down for a refused start
  unsetenv("VMB_TEST_REFUSE_START");
  // The next load starts it afresh.
  HMODULE c = LoadLibrary("VmbModTest");
  ASSERT_NE(c, nullptr);
  // The log was not reset after the refusal: one "A" comes from the refused load and one from this
  // load.
  EXPECT_STREQ(std::getenv("VMB_TEST_MODULE_EVENTS"), "AA");
  EXPECT_TRUE(FreeLibrary(c));
  unsetenv("VMB_TEST_MODULE_EVENTS");
}

TEST(Modules, ProgramFileNameAndShortBuffers) {
  char path[MAX_PATH];
  // A null module stands for the running program.
  const DWORD n = GetModuleFileName(nullptr, path, sizeof path);
  ASSERT_GT(n, 0u);
  EXPECT_EQ(fs::path(path), vmbtest::SelfExe());
  EXPECT_NE(GetModuleHandle(nullptr), nullptr);

  char tiny[5];
  // Five bytes hold four characters and the zero. The cut is reported by a result equal to the
  // buffer size together with the error code, and the text is still terminated.
  EXPECT_EQ(GetModuleFileName(nullptr, tiny, sizeof tiny), sizeof tiny);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(tiny), std::string(path).substr(0, 4));
}

}  // namespace

namespace {
TEST(Modules, PathOfTheModuleHoldingAnAddress) {
  HMODULE m = LoadLibrary("VmbModTest");
  ASSERT_NE(m, nullptr);
  // The address of an exported function lies inside the library's image, which is enough to find
  // its file.
  const auto add = GetProcAddress(m, "VmbTestAdd");
  EXPECT_EQ(platform::ModulePathOfAddress(reinterpret_cast<const void*>(add)).filename(),
            "libVmbModTest.so");
  EXPECT_EQ(platform::ModulePathOfAddress(nullptr), fs::path());
  FreeLibrary(m);
}
}  // namespace
