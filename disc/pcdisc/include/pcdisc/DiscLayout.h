#pragma once
// Where things lie on a PC slideshow disc, and the command its launcher
// runs. The launcher includes this header alone: it links nothing of ours.
//
//   autorun.inf            the autorun entry of older desktops (names the launcher)
//   autorun.sh             the freedesktop autorun file, which runs the launcher
//   Discstart              the launcher
//   Kavlo/Showplayer       the player; its libraries in Kavlo/lib/, the media
//                          framework's plug-ins in Kavlo/lib/gstreamer-1.0/,
//                          the toolkit's picture loaders in
//                          Kavlo/lib/gdk-pixbuf-2.0/loaders/ with their list
//   Kavlo/k32comm.ini      the product information
//   Kavlo/Kavlo.dat/vmb.ini  the user's settings, adjusted for playing from disc
//   Media/                 the package's media and the package "AutoSlideShow.kes"

#include <filesystem>
#include <string>
#include <vector>

namespace pcdisc {

inline constexpr char kRuntimeFolder[] = "Kavlo";
inline constexpr char kLibraryFolder[] = "lib";
inline constexpr char kPluginFolder[] = "gstreamer-1.0";  // in the library folder
// The toolkit's picture loaders and their list, in the library folder.
inline constexpr char kPixbufLoaderFolder[] = "gdk-pixbuf-2.0/loaders";
inline constexpr char kPixbufLoaderList[] = "gdk-pixbuf-2.0/loaders.cache";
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

// The picture loaders' list the launcher hands the player (its module paths
// are relative to the disc's root, the player's current folder).
inline std::filesystem::path LauncherPixbufLoaderList(const std::filesystem::path& discRoot) {
  return LauncherLibraryFolder(discRoot) / kPixbufLoaderList;
}

}  // namespace pcdisc
