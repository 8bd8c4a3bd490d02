/*
 * Drives the brightness and contrast tab, with its grid of nine variations, sliders paired with
 * number fields, an automatic mode and a preview that can cycle through variations. A changed
 * value is stored and passed to a worker, which queues an event back to this window; the handler
 * then runs the tool on the thumbnails and the preview. Worker and timer take turns: starting the
 * cycle pauses the worker, and a change or a pick stops the timer and resumes the worker. Shown
 * records the base values that Changed compares with and Reset returns to. Only Apply and Hidden
 * change the working image and add a history record.
 */
#include "BrightContrastPanel.h"

#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>
#include <wx/utils.h>

#include "PanelTexts.h"

namespace retouch {
namespace {

// With the margin taken off, previews are at most 356 by 266.
constexpr int kBoxWidth = CPreviewBox::kWidth - 4;
constexpr int kBoxHeight = CPreviewBox::kHeight - 4;

void Free(HBUF32& b) {
  if (b) buf32Free(b);
  // Clearing the caller's handle makes a second call harmless.
  b = nullptr;
}

}  // namespace

CBrightContrastPanel::CBrightContrastPanel(CAdjustImageDlg* owner)
    : CAdjustPanel(owner, kTabBrightness), m_timer(this, kTimerId), m_offsets(BrightContrastOffsets(m_step)) {
  m_grid = new CVariationGrid(this, wxSize(282, 216));
  m_grid->SetToolTip(wxString::FromUTF8(PanelText(kTipGrid)));
  m_controls->Add(m_grid, 0, wxBOTTOM, 8);
  auto* grid = new wxFlexGridSizer(3, 4, 6);
  grid->AddGrowableCol(1);
  // Builds one row and stores its slider and field through the pointers passed in. Both report to
  // OnValueChanged with their own id, captured by value because the handlers outlive this call.
  auto row = [this, owner, grid](const char* label, int sliderId, int fieldId, int spinId, int low, int high,
                                 int value, int page, wxSlider** slider, std::unique_ptr<CNumberField>* field) {
    grid->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    *slider = new wxSlider(this, sliderId, value, low, high, wxDefaultPosition, wxSize(130, -1),
                           wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    (*slider)->SetTickFreq(page);
    (*slider)->SetPageSize(page);
    // A minus sign alone is a negative value being typed, except in the
    // step, which has none.
    *field = std::make_unique<CNumberField>(this, owner, fieldId, spinId,
                                            CNumberField::Rules{double(low), double(high), false, true, low > 0});
    (*field)->SetValue(value);
    grid->Add(*slider, 1, wxEXPAND);
    grid->Add((*field)->Sizer());
    (*slider)->Bind(wxEVT_SLIDER, [this, sliderId](wxCommandEvent&) { OnValueChanged(sliderId); });
    (*field)->changed = [this, fieldId] { OnValueChanged(fieldId); };
  };
  row("Step", kStepSliderId, kStepId, kStepSpinId, kMinStep, kMaxStep, m_step, 7, &m_stepSlider, &m_stepField);
  row("Brightness", kBrightnessSliderId, kBrightnessId, kBrightnessSpinId, -100, 100, 0, 25, &m_brightnessSlider,
      &m_brightnessField);
  row("Contrast", kContrastSliderId, kContrastId, kContrastSpinId, -100, 100, 0, 25, &m_contrastSlider,
      &m_contrastField);
  m_controls->Add(grid, 0, wxEXPAND | wxBOTTOM, 8);
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  m_auto = new wxCheckBox(this, kAutoId, "&Auto");
  m_option = new wxToggleButton(this, kOptionId, "A&lternate");
  m_option->SetToolTip("Passes the tool its alternate method");
  buttons->Add(m_auto, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 12);
  buttons->Add(m_option);
  m_controls->Add(buttons);

  m_grid->onClick = [this](int cell) { OnCellClick(cell); };
  m_preview->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnPreviewClick(); });
  m_auto->Bind(wxEVT_CHECKBOX, &CBrightContrastPanel::OnAuto, this);
  m_option->Bind(wxEVT_TOGGLEBUTTON, &CBrightContrastPanel::OnOption, this);
  Bind(wxEVT_TIMER, &CBrightContrastPanel::OnTimer, this, kTimerId);
  // The watcher only queues a request on this window; the grid and the
  // preview are drawn here, on the user-interface thread.
  Bind(wxEVT_THREAD, [this](wxThreadEvent&) { OnWorkerRequest(); });
  // Made last, once the event handler is bound and the controls it draws in exist.
  m_worker = MakeWorker();
}

