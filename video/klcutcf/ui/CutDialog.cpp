/*
 * Builds the trim dialog and joins its panels to the document, the mark editor and the scene
 * detector. Clip changes come in through the OnClip... callbacks, which keep the strip's items in
 * step, while OnMarksChanged refreshes the views that depend on the marks. A scan reports from a
 * worker thread, and its reports are moved to the window's thread before they touch a control.
 * Neither OK, Cancel nor destruction may abandon a running scan: the buttons ask it to stop, and
 * the destructor waits until it is idle.
 */
#include "CutDialog.h"

#include <algorithm>
#include <future>

#include <wx/app.h>
#include <wx/display.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "ButtonEx.h"
#include "ClipListPanel.h"
#include "OptionPanel.h"
#include "PreviewWnd.h"
#include "Skin.h"
#include "TimeCodeCtrl.h"
#include "TrimTexts.h"
#include "K32VIDEO/K32Video.h"
#include "klcutcf/CutDocument.h"
#include "platform/MessageBoxCodes.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Messages.h"
#include "platform/uiframe/AppHelp.h"

namespace klcutcf::ui {

CCutDialog::CCutDialog(wxWindow* parent, CCutDocument& document)
    : wxDialog(parent, kIdCutDialog, TrimText(513), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
      m_document(document),
      m_editor(document.Marks(), this),
      m_scenes(document, m_editor, *this) {
  SetBackgroundColour(wxColour(24, 24, 30));
  SetClientSize(kClientWidth, kClientHeight);
  // The panels cover all but the button band at the bottom.
  UsePanelSkin(this,
               {{kDialogBandLeft, BandPlace::kLeft},
                {kDialogBandRight, BandPlace::kRight},
                {kDialogBandBottom, BandPlace::kBottom},
                {kDialogBandBottomLeft, BandPlace::kBottomLeft},
                {kDialogBandBottomRight, BandPlace::kBottomRight}},
               kDialogTile);
  const int right = kClientWidth;
  m_options = new CuOptionPanel(*this, wxRect(0, 0, kOptionPanelWidth, kTopRowHeight));
  m_clips = new CuContentPanel(*this, wxRect(0, kTopRowHeight, right, kClipListBottom - kTopRowHeight));
  // The preview reaches 25 pixels into the clip list's band; it is made
  // last so that it lies above.
  m_preview = new CuPreviewWnd(*this, document, m_editor,
                               wxRect(kOptionPanelWidth, 0, right - kOptionPanelWidth, kPreviewHeight));
  // OK and Cancel: elliptic drawn buttons with their caption on a face
  // stretched from nine pieces, 6 pixels from the bottom right.
  const wxSize buttonSize(kOkCancelWidth, kOkCancelHeight);
  const int y = kClientHeight - 6 - buttonSize.y;
  m_cancel = new CuButtonEx(this, IDCANCEL, TrimText(504), wxPoint(kClientWidth - 6 - buttonSize.x, y), buttonSize,
                            true);
  m_ok = new CuButtonEx(this, IDOK, TrimText(503), wxPoint(kClientWidth - 12 - 2 * buttonSize.x, y), buttonSize,
                        true);
  for (CuButtonEx* button : {m_ok, m_cancel})
    button->SetFace(ButtonFace{kOkCancelFace, 0, kOkCancelFaceMask, kOkCancelCell, kOkCancelCell});
  SetTip(m_ok, TrimText(503));
  SetTip(m_cancel, TrimText(504));
  m_ok->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOk(); });
  m_cancel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCancel(); });
  Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
    // During a scan a close only asks it to stop and leaves the window open; the user closes again
    // once the detector is idle.
    if (e.CanVeto() && m_scenes.GetState() != CSceneDetector::kIdle) {
      m_scenes.RequestStop();
      e.Veto();
      return;
    }
    OnCancel();
  });
  Bind(wxEVT_CHAR_HOOK, &CCutDialog::OnCharHook, this);
  // Switches off the dialog's built-in Escape handling, so that OnCharHook decides what the key
  // does.
  SetEscapeId(wxID_NONE);
  SetAffirmativeId(wxID_NONE);

  m_document.SetViewListener(this);
  // Clips already in the document send no insertion callback, so their items are made here, in
  // ascending order to match item k with clip k. Later ones arrive through OnClipInserted.
  for (int k = 0; k < m_document.Marks().GetClipCount(); ++k) m_clips->Strip()->InsertItem(k);
  m_preview->LoadDocument();
  m_options->SetScanning(false);
  m_preview->UpdatePlayButtons();

  // Centred, but never left of or above the screen's corner.
  CentreOnScreen();
  const wxPoint at = GetPosition();
  Move(std::max(0, at.x), std::max(0, at.y));
}

