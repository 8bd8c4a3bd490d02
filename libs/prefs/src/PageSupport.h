#pragma once
// Helpers the page models share.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace prefs::detail {

// Whole number as an edit holds it: blanks around, an optional sign.
bool ParseWholeNumber(const std::string& text, long long& value);
// The same within [minimum, maximum].
bool ParseNumberIn(const std::string& text, long long minimum, long long maximum, int& value);
// Resource text `id`, its %s and %d filled with `args`.
std::string Text(UINT id, std::initializer_list<std::string_view> args = {});
// True for an existing regular file (never for an empty path).
bool FileExists(const std::string& path);
// Copies `text` into a fixed buffer, cut to fit, zero-ended.
void CopyText(char* buffer, size_t size, const std::string& text);
template <size_t N>
void CopyText(char (&buffer)[N], const std::string& text) {
  CopyText(buffer, N, text);
}

}  // namespace prefs::detail

namespace prefs {
// The folder chooser (the browse library, or the hook that tests set).
bool BrowseForFolder(HWND owner, const std::string& start, std::string& chosen);
}  // namespace prefs
