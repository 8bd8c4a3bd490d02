#pragma once
// Helpers shared by the process tests.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"

namespace proctest {

// Splits bytes written as "%s\0" per argument.
inline std::vector<std::string> SplitAtZeros(const std::string& bytes) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\0') {
      parts.push_back(bytes.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Puts a stand-in xdg-open first in $PATH for the rest of the test; it
// appends its arguments to the returned log file.
inline std::filesystem::path InstallFakeOpener() {
  const std::filesystem::path bin = vmbtest::MakeScratchDir("bin");
  const std::filesystem::path log = bin / "log";
  vmbtest::WriteFile(bin / "xdg-open",
                     "#!/bin/sh\nprintf '%s\\0' \"$@\" >> '" + log.string() + "'\n");
  std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  ::setenv("PATH", (bin.string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);
  return log;
}

// Waits (up to 10 s) until `file` holds `parts` zero-terminated words.
inline std::vector<std::string> WaitForWords(const std::filesystem::path& file, size_t parts) {
  std::vector<std::string> words;
  (void)vmbtest::WaitUntil(  // the caller checks the words
      [&] {
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) words = SplitAtZeros(vmbtest::ReadFile(file));
        if (words.size() >= parts) return true;
        ::usleep(10000);
        return false;
      },
      "the helper's words");
  return words;
}

}  // namespace proctest