std::unique_ptr<VariationWorker> CBrightContrastPanel::MakeWorker() {
  // The callback may run on the worker's thread. wxQueueEvent allows that and takes ownership of
  // the event.
  return std::make_unique<VariationWorker>([this] { wxQueueEvent(this, new wxThreadEvent()); });
}

CBrightContrastPanel::~CBrightContrastPanel() {
  // The watcher ends before anything it could reach goes.
  m_worker.reset();
  m_timer.Stop();
  FreeSaved();
  Free(m_shownPreview);
}

bool CBrightContrastPanel::Init() { return m_tool.Create(kBrightnessProgId); }

void CBrightContrastPanel::FreeSaved() {
  Free(m_savedPreview);
  Free(m_savedMaskPreview);
}

VariationWorker::Values CBrightContrastPanel::WorkerValues() const {
  // The worker gets the settings by value, so it need not read the panel's members from another
  // thread.
  return {m_values.brightness, m_values.contrast, m_step, m_values.option, m_mode};
}

bool CBrightContrastPanel::Changed() const {
  // The automatic mode is not counted here, so Apply and Hidden test the check box as well.
  return m_values.brightness != m_base.brightness || m_values.contrast != m_base.contrast ||
         m_values.option != m_base.option || m_step != m_baseStep;
}

void CBrightContrastPanel::ShowValues(int typedIn) {
  // The field being typed in keeps its text and caret.
  if (typedIn != kStepId) m_stepField->SetValue(m_step);
  m_stepSlider->SetValue(m_step);
  if (typedIn != kBrightnessId) m_brightnessField->SetValue(m_values.brightness);
  m_brightnessSlider->SetValue(m_values.brightness);
  if (typedIn != kContrastId) m_contrastField->SetValue(m_values.contrast);
  m_contrastSlider->SetValue(m_values.contrast);
  m_option->SetValue(m_values.option != 0);
}

void CBrightContrastPanel::EnableManual(bool enable) {
  // The Auto box is left out, since the user needs it to switch the automatic mode off again.
  for (wxWindow* w : std::initializer_list<wxWindow*>{m_stepSlider, m_brightnessSlider, m_contrastSlider, m_grid,
                                                      m_preview, m_option})
    w->Enable(enable);
  for (CNumberField* field : {m_stepField.get(), m_brightnessField.get(), m_contrastField.get()}) field->Enable(enable);
}

void CBrightContrastPanel::StopTimer() {
  if (m_timer.IsRunning()) m_timer.Stop();
}

void CBrightContrastPanel::Shown() {
  StopTimer();
  // Brightness, contrast and option start afresh on each visit, while the step keeps its last
  // value and becomes the base step.
  m_values = BrightContrast{};
  m_auto->SetValue(false);
  EnableManual(true);
  m_auto->Enable();
  FreeSaved();
  S().MakePreview(kBoxWidth, kBoxHeight);
  ShowValues();
  m_owner->EnableReset(false);
  m_auto->SetFocus();
  m_base = m_values;
  m_baseStep = m_step;
  m_baseMode = m_mode;
  Free(m_shownPreview);
  // A private copy of the untouched preview, from which Reset restores the session's one.
  DupBuffer(S().GetPreview(kBoxWidth, kBoxHeight), &m_shownPreview);
  m_thumbs.Prepare(S().GetPreview(kBoxWidth, kBoxHeight), S().MaskPreview(), m_grid->CellSize());
  m_refreshThumbnails = true;
  if (m_tool) m_tool.get()->SetTransparentColor(S().transparentColor);
  MakeVariations();
  ShowVariation(kCentreCell);
  m_lastMode = m_mode;
  m_preview->SetToolTip(wxString::FromUTF8(PanelText(kTipPreviewAnimate)));
  // Hidden stops the worker, and a stopped one is replaced by a new one.
  if (!m_worker->Running()) m_worker = MakeWorker();
  m_worker->Rebase(WorkerValues());
  m_worker->Resume();
}

