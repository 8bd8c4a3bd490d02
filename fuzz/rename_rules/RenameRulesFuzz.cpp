// Feeds arbitrary bytes to the rule file reader: the rules read are applied
// to a list of three files (their names changed in memory only), described,
// and saved again.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "platform/KnownFolders.h"
#include "renamer/RenameSession.h"

namespace fs = std::filesystem;

namespace {

// Stands in for the user: each problem gets the same answer and warnings are dropped, so a run
// never waits for input.
struct Host : renamer::IRenameHost {
  std::string Text(UINT) override { return "%s %s %s %d"; }
  int Problem(const std::string&, const std::string&) override { return 1; }  // skip
  void Warn(const std::string&, const std::string&) override {}
};

// Gives the same metadata for every file, since the listed files hold no pictures; the resulting
// names then vary only with the rule bytes.
struct NoMetadata : renamer::IRenameMetadata {
  bool HasExif(const std::string&) override { return true; }
  bool ShotDate(const std::string&, std::time_t& when) override {
    when = 1620284889;
    return true;
  }
  bool ExifField(const std::string&, int32_t, std::string& value) override {
    value = "1/250";
    return true;
  }
  bool PixelSize(const std::string&, int32_t& w, int32_t& h) override {
    w = 640;
    h = 480;
    return true;
  }
};

// The static initializer makes the folder and its three small files once per process; the process
// id in the name keeps parallel fuzzers apart.
const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    std::error_code ec;
    fs::path root = platform::PrivateTempRoot(ec);
    if (root.empty()) root = fs::temp_directory_path();
    const fs::path dir = root / ("rename-rules-fuzz-" + std::to_string(getpid()));
    fs::create_directories(dir, ec);
    for (const char* n : {"IMG_0001.jpg", "holiday photo.JPG", "x"}) std::ofstream(dir / n) << n;
    return dir;
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fs::path& dir = WorkFolder();
  const fs::path rules = dir / "rules.aur";
  // The temporary stream closes at the end of this statement, so the bytes are on file before the
  // session opens it; truncation drops the tail of a longer earlier input.
  std::ofstream(rules, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
  Host host;
  NoMetadata meta;
  renamer::CRenameSession session(host, meta);
  size_t i = 0;
  for (const char* n : {"IMG_0001.jpg", "holiday photo.JPG", "x"}) session.AddPath((dir / n).string(), i++);
  // The result is not checked: after a refused file the steps below still run, on whatever rules
  // the session holds.
  session.LoadRuleFile(rules.string());
  for (const auto& r : session.Rules()) (void)session.DescribeRule(r);
  session.CheckNameClashes();
  session.SaveRuleFile((dir / "again.aur").string());
  return 0;
}
