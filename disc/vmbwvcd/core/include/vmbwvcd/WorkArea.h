#pragma once
// The work area of a disc run: one private work folder holding what a run
// produces (rendered video, rendered audio, the disc image and DVD folders,
// the archive copies, the PC disc's folders), and for each product whether
// it is still valid for the current settings. A settings change makes the
// affected products stale and deletes their files at once, so that the next
// Start redoes only those. The work folder goes with the work area.

#include <cstdint>
#include <string>
#include <vector>

namespace vmbwvcd {

class CWorkItem {
 public:
  virtual ~CWorkItem() = default;
  virtual void SetRoot(const std::string& folder) { m_root = folder; }
  virtual void SetStale(bool stale) { m_stale = stale; }
  bool IsStale() const { return m_stale; }
  bool IsValid() const { return !m_stale; }
  const std::string& Root() const { return m_root; }

 protected:
  bool m_stale = true;
  std::string m_root;
};

// A product that is one file.
class CWorkFileItem : public CWorkItem {
 public:
  // Stale deletes the file (when it exists) and forgets its path.
  void SetStale(bool stale) override;
  // A new unique file with this extension in the root (see MakeTempName)
  // becomes the item's path and is returned; "" when none could be made.
  // The item's validity is untouched.
  std::string NewPath(const char* extension);
  // Takes `path` as the product and makes the item valid; a valid item
  // that held another file drops that first.
  void SetPath(const std::string& path);
  const std::string& Path() const { return m_path; }

 protected:
  std::string m_path;
};

// The disc image, and for a DVD the "audio_ts" and "video_ts" folders.
class CWorkImageItem : public CWorkFileItem {
 public:
  void SetStale(bool stale) override;
  // Prepares a DVD: both folders made in the root; `folder` gets the root
  // with a trailing '/', `image` a new ".iso" path. False when a name or a
  // folder could not be made.
  bool MakeDvd(std::string& folder, std::string& image);
  // Prepares a CD: `image` gets a new ".ixa" path. False without a name.
  bool MakeCd(std::string& image);

 private:
  bool m_dvdFolders = false;
};

// The slide list and rendered audio of a stills disc.
class CWorkSlidesItem : public CWorkItem {
 public:
  void SetRoot(const std::string& folder) override;
  // Stale also makes the audio stale and deletes the listed slide files.
  void SetStale(bool stale) override;
  void SetSlides(const std::vector<std::string>& files, const std::vector<uint32_t>& durations);
  void SetAudio(const std::string& path) { m_audio.SetPath(path); }
  // The lists, and the audio path while the audio is valid ("" otherwise).
  void GetSlides(std::vector<std::string>& files, std::vector<uint32_t>& durations, std::string& audio) const;
  const CWorkFileItem& Audio() const { return m_audio; }

 private:
  CWorkFileItem m_audio;
  std::vector<std::string> m_files;
  std::vector<uint32_t> m_durations;
};

// A product that is a folder of copies.
class CWorkFolderItem : public CWorkItem {
 public:
  // Stale deletes the folder tree when it exists.
  void SetStale(bool stale) override;
  // A change of `enabled` makes the item stale first.
  void SetOptions(bool enabled, int value);
  // The folder while the item is valid and enabled.
  bool GetFolder(std::string& folder) const;
  // Makes the subfolder `name` of the root and copies the files into it
  // (under `newNames[i]` when given; `numbered` keeps files of the same
  // name apart); the item becomes valid. False when the folder could not be
  // made or a file could not be copied.
  bool Build(const std::vector<std::string>& files, const std::string& name, bool numbered,
             const std::vector<std::string>* newNames = nullptr);
  bool Enabled() const { return m_enabled; }
  int Value() const { return m_value; }
  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
  bool m_enabled = false;
  int m_value = 0;
};

// The folders of a PC disc: Media and runtime in the work folder, fio and
// vio in its "Kavlo" subfolder.
class CWorkPCDiscItem : public CWorkItem {
 public:
  void SetRoot(const std::string& folder) override;
  CWorkFolderItem& Media() { return m_media; }
  CWorkFolderItem& Runtime() { return m_runtime; }
  CWorkFolderItem& Fio() { return m_fio; }
  CWorkFolderItem& Vio() { return m_vio; }
  std::string autorunFile;
  std::string launcherFile;

 private:
  CWorkFolderItem m_media, m_runtime, m_fio, m_vio;
};

class CWvcdWorkArea {
 public:
  CWvcdWorkArea() = default;
  ~CWvcdWorkArea();
  CWvcdWorkArea(const CWvcdWorkArea&) = delete;
  CWvcdWorkArea& operator=(const CWvcdWorkArea&) = delete;

  // Applies the settings of a video disc: a change of disc kind, TV system,
  // fit-safe or safe margin spoils the video, slides and image; a change of
  // label the image; archive and Joliet go to the archive item; a new work
  // root spoils everything and moves the work folder. False when the new
  // work folder could not be made (WorkFolderError() then names it).
  bool ApplyVideoSettings(int discKind, int ignored, int tvSystem, const std::string& label,
                          const std::string& workRoot, bool archive, bool joliet, bool fitSafe,
                          int safeMargin);
  bool ApplyPCSettings(const std::string& label, const std::string& workRoot, bool joliet);

  // Makes a new private work folder in `root`; false when it cannot be made.
  bool SetWorkRoot(const std::string& root);
  void DeleteWorkFolder();
  const std::string& WorkFolder() const { return m_workFolder; }
  const std::string& WorkRoot() const { return m_workRoot; }
  // The folder that could not be made by the last failed SetWorkRoot.
  const std::string& WorkFolderError() const { return m_failedFolder; }

  CWorkFileItem& Mpeg() { return m_mpeg; }
  CWorkImageItem& Image() { return m_image; }
  CWorkSlidesItem& Slides() { return m_slides; }
  CWorkFolderItem& Archive() { return m_archive; }
  CWorkPCDiscItem& PCDisc() { return m_pcdisc; }
  // Copies the slides' own files for the archive option (the folder named
  // by `folderName`, the wizard's text for it).
  bool BuildArchive(const std::vector<std::string>& files, const std::string& folderName);

 private:
  void SpoilAll();

  CWorkFileItem m_mpeg;
  CWorkImageItem m_image;
  CWorkSlidesItem m_slides;
  CWorkFolderItem m_archive;
  CWorkPCDiscItem m_pcdisc;
  std::string m_workFolder;
  std::string m_workRoot;
  std::string m_failedFolder;
  bool m_workFolderMade = false;
  int m_discKind = 0;
  int m_tvSystem = 0;
  std::string m_label;
  int m_safeMargin = 0;
  bool m_fitSafe = true;
};

}  // namespace vmbwvcd
