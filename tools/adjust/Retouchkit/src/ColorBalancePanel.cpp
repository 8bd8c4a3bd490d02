/*
 * Adjusts the red, green and blue levels by picking among nine variations made by a tool. A pick
 * reaches OnCellClick from the grid, from the swatch or from a click on the animated preview;
 * MakeVariations then moves the levels and renews the thumbnails and the large preview. The image
 * itself changes only when Apply or Hidden runs the tool on it. Shown has to run first on each
 * visit, because it records the values Changed compares with and prepares the thumbnail sources.
 * Whether the timer runs decides which cell the swatch outlines and what a click on the preview
 * does.
 */
#include "ColorBalancePanel.h"

#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "PanelTexts.h"

namespace retouch {
namespace {

// One size for MakePreview and for the later GetPreview calls, so both speak of the same preview.
constexpr int kBoxWidth = CPreviewBox::kWidth - 4;
constexpr int kBoxHeight = CPreviewBox::kHeight - 4;

// The lowest byte is red, then come green and blue: 0xFF8040 gives red 64, green 128, blue 255.
wxColour FromColorRef(uint32_t c) { return wxColour(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

}  // namespace

// ---- Swatch ----

CColorBalanceSwatch::CColorBalanceSwatch(CColorBalancePanel* owner)
    : wxPanel(owner, kId, wxDefaultPosition, wxSize(66, 66)), m_owner(owner) {
  // With this style wxWidgets does not erase the background, so OnPaint has to cover the whole
  // client area.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  Bind(wxEVT_PAINT, &CColorBalanceSwatch::OnPaint, this);
  Bind(wxEVT_LEFT_DOWN, &CColorBalanceSwatch::OnLeftDown, this);
}

void CColorBalanceSwatch::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  const wxSize size = GetClientSize();
  dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
  dc.Clear();
  // OnLeftDown makes the same GridCells call, so a click lands in the cell drawn there; change
  // both together.
  const auto cells = GridCells(size.x - 1, size.y - 1, 3);
  const int outlined = m_owner->SwatchCell();
  const wxPen shadow(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
  const wxPen highlight(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNHIGHLIGHT));
  for (int k = 0; k < 9; ++k) {
    const CellRect& c = cells[size_t(k)];
    // A wxRect made from two points includes both, hence the minus one: left 0 and right 22 cover
    // columns 0 to 21.
    const wxRect r(wxPoint(c.left, c.top), wxPoint(c.right - 1, c.bottom - 1));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(FromColorRef(SwatchColour(m_owner->Offsets()[size_t(k)]))));
    dc.DrawRectangle(r);
    if (k == outlined) {
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.SetPen(wxPen(wxColour(0, 0, 255)));
      dc.DrawRectangle(r);
    } else {
      // DrawLine leaves out its end point, so each line starts on the pixel the previous one left
      // out. The last runs to one pixel left of the cell to cover the bottom-left corner.
      dc.SetPen(shadow);
      dc.DrawLine(r.GetLeft(), r.GetBottom(), r.GetLeft(), r.GetTop());
      dc.DrawLine(r.GetLeft(), r.GetTop(), r.GetRight(), r.GetTop());
      dc.SetPen(highlight);
      dc.DrawLine(r.GetRight(), r.GetTop(), r.GetRight(), r.GetBottom());
      dc.DrawLine(r.GetRight(), r.GetBottom(), r.GetLeft() - 1, r.GetBottom());
    }
  }
}

void CColorBalanceSwatch::OnLeftDown(wxMouseEvent& event) {
  const wxSize size = GetClientSize();
  const int cell = CellAt(GridCells(size.x - 1, size.y - 1, 3), event.GetX(), event.GetY());
  // The same as a click on that variation in the grid.
  if (cell >= 0) m_owner->OnCellClick(cell);
  event.Skip();
}

// ---- Panel ----

CColorBalancePanel::CColorBalancePanel(CAdjustImageDlg* owner)
    : CAdjustPanel(owner, kTabColourBalance), m_timer(this, kTimerId), m_offsets(ColourBalanceOffsets(m_step)) {
  // The offsets in the initialiser list are computed from m_step, which works because the class
  // declares m_step before m_offsets.
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  m_grid = new CVariationGrid(this, wxSize(282, 216));
  m_grid->SetToolTip(wxString::FromUTF8(PanelText(kTipGrid)));
  top->Add(m_grid, 0, wxRIGHT, 8);
  m_swatch = new CColorBalanceSwatch(this);
  m_swatch->SetToolTip(wxString::FromUTF8(PanelText(kTipSwatch)));
  top->Add(m_swatch, 0, wxALIGN_CENTER_VERTICAL);
  m_controls->Add(top, 0, wxBOTTOM, 8);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "Step", wxDefaultPosition, wxSize(50, -1)), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_stepSlider = new wxSlider(this, kStepSliderId, m_step, kMinStep, kMaxStep, wxDefaultPosition, wxSize(150, -1),
                              wxSL_HORIZONTAL | wxSL_AUTOTICKS);
  m_stepSlider->SetTickFreq(7);
  m_stepSlider->SetPageSize(7);
  m_stepField = std::make_unique<CNumberField>(this, owner, kStepId, kStepSpinId,
                                               CNumberField::Rules{kMinStep, kMaxStep, false, true, true});
  m_stepField->SetValue(m_step);
  row->Add(m_stepSlider, 1, wxRIGHT, 6);
  row->Add(m_stepField->Sizer());
  m_controls->Add(row, 0, wxEXPAND);
  // The handlers are attached after the first SetValue, so filling in the field cannot reach
  // OnStep during construction.
  m_stepSlider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { OnStep(kStepSliderId); });
  m_stepField->changed = [this] { OnStep(kStepId); };
  m_grid->onClick = [this](int cell) { OnCellClick(cell); };
  m_preview->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { OnPreviewClick(); });
  Bind(wxEVT_TIMER, &CColorBalancePanel::OnTimer, this, kTimerId);
}