CCutDialog::~CCutDialog() {
  // A dialog ended from outside while a scan runs: the worker waits on this
  // thread for each report, so its reports are handled here until it ends.
  while (m_scenes.GetState() != CSceneDetector::kIdle) {
    m_scenes.RequestStop();
    // Runs the reports queued by CallAfter. Without this the worker would stay blocked in RunOnUi,
    // the state would never become idle and the loop would not end.
    if (wxTheApp) wxTheApp->ProcessPendingEvents();
    wxMilliSleep(2);
  }
  // The document outlives the dialog, so it must not keep a pointer to it as listener.
  m_document.SetViewListener(nullptr);
  m_preview->Unload();
  // The controls go before the tips and the editor they call on.
  DestroyChildren();
}

void CCutDialog::OnOk() {
  m_preview->CloseReader();
  const CCutMarks& marks = m_document.Marks();
  // One clip over the whole range: nothing was trimmed.
  if (marks.GetClipCount() == 1 && marks.GetMarkIn(0) == m_document.RangeStart() &&
      marks.GetMarkOut(0) == m_document.RangeEnd()) {
    // Answered as a cancel so that the caller sees no change. With a range of 0 to 500, a single
    // clip 0 to 500 ends here, while 10 to 500 or two clips go on to IDOK.
    EndModal(IDCANCEL);
    return;
  }
  // While a scan runs, OK only asks it to stop and must be pressed again afterwards.
  if (m_scenes.GetState() != CSceneDetector::kIdle) {
    m_scenes.RequestStop();
    return;
  }
  EndModal(IDOK);
}

void CCutDialog::OnCancel() {
  m_preview->CloseReader();
  if (m_scenes.GetState() != CSceneDetector::kIdle) {
    m_scenes.RequestStop();
    return;
  }
  EndModal(IDCANCEL);
}

// Sees keys before the focused control does, so the order of the tests sets their priority. A
// return without Skip uses the key up; Skip passes it on to the control.
void CCutDialog::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  // F1: the program's help at this window's page.
  if (key == WXK_F1 && !event.HasAnyModifiers()) {
    platform::uiframe::ShowAppHelp(kIdCutDialog);
    return;
  }
  // In play state 1 Escape does not close the dialog but falls through to the tests below, where
  // the preview may take it.
  if (key == WXK_ESCAPE && m_preview->PlayState() != 1) {
    OnCancel();
    return;
  }
  // Typing in a field keeps its own keys, Delete included.
  wxWindow* focus = wxWindow::FindFocus();
  const bool text = focus && focus->IsKindOf(wxCLASSINFO(wxTextCtrl));
  // With no window in focus the cast yields null, which counts as not typing.
  const bool typing = text || dynamic_cast<CTimeCodeCtrl*>(focus);
  // The test is on text rather than typing: a text field keeps Delete, but with a time code field
  // in focus the key deletes the selected clips.
  if (key == WXK_DELETE && !text) {
    m_clips->DeleteSelected();
    return;
  }
  // F3 and F4 are offered to the preview even while a field is being edited.
  const bool always = key == WXK_F3 || key == WXK_F4;
  if (typing && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
    // Enter ends the field's edit and hands the keys back to the preview;
    // it never closes the dialog.
    if (text) {
      m_preview->SetFocus();
      return;
    }
    event.Skip();
    return;
  }
  if ((always || !typing) && m_preview->OnKey(key)) return;
  event.Skip();
}

void CCutDialog::OnMarksChanged() {
  m_preview->RefreshMarks();
  m_clips->Strip()->UpdateExtent();
  m_clips->UpdateDeleteButton();
  m_options->UpdateTotalLength();
  m_preview->UpdatePlayButtons();
}

// The options are disabled as a whole, but the clip panel is only marked busy, which holds back
// its delete button.
void CCutDialog::EnterClipPlay(bool on) {
  m_preview->UpdatePlayButtons();
  m_options->SetDisabled(on);
  m_clips->SetBusy(on);
}

// ---------------------------------------------------------------- scenes

void CCutDialog::OnSceneCommand() {
  m_preview->Stop(false);
  m_scenes.OnSceneCommand(*this);
  // A run that could not start leaves the button up.
  m_options->SetScanning(m_scenes.GetState() != CSceneDetector::kIdle);
}

void CCutDialog::OnSceneOptions() {
  if (!m_document.Clip() || !m_document.Source()) return;
  KVIDEOFILEINFO info{};
  const std::string& path = m_document.Source()->Path();
  std::snprintf(info.szFileName, sizeof info.szFileName, "%s", path.c_str());
  // The record is freed only when it was filled, and after the option window has finished with it.
  if (kVideoGetFileInfo(&info) > 0) {
    kVideoShowSceneOptionDB(nullptr, &info, 0);
    kVideoFreeFileInfo(&info);
  }
}

