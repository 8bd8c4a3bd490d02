#pragma once
// The desktop's file clipboard texts: "x-special/gnome-copied-files" (the
// word "copy" or "cut", then one file URI a line) and "text/uri-list"
// (URIs ended by CR LF, "#" lines are comments). Other file managers paste
// what we write and we read what they write. Paths of the program's
// virtual sources travel as "x-vmb-vfs:" URIs, which other programs skip.

#include <string>
#include <string_view>
#include <vector>

namespace browserui {

constexpr char kGnomeCopiedFiles[] = "x-special/gnome-copied-files";
constexpr char kUriList[] = "text/uri-list";

std::string MakeCopiedFilesText(const std::vector<std::string>& paths, bool cut);
std::string MakeUriListText(const std::vector<std::string>& paths);
// Local paths of the text's file URIs (others are skipped); *cut tells
// whether the files were cut. False when the text is not of that form or
// names no local file.
bool ParseCopiedFilesText(std::string_view text, std::vector<std::string>* paths, bool* cut);
bool ParseUriListText(std::string_view text, std::vector<std::string>* paths);

}  // namespace browserui
