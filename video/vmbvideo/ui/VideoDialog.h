#pragma once
// The video dialog in trim mode: the preview of a video with its position
// slider, the trim selection's marks and texts, and saving the selection over
// the file or as a new file.

#include <memory>
#include <string>

#include <wx/dialog.h>

class wxSlider;
class wxStaticText;
class wxToolBar;
class wxButton;

namespace vmbvideo::ui {

class CvePreviewPlayer;

// Control and command numbers.
enum : int {
  kIdSave = 582,
  kIdSaveAs = 583,
  kIdClose = 584,
  kIdSelection = 601,
  kIdSize = 602,
  kIdMarkInText = 603,
  kIdMarkOutText = 604,
  kIdPreview = 605,
  kIdSlider = 641,
  kIdPlay = 724,
  kIdPlaySelection = 725,
  kIdStop = 726,
  kIdPrevMark = 727,
  kIdPrevFrame = 728,
  kIdNextFrame = 729,
  kIdNextMark = 730,
  kIdMarkIn = 731,
  kIdMarkOut = 732,
};

class CveVideoDialog : public wxDialog {
 public:
  CveVideoDialog(wxWindow* parent, HWND owner);
  ~CveVideoDialog() override;

  // Runs the dialog on the file; 1 when the file was saved over itself and
  // the dialog ended with a non-zero result.
  int RunTrimMode(const std::string& path);

  void Command(int id);
  CvePreviewPlayer* Player() const { return m_player.get(); }
  wxSlider* Slider() const { return m_slider; }
  const std::string& CurrentFile() const { return m_file; }

 private:
  bool EnterTrimMode();
  void UpdateTexts();
  void UpdateSlider();
  void SaveAs();
  void Save();
  // Saves the selection into `target`; false when the dialog stays open.
  void SaveRange(const std::string& target);
  bool ReopenPlayer(uint32_t markIn, uint32_t markOut);

  HWND m_owner = nullptr;
  std::string m_file;
  bool m_stayOpen = false;
  bool m_savedInPlace = false;
  std::unique_ptr<CvePreviewPlayer> m_player;
  wxToolBar* m_toolbar = nullptr;
  wxWindow* m_preview = nullptr;
  wxSlider* m_slider = nullptr;
  wxStaticText* m_texts[4] = {};
  wxButton* m_save = nullptr;
  wxButton* m_saveAs = nullptr;
};

}  // namespace vmbvideo::ui
