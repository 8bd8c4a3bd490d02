#pragma once
// The program's command-line grammar: the parameters of this process, and
// those of a command line that a later instance handed over. The switches
// of the program are FromMonitor (started by the memory-card monitor),
// ZEDMO (the full-screen media layout) and InvokeTwain:<source>; the first
// parameter that is no switch names the file or folder to open, other than
// the "StiDevice:" and "StiEvent:" of a scanner button's start.

#include <string>
#include <string_view>
#include <vector>

#include "appcore/CommandLineText.h"
#include "platform/WinTypes.h"

class CVmbCommandLineInfo : public appcore::CCommandLineInfo {
 public:
  // What the command line asks the program to do with its file name.
  enum ShellCommand { FileNew = 0, FileOpen = 1 };

  void ParseParam(const char* param, BOOL isSwitch, BOOL isLast) override;

  // Feeds the program's own arguments (argv[1..]) to ParseParam. A word
  // that begins with '-' is a switch; one that begins with '/' is a switch
  // only when it holds no further '/' (absolute paths begin with '/' too).
  void ParseArguments(const std::vector<std::string>& args);

  // Whether an argument of the process counts as a switch (see above).
  static bool IsSwitchArgument(std::string_view arg);

  ShellCommand m_nShellCommand = FileNew;
  std::string m_strFileName;
  BOOL m_bFromMonitor = FALSE;
  BOOL m_bZEDMO = FALSE;
  BOOL m_bInvokeTwain = FALSE;
  std::string m_strTwainSource;
  std::string m_strParams;  // the other parameters, separated by one blank
};