void CBrightContrastPanel::Hidden() {
  StopTimer();
  // No thread stays behind a hidden tab.
  m_worker->Stop();
  // Leaving the tab applies what is pending. The change is then part of the working image, so
  // brightness and contrast return to 0 and the preview is rebuilt; keeping a brightness of 20
  // would add it a second time on the next apply.
  if ((Changed() || m_auto->GetValue()) && ApplyNow()) {
    m_values.brightness = m_values.contrast = 0;
    ShowValues();
    S().MakePreview(kBoxWidth, kBoxHeight);
    m_thumbs.Prepare(S().GetPreview(kBoxWidth, kBoxHeight), S().MaskPreview(), m_grid->CellSize());
  }
  Free(m_shownPreview);
  FreeSaved();
  // A tab left behind keeps its first cell marked.
  m_grid->Mark(0);
}

bool CBrightContrastPanel::LoneMinusTyped() {
  return m_brightnessField->IsLoneMinus() || m_contrastField->IsLoneMinus();
}

bool CBrightContrastPanel::CanLeave() { return !LoneMinusTyped(); }

bool CBrightContrastPanel::ApplyNow() {
  if (m_step != m_baseStep) m_offsets = BrightContrastOffsets(m_step);
  BrightContrast v = m_values;
  // The automatic mode travels with the values, so the history record keeps it too.
  v.autoAdjust = m_auto->GetValue() ? 1 : 0;
  wxBusyCursor wait;
  if (!ApplyBrightContrast(S(), m_tool.get(), v)) {
    ShowMessage(m_owner, kTextToolFailed);
    return false;
  }
  // Recorded only once the tool has done it, so a batch replays what the
  // user saw.
  const auto state = BrightContrastState(v);
  S().AppendRecord(kTabBrightness, state.data(), state.size());
  return true;
}

bool CBrightContrastPanel::Apply() {
  if (!CanLeave()) return false;
  // Nothing to do is a success, and no record is added.
  if (!Changed() && !m_auto->GetValue()) return true;
  // Timer and worker are halted first, so that neither asks for a redraw while the change is
  // applied.
  StopTimer();
  m_worker->Pause();
  return ApplyNow();
}

void CBrightContrastPanel::Reset() {
  StopTimer();
  EnableManual(true);
  m_auto->Enable();
  m_auto->SetValue(false);
  FreeSaved();
  m_values = m_base;
  m_step = m_baseStep;
  m_mode = m_baseMode;
  m_offsets = BrightContrastOffsets(m_step);
  ShowValues();
  m_owner->EnableReset(false);
  if (wxWindow* ok = m_owner->FindWindow(wxID_OK)) ok->SetFocus();
  // The session takes ownership of what it is given, so it gets a copy and m_shownPreview remains
  // for the next reset.
  HBUF32 copy = nullptr;
  if (DupBuffer(m_shownPreview, &copy) && copy) S().SetPreview(copy);
  m_refreshThumbnails = true;
  MakeVariations();
  ShowVariation(kCentreCell);
  m_worker->Rebase(WorkerValues());
  m_worker->Resume();
}

