#pragma once
// A stand-in for the desktop's mail handler: an "xdg-email" first on PATH
// that writes the arguments it was started with, one a line, into a file
// the test reads back. PATH is as it was after the stand-in ends.

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "testing/BusyMachine.h"
#include "testing/TestEnvironment.h"

namespace mainframetest {

// Writes its arguments, one a line, into $MAIL_TEST_OUT.
class StandInMail {
 public:
  StandInMail() {
    const std::filesystem::path bin = vmbtest::MakeScratchDir("bin");
    out_ = vmbtest::TempDir() / "mail-args.txt";
    vmbtest::WriteFile(bin / "xdg-email",
                       "#!/bin/sh\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$MAIL_TEST_OUT.part\"\n"
                       "mv \"$MAIL_TEST_OUT.part\" \"$MAIL_TEST_OUT\"\n");
    chmod((bin / "xdg-email").c_str(), 0755);
    path_ = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin.string() + ":" + path_).c_str(), 1);
    setenv("MAIL_TEST_OUT", out_.c_str(), 1);
  }
  ~StandInMail() { setenv("PATH", path_.c_str(), 1); }
  std::vector<std::string> Arguments() const {
    (void)vmbtest::WaitUntil([&] { return std::filesystem::exists(out_); }, "the mail client's arguments");
    std::vector<std::string> lines;
    const std::string text = std::filesystem::exists(out_) ? vmbtest::ReadFile(out_) : std::string();
    size_t start = 0;
    for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
      lines.push_back(text.substr(start, nl - start));
    std::filesystem::remove(out_);
    return lines;
  }

 private:
  std::filesystem::path out_;
  std::string path_;
};

}  // namespace mainframetest
