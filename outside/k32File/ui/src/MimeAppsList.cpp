#include "MimeAppsList.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace k32assoc {

namespace {

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const size_t last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// A list of desktop ids as the file writes it: "a.desktop;b.desktop;".
std::vector<std::string> SplitIds(std::string_view value) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (start <= value.size()) {
    const size_t end = value.find(';', start);
    const std::string_view id = Trim(value.substr(start, end == std::string_view::npos ? std::string_view::npos
                                                                                        : end - start));
    if (!id.empty()) ids.emplace_back(id);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return ids;
}

std::string JoinIds(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += id + ";";
  return out;
}

// The file as lines, each with its own line end ("\r\n", "\n", or none for
// a last line without one).
class ListLines {
 public:
  explicit ListLines(std::string_view text) {
    size_t start = 0;
    while (start < text.size()) {
      const size_t nl = text.find('\n', start);
      std::string_view body = text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
      Line line;
      if (nl != std::string_view::npos) {
        line.eol = "\n";
        if (!body.empty() && body.back() == '\r') {
          body.remove_suffix(1);
          line.eol = "\r\n";
        }
        if (newline_.empty()) newline_ = line.eol;
      }
      line.body = std::string(body);
      lines_.push_back(std::move(line));
      if (nl == std::string_view::npos) break;
      start = nl + 1;
    }
    if (newline_.empty()) newline_ = "\n";
  }

  std::string Text() const {
    std::string out;
    for (const Line& line : lines_) out += line.body + line.eol;
    return out;
  }

  // The lines of `key` in every group named `group`, first to last.
  std::vector<size_t> KeyLines(std::string_view group, std::string_view key) const {
    std::vector<size_t> found;
    bool inside = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
      std::string name;
      if (IsHeader(lines_[i].body, name)) {
        inside = name == group;
      } else if (inside && KeyOf(lines_[i].body) == key) {
        found.push_back(i);
      }
    }
    return found;
  }

  std::string_view Value(size_t i) const {
    const std::string& body = lines_[i].body;
    return Trim(std::string_view(body).substr(body.find('=') + 1));
  }

  // The line keeps its key as written; the value after '=' is replaced.
  void SetValue(size_t i, const std::string& value) {
    std::string& body = lines_[i].body;
    if (Value(i) == value) return;
    body = body.substr(0, body.find('=') + 1) + value;
  }

  void Remove(size_t i) { lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i)); }

  // Takes out each group named `group` that holds nothing but blank lines,
  // with the blank line that Add put before a group it made at the end.
  void RemoveEmptyGroups(std::string_view group) {
    for (size_t i = 0; i < lines_.size();) {
      std::string name;
      if (!IsHeader(lines_[i].body, name) || name != group) {
        ++i;
        continue;
      }
      size_t end = i + 1;
      while (end < lines_.size() && Trim(lines_[end].body).empty()) ++end;
      if (end < lines_.size() && !IsHeader(lines_[end].body, name)) {
        i = end;
        continue;
      }
      size_t from = i;
      if (end == lines_.size() && from > 0 && Trim(lines_[from - 1].body).empty()) --from;
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(from),
                   lines_.begin() + static_cast<std::ptrdiff_t>(end));
      i = from;
    }
  }

  // A new line after the last key of the first group named `group`; the
  // group is made at the end of the file when there is none.
  void Add(std::string_view group, std::string_view key, const std::string& value) {
    const std::string line = std::string(key) + "=" + value;
    std::optional<size_t> after;
    bool inside = false;
    for (size_t i = 0; i < lines_.size(); ++i) {
      std::string name;
      if (IsHeader(lines_[i].body, name)) {
        if (after) break;
        inside = name == group;
        if (inside) after = i;
      } else if (inside && !KeyOf(lines_[i].body).empty()) {
        after = i;
      }
    }
    if (after) {
      if (lines_[*after].eol.empty()) lines_[*after].eol = newline_;
      lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*after + 1), Line{line, newline_});
      return;
    }
    if (!lines_.empty()) {
      if (lines_.back().eol.empty()) lines_.back().eol = newline_;
      if (!Trim(lines_.back().body).empty()) lines_.push_back(Line{"", newline_});
    }
    lines_.push_back(Line{"[" + std::string(group) + "]", newline_});
    lines_.push_back(Line{line, newline_});
  }

 private:
  struct Line {
    std::string body;
    std::string eol;
  };

  static bool IsHeader(std::string_view body, std::string& name) {
    const std::string_view t = Trim(body);
    if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
    name = std::string(t.substr(1, t.size() - 2));
    return true;
  }

  // The key of a "key=value" line; "" for comments, blank and other lines.
  static std::string_view KeyOf(std::string_view body) {
    const std::string_view t = Trim(body);
    if (t.empty() || t.front() == '#') return {};
    const size_t eq = body.find('=');
    return eq == std::string_view::npos ? std::string_view() : Trim(body.substr(0, eq));
  }

  std::vector<Line> lines_;
  std::string newline_;
};

