/*
 * Turns the text form of accelerator tables into ACCEL records grouped by table number.
 * AcceleratorTables::Parse splits a line into table, key and command, and ParseKeySpec peels the
 * modifiers off the key word before ParseKeyName turns the rest into a virtual-key code. A bad
 * line stops the parse and empties the tables, so a caller sees the whole text or none of it. Find
 * then answers from what the last Parse stored.
 */
#include "platform/AcceleratorText.h"

#include <algorithm>
#include <cctype>

#include "platform/StringTable.h"
#include "platform/TextCodec.h"

namespace platform::res {
namespace {

bool EqualNoCase(std::string_view a, std::string_view b) {
  return platform::EqualsNoCaseAscii(a, b);
}

struct NamedKey {
  const char* name;
  WORD vk;
};
constexpr NamedKey kKeys[] = {
    {"Back", 0x08},     {"Backspace", 0x08}, {"Tab", 0x09},      {"Enter", 0x0D},
    {"Return", 0x0D},   {"Esc", 0x1B},       {"Escape", 0x1B},   {"Space", 0x20},
    {"PgUp", 0x21},     {"Prior", 0x21},     {"PgDn", 0x22},     {"Next", 0x22},
    {"End", 0x23},      {"Home", 0x24},      {"Left", 0x25},     {"Up", 0x26},
    {"Right", 0x27},    {"Down", 0x28},      {"Ins", 0x2D},      {"Insert", 0x2D},
    {"Del", 0x2E},      {"Delete", 0x2E},    {"Multiply", 0x6A}, {"Add", 0x6B},
    {"Subtract", 0x6D}, {"Decimal", 0x6E},   {"Divide", 0x6F},   {"Plus", 0xBB},
    {"Comma", 0xBC},    {"Minus", 0xBD},     {"Period", 0xBE},
};

// Tries a single letter or digit first, then the name table, then F1 to F24, Num0 to Num9 and a
// raw 0x code. vk is written only on success.
bool ParseKeyName(std::string_view name, WORD& vk) {
  if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0]))) {
    // Virtual-key codes of letters and digits equal their upper-case ASCII codes, so "s" and "S"
    // both give 0x53.
    vk = static_cast<WORD>(static_cast<unsigned char>(platform::AsciiToUpper(name[0])));
    return true;
  }
  for (const NamedKey& k : kKeys) {
    if (EqualNoCase(name, k.name)) {
      vk = k.vk;
      return true;
    }
  }
  UINT n = 0;
  if (name.size() >= 2 && (name[0] == 'F' || name[0] == 'f') &&
      ParseResourceNumber(name.substr(1), 24, n) && n >= 1) {
    // F1 is 0x70 and the rest follow in order: "F12" gives 0x70 + 12 - 1 = 0x7B. "F0" fails the n
    // >= 1 test.
    vk = static_cast<WORD>(0x70 + n - 1);
    return true;
  }
  if (name.size() == 4 && EqualNoCase(name.substr(0, 3), "Num") &&
      std::isdigit(static_cast<unsigned char>(name[3]))) {
    vk = static_cast<WORD>(0x60 + (name[3] - '0'));
    return true;
  }
  if (name.size() > 2 && name[0] == '0' && (name[1] == 'x' || name[1] == 'X') &&
      ParseResourceNumber(name, 0xFE, n) && n > 0) {
    vk = static_cast<WORD>(n);
    return true;
  }
  return false;
}

}  // namespace

// "Ctrl+Shift+S" loses "Ctrl+" and then "Shift+", which leaves "S": fVirt becomes FVIRTKEY |
// FCONTROL | FSHIFT and key 0x53. An unknown modifier refuses the whole word, and fVirt may then
// already be changed.
bool ParseKeySpec(std::string_view spec, BYTE& fVirt, WORD& key) {
  fVirt = FVIRTKEY;
  while (true) {
    size_t plus = spec.find('+');
    // A trailing "+" alone is not a key; "Ctrl++" is not accepted either.
    if (plus == std::string_view::npos || plus + 1 == spec.size()) break;
    std::string_view mod = spec.substr(0, plus);
    if (EqualNoCase(mod, "Ctrl") || EqualNoCase(mod, "Control")) {
      fVirt |= FCONTROL;
    } else if (EqualNoCase(mod, "Shift")) {
      fVirt |= FSHIFT;
    } else if (EqualNoCase(mod, "Alt")) {
      fVirt |= FALT;
    } else {
      return false;
    }
    spec.remove_prefix(plus + 1);
  }
  return ParseKeyName(spec, key);
}

bool AcceleratorTables::Parse(std::string_view text, std::string* error) {
  tables_.clear();
  std::string message;
  const bool ok = ForEachLine(text, [&](int number, std::string_view line) {
    auto fail = [&](const char* why) {
      message = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
      size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
      if (i > start) words.push_back(line.substr(start, i - start));
    }
    // A # starts a comment only at the first word; after a command number it would count as a
    // fourth word and fail the line.
    if (words.empty() || words[0].front() == '#') return true;
    if (words.size() != 3) return fail("expected: table key command");
    UINT table = 0, cmd = 0;
    ACCEL a{};
    if (!ParseResourceNumber(words[0], 0xFFFF, table)) return fail("bad table number");
    if (!ParseKeySpec(words[1], a.fVirt, a.key)) return fail("unknown key");
    if (!ParseResourceNumber(words[2], 0xFFFF, cmd)) return fail("bad command number");
    a.cmd = static_cast<WORD>(cmd);
    // Entries keep the order of the text, and a key given twice in one table is stored twice.
    tables_[table].push_back(a);
    return true;
  });
  if (!ok) {
    tables_.clear();
    if (error) *error = message;
  }
  return ok;
}

// The pointer refers to the stored vector and is good until the next Parse clears the tables.
const std::vector<ACCEL>* AcceleratorTables::Find(UINT id) const {
  auto it = tables_.find(id);
  return it == tables_.end() ? nullptr : &it->second;
}

}  // namespace platform::res
