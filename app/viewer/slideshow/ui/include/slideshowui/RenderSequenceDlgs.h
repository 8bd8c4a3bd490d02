#pragma once
// The picture sequence render: the selected pictures, each shown for the
// same number of seconds, written to a video file. CRenderSettingsDlg asks
// for the seconds, CRenderProgressDlg asks for the file and renders with a
// bar and a text.

#include <string>
#include <vector>

#include "K32VIDEO/K32Video.h"
#include "VmbSlide/VmbSlide.h"
#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"
#include "slideshow/SlideGather.h"

// The video save dialog's callback of both renders: its help codes (52 and
// 62) open the video help at the save dialog's topic and answer 1, as do the
// codes 55 and 65; every other code answers 0.
UINT_PTR VideoSaveDialogHook(HWND dialog, UINT message, WPARAM code, LPARAM data);

class CRenderSettingsDlg : public CDialog {
 public:
  static constexpr UINT IDD = res::Vmb_Res::dialog::RenderSettingsDialog;
  static constexpr int kSeconds = res::Vmb_Res::RenderSettingsDialog::ShowEachPictureEdit;

  explicit CRenderSettingsDlg(float seconds, wxWindow* parent = nullptr) : CDialog(IDD, parent), m_fSeconds(seconds) {}
  BOOL OnInitDialog() override;
  // Refuses a value outside 0.05 to 5 seconds and keeps the dialog open.
  void OnOK() override;
  float Seconds() const { return m_fSeconds; }

 private:
  float m_fSeconds;
};

class CRenderProgressDlg : public CDialog {
 public:
  static constexpr UINT IDD = res::Vmb_Res::dialog::RenderProgressDialog;
  static constexpr int kText = res::Vmb_Res::RenderProgressDialog::Label601;
  static constexpr int kProgress = res::Vmb_Res::RenderProgressDialog::Progress;
  static constexpr UINT kMsgDone = 1146;
  static constexpr UINT kMsgEnded = 1147;
  static constexpr UINT kMsgFailed = 1148;
  static constexpr UINT kMsgProgress = 1149;  // from the render's thread
  static constexpr UINT kMsgStart = 1150;

  // `selection`: the browser's selected items; `folder` the browser's folder.
  CRenderProgressDlg(std::vector<slideshow::GatherItem> selection, float seconds, std::string folder,
                     wxWindow* parent = nullptr);
  ~CRenderProgressDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // The file dialog; tests put their own answer in its place.
  using SaveNameChooser = int (*)(KVIDEOSAVEDLG* dialog);
  static void SetSaveNameChooser(SaveNameChooser chooser);
  const CSliderArray& Slides() const { return m_slides; }
  const std::string& OutputFile() const { return m_strOutput; }

 private:
  static int RenderFileProgressCallback(int type, int value, int reserved, void* data);
  bool Prepare();
  void OnShowWindow();
  void SetProgress(int value);
  void EndRender();
  void Finish(int result);

  std::vector<slideshow::GatherItem> m_selection;
  float m_fSeconds;
  std::string m_strFolder;
  CSliderArray m_slides;
  CSliderData m_settings;
  KVIDEOSAVEINFO m_save{};
  HSSRENDER m_render = nullptr;
  bool m_bCancelled = false;
  bool m_bEnded = false;
  std::string m_strTempFile;
  std::string m_strOutput;
};

// Main window command 10727: asks for the seconds, then renders. True when
// a video file was written (the caller refreshes the shown folder).
bool RenderPictureSequence(wxWindow* parent, const std::vector<slideshow::GatherItem>& selection,
                           const std::string& folder);
