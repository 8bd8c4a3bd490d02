#pragma once
// A resource library's string table: numbered texts read from a UTF-8 text
// file, one per line:
//
//   # comment
//   20001 Plain text to the end of the line
//   20002 "  text with blanks kept at both ends  "
//   20003 First line\nSecond line\ttab, backslash \\ and quote \"
//   20004
//   20005:NoFolder A text the code names: the generated id header holds
//                  NoFolder = 20005
//
// The id is decimal (or 0x hex) from 0 to 65535 and is followed by blanks and
// the text; a line with only an id holds the empty text. Escapes: \n \r \t
// \\ \" . Duplicate ids or names and text that is not UTF-8 are errors.

#include <map>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace platform::res {

class StringTable {
 public:
  // Replaces the table with the texts of `text`. On error the table is empty
  // and `error` names the line.
  bool Parse(std::string_view text, std::string* error);

  // The text of `id`, or null when the table has none.
  const std::string* Find(UINT id) const;
  size_t size() const { return texts_.size(); }
  const std::map<UINT, std::string>& Texts() const { return texts_; }
  // The names given to ids (`id:Name`), by name.
  const std::map<std::string, UINT>& Names() const { return names_; }

 private:
  std::map<UINT, std::string> texts_;
  std::map<std::string, UINT> names_;
};

// Copies `text` into buf as a terminated string of at most cchMax - 1 bytes,
// never cutting a UTF-8 character; answers the bytes copied (0 when buf is
// null or cchMax is not positive).
size_t CopyTextToBuffer(std::string_view text, char* buf, int cchMax);

// Parses a resource number (decimal or 0x hex) within 0..max; false otherwise.
bool ParseResourceNumber(std::string_view s, UINT max, UINT& out);

// Whether `s` can name an id in generated code: a letter, then letters,
// digits and underscores.
bool IsIdName(std::string_view s);

// Splits a text into lines (accepting \n and \r\n) and calls fn(lineNumber,
// line) for each; stops and returns false when fn does.
template <typename Fn>
bool ForEachLine(std::string_view text, Fn&& fn) {
  int number = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!fn(++number, line)) return false;
  }
  return true;
}

}  // namespace platform::res
