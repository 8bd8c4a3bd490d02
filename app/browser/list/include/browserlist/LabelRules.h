#pragma once
// What the list does with a name typed into the label editor.

#include <string>
#include <string_view>

namespace browserui {

enum class LabelVerdict {
  Rename,        // `name` is the new name
  Unchanged,     // cancelled, empty after trimming, or the same path
  BadName,       // a separator, a zero byte, "." or "..": message 22012
};

struct LabelDecision {
  LabelVerdict verdict = LabelVerdict::Unchanged;
  std::string name;
};

// The new name for `oldName` (the name as listed). Blanks at both ends are
// trimmed; a shortcut gets its ".lnk" back when the listed name had one.
LabelDecision DecideLabelEdit(std::string_view typed, std::string_view oldName, bool shortcut);
// The text the editor starts with: a shortcut's name without ".lnk".
std::string LabelEditText(std::string_view name, bool shortcut);
// How much of the editor's text is selected when it opens: a file's name
// without its extension (the bytes before its last dot), a folder's whole
// name.
size_t LabelStemLength(std::string_view text, bool folder);
// True when renaming a file from `oldName` to `newName` changes or drops
// its extension (compared without letter case), which the user confirms
// first. A name without an extension may take one freely.
bool ExtensionChanges(std::string_view oldName, std::string_view newName);
// The longest name the editor accepts so that folder + name stays within
// 259 bytes (never below 1), and never shorter than the name being edited
// (in characters), so that opening the editor never cuts a long name short.
int LabelEditLimit(std::string_view folder, std::string_view current = {});

}  // namespace browserui
