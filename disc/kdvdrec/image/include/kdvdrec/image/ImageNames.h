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

// An ISO 9660 level 1 name (the form some image programs insist on): a
// file "NAME.EXT" of at most 8 and 3 characters, a folder of at most 8,
// each of A-Z, 0-9 and '_' only. Letters with accents lose them, other
// characters, spaces and extra dots go. A name that fits as it is stays so
// with `tail` 0; otherwise, and for any `tail` > 0, the name is cut to make
// room for "_<tail>" (at least 1; '~' is no level 1 character), as
// "PENTAX_1.JPG" for "Pentax ist D.jpg".
std::string IsoLevel1Name(std::string_view name, bool isFolder, int tail);

// The file name part of a source path: the text after the last '/'.
std::string_view FileNamePart(std::string_view path);

}  // namespace kdvdrec