CColorBalancePanel::~CColorBalancePanel() { m_timer.Stop(); }

bool CColorBalancePanel::Init() { return m_tool.Create(kColourBalanceProgId); }

// During the animation the outline follows the variation on show, which ShowVariation marks in the
// grid; otherwise it stays on the current setting.
int CColorBalancePanel::SwatchCell() const { return m_timer.IsRunning() ? m_grid->Marked() : kCentreCell; }

void CColorBalancePanel::Shown() {
  m_timer.Stop();
  m_base = m_levels;
  m_baseStep = m_step;
  m_baseMode = m_mode;
  m_owner->EnableReset(false);
  if (wxWindow* ok = m_owner->FindWindow(wxID_OK)) ok->SetFocus();
  // The preview has to exist before the thumbnail sources are prepared from it, and those before
  // MakeVariations draws from them.
  S().MakePreview(kBoxWidth, kBoxHeight);
  m_thumbs.Prepare(S().GetPreview(kBoxWidth, kBoxHeight), S().MaskPreview(), m_grid->CellSize());
  MakeVariations(kCentreCell);
  m_lastMode = m_mode;
  m_grid->Mark(kCentreCell);
  m_swatch->Refresh();
  m_preview->SetToolTip(wxString::FromUTF8(PanelText(kTipPreviewAnimate)));
}

// The record is appended only after the tool has succeeded, so a failure leaves no entry behind.
bool CColorBalancePanel::ApplyNow() {
  wxBusyCursor wait;
  if (!ApplyColourBalance(S(), m_tool.get(), m_levels)) {
    ShowMessage(m_owner, kTextToolFailed);
    return false;
  }
  const auto state = ColourBalanceState(m_levels);
  S().AppendRecord(kTabColourBalance, state.data(), state.size());
  return true;
}

// Leaving the tab applies a pending change. The levels then return to their defaults, as the image
// now carries the change and a second Apply would add it again; the preview is remade from the
// changed image. If the tool fails, the levels stay as they are.
void CColorBalancePanel::Hidden() {
  m_timer.Stop();
  if (!Changed() || !ApplyNow()) return;
  m_levels = Levels{};
  m_stepField->SetValue(m_step);
  m_stepSlider->SetValue(m_step);
  S().MakePreview(kBoxWidth, kBoxHeight);
}

// Having nothing to apply counts as success; false means the tool failed.
bool CColorBalancePanel::Apply() {
  m_timer.Stop();
  return !Changed() || ApplyNow();
}

// Only the levels and the mode go back; the step the user chose stays.
void CColorBalancePanel::Reset() {
  m_timer.Stop();
  m_levels = Levels{};
  m_mode = m_baseMode;
  m_stepSlider->SetValue(m_step);
  MakeVariations(kCentreCell);
  m_grid->Mark(kCentreCell);
  m_swatch->Refresh();
  if (wxWindow* ok = m_owner->FindWindow(wxID_OK)) ok->SetFocus();
  m_owner->EnableReset(false);
}

void CColorBalancePanel::OnStep(int id) {
  m_step = id == kStepSliderId ? m_stepSlider->GetValue() : m_stepField->IntValue();
  m_stepSlider->SetValue(m_step);
  // The field is not written back when it was the source, so text being typed is not replaced.
  if (id != kStepId) m_stepField->SetValue(m_step);
  m_offsets = ColourBalanceOffsets(m_step);
  m_timer.Stop();
  MakeVariations(kCentreCell);
  m_grid->Mark(kCentreCell);
  m_swatch->Refresh();
}

