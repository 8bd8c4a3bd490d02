#pragma once
// The programs the chooser offers: every application the desktop lists
// (its .desktop files, through GIO), each reduced to its executable.

#include <string>
#include <vector>

namespace prefs {

struct PROGRAMENTRY {
  char extension[260];  // file extension in capitals without the dot, or empty
  char name[260];       // the executable's base name
  char path[260];       // the executable's full path
};
static_assert(sizeof(PROGRAMENTRY) == 780);

// Turns a command line into the program's name and path. The program is the
// first word (a quoted one may hold blanks; inside quotes a backslash keeps
// the next character); a program without a folder is looked up in $PATH. The
// name is the file name without a ".exe" ending. Name and path are empty for
// an empty command or a program that cannot be found.
void SplitProgramCommand(const std::string& command, std::string& name, std::string& path);

// The desktop's applications in the order it lists them, each with its
// executable split out; entries whose program cannot be found are left out.
// `icons`, when given, receives each entry's icon: a theme icon name or an
// icon file's path ("" for none). False when the list cannot be had.
bool BuildProgramList(std::vector<PROGRAMENTRY>& list, std::vector<std::string>* icons = nullptr);

}  // namespace prefs
