/*
 * Keeps a list of two-colour presets in an INI-style text file. Reading goes through the profile
 * functions, one numbered section per preset, with a fallback for each missing key. Writing builds
 * the whole text in memory and hands it over for one atomic write. Adding and moving change just
 * the list in memory, so the caller has to write it afterwards for the change to last.
 */
#include "k32FeUI_s/TwoColorPresets.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "platform/AtomicFile.h"
#include "platform/KnownFolders.h"
#include "platform/Profile.h"

namespace k32feui {
namespace {

int ReadInt(const std::string& section, const char* key, int fallback, const std::string& file) {
  return int(GetPrivateProfileInt(section.c_str(), key, fallback, file.c_str()));
}

std::string SectionName(int i) { return "Preset" + std::to_string(i); }

// A value that the profile reader would trim or unquote is written quoted.
std::string QuotedIfNeeded(const std::string& value) {
  // front() and back() must not be called on an empty string.
  if (value.empty()) return value;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  bool needs = blank(value.front()) || blank(value.back()) || value.front() == '"' ||
               value.front() == '\'';
  return needs ? "\"" + value + "\"" : value;
}

}  // namespace

std::filesystem::path UserTwoColorPresetPath() {
  return platform::ProgramSettingsFolder() / TWO_COLOR_PRESET_FILE;
}

// The user's own file wins once it exists; until then the presets come from the program folder.
std::filesystem::path TwoColorPresetPathToRead() {
  std::error_code ec;
  auto user = UserTwoColorPresetPath();
  if (std::filesystem::exists(user, ec)) return user;
  return platform::ProgramFolder() / TWO_COLOR_PRESET_FILE;
}

DuotonePresetList ReadTwoColorPresets(const std::filesystem::path& path) {
  DuotonePresetList out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return out;
  const std::string file = path.string();
  int n = ReadInt("INIFILE", "Preset Total Count", 0, file);
  // Caps a large count from the file; a negative one passes through and simply skips the loop.
  n = std::min(n, TWO_COLOR_PRESET_LIMIT);
  for (int i = 0; i < n; ++i) {
    DuotonePreset p{};
    const std::string s = SectionName(i);
    // The key is spelled "PrsetName" here and in the writer, and the two must stay the same or
    // names fall back to "Custom".
    GetPrivateProfileString(s.c_str(), "PrsetName", "Custom", p.name, DWORD(sizeof(p.name)),
                            file.c_str());
    // Packs red into the low byte, then green, then blue, masking each to 0..255. R 255, G 128, B
    // 0 gives 255 + 128 * 256 = 33023.
    auto colour = [&](const char* r, const char* g, const char* b, int fallback) {
      return (ReadInt(s, r, fallback, file) & 0xFF) | (ReadInt(s, g, fallback, file) & 0xFF) << 8 |
             (ReadInt(s, b, fallback, file) & 0xFF) << 16;
    };
    p.block.nColor1 = colour("R1", "G1", "B1", 0);
    p.block.level1 = ReadInt(s, "level1", 64, file);
    p.block.nColor2 = colour("R2", "G2", "B2", 255);
    p.block.level2 = ReadInt(s, "level2", 192, file);
    p.block.bEnableTwoColor = ReadInt(s, "bEnableTwoColor", 0, file);
    p.block.nOriginalColorValue = ReadInt(s, "nOriginalColorValue", 0, file);
    p.block.bEnableYellowFilter = ReadInt(s, "bEnableYellowFilter", 1, file);
    p.block.nYellowFilterValue = ReadInt(s, "nYellowFilterValue", 0, file);
    out.push_back(p);
  }
  return out;
}

bool WriteTwoColorPresets(const std::filesystem::path& path, const DuotonePresetList& presets,
                          int chosen) {
  std::error_code ec;
  if (presets.empty()) {
    // An empty list is stored as no file at all. Removing a file that is already absent sets no
    // error, so that also returns true.
    std::filesystem::remove(path, ec);
    return !ec;
  }
  const size_t count = std::min(presets.size(), size_t(TWO_COLOR_PRESET_LIMIT));
  std::string text = "[INIFILE]\nFILENAME=";
  text += TWO_COLOR_PRESET_FILE;
  text += "\nPreset Total Count=" + std::to_string(count);
  // A choice outside the presets actually written, including one cut off by the limit, is stored
  // as -1.
  text += "\nCurSelPreset=" + std::to_string(chosen >= 0 && size_t(chosen) < count ? chosen : -1);
  text += "\n";
  for (size_t i = 0; i < count; ++i) {
    const auto& p = presets[i];
    const auto& b = p.block;
    auto key = [&](const char* k, int v) { text += std::string(k) + "=" + std::to_string(v) + "\n"; };
    // Bounded by the array size, so a name that fills the array without a terminator is still read
    // within it.
    std::string name(p.name, strnlen(p.name, sizeof(p.name)));
    text += "[" + SectionName(int(i)) + "]\nPrsetName=" + QuotedIfNeeded(name) + "\n";
    key("R1", b.nColor1 & 0xFF);
    key("G1", b.nColor1 >> 8 & 0xFF);
    key("B1", b.nColor1 >> 16 & 0xFF);
    key("level1", b.level1);
    key("R2", b.nColor2 & 0xFF);
    key("G2", b.nColor2 >> 8 & 0xFF);
    key("B2", b.nColor2 >> 16 & 0xFF);
    key("level2", b.level2);
    key("bEnableTwoColor", b.bEnableTwoColor);
    key("nOriginalColorValue", b.nOriginalColorValue);
    key("bEnableYellowFilter", b.bEnableYellowFilter);
    key("nYellowFilterValue", b.nYellowFilterValue);
  }
  std::filesystem::create_directories(path.parent_path(), ec);
  return platform::WriteFileAtomic(path, text, ec);
}

bool AddTwoColorPreset(DuotonePresetList& presets, const std::string& name,
                       const DuotoneOptions& block) {
  std::string clean;
  // A line break inside the name would split its line in the file and could start a new key.
  for (char c : name)
    if (c != '\n' && c != '\r') clean.push_back(c);
  if (clean.size() > TWO_COLOR_PRESET_NAME - 1) {
    clean.resize(TWO_COLOR_PRESET_NAME - 1);
    // Never keep half of a UTF-8 character.
    size_t start = clean.size();
    while (start > 0 && (uint8_t(clean[start - 1]) & 0xC0) == 0x80) --start;
    // start now sits just after the last byte that is not a continuation byte. If a three-byte
    // character was cut to two bytes, want is 3 but 2 remain, so its lead byte and the rest are
    // dropped.
    if (start > 0) {
      uint8_t lead = uint8_t(clean[start - 1]);
      size_t want = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
      if (clean.size() - (start - 1) < want) clean.resize(start - 1);
    }
  }
  if (clean.empty() || presets.size() >= size_t(TWO_COLOR_PRESET_LIMIT)) return false;
  DuotonePreset p{};
  p.block = block;
  p.block.nSize = 0;
  p.block.nPresetIndex = 0;
  std::memcpy(p.name, clean.data(), clean.size());
  // New presets go to the front, which shifts the index of each existing one by one.
  presets.insert(presets.begin(), p);
  return true;
}

int MoveTwoColorPresetDown(DuotonePresetList& presets, int index) {
  if (index < 0 || size_t(index) >= presets.size()) return -1;
  DuotonePreset moved = presets[size_t(index)];
  presets.erase(presets.begin() + index);
  // The erase has already shortened the list, hence the + 1 to compare with the old size. With
  // three presets, index 0 moves to 1, while index 2 gives 3 >= 3 and wraps to 0.
  int to = size_t(index) + 1 >= presets.size() + 1 ? 0 : index + 1;
  presets.insert(presets.begin() + to, moved);
  return to;
}

}  // namespace k32feui
