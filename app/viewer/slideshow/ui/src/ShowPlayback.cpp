/*
 * Plays a slideshow in a player and renders shows or slide lists to video files. Play turns the
 * order pane's model into slides and audio sections and starts the player, and OnPlayEnded
 * releases it and hands the focus back to the pane. RenderShow builds the same data from the
 * model, while RenderSlides takes a finished list without sound; both pass through
 * RenderWithDialog for the file choice and the progress dialog.
 */
#include "slideshowui/ShowPlayback.h"

#include <wx/app.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <cstring>
#include <string>

#include "slideshow/OrderPaneModel.h"
#include "slideshow/VideoFormats.h"
#include "slideshowui/RenderSequenceDlgs.h"
#include "slideshowui/SlideshowRenderDlg.h"

namespace slideshowui {

CShowPlayback::~CShowPlayback() { EndPlayer(); }

void CShowPlayback::FillPlayData(SSData& data, HWND notify, int first) {
  // Slots not written below stay zero, so the clearing has to come first; slot 0 carries the
  // structure's own size.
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

// Clearing the handle makes repeated calls harmless, as when the destructor runs after
// OnPlayEnded.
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
  // An empty show returns before this point and leaves a running player alone; otherwise the old
  // player ends before its handle is overwritten.
  EndPlayer();
  SSData data;
  FillPlayData(data, m_notify, first);
  // Success without a handle counts as failure too.
  if (!vmbSSPlayInit(&slides, &model.Settings(), &sections, &data, &m_player) || !m_player) {
    m_player = nullptr;
    return false;
  }
  vmbSSPlayAction(m_player, 0, 0, 0);
  return true;
}

namespace {

// Gives a window the focus once more at the next idle time, when the windows
// closed meanwhile (the player's) have been deleted: a focus event that the
// display server sent the closing player late, on a busy machine, would
// otherwise take the focus away again and leave it nowhere.
class FocusAgainWhenIdle : public wxEvtHandler {
 public:
  explicit FocusAgainWhenIdle(wxWindow* window) : m_window(window) {
    window->Bind(wxEVT_IDLE, &FocusAgainWhenIdle::OnIdle, this);
  }

 private:
  void OnIdle(wxIdleEvent& event) {
    event.Skip();
    // The weak reference turns null if the window is destroyed before the idle event comes.
    if (!m_done && m_window) {
      m_done = true;
      m_window->Unbind(wxEVT_IDLE, &FocusAgainWhenIdle::OnIdle, this);
      if (wxWindow::FindFocus() != m_window) m_window->SetFocus();
      // The object is still inside its own handler, so its deletion is left to the application.
      wxTheApp->ScheduleForDestruction(this);
    }
  }

  wxWeakRef<wxWindow> m_window;
  bool m_done = false;
};

}  // namespace

void FocusAfterShow(wxWindow* window) {
  if (!window) return;
  if (wxWindow* top = wxGetTopLevelParent(window); top && top->IsShown()) top->Raise();
  window->SetFocus();
  // Not leaked on the normal path: the object schedules its own destruction at the window's next
  // idle event.
  new FocusAgainWhenIdle(window);
}

bool CShowPlayback::OnPlayEnded(WPARAM wParam, LPARAM) {
  // False tells the caller that the message was not handled: no player is open, or wParam is not
  // 0.
  if (!m_player || wParam != 0) return false;
  EndPlayer();
  FocusAfterShow(m_pane);
  return true;
}

namespace {

// Asks for the file and renders `slides` with the progress dialog; the
// format chosen is remembered in `formatId` for the next render.
int RenderWithDialog(wxWindow* parent, const CSliderArray& slides, CSliderData& settings,
                     const CSSAudioSectionArray& sections, const std::string& initialName, DWORD& formatId) {
  // Shared by both callers; a zero result is asked for again next time.
  static DWORD s_mask = 0;
  // Writes into the caller's settings, where it remains even if the file choice is cancelled.
  settings.m_bFitToScreen = 1;
  if (!s_mask) s_mask = slideshow::GetVideoFormatMask(3, 0x908, 0x220000);
  KVIDEOSAVEINFO save{};
  slideshow::FillShowSaveSettings(save, formatId, s_mask);
  KVIDEOSAVEDLG dialog{};
  dialog.dwFormatMask = s_mask;
  dialog.pszInitialName = initialName.c_str();
  dialog.pSaveInfo = &save;
  dialog.nFormatIndex = save.nFormatIndex;
  dialog.pfnHook = &VideoSaveDialogHook;
  dialog.dwStructSize = 88;
  if (kVideoGetSaveFileName(nullptr, &dialog) <= 0 || !kVideoGetSaveFileInfo(&save)) {
    // Reached on cancel as well, where the result 0 means that no progress dialog was shown.
    kVideoFreeSaveFileInfo(&save);
    return 0;
  }
  formatId = 1u << save.nFormatIndex;
  CSlideshowRenderDlg progress(slides, settings, sections, save, parent);
  const int result = int(progress.DoModal());
  // Released only after the modal dialog has returned, since that dialog was given the structure.
  kVideoFreeSaveFileInfo(&save);
  return result;
}

}  // namespace

int RenderShow(wxWindow* parent, slideshow::COrderPaneModel& model) {
  // Separate from the variable of the same name in RenderSlides, so each kind of render remembers
  // its own format.
  static DWORD s_formatId = slideshow::kDefaultRenderFormatId;
  if (model.GetSlideCount() == 0) return 0;
  CSliderArray slides;
  CSSAudioSectionArray sections;
  model.BuildSliderArray(slides);
  slideshow::COrderPaneModel::MusicToAudioSections(model.Music(), sections);
  return RenderWithDialog(parent, slides, model.Settings(), sections, model.PackagePath(), s_formatId);
}

int RenderSlides(wxWindow* parent, const CSliderArray& slides, CSliderData& settings) {
  static DWORD s_formatId = slideshow::kDefaultRenderFormatId;
  if (slides.fnGetSize() == 0) return 0;
  CSSAudioSectionArray none;
  return RenderWithDialog(parent, slides, settings, none, {}, s_formatId);
}

}  // namespace slideshowui
