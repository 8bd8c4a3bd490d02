/*
 * Turns the text of a string table into lookup maps and holds the helpers for numbers, names,
 * escapes and buffer copies. Parse walks the text line by line, splits each line into number,
 * optional name and text, checks the parts, and fills one map from number to text and one from
 * name to number. A single bad line empties both maps, so a table is either whole or empty, and
 * Find answers from whatever the last Parse left.
 */
#include "platform/StringTable.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "platform/TextCodec.h"

namespace platform::res {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool Unescape(std::string_view in, std::string& out) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    // Steps onto the character after the backslash. A text that ends in a lone backslash has none,
    // and is refused before in[i] is read.
    if (++i == in.size()) return false;
    switch (in[i]) {
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

size_t CopyTextToBuffer(std::string_view text, char* buf, int cchMax) {
  if (!buf || cchMax <= 0) return 0;
  // One byte is kept for the terminator. If the first byte left out is a UTF-8 continuation byte,
  // the cut moves back to the start of that character.
  size_t n = std::min(text.size(), static_cast<size_t>(cchMax - 1));
  while (n > 0 && n < text.size() && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memcpy(buf, text.data(), n);
  buf[n] = '\0';
  return n;
}

// Writes out only on success. The size test leaves a bare "0x" to the decimal parser, which stops
// at the x and fails.
bool ParseResourceNumber(std::string_view s, UINT max, UINT& out) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty()) return false;
  unsigned long long v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  // The whole text must be used up, so "12a" fails; a minus sign fails too, because v is unsigned.
  if (ec != std::errc() || end != s.data() + s.size() || v > max) return false;
  out = static_cast<UINT>(v);
  return true;
}

bool IsIdName(std::string_view s) {
  if (s.empty() || !std::isalpha(static_cast<unsigned char>(s.front()))) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

bool StringTable::Parse(std::string_view text, std::string* error) {
  texts_.clear();
  names_.clear();
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string message;
  const bool ok = ForEachLine(text, [&](int number, std::string_view line) {
    auto fail = [&](const char* why) {
      message = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    std::string_view rest = TrimBlanks(line);
    if (rest.empty() || rest.front() == '#') return true;
    size_t idEnd = 0;
    while (idEnd < rest.size() && !IsBlank(rest[idEnd])) ++idEnd;
    std::string_view idText = rest.substr(0, idEnd), name;
    if (const size_t colon = idText.find(':'); colon != std::string_view::npos) {
      name = idText.substr(colon + 1);
      idText = idText.substr(0, colon);
      if (!IsIdName(name)) return fail("bad string name");
    }
    UINT id = 0;
    if (!ParseResourceNumber(idText, 0xFFFF, id)) return fail("bad string id");
    std::string_view body = TrimBlanks(rest.substr(idEnd));
    // Runs after trimming, so blanks inside the quotes survive. The size test stops a lone quote
    // from serving as both ends.
    if (body.size() >= 2 && body.front() == '"' && body.back() == '"') {
      body = body.substr(1, body.size() - 2);
    }
    std::string value;
    if (!Unescape(body, value)) return fail("bad escape sequence");
    if (!platform::IsValidUtf8(value)) return fail("text is not UTF-8");
    if (!texts_.emplace(id, std::move(value)).second) return fail("duplicate string id");
    if (!name.empty() && !names_.emplace(std::string(name), id).second) return fail("duplicate string name");
    return true;
  });
  if (!ok) {
    // Lines before the bad one are already stored and must go too.
    texts_.clear();
    names_.clear();
    if (error) *error = message;
  }
  return ok;
}

// The pointer leads into the table, and the next Parse invalidates it.
const std::string* StringTable::Find(UINT id) const {
  auto it = texts_.find(id);
  return it == texts_.end() ? nullptr : &it->second;
}

}  // namespace platform::res
