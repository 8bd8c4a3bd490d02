#pragma once
// The player's main window: the form with the show and print options over
// the one document, the play of the loaded package full screen and the
// printing of its pictures.

#include <wx/frame.h>

#include <string>

#include "VmbSlide/VmbSlide.h"
#include "platform/ui/MessageTarget.h"
#include "res/SHOWPLAYER_Res.h"
#include "showplayer/PlayerForm.h"
#include "showplayer/ShowplayerDoc.h"

class wxPanel;

namespace showplayer {

inline constexpr UINT kCmdOpen = 32772;
inline constexpr UINT kCmdPlay = 32773;
inline constexpr UINT kCmdPrint = 32774;
inline constexpr UINT kCmdPageSetup = 57606;
inline constexpr UINT kCmdPrinterSetup = 57607;
inline constexpr UINT kCmdAbout = 57664;
inline constexpr UINT kCmdExit = 57665;

// The form's template and controls.
inline constexpr UINT kFormTemplate = res::SHOWPLAYER_Res::dialog::FormPage;
inline constexpr int kRepeat = res::SHOWPLAYER_Res::FormPage::Repeat;
inline constexpr int kPlayAudio = res::SHOWPLAYER_Res::FormPage::PlayAudio;
inline constexpr int kPlayButton = res::SHOWPLAYER_Res::FormPage::PlayButton;
inline constexpr int kFitted = res::SHOWPLAYER_Res::FormPage::Fitted;
inline constexpr int kPhotoSized = res::SHOWPLAYER_Res::FormPage::PhotoSized;
inline constexpr int kPhotoSizeList = res::SHOWPLAYER_Res::FormPage::PhotoSizeList;
inline constexpr int kPageSetupButton = res::SHOWPLAYER_Res::FormPage::PageSetupButton;
inline constexpr int kPrinterSetupButton = res::SHOWPLAYER_Res::FormPage::PrinterSetupButton;
inline constexpr int kPrintButton = res::SHOWPLAYER_Res::FormPage::PrintButton;
inline constexpr int kPerPage = res::SHOWPLAYER_Res::FormPage::PerPage;
inline constexpr int kPerPageSpin = res::SHOWPLAYER_Res::FormPage::PerPageSpin;

// Texts of the player's resource library.
inline constexpr UINT kTextTitle = res::SHOWPLAYER_Res::text::SlideshowPlayer;
inline constexpr UINT kTextUnreadable = res::SHOWPLAYER_Res::text::SlideshowPackageCannotBeRead;
inline constexpr UINT kTextOpenFilter = res::SHOWPLAYER_Res::text::OpenFilter;
inline constexpr UINT kTextFirstPhotoSize = res::SHOWPLAYER_Res::text::FirstPhotoSize;

class CShowplayerFrame : public wxFrame, public platform::ui::MessageTarget {
 public:
  CShowplayerFrame();
  ~CShowplayerFrame() override;

  // Loads a package: the title and the form follow it. A package that
  // cannot be read changes nothing; `tell` says so to the user first.
  bool OpenPackage(const std::string& path, bool tell);
  // Loads and plays; false when the package cannot be read or the show
  // does not start.
  bool OpenAndPlay(const std::string& path);
  // The open command: the file dialog, then OpenPackage.
  void OnOpen();
  // Plays the loaded package with the form's repeat and music choices.
  bool Play();
  // Shows play inside this X window of another program (a screen saver's),
  // over and over; the player ends with the show. 0: over the screen.
  void SetPlayWindow(unsigned long window) { m_playWindow = window; }
  // Prints the package's pictures with the form's options and the page
  // setup; false when nothing was printed.
  bool Print();

  bool IsPlaying() const { return m_player != nullptr; }
  CShowplayerDoc& Document() { return m_doc; }
  wxPanel* Form() const { return m_form; }
  // The form's controls as settings; and stored.
  PlayerForm ReadForm() const;
  void SaveSettings();
  // The pictures-per-page spin reported `delta`.
  void StepPerPageBy(int delta);

 private:
  LRESULT OnPlayEnd(WPARAM wParam, LPARAM lParam);
  void ShowForm(const PlayerForm& form);
  void RefreshForm();
  void SetTitleFromPath();
  void EndShow();
  void EnablePhotoSize();
  void OnCommand(UINT id);
  wxWindow* Control(int id) const;

  CShowplayerDoc m_doc;
  HSSPLAY m_player = nullptr;
  unsigned long m_playWindow = 0;
  wxPanel* m_form = nullptr;
  double m_separation = 0.5;  // kept for the settings; the form does not show it

  DECLARE_MESSAGE_MAP()
};

}  // namespace showplayer
