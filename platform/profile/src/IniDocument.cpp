/*
 * Holds an ini file as a list of lines, so that an edit touches only the lines it concerns. Parse
 * cuts the bytes into lines and has Classify sort each one; lookups and edits work on the decoded
 * fields, while Serialize joins the raw bytes and line ends again. Every lookup by section goes
 * through Ranges, which gives half-open index pairs into lines_, so reads and deletes treat
 * repeated sections of one name as one. Inserting or erasing a line makes later pairs stale, which
 * is why the deleting loops walk from the back. The editing methods answer whether the document
 * changed.
 */
#include "platform/IniDocument.h"

#include <algorithm>

#include "platform/TextCodec.h"

namespace platform {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The result is a view into `s`, valid only as long as its text. A '\r' goes only at the back: a
// last line "x=1\r" without '\n' still yields the value "1".
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The first spelling wins: "Paths" followed by "paths" leaves just "Paths".
void AddOnce(std::vector<std::string>& list, const std::string& name) {
  for (const std::string& n : list)
    if (EqualsNoCase(n, name)) return;
  list.push_back(name);
}

}  // namespace

IniDocument::Line IniDocument::Classify(std::string text, std::string eol, bool inSection) {
  Line line;
  line.eol = std::move(eol);
  std::string_view t = Trim(text);
  if (!t.empty() && (t.front() == ';' || t.front() == '#')) {
    line.kind = Kind::Comment;
  } else if (!t.empty() && t.front() == '[') {
    line.kind = Kind::Section;
    std::string_view name = t.substr(1);
    // Whatever follows the first ']' is ignored, so "[A] x" is section A; without a ']' the rest
    // of the line is the name.
    size_t close = name.find(']');
    if (close != std::string_view::npos) name = name.substr(0, close);
    line.name = std::string(Trim(name));
  } else if (inSection) {
    // The first '=' splits: "a=b=c" gives name "a" and value "b=c". A line without '=', or with a
    // blank name such as "=5", is not marked as a key; it stays in the file but lookups pass over
    // it.
    size_t eq = t.find('=');
    if (eq != std::string_view::npos && !Trim(t.substr(0, eq)).empty()) {
      line.kind = Kind::Key;
      line.name = std::string(Trim(t.substr(0, eq)));
      line.value = std::string(Trim(t.substr(eq + 1)));
    }
  }
  // `t` points into `text`, so the move must come after its last use.
  line.raw = text;
  line.text = std::move(text);
  return line;
}

void IniDocument::Parse(std::string_view bytes) {
  lines_.clear();
  bom_ = bytes.substr(0, kBom.size()) == kBom;
  if (bom_) bytes.remove_prefix(kBom.size());
  // A single CRLF anywhere makes added lines end in CRLF; lines already there keep their own
  // ending.
  crlf_ = bytes.find("\r\n") != std::string_view::npos;
  std::string_view rest = bytes;
  bool inSection = false;
  while (!rest.empty()) {
    size_t nl = rest.find('\n');
    // Without a further '\n', `nl` is npos and substr takes all that is left. "a\nb" becomes "a"
    // ending in "\n" and "b" with an empty end.
    std::string_view body = rest.substr(0, nl);
    std::string_view eol;
    if (nl == std::string_view::npos) {
      rest = {};
    } else {
      rest.remove_prefix(nl + 1);
      eol = "\n";
      if (!body.empty() && body.back() == '\r') {
        body.remove_suffix(1);
        eol = "\r\n";
      }
    }
    // Each line is read on its own: a file the Windows program wrote in its
    // code page may since have had UTF-8 lines added.
    Line line = Classify(ToUtf8Lenient(body), std::string(eol), inSection);
    // Classify filled `raw` with the decoded text; the original bytes go back in so that Serialize
    // returns an unedited file byte for byte.
    line.raw = std::string(body);
    if (line.kind == Kind::Section) inSection = true;
    lines_.push_back(std::move(line));
  }
}

std::string IniDocument::Serialize() const {
  std::string out;
  if (bom_) out += kBom;
  for (const Line& l : lines_) {
    out += l.raw;
    out += l.eol;
  }
  return out;
}

std::string IniDocument::NewEol() const { return crlf_ ? "\r\n" : "\n"; }

void IniDocument::EnsureLastLineEnds() {
  // Only the last line can lack an end. Without this, a header added after "z=3" would be glued to
  // it as "z=3[C]".
  if (!lines_.empty() && lines_.back().eol.empty()) lines_.back().eol = NewEol();
}

size_t IniDocument::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
  return i;
}

std::vector<std::pair<size_t, size_t>> IniDocument::Ranges(std::string_view section) const {
  std::vector<std::pair<size_t, size_t>> out;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Kind::Section && EqualsNoCase(lines_[i].name, section)) {
      out.emplace_back(i, SectionEnd(i));
    }
  }
  return out;
}

