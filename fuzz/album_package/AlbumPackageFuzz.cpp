// Feeds arbitrary bytes to the unpacking program's reader as a whole
// package: the trailer is looked for, and a cabinet it names is unpacked
// into a private folder. Whatever comes out must be bare files inside that
// folder.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "cabpack/Package.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fs::path root = [] {
    std::string dir = (fs::temp_directory_path() / "album-package-fuzz-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    return fs::path(dir);
  }();
  const std::span<const uint8_t> cab = cabpack::FindCabinet({data, size});
  // A cabinet without the trailer is tried too, so the reader sees both.
  const std::span<const uint8_t> input = cab.empty() ? std::span<const uint8_t>(data, size) : cab;
  const fs::path out = root / "out";
  std::error_code ec;
  fs::remove_all(out, ec);
  fs::create_directory(out, ec);
  std::vector<std::string> names;
  std::string error;
  if (cabpack::ExtractCabinet(input, out.string(), &names, error)) {
    for (const std::string& n : names) {
      if (!cabpack::IsSafeEntryName(n)) std::abort();
      if (!fs::exists(fs::symlink_status(out / n))) std::abort();
    }
  }
  for (const auto& e : fs::directory_iterator(out, ec))
    if (!e.is_regular_file()) std::abort();  // no folder, link or leftover work folder
  return 0;
}
