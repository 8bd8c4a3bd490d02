#pragma once
// Named presets of the two-colour (Duotone) option block, kept in the ini
// file "TwoColorPreset.ini". The user's own copy lives in the program's
// settings folder; until the user has edited the list, the copy shipped
// beside the program is read. Display-free: the dialogs keep the list and
// call these to read, edit and write it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "k32Fe/k32Fe.h"

namespace k32feui {

constexpr const char* TWO_COLOR_PRESET_FILE = "TwoColorPreset.ini";
constexpr int FE_TEXT_CUSTOM_PRESET = 739;  // "Custom", the last entry of the list
constexpr size_t TWO_COLOR_PRESET_NAME = 128;  // bytes with the terminator
// The most presets read or written; larger counts in a file are cut.
constexpr int TWO_COLOR_PRESET_LIMIT = 1000;

struct DuotonePreset {
  DuotoneOptions block;                 // size field and preset index 0
  char name[TWO_COLOR_PRESET_NAME];     // NUL-terminated
};
static_assert(sizeof(DuotonePreset) == 168);

using DuotonePresetList = std::vector<DuotonePreset>;

// The user's file (written), and the file to read: the user's when it
// exists, else the one shipped beside the program.
std::filesystem::path UserTwoColorPresetPath();
std::filesystem::path TwoColorPresetPathToRead();

// Reads the presets in file order; a missing file gives none. Keys that
// are missing take their defaults (black and white, levels 64 and 192,
// yellow filter on); colour parts take their low 8 bits.
DuotonePresetList ReadTwoColorPresets(const std::filesystem::path& path);

// Writes the whole file anew (no section of a removed preset survives)
// through a temporary file; `chosen` is the chosen preset's index or -1 for
// "Custom". An empty list deletes the file. False when it could not be written.
bool WriteTwoColorPresets(const std::filesystem::path& path, const DuotonePresetList& presets,
                          int chosen);

// A preset named `name` (cut to 127 bytes, line breaks dropped) holding
// `block`, inserted at the top. False for an empty name or a full list.
bool AddTwoColorPreset(DuotonePresetList& presets, const std::string& name,
                       const DuotoneOptions& block);
// Moves preset `index` one place down, the last one to the top; answers
// its new index, or -1 when `index` is not a preset.
int MoveTwoColorPresetDown(DuotonePresetList& presets, int index);

}  // namespace k32feui