std::vector<std::string> IniDocument::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& l : lines_)
    if (l.kind == Kind::Section) AddOnce(names, l.name);
  return names;
}

bool IniDocument::HasSection(std::string_view section) const { return !Ranges(section).empty(); }

std::vector<std::string> IniDocument::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  for (auto [from, to] : Ranges(section))
    for (size_t i = from + 1; i < to; ++i)
      if (lines_[i].kind == Kind::Key) AddOnce(names, lines_[i].name);
  return names;
}

// Entries are rebuilt from the trimmed name and value, so "a = 1" is listed as "a=1". Unlike in
// KeyNames, a repeated key is listed each time.
std::vector<std::string> IniDocument::SectionEntries(std::string_view section) const {
  std::vector<std::string> entries;
  for (auto [from, to] : Ranges(section))
    for (size_t i = from + 1; i < to; ++i)
      if (lines_[i].kind == Kind::Key) entries.push_back(lines_[i].name + "=" + lines_[i].value);
  return entries;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
  // The first match in file order wins, which is also the line Set changes.
  for (auto [from, to] : Ranges(section))
    for (size_t i = from + 1; i < to; ++i)
      if (lines_[i].kind == Kind::Key && EqualsNoCase(lines_[i].name, key)) return lines_[i].value;
  return std::nullopt;
}

bool IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
  auto ranges = Ranges(section);
  for (auto [from, to] : ranges) {
    for (size_t i = from + 1; i < to; ++i) {
      Line& l = lines_[i];
      if (l.kind != Kind::Key || !EqualsNoCase(l.name, key)) continue;
      std::string text = l.name + "=" + std::string(value);
      // The whole line is compared, not just the value: setting "a = 1" to 1 counts as a change
      // and leaves "a=1", and the same call again answers false.
      if (text == l.text) return false;
      l.raw = text;
      l.text = std::move(text);
      // Trimmed as Classify would do it, so Get answers the same now as after the file is read
      // again.
      l.value = std::string(Trim(value));
      return true;
    }
  }
  Line line = Classify(std::string(key) + "=" + std::string(value), NewEol(), true);
  if (ranges.empty()) {
    EnsureLastLineEnds();
    lines_.push_back(Classify("[" + std::string(section) + "]", NewEol(), true));
    lines_.push_back(std::move(line));
    return true;
  }
  // After the last non-blank line of the first section of that name.
  auto [from, to] = ranges.front();
  // With the header at 1, keys at 2 and 3, a blank line at 4 and the next header at 5, `at` goes
  // from 5 to 4, and the blank line still parts the sections.
  size_t at = to;
  while (at > from + 1 && Trim(lines_[at - 1].text).empty()) --at;
  if (at == lines_.size()) EnsureLastLineEnds();
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
  return true;
}

bool IniDocument::DeleteKey(std::string_view section, std::string_view key) {
  bool changed = false;
  auto ranges = Ranges(section);
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    // The test sees `i` before the decrement: for the range (1, 5) the body runs with 4, 3, 2 and
    // never reaches the header. Every repeat of the key goes, otherwise Get would find the next
    // one.
    for (size_t i = it->second; i-- > it->first + 1;) {
      if (lines_[i].kind == Kind::Key && EqualsNoCase(lines_[i].name, key)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
      }
    }
  }
  return changed;
}

bool IniDocument::DeleteSection(std::string_view section) {
  auto ranges = Ranges(section);
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(it->first),
                 lines_.begin() + static_cast<std::ptrdiff_t>(it->second));
  }
  return !ranges.empty();
}

bool IniDocument::ReplaceSection(std::string_view section, const std::vector<std::string>& entries) {
  if (!HasSection(section)) {
    EnsureLastLineEnds();
    lines_.push_back(Classify("[" + std::string(section) + "]", NewEol(), true));
    for (const std::string& e : entries) lines_.push_back(Classify(e, NewEol(), true));
    return true;
  }
  // Keys are erased and inserted again even when they are equal, so only comparing the bytes tells
  // whether anything changed.
  const std::string before = Serialize();
  // The new entries go where the first key of the section was, else right
  // below its header; the old keys go, comments stay.
  const size_t header = Ranges(section).front().first;
  size_t at = header + 1;
  for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
    if (lines_[i].kind == Kind::Key) {
      at = i;
      break;
    }
  }
  size_t removedBefore = 0;
  auto ranges = Ranges(section);
  for (auto r = ranges.rbegin(); r != ranges.rend(); ++r) {
    for (size_t i = r->second; i-- > r->first + 1;) {
      if (lines_[i].kind != Kind::Key) continue;
      if (i < at) ++removedBefore;
      lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  at -= removedBefore;
  if (at == lines_.size()) EnsureLastLineEnds();
  std::vector<Line> fresh;
  for (const std::string& e : entries) fresh.push_back(Classify(e, NewEol(), true));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), fresh.begin(), fresh.end());
  return Serialize() != before;
}

}  // namespace platform
