#pragma once
// Texts of the trim dialog, from the module's resource library.
#include <string>

namespace klcutcf::ui {

constexpr char kTrimResourceLibrary[] = "klcutcfRC";

// Text `id` ("" when the library or the text is missing).
std::string TrimText(unsigned id);
// Text `id` with its single "%s" replaced by `arg`.
std::string TrimTextWith(unsigned id, const std::string& arg);

}  // namespace klcutcf::ui
