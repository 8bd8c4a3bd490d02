#include "showplayer/CommandLine.h"

#include <cctype>

namespace showplayer {

namespace {

bool IsSwitch(const std::string& arg) {
  if (arg.size() < 2) return false;
  if (arg[0] == '-') return true;
  // An absolute path starts with a slash too: only "/x" is a switch.
  return arg[0] == '/' && arg.size() == 2;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine line;
  for (const std::string& arg : args) {
    if (IsSwitch(arg)) {
      switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 's': line.mode = kStartPlayHidden; break;
        case 'r': line.mode = kStartPlayShown; break;
        case 'u': line.mode = kStartOpenDialog; break;
        default: break;
      }
      continue;
    }
    if (line.package.empty()) line.package = arg;
  }
  return line;
}

}  // namespace showplayer
