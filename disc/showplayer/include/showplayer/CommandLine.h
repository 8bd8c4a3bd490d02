#pragma once
// The player's command line: a switch chooses what happens at start, the
// first other argument names a package.

#include <optional>
#include <span>
#include <string>

namespace showplayer {

enum StartMode : int {
  kStartShowWindow = -1,  // no switch: only the window
  kStartPlayHidden = 0,   // "-s": play, the window hidden until the show ends
  kStartPlayShown = 1,    // "-r": play with the window shown
  kStartOpenDialog = 2,   // "-u": the open dialog at once
};

struct CommandLine {
  int mode = kStartShowWindow;
  std::string package;
  // "-window-id N" (a screen saver's): play inside that X window, again
  // and again; N decimal or 0x hex. A switch without a number there names
  // no window, and the saver's XSCREENSAVER_WINDOW is used.
  bool inWindow = false;
  unsigned long window = 0;
};

// Reads the arguments after the program's name. A switch is an argument
// starting with '-', or a two-character one starting with '/' ("/s"; a
// longer one is a path); only its first letter counts, in either case. An
// unknown switch is ignored; the first argument that is no switch is the
// package. "-w" takes the number after it as the window to play in, and
// plays as "-s" does.
CommandLine ParseCommandLine(std::span<const std::string> args);

// An X window id as written in a command line or the environment: decimal
// or 0x hex, nothing else; none for anything else or 0.
std::optional<unsigned long> ParseWindowId(const std::string& text);

}  // namespace showplayer