void CBrightContrastPanel::OnValueChanged(int id) {
  switch (id) {
    case kStepSliderId: m_step = m_stepSlider->GetValue(); break;
    case kStepId:
      // A half-typed negative value elsewhere is finished first.
      if (LoneMinusTyped()) {
        // The step returns to its stored value, so the change is dropped and the lone minus stays
        // for the user to complete.
        m_stepField->SetValue(m_step);
        return;
      }
      m_step = m_stepField->IntValue();
      break;
    case kBrightnessSliderId: m_values.brightness = m_brightnessSlider->GetValue(); break;
    case kBrightnessId: m_values.brightness = m_brightnessField->IntValue(); break;
    case kContrastSliderId: m_values.contrast = m_contrastSlider->GetValue(); break;
    case kContrastId: m_values.contrast = m_contrastField->IntValue(); break;
    default: return;
  }
  // Brings slider and field of each row into line; the id tells which field is being typed in.
  ShowValues(id);
  m_offsets = BrightContrastOffsets(m_step);
  // A change stops the variation timer; the watcher takes over again.
  if (m_timer.IsRunning()) {
    m_timer.Stop();
    m_worker->Resume();
  }
  m_worker->Update(WorkerValues());
}

void CBrightContrastPanel::OnWorkerRequest() {
  if (!m_worker) return;
  // Acknowledged before the early returns, so a request that draws nothing is taken as well.
  m_worker->Taken();
  // A queued request can arrive after the tab was hidden or Auto was ticked; drawing then would
  // cover the automatic result.
  if (!IsShownOnScreen() || m_auto->GetValue()) return;
  m_offsets = BrightContrastOffsets(m_step);
  MakeVariations();
  ShowVariation(kCentreCell);
  if (Changed()) m_owner->EnableReset(true);
}

void CBrightContrastPanel::MakeVariations() {
  if (!m_tool || !m_thumbs.Source()) return;
  wxBusyCursor wait;
  for (int i = 0; i < 9; ++i) {
    // Each cell shows the current values shifted by its own offset, computed on the small
    // thumbnail source rather than the full picture.
    const BrightContrast v = BrightContrastVariation(m_values, m_offsets[size_t(i)]);
    auto block = BrightContrastBlock(v);
    HBUF32 result = nullptr, resultMask = nullptr;
    if (!RunTool(m_tool.get(), block.data(), m_thumbs.Source(), m_thumbs.Mask(), &result, &resultMask)) return;
    // Only the picture is shown, so the mask the tool may return is dropped.
    if (resultMask) buf32Free(resultMask);
    HBUF32 shown = m_thumbs.Showable(result);
    buf32Free(result);
    if (!shown) return;
    m_grid->SetCellImage(i, shown);
    buf32Free(shown);
  }
  // Cleared only after all nine cells are drawn. An early return leaves the flag as it was, and
  // while it is set OnTimer tries again.
  m_refreshThumbnails = false;
}

void CBrightContrastPanel::ShowVariation(int cell) {
  if (!m_tool) return;
  wxBusyCursor wait;
  // Marked before the tool runs, because OnPreviewClick later takes the marked cell as the one on
  // view.
  m_grid->Mark(cell);
  const BrightContrast v = BrightContrastVariation(m_values, m_offsets[size_t(cell)]);
  auto block = BrightContrastBlock(v);
  HBUF32 result = nullptr, resultMask = nullptr;
  // The tool's result is only displayed; neither the session's preview nor m_values changes.
  if (!RunTool(m_tool.get(), block.data(), S().GetPreview(kBoxWidth, kBoxHeight), S().MaskPreview(), &result,
               &resultMask))
    return;
  if (resultMask) buf32Free(resultMask);
  HBUF32 shown = nullptr;
  if (ShowableImage(S(), result, &shown)) ShowPreview(shown);
  if (shown) buf32Free(shown);
  buf32Free(result);
}

void CBrightContrastPanel::OnCellClick(int cell) {
  if (cell < 0 || cell > 8 || m_auto->GetValue()) return;
  bool afterAnimation = false;
  if (m_timer.IsRunning()) {
    m_timer.Stop();
    m_preview->SetToolTip(wxString::FromUTF8(PanelText(kTipPreviewAnimate)));
    m_worker->Resume();
    afterAnimation = true;
  }
  // The centre stands for the current values, so clicking it matters only when it ends the cycle.
  if (cell == kCentreCell && !afterAnimation) return;
  const auto moved = ClickBrightContrast(m_values, m_offsets[size_t(cell)]);
  // Without new values to move to, the bell sounds and the current ones stay.
  if (!moved) {
    wxBell();
    return;
  }
  m_values = *moved;
  ShowValues();
  // Paused so that no new redraw is requested while the cell slides to the centre.
  m_worker->Pause();
  m_grid->AnimateToCentre(cell);
  // A pick of the centre may leave the values as they were, so the refresh is forced instead of
  // relying on a difference.
  if (cell == kCentreCell) m_worker->ForceRefresh();
  m_worker->Update(WorkerValues());
  m_worker->Resume();
}

