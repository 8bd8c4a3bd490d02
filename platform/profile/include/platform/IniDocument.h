#pragma once
// An ini file in memory, for the private-profile functions. Every line of the
// file is kept as it was (comments, blank lines, odd lines, each line's own
// line ending); a change touches only the lines it must.
//
// Lines: "[name]" starts a section; inside a section "name=value" is a key
// (name and value trimmed of blanks); lines whose first non-blank character
// is ';' or '#' are comments; anything else is kept but means nothing. Names
// compare without letter case. When one section name appears more than once,
// the sections count as one, in file order.
//
// A line that is not valid UTF-8 is read as Windows-1252; the document holds
// UTF-8. Lines that no change touched are written back with the bytes they
// were read with (a value in the Windows code page stays in it); a changed or
// new line is written as UTF-8. A leading UTF-8 byte-order mark stays.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniDocument {
 public:
  void Parse(std::string_view bytes);
  std::string Serialize() const;

  // Section names in file order, each once.
  std::vector<std::string> SectionNames() const;
  bool HasSection(std::string_view section) const;
  // Key names of a section in file order, each once.
  std::vector<std::string> KeyNames(std::string_view section) const;
  // The "name=value" lines of a section, trimmed.
  std::vector<std::string> SectionEntries(std::string_view section) const;
  // The raw (trimmed) value of a key, or nothing when absent.
  std::optional<std::string> Get(std::string_view section, std::string_view key) const;

  // Each answers whether the document changed.
  bool Set(std::string_view section, std::string_view key, std::string_view value);
  bool DeleteKey(std::string_view section, std::string_view key);
  bool DeleteSection(std::string_view section);
  // Replaces the keys of a section with `entries` (lines such as "a=1"),
  // keeping its comments; makes the section when it is missing.
  bool ReplaceSection(std::string_view section, const std::vector<std::string>& entries);

 private:
  enum class Kind { Other, Comment, Section, Key };
  struct Line {
    std::string text;  // without the line ending, as UTF-8
    std::string raw;   // the bytes written for it: as read, until it changes
    std::string eol;   // "\n", "\r\n" or "" for a last line without one
    Kind kind = Kind::Other;
    std::string name;   // section or key name
    std::string value;  // key value
  };
  static Line Classify(std::string text, std::string eol, bool inSection);
  // Index ranges [header, end) of the sections named `section`.
  std::vector<std::pair<size_t, size_t>> Ranges(std::string_view section) const;
  size_t SectionEnd(size_t header) const;
  void EnsureLastLineEnds();
  std::string NewEol() const;

  std::vector<Line> lines_;
  bool bom_ = false;
  bool crlf_ = false;  // new lines use CR LF when the file already did
};

}  // namespace platform
