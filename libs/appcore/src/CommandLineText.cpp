#include "appcore/CommandLineText.h"

#include <vector>

namespace appcore {
namespace {

// On this system absolute paths begin with '/' too: a word that begins with
// '/' and holds a further '/' before its blank is a path, not a switch (no
// switch of the program holds a '/').
bool IsSwitchStart(std::string_view line, size_t pos) {
  if (line[pos] == '-') return true;
  if (line[pos] != '/') return false;
  size_t end = line.find(' ', pos);
  if (end == std::string_view::npos) end = line.size();
  return line.substr(pos + 1, end - pos - 1).find('/') == std::string_view::npos;
}

std::vector<std::string> Tokenize(std::string_view line, std::vector<bool>& switches) {
  std::vector<std::string> tokens;
  size_t pos = 0;
  const size_t len = line.size();
  while (pos < len && tokens.size() < kMaxCommandLineTokens) {
    std::string token;
    const char c = line[pos];
    const bool isSwitch = IsSwitchStart(line, pos);
    if (isSwitch) {
      bool inQuotes = false;
      for (; pos < len; ++pos) {
        const char ch = line[pos];
        if (ch == '"') {
          inQuotes = !inQuotes;
          continue;
        }
        if (ch == ' ' && !inQuotes) break;
        token += ch;
      }
      if (pos < len) ++pos;  // the one blank after the switch
    } else if (c == '"') {
      const size_t close = line.find('"', pos + 1);
      const size_t end = close == std::string_view::npos ? len : close + 1;
      token.assign(line.substr(pos, end - pos));
      pos = end;
    } else {
      size_t end = line.find(' ', pos);
      if (end == std::string_view::npos) end = len;
      token.assign(line.substr(pos, end - pos));
      pos = end;
      while (pos < len && line[pos] == ' ') ++pos;
    }
    // A switch made of its '-' or '/' alone is handed over as an empty switch.
    if (!token.empty()) {
      tokens.push_back(std::move(token));
      switches.push_back(isSwitch);
    }
  }
  return tokens;
}

}  // namespace

void ParseCommandLineText(std::string_view line, CCommandLineInfo& info, std::string* joined) {
  std::vector<bool> switches;
  const std::vector<std::string> tokens = Tokenize(line, switches);
  if (joined) joined->clear();
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::string& token = tokens[i];
    const BOOL last = i + 1 == tokens.size();
    if (switches[i]) {
      info.ParseParam(token.c_str() + 1, TRUE, last);
      continue;
    }
    if (joined) {
      if (!joined->empty()) *joined += ' ';
      *joined += token;
    }
    info.ParseParam(token.c_str(), FALSE, last);
  }
}

}  // namespace appcore
