#include "slideshowui/ShowPlayback.h"

#include <wx/window.h>

#include <cstring>

#include "slideshow/OrderPaneModel.h"
#include "slideshow/VideoFormats.h"
#include "slideshowui/SlideshowRenderDlg.h"

namespace slideshowui {

CShowPlayback::~CShowPlayback() { EndPlayer(); }

void CShowPlayback::FillPlayData(SSData& data, HWND notify, int first) {
  std::memset(&data, 0, sizeof data);
  const auto handle = uint32_t(reinterpret_cast<uintptr_t>(notify));
  data.m_dw[0] = sizeof data;
  data.m_dw[1] = handle;
  data.m_dw[2] = handle;
  data.m_dw[3] = 0;
  data.m_dw[4] = 1;
  data.m_dw[5] = 1;
  data.m_dw[7] = uint32_t(first);
  data.m_dw[80] = 1;
}

void CShowPlayback::EndPlayer() {
  if (!m_player) return;
  vmbSSPlayEnd(m_player);
  m_player = nullptr;
}

bool CShowPlayback::Play(slideshow::COrderPaneModel& model, int first) {
  if (model.GetSlideCount() == 0) return false;
  CSliderArray slides;
  CSSAudioSectionArray sections;
  model.BuildSliderArray(slides);
  slideshow::COrderPaneModel::MusicToAudioSections(model.Music(), sections);
  EndPlayer();
  SSData data;
  FillPlayData(data, m_notify, first);
  if (!vmbSSPlayInit(&slides, &model.Settings(), &sections, &data, &m_player) || !m_player) {
    m_player = nullptr;
    return false;
  }
  vmbSSPlayAction(m_player, 0, 0, 0);
  return true;
}

bool CShowPlayback::OnPlayEnded(WPARAM wParam, LPARAM) {
  if (!m_player || wParam != 0) return false;
  EndPlayer();
  if (m_pane) m_pane->SetFocus();
  return true;
}

int RenderShow(wxWindow* parent, slideshow::COrderPaneModel& model) {
  static DWORD s_formatId = slideshow::kDefaultRenderFormatId;
  static DWORD s_mask = 0;
  if (model.GetSlideCount() == 0) return 0;
  model.Settings().m_bFitToScreen = 1;
  if (!s_mask) s_mask = slideshow::GetVideoFormatMask(3, 0x908, 0x220000);
  KVIDEOSAVEINFO save{};
  slideshow::FillShowSaveSettings(save, s_formatId, s_mask);
  KVIDEOSAVEDLG dialog{};
  dialog.dwFormatMask = s_mask;
  dialog.pszInitialName = model.PackagePath().c_str();
  dialog.pSaveInfo = &save;
  dialog.nFormatIndex = save.nFormatIndex;
  dialog.dwStructSize = 88;
  if (kVideoGetSaveFileName(nullptr, &dialog) <= 0 || !kVideoGetSaveFileInfo(&save)) {
    kVideoFreeSaveFileInfo(&save);
    return 0;
  }
  s_formatId = 1u << save.nFormatIndex;
  CSliderArray slides;
  CSSAudioSectionArray sections;
  model.BuildSliderArray(slides);
  slideshow::COrderPaneModel::MusicToAudioSections(model.Music(), sections);
  CSlideshowRenderDlg progress(slides, model.Settings(), sections, save, parent);
  const int result = int(progress.DoModal());
  kVideoFreeSaveFileInfo(&save);
  return result;
}

}  // namespace slideshowui
