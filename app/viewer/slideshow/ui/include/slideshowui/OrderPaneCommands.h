#pragma once
// The order pane's commands: editing the slide list (rotation, reverse,
// delete, duplicate, adding from the browser), playing and rendering,
// opening and saving packages, the slide properties with their narration,
// and the exports (web album by e-mail, the panorama program, web upload,
// saving with every media file, screen saver, discs). The pane hands every
// command and every update of a command's state here first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "res/Vmb_Res.h"
#include "slideshowui/OrderPaneView.h"

class IFileOpHost;

namespace slideshowui {

// Texts and dialogs of the commands.
constexpr UINT kMsgLibraryMissing = res::Vmb_Res::text::NoGifLibrary;       // the library's name
constexpr UINT kMsgAlbumPicturesOnly = res::Vmb_Res::text::AlbumPicturesOnly;
constexpr UINT kMsgPanoramaPicturesOnly = res::Vmb_Res::text::PanoramaPicturesOnly;
constexpr UINT kMsgNoScreenSaver = res::Vmb_Res::text::NoScreenSaver;        // the package's path
constexpr UINT kMsgNoScreenSaverOnWayland = res::Vmb_Res::text::NoScreenSaverOnWayland;  // the package's path
constexpr UINT kMsgScreenSaverInstalled = res::Vmb_Res::text::ScreenSaverInstalled;
constexpr UINT kTextPackageFilter = res::Vmb_Res::text::PackageFilter;
constexpr UINT kTextSlideshowFolder = res::Vmb_Res::text::SlideshowFolder;
constexpr UINT kTextSaveWithMediaTitle = res::Vmb_Res::text::SaveWithMediaTitle;
constexpr UINT kDlgPanoramaMissing = res::Vmb_Res::dialog::PanoramaMissingDialog;
constexpr UINT kDlgSaveWithMedia = res::Vmb_Res::dialog::SaveWithMediaDialog;
constexpr int kCheckMailAfterSave = res::Vmb_Res::SaveWithMediaDialog::CheckMailAfterSave;

class COrderPaneCommands {
 public:
  explicit COrderPaneCommands(COrderPaneView& view);
  virtual ~COrderPaneCommands();

  // Runs command `id`; false when it is not one of these commands.
  bool Execute(UINT id);
  // The state of command `id`; false when it is not one of these commands.
  bool Update(UINT id, bool* enabled, bool* checked);

  // Opens the slide properties dialog in a mode (0 edit, 1 record a
  // narration, 2 play it) and takes back what was confirmed.
  void EditSlideProperties(int mode);

  // The sound device's answers, asked once per run.
  static bool CanRecordAudio();
  static bool HasAudioDevice();
  // Whether a package saved with its media is mailed afterwards (for the
  // run, never stored).
  static int& MailAfterSave();

  // The folder packages are opened from and saved to first: the documents
  // folder's "Slideshows", made when missing.
  static std::string DefaultSlideshowFolder();
  // The open dialog of packages; false when cancelled.
  static bool ChoosePackageToOpen(wxWindow* owner, std::string& path);
  // The save dialog of packages; false when cancelled.
  static bool ChoosePackageToSave(wxWindow* owner, std::string& path, UINT title = 0);

  // The panorama program (empty: not installed).
  void SetPanoramaProgram(std::string program) { m_panoramaProgram = std::move(program); }

 protected:
  // What the commands ask of the desktop; tests put their own in place.
  virtual int Ask(UINT id, UINT style, const std::string& arg = {});
  virtual int RunDialog(UINT templateId);
  virtual bool StartProgram(const std::vector<std::string>& argv);
  virtual void MailFiles(const std::vector<std::string>& files);
  virtual IFileOpHost& CopyHost();
  // The save dialog of a package with its media, and the mail choice.
  virtual bool ChooseMediaPackage(std::string& path);
  virtual std::string DataFolder();
  // The disc wizard's library: its name in the program folder, or a path.
  virtual std::string DiscLibrary();
  // The player program a screen saver runs.
  virtual std::string SaverPlayer();

 private:
  void Rotate(bool clockwise);
  void Reverse();
  void AddFromBrowser();
  void OpenPackage();
  void EmailWebAlbum();
  void SendToPanorama();
  void UploadImages();
  void SlideshowSettings();
  void SaveWithMedia();
  void InstallScreenSaver();
  void WriteDisc(bool video);
  void RenderToVideo();
  void SlideProperties(int mode);

  COrderPaneView& m_view;
  std::string m_panoramaProgram;
  std::unique_ptr<IFileOpHost> m_copyHost;
};

}  // namespace slideshowui
