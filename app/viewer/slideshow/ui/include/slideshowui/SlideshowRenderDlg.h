#pragma once
// The progress of a show's render: a bar and a text, Cancel to abort.
// The render starts when the dialog shows and ends it: IDOK when the file
// is complete, IDCANCEL when it was aborted or failed, 0 when it could not
// start.

#include "K32VIDEO/K32Video.h"
#include "VmbSlide/VmbSlide.h"
#include "platform/uiframe/Dialog.h"
#include "res/Vmb_Res.h"

class CSlideshowRenderDlg : public CDialog {
 public:
  static constexpr UINT IDD = res::Vmb_Res::dialog::SlideshowRenderDialog;
  static constexpr int kProgress = res::Vmb_Res::SlideshowRenderDialog::Progress;
  static constexpr int kText = res::Vmb_Res::SlideshowRenderDialog::Label602;
  static constexpr UINT kMsgProgress = 2047;
  static constexpr UINT kMsgDone = 2048;
  static constexpr UINT kMsgEnded = 2045;
  static constexpr UINT kMsgStart = 2046;

  // The records are the caller's and outlive the dialog.
  CSlideshowRenderDlg(const CSliderArray& slides, const CSliderData& settings, const CSSAudioSectionArray& sections,
                      KVIDEOSAVEINFO& save, wxWindow* parent = nullptr);
  ~CSlideshowRenderDlg() override;

  BOOL OnInitDialog() override;
  void OnCancel() override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  bool Cancelled() const { return m_bCancelled; }

 private:
  static int RenderProgressCallback(int type, int value, int reserved, void* data);
  void OnRenderStart();
  void EndRender(int result);

  const CSliderArray& m_slides;
  const CSliderData& m_settings;
  const CSSAudioSectionArray& m_sections;
  KVIDEOSAVEINFO& m_save;
  HSSRENDER m_render = nullptr;
  bool m_bCancelled = false;
  bool m_bEnded = false;
};
