/*
 * Runs a slideshow's video render behind a modal progress dialog. Opening the dialog posts a start
 * message, and the render then reports through a callback that only posts messages back to the
 * window. WindowProc turns those messages into progress updates or into the end of the dialog.
 * Completion, failure and cancelling meet in EndRender, which acts once, releases the render and
 * closes with IDOK, IDCANCEL or 0 for a render that could not start.
 */
#include "slideshowui/SlideshowRenderDlg.h"

#include <wx/wx.h>

#include "k32Comm/ErrorRecord.h"
#include "platform/uiframe/Controls.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"

CSlideshowRenderDlg::CSlideshowRenderDlg(const CSliderArray& slides, const CSliderData& settings,
                                         const CSSAudioSectionArray& sections, KVIDEOSAVEINFO& save, wxWindow* parent)
    : CDialog(IDD, parent), m_slides(slides), m_settings(settings), m_sections(sections), m_save(save) {}

CSlideshowRenderDlg::~CSlideshowRenderDlg() {
  // A dialog torn down while its render runs stops it (its file deleted).
  if (m_render) vmbSSRenderEnd(m_render);
}

BOOL CSlideshowRenderDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  CProgressCtrl(this, kProgress).SetRange32(0, 100);
  SetDlgItemText(kText, "0%");
  // Posted, not called, so a start that fails ends the dialog after its initialisation and not in
  // the middle of it.
  PostMessage(kMsgStart);
  return TRUE;
}

int CSlideshowRenderDlg::RenderProgressCallback(int type, int value, int, void* data) {
  // The render's own thread: only messages cross to the dialog.
  const HWND dialog = static_cast<HWND>(data);
  if (type == SSRENDER_PROGRESS)
    ::PostMessage(dialog, kMsgProgress, WPARAM(value), 0);
  else if (type == SSRENDER_DONE)
    ::PostMessage(dialog, kMsgDone, 0, 0);
  else if (type == SSRENDER_ENDED)
    ::PostMessage(dialog, kMsgEnded, 0, 0);
  return 1;
}

void CSlideshowRenderDlg::OnRenderStart() {
  c32ResetDLLErrInfo();
  if (!vmbSSRenderInit(&m_render, -1, 15, 1, 0, 10, 6, &m_save)) {
    // Null tells EndRender and the destructor that there is nothing to release.
    m_render = nullptr;
    EndRender(0);
    return;
  }
  SSRenderProgress progress{0, &RenderProgressCallback, GetSafeHwnd(), 0, 100};
  if (!vmbSSRender(m_render, m_save.szFileName, &m_slides, &m_settings, &m_sections, &progress, nullptr)) EndRender(0);
}

void CSlideshowRenderDlg::EndRender(int result) {
  // A failed start, a cancel and a posted end can each lead here; the first one decides the
  // result.
  if (m_bEnded) return;
  m_bEnded = true;
  if (m_render) {
    vmbSSRenderEnd(m_render);
    m_render = nullptr;
  }
  // A render that did not complete says why, unless the user stopped it.
  char text[512] = {};
  const int code = c32GetDLLErrorInfo(text, sizeof text, nullptr, nullptr, nullptr, nullptr);
  if (result != IDOK && !m_bCancelled && c32IsReportableError(code))
    MessageBox(GetSafeHwnd(), text[0] ? text : "The video file could not be written.", GetTitle().utf8_string().c_str(),
               MB_OK | MB_ICONEXCLAMATION);
  c32ResetDLLErrInfo();
  EndDialog(result);
}

void CSlideshowRenderDlg::OnCancel() {
  if (m_bCancelled) return;
  // Set before the abort, so progress still queued is ignored and EndRender shows no error.
  m_bCancelled = true;
  if (m_render)
    vmbSSRenderAbort(m_render);  // the render then reports its end
  else
    EndRender(IDCANCEL);
}

LRESULT CSlideshowRenderDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kMsgStart: OnRenderStart(); return 0;
    case kMsgProgress:
      if (!m_bCancelled && !m_bEnded) {
        CProgressCtrl(this, kProgress).SetPos(int(wParam));
        SetDlgItemText(kText, wxString::Format("%d%%", int(wParam)).utf8_string().c_str());
      }
      return 0;
    case kMsgDone: EndRender(IDOK); return 0;
    case kMsgEnded: EndRender(IDCANCEL); return 0;
    default: return CDialog::WindowProc(msg, wParam, lParam);
  }
}
