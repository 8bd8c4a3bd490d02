#pragma once
// What a PC slideshow disc carries (the layout in pcdisc/DiscLayout.h): the
// package with its media under their disc names, the player with the
// program's libraries it needs and the toolkit's (the desktop's are the
// computer's), the user's settings adjusted for playing from disc, the
// launcher and the autorun entries. The files it makes itself live in a
// private folder of its own until the object goes.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pcdisc {

// One file of the disc: its path on the disc ('/' between folders) and the
// file it is copied from.
struct DiscFile {
  std::string discPath;
  std::filesystem::path source;
};

class CPCDiscSource {
 public:
  // `moduleFolder` holds the player, its libraries and the launcher (the
  // program folder of an installation).
  explicit CPCDiscSource(std::filesystem::path moduleFolder);
  ~CPCDiscSource();
  CPCDiscSource(const CPCDiscSource&) = delete;
  CPCDiscSource& operator=(const CPCDiscSource&) = delete;

  // Gathers everything for the package. False, with the reason in Error(),
  // when the player is missing, the package cannot be read or the files
  // cannot be made.
  bool Build(const std::string& package);
  const std::string& Error() const { return m_error; }

  // Records a media file and gives its disc name: its own file name, made
  // no longer than 63 characters with its extension kept, and made unique
  // (letter case ignored) with "-1", "-2", ... before the extension.
  int AddMedia(const std::string& source, std::string& discName);

  const std::vector<std::string>& MediaSources() const { return m_media; }
  const std::vector<std::string>& DiscNames() const { return m_discNames; }
  // The player and its libraries, with their places below the runtime folder.
  const std::vector<DiscFile>& RuntimeFiles() const { return m_runtime; }
  // The user's settings file (it may not exist).
  const std::filesystem::path& SettingsFile() const { return m_settings; }
  // The launcher beside the player, or empty when there is none.
  const std::filesystem::path& Launcher() const { return m_launcher; }
  // The package copy with the disc names, or empty when it could not be written.
  const std::filesystem::path& PackageCopy() const { return m_packageCopy; }
  const std::filesystem::path& PrivateFolder() const { return m_folder; }

  // Every file of the disc, in the order a writer adds them; the autorun
  // entries only when `autorun` is on (the launcher always).
  std::vector<DiscFile> Files(bool autorun) const;
  // The bytes of Files(true) and their number.
  uint64_t TotalSize(int& count) const;

 private:
  bool Fail(std::string reason);
  bool MakeGeneratedFiles();

  std::filesystem::path m_module;
  std::filesystem::path m_folder;  // the private folder of the generated files
  std::vector<std::string> m_media;
  std::vector<std::string> m_discNames;
  std::vector<DiscFile> m_runtime;
  std::filesystem::path m_settings;
  std::filesystem::path m_launcher;
  std::filesystem::path m_packageCopy;
  std::filesystem::path m_autorunInf;
  std::filesystem::path m_autorunScript;
  std::filesystem::path m_information;
  std::filesystem::path m_settingsCopy;
  std::string m_error;
};

// The disc name of a file name before it is made unique.
std::string ShortDiscName(const std::string& fileName);

}  // namespace pcdisc
