#include "slideshow/SaverInstall.h"

#include <cstddef>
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

// A line of the file without its line end ("\r\n", "\n", a lone "\r" as old
// Mac editors end lines, or none for a last line without one), which is kept
// as it was.
struct Line {
  std::string body;
  std::string eol;
};

std::vector<Line> SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find_first_of("\r\n", start);
    Line line{text.substr(start, end == std::string::npos ? std::string::npos : end - start), ""};
    if (end != std::string::npos)
      line.eol = text.compare(end, 2, "\r\n") == 0 ? "\r\n" : std::string(1, text[end]);
    const size_t eolSize = line.eol.size();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    start = end + eolSize;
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

// The label of an entry ("" when it has none).
std::string LabelOf(std::string entry) {
  entry = Trim(entry);
  if (!entry.empty() && entry[0] == '-') entry = Trim(entry.substr(1));
  if (const size_t colon = entry.find(':'); colon != std::string::npos && entry[0] != '"' &&
                                            entry.find_first_of(" \t'\"/") > colon)
    entry = Trim(entry.substr(colon + 1));
  if (entry.empty() || entry[0] != '"') return {};
  const size_t close = entry.find('"', 1);
  return close == std::string::npos ? std::string() : entry.substr(1, close - 1);
}

// The file name of a command's program (its first word, quoted or not).
std::string ProgramNameOf(const std::string& command) {
  std::string program;
  if (!command.empty() && command[0] == '\'') {
    const size_t close = command.find('\'', 1);
    program = command.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  } else {
    program = command.substr(0, command.find_first_of(" \t"));
  }
  return fs::path(program).filename().string();
}

// Whether `entry` is the program's own: its command, or an entry under the
// program's label that starts the same program from another place (an
// older installation), which the new entry replaces.
bool IsOurs(const std::string& entry, const std::string& label, const std::string& command) {
  const std::string theirs = CommandOf(entry);
  if (theirs == command) return true;
  return LabelOf(entry) == label && !ProgramNameOf(command).empty() &&
         ProgramNameOf(theirs) == ProgramNameOf(command);
}

}  // namespace

std::optional<std::string> SaverCommand(const std::string& program, const std::string& package) {
  for (const std::string* path : {&program, &package})
    if (path->empty() || path->find_first_of("'\\\n\r") != std::string::npos) return std::nullopt;
  return "'" + program + "' -window-id '" + package + "'";
}

std::string WithSaverProgram(const std::string& config, const std::string& label, const std::string& command) {
  std::vector<Line> lines = SplitLines(config);
  const std::string newline = lines.empty() || lines.front().eol.empty() ? "\n" : lines.front().eol;
  const std::string ours = "\t\t\"" + label + "\"  " + command + "  \\n";
  // Only the program's own lines change: an earlier entry of its command
  // goes, the entry is added after the user's, "mode" and "selected" are set.
  // Every other line stays as it was, its line end too.
  // The daemon reads the file as X resources, where a later setting of a
  // name wins: the entry goes into the last list, the one in effect.
  size_t first = lines.size();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (Sets(lines[i].body, "programs")) first = i;
    while (Continues(lines[i].body) && i + 1 < lines.size()) ++i;  // a list's own lines
  }
  size_t kept = 0;  // the user's entries: ours comes after them
  size_t last = first;  // the list's last line once an earlier entry of ours is gone
  if (first < lines.size()) {
    size_t i = first;
    for (bool more = true; more && i < lines.size();) {
      std::string& body = lines[i].body;
      more = Continues(body);
      const size_t valueAt = i == first ? body.find(':') + 1 : 0;
      const size_t valueEnd = more ? body.find_last_of('\\') : body.size();
      // The entries of this line; the last piece is the start of an entry
      // that goes on in the next line, or blank.
      std::vector<std::string> pieces;
      for (size_t at = valueAt;;) {
        const size_t end = body.find("\\n", at);
        if (end == std::string::npos || end >= valueEnd) {
          pieces.push_back(body.substr(at, valueEnd - at));
          break;
        }
        pieces.push_back(body.substr(at, end - at));
        at = end + 2;
      }
      std::string rebuilt = body.substr(0, valueAt);
      bool dropped = false, others = false;
      for (size_t k = 0; k < pieces.size(); ++k) {
        const bool whole = k + 1 < pieces.size() || !more;
        const bool blank = Trim(pieces[k]).empty();
        if (whole && !blank && IsOurs(pieces[k], label, command)) {
          dropped = true;
          continue;
        }
        others = others || !blank;
        if (whole && !blank) ++kept;
        rebuilt += pieces[k] + (k + 1 < pieces.size() ? "\\n" : "");
      }
      if (more) rebuilt += "\\";
      if (dropped && !others && i != first) {
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      if (dropped) body = rebuilt;
      last = i++;
    }
  }
  if (first == lines.size()) {
    // No list yet: one at the end of the file.
    if (!lines.empty() && lines.back().eol.empty()) lines.back().eol = newline;
    lines.push_back({"programs:\t\t\\", newline});
    last = lines.size() - 1;
  } else if (Trim(lines[last].body).empty() && last != first) {
    // The list ends in an empty line: the entry goes before it.
    --last;
  } else if (!Continues(lines[last].body)) {
    std::string& body = lines[last].body;
    const std::string value = Trim(last == first ? body.substr(body.find(':') + 1) : body);
    if (value.empty()) body += "\t\t\\";
    else if (value.size() >= 2 && value.compare(value.size() - 2, 2, "\\n") == 0) body += "\\";
    else body += "  \\n\\";
  }
  if (lines[last].eol.empty()) lines[last].eol = newline;
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(last + 1), Line{ours, newline});

  bool mode = false, selected = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i >= first && i <= last + 1) continue;  // the list itself
    if (Sets(lines[i].body, "mode")) {
      lines[i].body = "mode:\t\tone";
      mode = true;
    } else if (Sets(lines[i].body, "selected")) {
      lines[i].body = "selected:\t" + std::to_string(kept);
      selected = true;
    }
  }
  // Settings the file lacks go before the list.
  std::vector<Line> missing;
  if (!mode) missing.push_back({"mode:\t\tone", newline});
  if (!selected) missing.push_back({"selected:\t" + std::to_string(kept), newline});
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(first), missing.begin(), missing.end());

  std::string out;
  for (const Line& line : lines) out += line.body + line.eol;
  return out;
}

bool HasSaverDaemon() { return !platform::FindProgram(kDaemon).empty(); }

bool InstallSaverProgram(const std::string& label, const std::string& command) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return false;
  fs::path file = fs::path(home) / kConfigName;
  std::string config;
  std::error_code ec;
  // A link is written through: the file it names is the user's.
  if (fs::is_symlink(file, ec)) file = fs::weakly_canonical(file, ec);
  if (fs::exists(fs::symlink_status(file, ec)) && !platform::ReadWholeFile(file, config, ec, kMaxConfig)) return false;
  return platform::WriteFileAtomic(file, WithSaverProgram(config, label, command), ec);
}

}  // namespace slideshow
