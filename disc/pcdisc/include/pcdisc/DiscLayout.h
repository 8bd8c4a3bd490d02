#pragma once
// Where things lie on a PC slideshow disc, and the command its launcher
// runs. The launcher includes this header alone: it links nothing of ours.
//
//   autorun.inf            the autorun entry of older desktops (names the launcher)
//   autorun.sh             the freedesktop autorun file, which runs the launcher
//   Discstart              the launcher
//   Kavlo/Showplayer       the player; the program's libraries it needs and
//                          the toolkit's in Kavlo/lib/ (the desktop's
//                          libraries are the computer's)
//   Kavlo/k32comm.ini      the product information
//   Kavlo/Kavlo.dat/vmb.ini  the user's settings, adjusted for playing from disc
//   Media/                 the package's media and the package "AutoSlideShow.kes"

#include <filesystem>
#include <string>
#include <vector>

namespace pcdisc {

inline constexpr char kRuntimeFolder[] = "Kavlo";
inline constexpr char kLibraryFolder[] = "lib";
inline constexpr char kMediaFolder[] = "Media";
inline constexpr char kPlayerName[] = "Showplayer";
inline constexpr char kLauncherName[] = "Discstart";
inline constexpr char kPackageName[] = "AutoSlideShow.kes";
inline constexpr char kAutorunInf[] = "autorun.inf";
inline constexpr char kAutorunScript[] = "autorun.sh";
inline constexpr char kInformationName[] = "k32comm.ini";
inline constexpr char kSettingsCopy[] = "Kavlo.dat/vmb.ini";

// The player beside the launcher and the disc's package, each one argument
// however many blanks the disc's mount point holds.
inline std::vector<std::string> LauncherArguments(const std::filesystem::path& discRoot) {
  return {(discRoot / kRuntimeFolder / kPlayerName).string(), "-s",
          (discRoot / kMediaFolder / kPackageName).string()};
}

// Where the player's libraries lie: the loader searches there first, for
// the libraries that other libraries on the disc need too.
inline std::filesystem::path LauncherLibraryFolder(const std::filesystem::path& discRoot) {
  return discRoot / kRuntimeFolder / kLibraryFolder;
}

}  // namespace pcdisc