void CBrightContrastPanel::OnPreviewClick() {
  if (m_auto->GetValue() || !m_preview->IsEnabled()) return;
  if (m_timer.IsRunning()) {
    // During the cycle the marked cell is the one in the preview, so a click there picks what the
    // user sees.
    OnCellClick(m_grid->Marked());
    return;
  }
  m_worker->Pause();
  m_animationIndex = 0;
  if (!m_timer.Start(kTimerPeriodMs)) {
    ShowMessage(m_owner, kTextNoTimer, MB_OK);
    return;
  }
  // Shows the first variation without waiting a whole period, once this click handler has
  // returned.
  CallAfter([this] {
    wxTimerEvent tick(m_timer);
    OnTimer(tick);
  });
  m_preview->SetToolTip(wxString::FromUTF8(PanelText(kTipPreviewPick)));
}

void CBrightContrastPanel::OnTimer(wxTimerEvent&) {
  // The tick queued by OnPreviewClick can arrive after the timer was stopped, and must then do
  // nothing.
  if (!m_timer.IsRunning()) return;
  if (m_refreshThumbnails || m_lastMode != m_mode || m_baseStep != m_step) {
    MakeVariations();
    m_lastMode = m_mode;
  }
  ShowVariation(kVariationCycle[size_t(m_animationIndex)]);
  // The index runs from 0 to 7 and starts over: (7 + 1) % 8 is 0.
  m_animationIndex = (m_animationIndex + 1) % 8;
}

void CBrightContrastPanel::OnAuto(wxCommandEvent&) {
  if (LoneMinusTyped()) {
    // The box has already switched when the event arrives, so refusing means switching it back.
    m_auto->SetValue(!m_auto->GetValue());
    return;
  }
  wxBusyCursor wait;
  StopTimer();
  if (m_auto->GetValue()) {
    HBUF32 result = nullptr;
    HBUF32 preview = S().GetPreview(kBoxWidth, kBoxHeight);
    if (!RunAutoAdjust(m_tool.get(), preview, S().MaskPreview(), &result)) {
      // Nothing has been saved or disabled at this point, so clearing the box is enough to stay in
      // manual mode.
      m_auto->SetValue(false);
      return;
    }
    m_worker->Pause();
    FreeSaved();
    // Copies are taken before the session's preview is replaced, so that unticking Auto can bring
    // it back.
    DupBuffer(preview, &m_savedPreview);
    DupBuffer(S().MaskPreview(), &m_savedMaskPreview);
    // The session owns the result from here on; only the blended copy made for display is freed
    // below.
    S().SetPreview(result);
    HBUF32 shown = nullptr;
    if (ShowableImage(S(), result, &shown)) ShowPreview(shown);
    if (shown) buf32Free(shown);
    EnableManual(false);
    m_owner->EnableReset(true);
  } else {
    EnableManual(true);
    if (m_savedPreview) {
      S().SetPreview(m_savedPreview);
      S().SetMaskPreview(m_savedMaskPreview);
      // The session owns both buffers again, so the members are cleared; otherwise FreeSaved would
      // free them a second time.
      m_savedPreview = m_savedMaskPreview = nullptr;
    }
    ShowVariation(kCentreCell);
    m_worker->Rebase(WorkerValues());
    m_worker->Resume();
  }
}

void CBrightContrastPanel::OnOption(wxCommandEvent&) {
  // Switches between 0 and 1.
  m_values.option = 1 - m_values.option;
  // The preview follows at once, while the thumbnails are redrawn when the worker's request
  // arrives.
  ShowVariation(kCentreCell);
  m_worker->Update(WorkerValues());
}

}  // namespace retouch
