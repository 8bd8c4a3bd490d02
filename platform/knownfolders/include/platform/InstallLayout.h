#pragma once
// Where the parts of the program lie, in the build tree and once installed.
// The build tree keeps everything in one folder (build/bin): programs,
// libraries, plugin/, the help books (help/) and the program's data
// ("Kavlo.dat/"). An installed program keeps its programs, libraries and
// plug-ins in <prefix>/lib/vmb (bin/VMB is a link to lib/vmb/VMB, so the
// running program's folder is still the one of its libraries) and its
// architecture-independent files in <prefix>/share/vmb. Everything is found
// relative to the running program, so any prefix works.

#include <filesystem>

namespace platform {

// The installed layout's folders, relative to the prefix.
inline constexpr char kInstalledProgramFolder[] = "lib/vmb";
inline constexpr char kInstalledDataFolder[] = "share/vmb";

// The folder of the help books and the program's read-only data that goes
// with the program folder `programFolder`: <prefix>/share/vmb when
// `programFolder` is <prefix>/lib/vmb and that folder exists, else
// `programFolder` itself.
std::filesystem::path DataFolderOf(const std::filesystem::path& programFolder);

// DataFolderOf(ProgramFolder()).
std::filesystem::path ProgramDataFolder();

}  // namespace platform
