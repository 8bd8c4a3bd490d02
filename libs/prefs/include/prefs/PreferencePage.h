#pragma once
// The logic of one preference page, apart from its window. The page
// procedure hands it the page's messages: Open for WM_INITDIALOG, Command
// for the notifications of its controls, Validate for the validate request
// (0, or the number of the first refused control, already reported and
// focused) and Apply for the apply request.

#include "appcore/Preferences.h"
#include "prefs/PageControls.h"
#include "res/Vmb_Res.h"

namespace prefs {

// Page numbers of the preference templates in the resource library.
constexpr int IDD_PREF_GENERAL = res::Vmb_Res::dialog::GeneralPage;
constexpr int IDD_PREF_EDITOR = res::Vmb_Res::dialog::EditorPage;
constexpr int IDD_PREF_CACHE = res::Vmb_Res::dialog::CachePage;
constexpr int IDD_PREF_THUMBSIZE = res::Vmb_Res::dialog::ThumbsizePage;
constexpr int IDD_PREF_VIEWER = res::Vmb_Res::dialog::ViewerPage;
constexpr int IDD_CHOOSE_PROGRAM = res::Vmb_Res::dialog::ChooseProgramDialog;
constexpr int IDD_PREF_COLORS = res::Vmb_Res::dialog::ColorsPage;
constexpr int IDD_PREF_CAMERA = res::Vmb_Res::dialog::CameraPage;
constexpr int IDD_PREF_BROWSER = res::Vmb_Res::dialog::BrowserPage;

// Notification codes the logic tells apart.
constexpr UINT kCodeClicked = 0;        // BN_CLICKED
constexpr UINT kCodeSelChange = 1;      // CBN_SELCHANGE
constexpr UINT kCodeEditChange = 0x0300;  // EN_CHANGE

class CPreferencePageModel {
 public:
  CPreferencePageModel(IPageControls& controls, appcore::CPreferences& record)
      : m_controls(controls), m_prefs(record) {}
  virtual ~CPreferencePageModel() = default;
  CPreferencePageModel(const CPreferencePageModel&) = delete;
  CPreferencePageModel& operator=(const CPreferencePageModel&) = delete;

  virtual void Open() = 0;
  virtual void Command(int id, UINT code) {}
  // A trackbar moved.
  virtual void Scroll(int id) {}
  // The page was shown.
  virtual void Shown() {}
  // False: the page does not answer the validate request.
  virtual bool HasValidation() const { return true; }
  virtual int Validate() { return 0; }
  virtual void Apply() = 0;

 protected:
  // Reports a refused field: the message, then the field focused.
  int Refuse(int id, UINT textId, UINT style, const std::string& text);

  IPageControls& m_controls;
  appcore::CPreferences& m_prefs;
};

// The state the Thumbnail Size and Camera and Exif pages share, kept from
// one opening of the dialog to the next.
struct SharedPageState {
  int exifThumbnail = 0;  // working value of UseExifThumbnail
  int resync = 0;         // the Thumbnail Size page cleared exifThumbnail
};
SharedPageState& SharedPages();

}  // namespace prefs
