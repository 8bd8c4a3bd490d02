/*
 * Turns the program's arguments into a start mode, a package path and, for a screen saver, an X
 * window id. One pass runs from left to right: a later mode switch overrides an earlier one, while
 * the first package name stays. The window id parser also works alone, on text from the
 * environment.
 */
#include "showplayer/CommandLine.h"

#include <cctype>
#include <string>

namespace showplayer {

namespace {

bool IsSwitch(const std::string& arg) {
  if (arg.size() < 2) return false;
  if (arg[0] == '-') return true;
  // An absolute path starts with a slash too: only "/x" is a switch.
  return arg[0] == '/' && arg.size() == 2;
}

}  // namespace

std::optional<unsigned long> ParseWindowId(const std::string& text) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = hex ? text.substr(2) : text;
  // At most 16 digits: that many hex digits just fill a 64-bit unsigned long, so the loop cannot
  // wrap there before the range check.
  if (digits.empty() || digits.size() > 16) return std::nullopt;
  unsigned long value = 0;
  for (const char c : digits) {
    const auto u = static_cast<unsigned char>(c);
    int d = -1;
    if (std::isdigit(u)) d = c - '0';
    else if (hex && std::isxdigit(u)) d = std::tolower(u) - 'a' + 10;
    if (d < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + unsigned(d);
  }
  if (value == 0 || value > 0xFFFFFFFFul) return std::nullopt;
  return value;
}

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine line;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (IsSwitch(arg)) {
      switch (std::tolower(static_cast<unsigned char>(arg[1]))) {
        case 'w':
          line.mode = kStartPlayHidden;
          line.inWindow = true;
          // The next argument is consumed only if it parses, so in "-w show" the word is still
          // read as the package.
          if (i + 1 < args.size())
            if (const auto window = ParseWindowId(args[i + 1])) {
              line.window = *window;
              ++i;
            }
          break;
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
