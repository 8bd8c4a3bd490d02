#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "TestHelpers.h"
#include "platform/CommandLine.h"
#include "platform/Process.h"
#include "testing/BusyMachine.h"

namespace fs = std::filesystem;

namespace {

using Words = std::vector<std::string>;

TEST(CommandLine, SplitsByTheWindowsRuntimeRules) {
  const struct {
    const char* line;
    Words words;
  } cases[] = {
      {"", {}},
      {"   ", {}},
      {"prog", {"prog"}},
      {"\"/opt/My Apps/pano\" /VM /N \"/tmp/list 1.txt\"",
       {"/opt/My Apps/pano", "/VM", "/N", "/tmp/list 1.txt"}},
      {"  prog\ta  b ", {"prog", "a", "b"}},
      {"C:\\dir\\prog.exe x", {"C:\\dir\\prog.exe", "x"}},  // no escapes in the program
      {"p a\\\\\\\"b", {"p", "a\\\"b"}},                   // 3 backslashes + quote
      {"p \"a\\\\\" b", {"p", "a\\", "b"}},                // 2 backslashes + quote
      {"p a\\b\\\\c", {"p", "a\\b\\\\c"}},                 // backslashes alone stay
      {"p \"say \"\"hi\"\"\"", {"p", "say \"hi\""}},
      {"p \"\"", {"p", ""}},
      {"p a\"b c\"d", {"p", "ab cd"}},
      {"p \"unterminated group", {"p", "unterminated group"}},
      {"p $(id) ;ls `x` 'q'", {"p", "$(id)", ";ls", "`x`", "'q'"}},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.words) << c.line;
}

TEST(CommandLine, WinExecStartsWithoutShellAndReportsMissingPrograms) {
  const fs::path out = vmbtest::MakeScratchDir() / "args";
  // The script reaches sh as: printf '%s\0' "$@" > "$0"
  const std::string line = "sh -c \"printf '%s\\0' \\\"$@\\\" > \\\"$0\\\"\" \"" + out.string() +
                           "\" \"a b\" $(id) ;x";
  EXPECT_GT(WinExec(line.c_str(), 1), 31u);
  // sh takes the first word after the script as $0, here the output file, and the other three as
  // "$@". A shell in between would have replaced $(id) with its output and cut the line at the
  // semicolon.
  EXPECT_EQ(proctest::WaitForWords(out, 3), (Words{"a b", "$(id)", ";x"}));

  EXPECT_EQ(WinExec("/nonexistent/editor \"a.jpg\"", 1), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec("", 1), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(WinExec(nullptr, 1), ERROR_FILE_NOT_FOUND);
}

TEST(CommandLine, CreateProcessGivesWaitableHandlesAndUsesTheFolder) {
  const fs::path folder = vmbtest::MakeScratchDir("editor folder");
  STARTUPINFO si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string line;
  // The 7 after the script becomes $0, so the script ends with exit code 7.
  line = "sh -c \"pwd > here; exit $0\" 7";
  ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            folder.c_str(), &si, &pi));
  EXPECT_NE(pi.dwProcessId, 0u);
  EXPECT_EQ(WaitForSingleObject(pi.hThread, vmbtest::kBusyMachineLimitMs), WAIT_OBJECT_0);
  // The wait on the thread handle has already recorded the end in the shared object, so a zero
  // timeout is enough.
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 0), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeProcess(pi.hProcess, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(pi.hThread));
  EXPECT_TRUE(CloseHandle(pi.hProcess));
  // canonical resolves symbolic links in the scratch path, to match what pwd prints.
  EXPECT_EQ(vmbtest::ReadFile(folder / "here"), fs::canonical(folder).string() + "\n");

  line = "whatever";
  // The application name takes the place of "whatever", so the error is about the missing file.
  EXPECT_FALSE(CreateProcess("/nonexistent/app", line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             nullptr, &si, &pi));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // pi still held the closed handles from the first call; null shows that a failing call clears
  // them.
  EXPECT_EQ(pi.hProcess, nullptr);
}

TEST(CommandLine, ShellExecuteOpensDocumentsOnly) {
  const fs::path log = proctest::InstallFakeOpener();
  const fs::path doc = vmbtest::MakeScratchDir() / "help file.chm";
  vmbtest::WriteFile(doc, "x");
  // The HINSTANCE carries a plain number, so it is turned back into an integer for comparing.
  auto result = [](HINSTANCE h) { return reinterpret_cast<INT_PTR>(h); };

  EXPECT_GT(result(ShellExecute(nullptr, "open", doc.c_str(), "--ignored", nullptr, 1)), 32);
  EXPECT_GT(result(ShellExecute(nullptr, nullptr, "https://example.com/?a=1&b", nullptr, nullptr, 1)),
            32);
  // The two openers run side by side, so either may write first.
  Words opened = proctest::WaitForWords(log, 2);
  std::sort(opened.begin(), opened.end());
  // Exactly two words arrived, so "--ignored" was not passed on and the "&" did not split the
  // address.
  EXPECT_EQ(opened, (Words{doc.string(), "https://example.com/?a=1&b"}));

  // The document exists, so this failure comes from the verb alone.
  EXPECT_EQ(result(ShellExecute(nullptr, "edit", doc.c_str(), nullptr, nullptr, 1)), SE_ERR_NOASSOC);
  EXPECT_EQ(result(ShellExecute(nullptr, "open", "/nonexistent/file.jpg", nullptr, nullptr, 1)),
            SE_ERR_FNF);
  EXPECT_EQ(result(ShellExecute(nullptr, "open", "", nullptr, nullptr, 1)), SE_ERR_FNF);
}

}  // namespace
