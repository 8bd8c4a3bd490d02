#pragma once
// The two names every entry of a disc image carries: the ISO 9660 name
// (upper case, restricted characters, at most 30 bytes, only the last dot
// kept, a file always with a dot) and the wide name for Joliet and UDF (at
// most 64 characters, none of the characters file systems refuse). ANSI
// text is UTF-8 here; a multibyte character is never split when a name is
// cut, as the double-byte characters of the system code page never were.

#include <string>
#include <string_view>

namespace kdvdrec {

constexpr std::size_t kIsoNameMax = 30;
constexpr std::size_t kWideNameMax = 64;

std::string NormaliseIsoName(std::string_view name, bool isFolder);
std::u16string NormaliseWideName(std::u16string_view name);

// The normalised name made distinct with "_<counter>" (folders at the end,
// files before the extension), within the length limits.
std::string IsoNameWithCounter(const std::string& normalised, bool isFolder, int counter);
std::u16string WideNameWithCounter(const std::u16string& normalised, int counter);

// The file name part of a source path: the text after the last '/'.
std::string_view FileNamePart(std::string_view path);

}  // namespace kdvdrec
