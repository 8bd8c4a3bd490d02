#pragma once
// Splitting a command line (the program's own, or one handed over by a later
// instance) into the parameters that the application's command-line parser
// receives. Unlike the C runtime's splitting used to start programs
// (platform::SplitCommandLine), a quoted parameter keeps its quotes, so the
// parser can still tell a quoted path from plain words, and backslashes are
// always literal (a quoted folder such as "D:\" stays whole).

#include <string>
#include <string_view>

#include "platform/WinTypes.h"

namespace appcore {

// The receiver of the parameters, the application's command-line parser.
class CCommandLineInfo {
 public:
  virtual ~CCommandLineInfo() = default;
  // `param` without its leading '-' or '/' for switches.
  virtual void ParseParam(const char* param, BOOL isSwitch, BOOL isLast) = 0;
};

constexpr size_t kMaxCommandLineTokens = 1000;

// Cuts `line` into tokens and hands each to `info` in order:
// - a token starting with '-' or '/' runs to the first blank outside double
//   quotes; its quotes are dropped; it is handed as a switch without its
//   first character;
// - a token starting with a double quote runs to the next double quote and
//   keeps both quotes (an unclosed quote runs to the end of the line);
// - any other token runs to the next blank.
// Empty tokens are skipped; at most kMaxCommandLineTokens are taken. The
// non-switch tokens, joined by single blanks, go into `joined` when given.
void ParseCommandLineText(std::string_view line, CCommandLineInfo& info,
                          std::string* joined = nullptr);

}  // namespace appcore