// Takes `id` out of the lists of `key` in `group`; a line left empty goes.
void RemoveId(ListLines& lines, std::string_view group, std::string_view key, std::string_view id) {
  const std::vector<size_t> found = lines.KeyLines(group, key);
  for (auto it = found.rbegin(); it != found.rend(); ++it) {
    std::vector<std::string> ids = SplitIds(lines.Value(*it));
    const size_t before = ids.size();
    std::erase(ids, std::string(id));
    if (ids.size() == before) continue;
    if (ids.empty()) lines.Remove(*it);
    else lines.SetValue(*it, JoinIds(ids));
  }
}

// The type's default line says `value`. Of several (a file edited by hand)
// the last is the one in effect, as a later key wins in a desktop file: only
// it changes, so that giving the default back leaves the others as they were.
void SetDefault(ListLines& lines, std::string_view type, const std::string& value) {
  const std::vector<size_t> found = lines.KeyLines(kDefaultGroup, type);
  if (found.empty()) {
    lines.Add(kDefaultGroup, type, value);
    return;
  }
  lines.SetValue(found.back(), value);
}

}  // namespace

std::string WithDefault(std::string_view text, std::string_view mimeType, std::string_view desktopId) {
  ListLines lines(text);
  SetDefault(lines, mimeType, JoinIds({std::string(desktopId)}));
  RemoveId(lines, kRemovedGroup, mimeType, desktopId);
  return lines.Text();
}

std::string UsersDefault(std::string_view text, std::string_view mimeType) {
  const ListLines lines(text);
  const std::vector<size_t> found = lines.KeyLines(kDefaultGroup, mimeType);
  return found.empty() ? std::string() : std::string(lines.Value(found.back()));
}

bool NamesDefault(std::string_view text, std::string_view mimeType, std::string_view desktopId) {
  const ListLines lines(text);
  for (size_t i : lines.KeyLines(kDefaultGroup, mimeType))
    for (const std::string& id : SplitIds(lines.Value(i)))
      if (id == desktopId) return true;
  return false;
}

bool IsRemoved(std::string_view text, std::string_view mimeType, std::string_view desktopId) {
  const ListLines lines(text);
  for (size_t i : lines.KeyLines(kRemovedGroup, mimeType))
    for (const std::string& id : SplitIds(lines.Value(i)))
      if (id == desktopId) return true;
  return false;
}

std::string WithoutProgram(std::string_view text, std::string_view mimeType, std::string_view desktopId,
                           std::string_view previous, bool wasRemoved) {
  ListLines lines(text);
  if (!previous.empty()) SetDefault(lines, mimeType, std::string(previous));
  else RemoveId(lines, kDefaultGroup, mimeType, desktopId);
  lines.RemoveEmptyGroups(kDefaultGroup);
  RemoveId(lines, kAddedGroup, mimeType, desktopId);
  if (wasRemoved) {
    const std::vector<size_t> found = lines.KeyLines(kRemovedGroup, mimeType);
    if (found.empty()) {
      lines.Add(kRemovedGroup, mimeType, JoinIds({std::string(desktopId)}));
    } else {
      std::vector<std::string> ids = SplitIds(lines.Value(found.back()));
      if (std::find(ids.begin(), ids.end(), desktopId) == ids.end()) {
        ids.emplace_back(desktopId);
        lines.SetValue(found.back(), JoinIds(ids));
      }
    }
  }
  return lines.Text();
}

}  // namespace k32assoc
