/*
 * Reads texts by id from a resource library that is loaded once, on first use.
 */
#include "TrimTexts.h"

#include "platform/ResourceLibrary.h"

namespace klcutcf::ui {

std::string TrimText(unsigned id) {
  static const HINSTANCE library = LoadResourceLibrary(kTrimResourceLibrary);
  return platform::LoadResourceString(library, id);
}

std::string TrimTextWith(unsigned id, const std::string& arg) {
  std::string text = TrimText(id);
  const auto at = text.find("%s");
  // Only the first "%s" is filled; without one, arg is dropped.
  if (at == std::string::npos) return text;
  return text.replace(at, 2, arg);
}

}  // namespace klcutcf::ui
