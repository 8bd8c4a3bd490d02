#pragma once
// The player's command line: a switch chooses what happens at start, the
// first other argument names a package.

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
};

// Reads the arguments after the program's name. A switch is an argument
// starting with '-', or a two-character one starting with '/' ("/s"; a
// longer one is a path); only its first letter counts, in either case. An
// unknown switch is ignored; the first argument that is no switch is the
// package.
CommandLine ParseCommandLine(std::span<const std::string> args);

}  // namespace showplayer
