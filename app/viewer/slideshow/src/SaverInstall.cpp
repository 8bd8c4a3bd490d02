#include "slideshow/SaverInstall.h"

#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace slideshow {

namespace {

constexpr char kDaemon[] = "xscreensaver";
constexpr char kConfigName[] = ".xscreensaver";
constexpr uint64_t kMaxConfig = 4u << 20;

std::string Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Whether `line` sets the resource `name` ("name:" after blanks).
bool Sets(const std::string& line, std::string_view name) {
  const size_t first = line.find_first_not_of(" \t");
  return first != std::string::npos && line.compare(first, name.size(), name) == 0 &&
         line.size() > first + name.size() && line[first + name.size()] == ':';
}

// A value continues on the next line while its line ends in a backslash.
bool Continues(const std::string& line) {
  const std::string t = Trim(line);
  return !t.empty() && t.back() == '\\';
}

// The command of an entry: without its "-" (disabled), its visual and its
// quoted label.
std::string CommandOf(std::string entry) {
  entry = Trim(entry);
  if (!entry.empty() && entry[0] == '-') entry = Trim(entry.substr(1));
  if (const size_t colon = entry.find(':'); colon != std::string::npos && entry[0] != '"' &&
                                            entry.find_first_of(" \t'\"/") > colon)
    entry = Trim(entry.substr(colon + 1));
  if (!entry.empty() && entry[0] == '"') {
    const size_t close = entry.find('"', 1);
    entry = close == std::string::npos ? std::string() : Trim(entry.substr(close + 1));
  }
  return entry;
}

}  // namespace

std::optional<std::string> SaverCommand(const std::string& program, const std::string& package) {
  for (const std::string* path : {&program, &package})
    if (path->empty() || path->find_first_of("'\\\n\r") != std::string::npos) return std::nullopt;
  return "'" + program + "' -window-id '" + package + "'";
}

std::string WithSaverProgram(const std::string& config, const std::string& label, const std::string& command) {
  std::vector<std::string> before, after, entries;
  bool found = false;
  const std::vector<std::string> lines = SplitLines(config);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (found || !Sets(lines[i], "programs")) {
      (found ? after : before).push_back(lines[i]);
      continue;
    }
    found = true;
    // The whole value, its continuation lines joined; entries end at "\n".
    std::string value = lines[i].substr(lines[i].find(':') + 1);
    while (Continues(value) && i + 1 < lines.size()) {
      value = value.substr(0, value.find_last_of('\\'));
      value += lines[++i];
    }
    if (Continues(value)) value = value.substr(0, value.find_last_of('\\'));
    size_t start = 0;
    while (start <= value.size()) {
      const size_t end = value.find("\\n", start);
      std::string entry = Trim(value.substr(start, end == std::string::npos ? std::string::npos : end - start));
      if (!entry.empty() && CommandOf(entry) != command) entries.push_back(std::move(entry));
      if (end == std::string::npos) break;
      start = end + 2;
    }
  }
  entries.push_back("\"" + label + "\"  " + command);

  std::string out;
  bool mode = false, selected = false;
  const auto putSettings = [&](const std::vector<std::string>& part) {
    for (const std::string& line : part) {
      if (Sets(line, "mode")) {
        out += "mode:\t\tone\n";
        mode = true;
      } else if (Sets(line, "selected")) {
        out += "selected:\t" + std::to_string(entries.size() - 1) + "\n";
        selected = true;
      } else {
        out += line + "\n";
      }
    }
  };
  putSettings(before);
  if (!mode) out += "mode:\t\tone\n";
  if (!selected) out += "selected:\t" + std::to_string(entries.size() - 1) + "\n";
  out += "programs:\t\t\\\n";
  for (size_t k = 0; k < entries.size(); ++k)
    out += "\t\t" + entries[k] + (k + 1 < entries.size() ? "  \\n\\\n" : "  \\n\n");
  putSettings(after);
  return out;
}

bool HasSaverDaemon() { return !platform::FindProgram(kDaemon).empty(); }

bool InstallSaverProgram(const std::string& label, const std::string& command) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return false;
  const fs::path file = fs::path(home) / kConfigName;
  std::string config;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(file, ec)) && !platform::ReadWholeFile(file, config, ec, kMaxConfig)) return false;
  return platform::WriteFileAtomic(file, WithSaverProgram(config, label, command), ec);
}

}  // namespace slideshow