bool CCutDialog::AskToReplaceClips() {
  return MessageBox(nullptr, TrimText(19).c_str(), nullptr, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// The preview and the clip panel are locked so that the marks cannot be edited under the scan; the
// option panel is told of the scan but not disabled.
void CCutDialog::SetScanning(bool on) {
  m_options->SetScanning(on);
  m_preview->EnableControls(!on);
  m_preview->Enable(!on);
  m_clips->Enable(!on);
  // Enabling the panel does not settle the button's own state, which depends on the selection.
  if (!on) m_clips->UpdateDeleteButton();
}

void CCutDialog::SetBusy(bool on) {
  // Busy cursors nest in wxWidgets, so each call with true needs one with false.
  if (on)
    wxBeginBusyCursor();
  else
    wxEndBusyCursor();
}

void CCutDialog::ShowProgress(int percent) { m_preview->ShowProgress(percent); }

void CCutDialog::ReportStopped() {
  // No message box is opened once the dialog has left its modal loop, for instance while the
  // destructor is handling the last reports.
  if (IsModal()) MessageBox(nullptr, TrimText(202).c_str(), nullptr, MB_OK);
}

void CCutDialog::ReportScanError(DWORD error) {
  MessageBox(nullptr, wxSysErrorMsgStr(error).ToStdString().c_str(), "Error", MB_OK | MB_ICONINFORMATION);
}

// Runs the work on the window's thread and blocks the caller until it is done. The references to
// work and done stay valid because this frame waits for them. It must not be called on the
// window's own thread: that thread would wait for an event which only it can process.
void CCutDialog::RunOnUi(std::function<void()> work) {
  std::promise<void> done;
  auto waited = done.get_future();
  CallAfter([&work, &done] {
    work();
    done.set_value();
  });
  waited.wait();
}

// The worker goes on only after the mark has been entered and the views refreshed, so marks are
// handled one at a time and in order.
void CCutDialog::OnMark(int position, int /*examined*/) {
  RunOnUi([this, position] {
    m_scenes.OnMark(position);
    OnMarksChanged();
  });
}

void CCutDialog::OnProgress(int percent) {
  RunOnUi([this, percent] { m_scenes.OnProgress(percent); });
}

void CCutDialog::OnScanError(DWORD error) {
  RunOnUi([this, error] { m_scenes.OnScanError(error); });
}

void CCutDialog::OnDone(int position, bool stopped) {
  // Unlike the other reports this one does not wait, so the values are captured by copy: the
  // caller's frame may be gone when the lambda runs.
  CallAfter([this, position, stopped] {
    m_scenes.OnDone(position, stopped);
    OnMarksChanged();
    m_options->SetScanning(false);
  });
}

// ---------------------------------------------------------------- marks

void CCutDialog::ShowPendingMarker(int position) { m_preview->ShowPendingMarker(position); }

void CCutDialog::EnableNormalMode(bool enable) { m_options->EnableNormalMode(enable); }

void CCutDialog::EnableCutOutMode(bool enable) { m_options->EnableCutOutMode(enable); }

void CCutDialog::MoveTo(int position) { m_preview->SetPosition(position); }

void CCutDialog::OnClipInserted(int clip) { m_clips->Strip()->InsertItem(clip); }

void CCutDialog::OnClipDeleted(int clip) { m_clips->Strip()->RemoveItem(clip); }

void CCutDialog::OnClipSelected(int clip) {
  CClipListWnd* strip = m_clips->Strip();
  // Selects this clip alone and scrolls to it, but does not make it the strip's current clip or
  // move the preview.
  strip->SelectItem(clip, true, true);
  strip->EnsureVisible(clip);
  m_clips->UpdateDeleteButton();
}

// ---------------------------------------------------------------- entry

int RunCutDialog(void* parent, CCutDocument& document) {
  // The owner is the window behind the given handle or, failing that, the application's top
  // window; it can remain null.
  wxWindow* owner = nullptr;
  if (parent) owner = platform::ui::GetHandleWindow(static_cast<HWND>(parent));
  if (!owner && wxTheApp) owner = wxTheApp->GetTopWindow();
  CCutDialog dialog(owner, document);
  const int answer = dialog.ShowModal();
  // An answer other than IDOK counts as a cancel, so the caller has two results to handle.
  return answer == IDOK ? IDOK : IDCANCEL;
}

}  // namespace klcutcf::ui