// Shows the large preview for the given levels without storing them, so the animation can show
// variations that are not chosen. The buffers received are freed here; when the tool fails the old
// preview stays.
void CColorBalancePanel::ShowResultOf(const Levels& levels) {
  auto block = ColourBalanceBlock(levels);
  HBUF32 result = nullptr, resultMask = nullptr;
  if (!RunTool(m_tool.get(), block.data(), S().GetPreview(kBoxWidth, kBoxHeight), S().MaskPreview(), &result,
               &resultMask))
    return;
  if (resultMask) buf32Free(resultMask);
  HBUF32 shown = nullptr;
  if (ShowableImage(S(), result, &shown)) ShowPreview(shown);
  if (shown) buf32Free(shown);
  buf32Free(result);
}

// Moves the levels by the offset of the cell, then runs the tool once for each thumbnail and once
// for the large preview. Passing the centre cell recomputes everything around the present levels.
// A refused move rings the bell and returns before the levels or pictures change.
int CColorBalancePanel::MakeVariations(int cell) {
  if (!m_tool) return 0;
  const auto moved = ClickColourBalance(m_levels, m_offsets[size_t(cell)]);
  if (!moved) {
    wxBell();
    return -1;
  }
  m_levels = *moved;
  wxBusyCursor wait;
  m_tool.get()->SetTransparentColor(S().transparentColor);
  // Without a thumbnail source the grid keeps its pictures, but the large preview is still
  // renewed.
  if (m_thumbs.Source()) {
    for (int i = 0; i < 9; ++i) {
      auto block = ColourBalanceBlock(ColourBalanceVariation(m_levels, m_offsets[size_t(i)]));
      HBUF32 result = nullptr, resultMask = nullptr;
      if (!RunTool(m_tool.get(), block.data(), m_thumbs.Source(), m_thumbs.Mask(), &result, &resultMask)) return 0;
      if (resultMask) buf32Free(resultMask);
      HBUF32 shown = m_thumbs.Showable(result);
      buf32Free(result);
      if (shown) {
        m_grid->SetCellImage(i, shown);
        buf32Free(shown);
      }
    }
  }
  ShowResultOf(m_levels);
  return 1;
}

void CColorBalancePanel::ShowVariation(int cell) {
  if (!IsShownOnScreen()) return;
  m_grid->Mark(cell);
  ShowResultOf(ColourBalanceVariation(m_levels, m_offsets[size_t(cell)]));
  // Mark has to come first, since the swatch reads the marked cell when it paints; Update paints
  // it at once instead of waiting for the event loop.
  m_swatch->Refresh();
  m_swatch->Update();
}

// Accepts a pick from the grid, the swatch or the animated preview. It stops the animation first,
// so that the swatch outlines the centre again.
void CColorBalancePanel::OnCellClick(int cell) {
  if (cell < 0 || cell > 8) return;
  const bool wasRunning = m_timer.IsRunning();
  if (wasRunning) {
    m_timer.Stop();
    m_preview->SetToolTip(wxString::FromUTF8(PanelText(kTipPreviewAnimate)));
    m_grid->Mark(kCentreCell);
    m_swatch->Refresh();
  }
  // The centre is the present setting, so clicking it does nothing unless the click also ended the
  // animation, whose last variation must then be replaced in the large preview.
  if (cell == kCentreCell && !wasRunning) return;
  if (MakeVariations(cell) == -1) return;
  m_grid->AnimateToCentre(cell);
  m_grid->Mark(kCentreCell);
  m_swatch->Refresh();
  m_owner->EnableReset(true);
}

void CColorBalancePanel::OnPreviewClick() {
  if (m_timer.IsRunning()) {
    OnCellClick(m_grid->Marked());
    return;
  }
  m_animationIndex = 0;
  if (!m_timer.Start(kTimerPeriodMs)) {
    ShowMessage(m_owner, kTextNoTimer, MB_OK);
    return;
  }
  // The first variation is shown as soon as pending events are handled, not after a full period of
  // 1200 ms.
  CallAfter([this] {
    wxTimerEvent tick(m_timer);
    OnTimer(tick);
  });
  m_preview->SetToolTip(wxString::FromUTF8(PanelText(kTipPreviewPick)));
}

void CColorBalancePanel::OnTimer(wxTimerEvent&) {
  // The tick queued by OnPreviewClick can arrive after the timer has been stopped.
  if (!m_timer.IsRunning()) return;
  // ShowVariation runs the tool without going through MakeVariations, so the transparent colour is
  // set here too.
  if (m_tool) m_tool.get()->SetTransparentColor(S().transparentColor);
  if (m_lastMode != m_mode) {
    MakeVariations(kCentreCell);
    m_lastMode = m_mode;
  }
  ShowVariation(kVariationCycle[size_t(m_animationIndex)]);
  m_animationIndex = (m_animationIndex + 1) % 8;
}

}  // namespace retouch
