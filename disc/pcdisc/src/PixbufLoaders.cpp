#include "pcdisc/PixbufLoaders.h"

#include <sstream>
#include <system_error>

#include "pcdisc/ElfNeeds.h"
#include "platform/AtomicFile.h"

namespace pcdisc {
namespace {

// The loader list beside the modules, in the library folders.
constexpr char kSystemLoaderFolder[] = "gdk-pixbuf-2.0/2.10.0";
constexpr char kSystemLoaderList[] = "loaders.cache";
// A loader list is a few kilobytes; more is no loader list.
constexpr size_t kMaxListBytes = 1u << 20;

bool IsRegular(const std::filesystem::path& file) {
  std::error_code ec;
  return std::filesystem::is_regular_file(file, ec);
}

// A module's line: its absolute path in quotes, and nothing else.
bool ModulePath(const std::string& line, std::filesystem::path& path) {
  if (line.size() < 4 || line.front() != '"' || line.back() != '"' || line[1] != '/') return false;
  const std::string inner = line.substr(1, line.size() - 2);
  if (inner.find_first_of("\"\\") != std::string::npos) return false;
  path = inner;
  return path.extension() == ".so";
}

}  // namespace

PixbufLoaderSet RewritePixbufLoaderList(const std::string& systemList, const std::string& discFolder,
                                        bool (*exists)(const std::filesystem::path&)) {
  // The list is entries parted by blank lines, each opening with its
  // module's path; the lines after it (the format, its types and the
  // patterns that recognise its files) may start with "/ as well (the C
  // comment of an XBM or XPM file), so only an entry's first line is its
  // path. Comments may stand anywhere.
  PixbufLoaderSet set;
  std::istringstream in(systemList);
  std::string line;
  bool keep = true;         // the header's comments, and each kept module's entry
  bool entryStart = true;   // the next line that is not blank or a comment opens an entry
  while (std::getline(in, line)) {
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) {  // the end of an entry
      if (keep || entryStart) set.list += "\n";
      keep = entryStart = true;
      continue;
    }
    if (line[first] == '#') {
      if (keep) set.list += line + "\n";
      continue;
    }
    if (!entryStart) {
      if (keep) set.list += line + "\n";
      continue;
    }
    entryStart = false;
    std::filesystem::path module;
    keep = ModulePath(line, module) && exists(module);
    if (keep) {
      set.modules.push_back(module);
      set.list += "\"" + discFolder + "/" + module.filename().string() + "\"\n";
    }
  }
  if (set.modules.empty()) set.list.clear();
  return set;
}

PixbufLoaderSet SystemPixbufLoaders(const std::string& discFolder) {
  const std::filesystem::path list = FindSystemLibrary(kSystemLoaderList, kSystemLoaderFolder);
  std::string text;
  std::error_code ec;
  if (list.empty() || !platform::ReadWholeFile(list, text, ec, kMaxListBytes)) return {};
  return RewritePixbufLoaderList(text, discFolder, IsRegular);
}

}  // namespace pcdisc
