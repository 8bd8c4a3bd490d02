#pragma once
// Custom filter (".cfl") and custom effect (".cef") files, and the name
// checks of the dialogs that load and save them. Display-free.
//
// A ".cfl" file is the 32-bit tag 232 and the 116-byte CustomFilterOptions
// (120 bytes); the older 60-byte layout is the 16-bit tag 231 and the same
// 29 fields as signed 16-bit values. A ".cef" file is the 32-bit tag 233 and
// the 340-byte CustomEffectOptions (344 bytes); older files are 268 bytes
// (tag 233, shown flag, point count, curve) or 260/1028 bytes (16-bit tag
// 155, one unused word, the curve; the longer ones carry further data that
// is not read). Only the current layouts are written.
//
// Readers refuse a file of another size, a wrong tag or values the engine
// cannot use, and leave the caller's block untouched then. Writers go
// through a temporary file and a rename, so a failed save leaves the old
// file whole.

#include <cstdint>
#include <filesystem>
#include <string>

#include "k32Fe/k32Fe.h"

namespace k32feui {

constexpr int32_t CFL_TAG = 232;
constexpr int32_t CFL_TAG_OLD = 231;
constexpr int32_t CEF_TAG = 233;
constexpr int32_t CEF_TAG_OLD = 155;
constexpr size_t CFL_FILE_SIZE = 120;
constexpr size_t CFL_FILE_SIZE_OLD = 60;
constexpr size_t CEF_FILE_SIZE = 344;

// Texts of the load and save dialogs.
constexpr int FE_TEXT_LOAD_FILTER = 513;
constexpr int FE_TEXT_SAVE_FILTER = 514;
constexpr int FE_TEXT_LOAD_EFFECT = 515;
constexpr int FE_TEXT_SAVE_EFFECT = 516;
constexpr int FE_TEXT_FILTER_CFL = 517;
constexpr int FE_TEXT_FILTER_CEF = 518;
constexpr int FE_TEXT_BAD_FILE = 519;    // "File reading error. %s is not a valid %s data file."
constexpr int FE_TEXT_SAVE_FAILED = 731; // "Unable to save data in the file %s."

// Whether a custom filter block is one the engine can use: divisor
// -999..999 and not 0, offset and weights -999..999, invert 0/1, symmetry 0..3.
bool IsValidCustomFilter(const CustomFilterOptions& block);
bool ReadCustomFilterFile(const std::filesystem::path& path, CustomFilterOptions& block);
bool WriteCustomFilterFile(const std::filesystem::path& path, const CustomFilterOptions& block);

// Whether a custom effect block is usable: 5..9 points, shown flag 0/1 and,
// unless the point list is unset (first x -1), the used points' x strictly
// increasing within 0..255 and every y within 0..255.
bool IsValidCustomEffect(const CustomEffectOptions& block);
bool ReadCustomEffectFile(const std::filesystem::path& path, CustomEffectOptions& block);
bool WriteCustomEffectFile(const std::filesystem::path& path, const CustomEffectOptions& block);

// The name a save dialog's choice is written under: a name that ends in
// the extension in any letter case gets it in lower case, a short (or empty)
// extension of up to three characters is replaced ("Kernel.txt" ->
// "Kernel.cfl") and any other name gets the extension appended
// ("My.Kernel" -> "My.Kernel.cfl"). `extension` is without the point.
std::string SavedFileName(const std::string& chosen, const std::string& extension);

// Gives a path without a point an extension: false for an empty path or a
// file name longer than 254 characters; a path longer than 254 characters
// is cut to 254 first; a path with a point anywhere is left as it is.
bool EnsureFileExtension(std::string& path, const char* extension);

}  // namespace k32feui
