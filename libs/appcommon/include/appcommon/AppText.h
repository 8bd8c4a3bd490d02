#pragma once
// Texts of the program's resource library by number, formatted with their
// arguments, and the message boxes the shared dialogs show with them.

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace appcommon {

// Text `id` of the process's resource library ("" when missing).
std::string LoadAppText(UINT id);
// Replaces the %s, %d (and %%) of `format` in order with `args`; never
// reads more arguments than given (missing ones stay empty).
std::string FormatText(std::string_view format, std::initializer_list<std::string_view> args);
// Shows text `id` formatted with `args`; answers the button pressed.
int ShowAppText(HWND owner, UINT id, UINT style, std::initializer_list<std::string_view> args = {});
// Shows the common library's own text `id` (below 20000) with the
// exclamation icon.
int ShowCommonText(HWND owner, UINT id);
// Shows `text` as the extra text below the pending library error (the text
// alone when none is pending) and clears the error.
int ReportWithPendingError(HWND owner, const std::string& text, UINT style);

}  // namespace appcommon
