#include "platform/HelpFile.h"

#include <string>
#include <utility>

#include "platform/Process.h"

namespace platform {

namespace {

std::function<bool(const HelpRequest&)>& Opener() {
  static std::function<bool(const HelpRequest&)> opener;
  return opener;
}

// "Renamer.hlp >d" names the file "Renamer.hlp".
std::string_view FileName(std::string_view name) {
  const size_t window = name.find('>');
  if (window != std::string_view::npos) name = name.substr(0, window);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  return name;
}

}  // namespace

bool ShowHelpFile(const std::filesystem::path& folder, std::string_view name, unsigned long topic) {
  const std::string_view file = FileName(name);
  if (file.empty()) return false;
  HelpRequest request{folder / std::string(file), topic};
  if (Opener()) return Opener()(request);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(request.file, ec)) return false;
  return OpenDocument(request.file.string()) != FALSE;
}

void SetHelpOpenerForTesting(std::function<bool(const HelpRequest&)> opener) { Opener() = std::move(opener); }

}  // namespace platform
