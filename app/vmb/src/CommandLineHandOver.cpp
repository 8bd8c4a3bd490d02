/*
 * Joins the arguments into one line, quoting all but blank-free switches, and gives up the whole
 * line when one cannot be carried.
 */
#include "vmbapp/CommandLineHandOver.h"

#include "vmbapp/VmbCommandLineInfo.h"

namespace vmbapp {

std::optional<std::string> MakeHandOverText(const std::vector<std::string>& args) {
  std::string text;
  for (const std::string& a : args) {
    if (a.find('"') != std::string::npos || a.find('\0') != std::string::npos) return std::nullopt;
    if (a.empty()) continue;
    if (!text.empty()) text += ' ';
    // For example, "-ZEDMO" and "/home/a b.jpg" become -ZEDMO "/home/a b.jpg".
    if (CVmbCommandLineInfo::IsSwitchArgument(a) && a.find(' ') == std::string::npos) {
      text += a;
    } else {
      text += '"';
      text += a;
      text += '"';
    }
    if (text.size() > handover::kMaxHandOverText) return std::nullopt;
  }
  return text;
}

}  // namespace vmbapp
