#pragma once
// New file names that sort between two neighbours, for keeping a custom
// order by renaming files.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace browserui {

constexpr int kSplitNoNumber = -1;
constexpr int kSplitOverflow = -10;

// Splits the base name (up to the first ".") into a prefix and trailing
// decimal digits: the number, or -1 when there is none (a base name of one
// digit alone counts as none), or -10 when the digits overflow 32 bits.
int SplitNumberedName(std::string_view name, std::string* prefix, int* digitCount);

// Whether a name is taken in the target folder (hidden files included).
using NameTaken = std::function<bool(const std::string& name)>;

// A free name with extension `ext` (with its ".") that sorts after `prev`
// and before `next` without regard to case; either may be absent. Nothing
// when no such name can be made or the one made is taken: the caller shows
// message 25130.
std::optional<std::string> MakeNameBetween(const std::optional<std::string>& prev,
                                           const std::optional<std::string>& next, std::string_view ext,
                                           const NameTaken& taken);

}  // namespace browserui
