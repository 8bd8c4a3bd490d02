/*
 * Three editing panels (rotate, hue and saturation, crop) with the number field and preview box
 * they share. The panels work on one session: its working image, mask, preview and record list. A
 * control changes a small preview first, and Apply then runs the real operation on the working
 * image and appends a record of it; Hidden commits pending work the same way when the tab is left.
 * The mirror and automatic check boxes work differently: they change the working image at once and
 * keep the old image and mask so that unticking can bring them back. Image buffers are raw
 * handles, so each must have one owner at a time, and a handle passed back to the session is
 * cleared here without being freed.
 */
#include "AdjustPanels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/utils.h>

#include "autoenh/autoenh.h"
#include "k32Comm/Strings.h"
#include "platform/ui/MessageBox.h"
#include "res/KIPARES.h"
#include "trimwiz/CropBuffers.h"
#include "trimwiz/CropOption.h"

namespace retouch {
namespace {

constexpr UINT kTextFailed = res::KIPARES::text::CropFailed;
constexpr UINT kTextRange = res::KIPARES::text::EnterNumber;
constexpr UINT kTextBadRatio = res::KIPARES::text::BadRatio;
constexpr UINT kTextFreeRatio = res::KIPARES::text::FreeRatio;
// First of a run of consecutive text ids: the crop panel adds the index in kBuiltInRatios to it,
// so the ids and that table must keep the same order.
constexpr UINT kTextFirstRatio = res::KIPARES::text::Ratio3To2;
constexpr UINT kTextCustomRatio = res::KIPARES::text::CustomRatio;

// Also clears the handle, so calling it twice or on an empty one is harmless and later null tests
// stay true to the state.
void Free(HBUF32& b) {
  if (b) buf32Free(b);
  b = nullptr;
}

// A bar of one row drawn on every line of the panel, framed in black.
class CBar : public wxPanel {
 public:
  // Takes the address of the panel's handle, not its value: the panel frees and replaces the
  // buffer while sliders move, and the next paint picks up the new one. With a null handle only
  // the frame is drawn.
  CBar(wxWindow* parent, HBUF32* row) : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxSize(256, 14)), m_row(row) {
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      const wxSize size = GetClientSize();
      wxImage image = BufferToImage(*m_row);
      if (image.IsOk()) dc.DrawBitmap(wxBitmap(image.Scale(size.x, size.y)), 0, 0);
      dc.SetPen(*wxBLACK_PEN);
      dc.SetBrush(*wxTRANSPARENT_BRUSH);
      dc.DrawRectangle(0, 0, size.x, size.y);
    });
  }

 private:
  HBUF32* m_row;
};

// Room for one character and its terminator; a failed lookup falls back to a point.
char DecimalSeparator() {
  char text[2] = {};
  return c32GetString(C32_STR_DECIMAL_SEPARATOR, text, sizeof text) > 0 ? text[0] : '.';
}

// A whole value as a whole number, any other with one decimal.
std::string FormatNumber(double v) {
  char text[32];
  if (v == std::trunc(v)) {
    std::snprintf(text, sizeof text, "%d", int(v));
    return text;
  }
  std::snprintf(text, sizeof text, "%.1f", v);
  std::string out = text;
  if (const size_t dot = out.find('.'); dot != std::string::npos) out[dot] = DecimalSeparator();
  return out;
}

}  // namespace

// Accepts only buffers of three bytes per pixel and returns an invalid image for anything else, so
// callers test IsOk. The pixels are copied, which lets the caller free the buffer straight away.
wxImage BufferToImage(HBUF32 buffer) {
  int w = 0, h = 0, bpp = 0;
  if (!buffer || !buf32GetWHU(buffer, &w, &h, &bpp) || bpp != 3 || w < 1 || h < 1) return {};
  wxImage image(w, h, false);
  unsigned char* out = image.GetData();
  for (int y = 0; y < h; ++y) {
    // Each row is looked up by its own address because wxImage packs rows without gaps, and the
    // buffer's rows need not lie that way.
    const BYTE* row = buf32PointAddr(buffer, 0, y);
    if (!row) return {};
    std::memcpy(out + size_t(y) * size_t(w) * 3, row, size_t(w) * 3);
  }
  return image;
}

// ---- Number fields ----

CNumberField::CNumberField(wxWindow* parent, CAdjustImageDlg* owner, int id, int spinId, const Rules& rules)
    : m_owner(owner), m_rules(rules) {
  m_sizer = new wxBoxSizer(wxHORIZONTAL);
  m_edit = new wxTextCtrl(parent, id, "0", wxDefaultPosition, wxSize(70, -1));
  // IsLoneMinus cuts the text to the same five characters before parsing it.
  m_edit->SetMaxLength(5);
  m_spin = new wxSpinButton(parent, spinId, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
  // The button's own position is never used: both handlers veto the move and step m_value instead.
  // The wide range keeps the button from reaching an end and going quiet.
  m_spin->SetRange(-100000, 100000);
  m_sizer->Add(m_edit, 0, wxALIGN_CENTER_VERTICAL);
  m_sizer->Add(m_spin, 0, wxALIGN_CENTER_VERTICAL);
  // Zero may lie outside the limits: with a range of 1 to 180 the field starts at 1.
  m_value = std::clamp(0.0, rules.min, rules.max);
  m_edit->ChangeValue(FormatNumber(m_value));
  m_edit->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { OnText(); });
  m_spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& e) {
    e.Veto();
    OnSpin(1);
  });
  m_spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& e) {
    e.Veto();
    OnSpin(-1);
  });
}

// Neither clamps nor calls changed, since ChangeValue sends no text event. Panels rely on this to
// write a slider or crop value into a field without starting the update again.
void CNumberField::SetValue(double value) {
  m_value = value;
  m_edit->ChangeValue(FormatNumber(value));
}

// Leaves the current value alone even if it is now out of range; ShowEdits therefore sets the
// ranges first and the values after.
void CNumberField::SetRange(double min, double max) {
  m_rules.min = min;
  m_rules.max = max;
}

void CNumberField::Enable(bool enable) {
  m_edit->Enable(enable);
  m_spin->Enable(enable);
}

// Puts back the last stored value, not the nearest legal one, and does so without a text event, so
// OnText is not entered again.
void CNumberField::Complain() {
  ShowFormattedMessage(m_owner, kTextRange, int(m_rules.min), int(m_rules.max));
  m_edit->ChangeValue(FormatNumber(m_value));
  m_edit->SetFocus();
  m_edit->SelectAll();
}

// Runs on every keystroke. Text that is left alone or complained about does not reach m_value, so
// readers of the field keep getting the last accepted number.
void CNumberField::OnText() {
  const FieldResult r = CheckNumberField(m_edit->GetValue().utf8_string(), DecimalSeparator(), m_rules.min,
                                         m_rules.max, m_rules.decimals, m_rules.complainEmpty,
                                         m_rules.complainLoneMinus);
  switch (r.what) {
    case FieldCheck::kLeave: return;
    case FieldCheck::kComplain: Complain(); return;
    case FieldCheck::kStore: break;
  }
  // The zero is selected so that the next digit typed replaces it.
  if (r.minusZero) {
    m_edit->ChangeValue("0");
    m_edit->SelectAll();
  }
  // The value is stored before changed runs, because the panels' handlers read it back through the
  // field.
  m_value = r.value;
  if (changed) changed();
}

// At a limit nothing happens: 180 plus 1 clamps back to 180, which equals m_value. Otherwise
// SetValue, unlike ChangeValue, raises the text event, and OnText stores the number and notifies
// the panel.
void CNumberField::OnSpin(int by) {
  const double next = std::clamp(m_value + by, m_rules.min, m_rules.max);
  if (next != m_value) m_edit->SetValue(FormatNumber(next));  // checked and stored as typed text is
}

// True only when the text parses as a minus sign with no number after it. It is more than a query:
// in that case it has already shown the message and restored the last value, so callers just stop.
bool CNumberField::IsLoneMinus() {
  bool lone = false;
  if (!ParseNumber(m_edit->GetValue().utf8_string().substr(0, 5), DecimalSeparator(), m_rules.decimals, nullptr,
                   &lone) ||
      !lone)
    return false;
  Complain();
  return true;
}

// ---- Preview box ----

CPreviewBox::CPreviewBox(wxWindow* parent)
    : wxPanel(parent, kId, wxDefaultPosition, wxSize(kWidth, kHeight), wxBORDER_SUNKEN) {
  // Leaves the background to OnPaint, which clears the whole area itself; this avoids a separate
  // erase and its flicker.
  SetBackgroundStyle(wxBG_STYLE_PAINT);
  SetToolTip(wxString::FromUTF8(ToolText(190)));
  Bind(wxEVT_PAINT, &CPreviewBox::OnPaint, this);
}

// Keeps its own bitmap, so the buffer still belongs to the caller. An unusable buffer empties the
// box instead of leaving the old picture.
void CPreviewBox::Show24(HBUF32 buffer) {
  wxImage image = BufferToImage(buffer);
  m_bitmap = image.IsOk() ? wxBitmap(image) : wxBitmap();
  Refresh();
}

// Centres the picture: 200 pixels in a client width of 300 start at (300 - 200) / 2 = 50. A
// picture larger than the box starts at 0. The crop panel uses the same origin to turn mouse
// positions into picture positions.
wxPoint CPreviewBox::ImageOrigin() const {
  const wxSize c = GetClientSize(), i = ImageSize();
  return wxPoint(std::max(0, (c.x - i.x) / 2), std::max(0, (c.y - i.y) / 2));
}

void CPreviewBox::OnPaint(wxPaintEvent&) {
  wxPaintDC dc(this);
  dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
  dc.Clear();
  if (m_bitmap.IsOk()) dc.DrawBitmap(m_bitmap, ImageOrigin());
  // Drawn last so that the crop frame lies on top of the picture.
  if (overlay) overlay(dc);
}

// ---- Panel base ----

CAdjustPanel::CAdjustPanel(CAdjustImageDlg* owner, int tab)
    : wxPanel(owner->Book(), wxID_ANY), m_owner(owner), m_tab(tab) {
  auto* sizer = new wxBoxSizer(wxHORIZONTAL);
  m_preview = new CPreviewBox(this);
  sizer->Add(m_preview, 0, wxALL, 6);
  m_controls = new wxBoxSizer(wxVERTICAL);
  sizer->Add(m_controls, 1, wxEXPAND | wxALL, 6);
  SetSizer(sizer);
}

void CAdjustPanel::Shown() {
  RefreshPreview();
  m_owner->EnableReset(false);
}

// With no image given it shows the session's preview. A given image is only read, and the caller
// still has to free it.
void CAdjustPanel::ShowPreview(HBUF32 image) {
  m_preview->Show24(image ? image : S().GetPreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4));
}

// Rebuilds the session's preview from its current state, so it must follow a change of the working
// image; ShowPreview alone would show the old one.
void CAdjustPanel::RefreshPreview() {
  S().MakePreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4);
  ShowPreview();
}

// ---- Rotate ----

CRotatePanel::CRotatePanel(CAdjustImageDlg* owner) : CAdjustPanel(owner, kTabRotate) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  m_left = new wxButton(this, 1001, wxString::FromUTF8(ToolText(13)));
  m_right = new wxButton(this, 1002, wxString::FromUTF8(ToolText(16)));
  row->Add(m_left, 0, wxRIGHT, 6);
  row->Add(m_right);
  m_controls->Add(row, 0, wxBOTTOM, 8);
  auto* stepRow = new wxBoxSizer(wxHORIZONTAL);
  stepRow->Add(new wxStaticText(this, wxID_ANY, "Degrees per step"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_step = std::make_unique<CNumberField>(this, owner, 1010, 1012, CNumberField::Rules{1, 180, true, true, true});
  m_step->SetValue(1);
  stepRow->Add(m_step->Sizer());
  m_controls->Add(stepRow, 0, wxBOTTOM, 8);
  m_mode1 = new wxCheckBox(this, 1013, "Mirror left to right");
  m_controls->Add(m_mode1);
  m_left->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(false); });
  m_right->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Step(true); });
  m_mode1->Bind(wxEVT_CHECKBOX, &CRotatePanel::OnMode1, this);
}

CRotatePanel::~CRotatePanel() { ForgetSaved(); }

bool CRotatePanel::Init() { return m_tool.Create(kRotateProgId); }

void CRotatePanel::ForgetSaved() {
  Free(m_savedImage);
  Free(m_savedMask);
}

// The angle is cleared before the base class draws, so the tab opens with no rotation pending.
void CRotatePanel::Shown() {
  m_angle = 0;
  m_mode1->Enable();
  CAdjustPanel::Shown();
}

// Turns the session's unrotated preview by the whole angle gathered so far, not the picture now in
// the box. Repeated steps thus do not resample an already rotated result. If the tool fails, the
// box keeps its last picture.
void CRotatePanel::PreviewAngle() {
  auto block = RotateBlock(0, m_angle, S().fillColor);
  HBUF32 result = nullptr;
  wxBusyCursor wait;
  if (!RunTool(m_tool.get(), block.data(), S().GetPreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4),
               nullptr, &result, nullptr))
    return;
  ShowPreview(result);
  buf32Free(result);
}

// Only m_angle and the preview change here; the working image is turned once, by Apply, however
// many steps were made.
void CRotatePanel::Step(bool clockwise) {
  m_angle = StepAngle(m_angle, m_step->Value(), clockwise);
  PreviewAngle();
  m_owner->EnableReset(true);
}

bool CRotatePanel::Apply() {
  // Giving up the saved pair makes a mirror final: from here on the check box has nothing to bring
  // back.
  ForgetSaved();
  if (m_angle == 0 || m_mode1->GetValue()) return true;
  auto block = RotateBlock(0, m_angle, S().fillColor);
  wxBusyCursor wait;
  if (!RunToolOnWorkingImage(S(), m_tool.get(), block.data())) {
    ShowMessage(m_owner, kTextFailed);
    return false;
  }
  // Recorded only after the tool has succeeded. The record holds just the state part of the option
  // block, which starts at byte 264.
  S().AppendRecord(kTabRotate, block.data() + 264, kRotateStateSize);
  // Without this, leaving the tab after Apply would turn the image a second time. On failure the
  // angle is kept, so the user can try again.
  m_angle = 0;
  return true;
}

// With no angle pending only the mirror's undo copy is dropped. Otherwise the rotation is carried
// out and the preview rebuilt, so that the session does not go on holding the unrotated one.
void CRotatePanel::Hidden() {
  if (m_angle == 0) {
    ForgetSaved();
    return;
  }
  Apply();
  S().MakePreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4);
}

// Mirrors the full working image and mask at once instead of a preview. Stepping is disabled while
// the box is ticked.
void CRotatePanel::OnMode1(wxCommandEvent&) {
  const bool set = m_mode1->GetValue();
  m_left->Enable(!set);
  m_right->Enable(!set);
  m_step->Enable(!set);
  if (set) {
    auto block = RotateBlock(1, 0, S().fillColor);
    HBUF32 result = nullptr, resultMask = nullptr;
    wxBusyCursor wait;
    if (!RunTool(m_tool.get(), block.data(), S().WorkingImage(), S().Mask(), &result, &resultMask)) {
      // Setting the box from code sends no event, so this does not re-enter the handler. The
      // session has not been touched yet, so only the controls need putting back.
      m_mode1->SetValue(false);
      m_left->Enable();
      m_right->Enable();
      m_step->Enable(true);
      ShowMessage(m_owner, kTextFailed);
      return;
    }
    S().AppendRecord(kTabRotate, block.data() + 264, kRotateStateSize);
    ForgetSaved();
    // The old handles move to this panel before the session gets the new ones. The false argument
    // is passed in the places where the old buffer is kept like this; it is left out where the
    // image is replaced for good.
    m_savedImage = S().WorkingImage();
    m_savedMask = S().Mask();
    S().SetWorkingImage(result, false);
    S().SetMask(S().Mask() ? resultMask : nullptr, false);
    RefreshPreview();
    m_owner->EnableReset(true);
  } else if (m_savedImage) {
    // The session takes its old buffers back, so the members are cleared without freeing them. The
    // mirror's record goes too, or the history would list a step the image no longer has.
    S().SetWorkingImage(m_savedImage);
    S().SetMask(m_savedMask);
    m_savedImage = m_savedMask = nullptr;
    S().RemoveLastRecord();
    S().MakePreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4);
    // An angle stepped up before the box was ticked is still pending, so it is shown again.
    if (m_angle != 0) PreviewAngle();
    else ShowPreview();
  }
}

void CRotatePanel::Reset() {
  if (m_savedImage) {
    // Unticking here sends no event, so what OnMode1 does for an untick is repeated by hand: drop
    // the record, enable the controls, return the buffers.
    if (m_mode1->GetValue()) {
      S().RemoveLastRecord();
      m_mode1->SetValue(false);
      m_left->Enable();
      m_right->Enable();
      m_step->Enable(true);
    }
    S().SetWorkingImage(m_savedImage);
    S().SetMask(m_savedMask);
    m_savedImage = m_savedMask = nullptr;
    S().MakePreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4);
  }
  m_angle = 0;
  ShowPreview();
  m_step->SetValue(1);
  m_owner->EnableReset(false);
}

// ---- Hue and saturation ----

CHueSatPanel::CHueSatPanel(CAdjustImageDlg* owner) : CAdjustPanel(owner, kTabHueSat) {
  struct Row {
    const char* label;
    int slider, field, spin, low, high, tick;
  };
  // One range per row feeds both the slider and its number field, so the two cannot disagree about
  // the limits.
  const Row rows[3] = {{"Hue", 1290, 1291, 1293, -180, 180, 36},
                       {"Saturation", 1292, 1294, 1295, -100, 100, 20},
                       {"Lightness", 1411, 1409, 1410, -100, 100, 20}};
  auto* grid = new wxFlexGridSizer(3, 6, 6);
  grid->AddGrowableCol(1);
  for (int i = 0; i < 3; ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, rows[i].label), 0, wxALIGN_CENTER_VERTICAL);
    m_sliders[i] = new wxSlider(this, rows[i].slider, 0, rows[i].low, rows[i].high, wxDefaultPosition,
                                wxSize(180, -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    m_sliders[i]->SetTickFreq(rows[i].tick);
    m_sliders[i]->SetPageSize(rows[i].tick);
    m_fields[i] = std::make_unique<CNumberField>(
        this, owner, rows[i].field, rows[i].spin,
        CNumberField::Rules{double(rows[i].low), double(rows[i].high), false, true, false});
    grid->Add(m_sliders[i], 1, wxEXPAND);
    grid->Add(m_fields[i]->Sizer());
    // Slider and field update each other through setters that send no event, so one move leads to
    // one preview update and no loop.
    m_sliders[i]->Bind(wxEVT_SLIDER, [this, i](wxCommandEvent&) {
      m_fields[i]->SetValue(m_sliders[i]->GetValue());
      UpdatePreview();
    });
    m_fields[i]->changed = [this, i] {
      m_sliders[i]->SetValue(m_fields[i]->IntValue());
      UpdatePreview();
    };
  }
  m_controls->Add(grid, 0, wxEXPAND | wxBOTTOM, 8);
  m_spectrumBar = new CBar(this, &m_spectrum);
  m_adjustedBar = new CBar(this, &m_adjusted);
  m_controls->Add(m_spectrumBar, 0, wxEXPAND | wxBOTTOM, 4);
  m_controls->Add(m_adjustedBar, 0, wxEXPAND | wxBOTTOM, 8);
  m_auto = new wxCheckBox(this, 1459, "Automatic");
  m_controls->Add(m_auto);
  m_auto->Bind(wxEVT_CHECKBOX, &CHueSatPanel::OnAuto, this);
}

CHueSatPanel::~CHueSatPanel() {
  Free(m_spectrum);
  Free(m_adjusted);
  Free(m_basePreview);
  Free(m_savedImage);
  Free(m_savedMask);
}

bool CHueSatPanel::Init() {
  // A panel that cannot make its bars still works.
  if (MakeSpectrum(256, &m_spectrum)) buf32DupBuf(m_spectrum, &m_adjusted);
  return true;
}

HueSat CHueSatPanel::Values() const {
  return HueSat{m_fields[0]->IntValue(), m_fields[1]->IntValue(), m_fields[2]->IntValue()};
}

// Sets all three pairs silently and redraws once at the end. UpdatePreview switches the Reset
// button on, so a caller that wants it off must do that afterwards.
void CHueSatPanel::SetValues(const HueSat& h) {
  const int v[3] = {h.hue, h.saturation, h.level};
  for (int i = 0; i < 3; ++i) {
    m_fields[i]->SetValue(v[i]);
    m_sliders[i]->SetValue(v[i]);
  }
  UpdatePreview();
}

void CHueSatPanel::Shown() {
  S().MakePreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4);
  Free(m_basePreview);
  // The panel needs its own copy because UpdatePreview replaces the session's preview with the
  // adjusted picture. Working from that one would add each change to the last.
  DupBuffer(S().GetPreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4), &m_basePreview);
  for (int i = 0; i < 3; ++i) {
    m_fields[i]->SetValue(0);
    m_sliders[i]->SetValue(0);
  }
  Free(m_adjusted);
  if (m_spectrum) buf32DupBuf(m_spectrum, &m_adjusted);
  m_adjustedBar->Refresh();
  ShowPreview();
  m_owner->EnableReset(false);
}

// Always starts from the untouched copies: moving hue from 30 to 40 shows a shift of 40, not 70.
// The new picture is handed to the session, while the new bar stays with this panel. A missing
// copy or a failed adjustment leaves the old display in place.
void CHueSatPanel::UpdatePreview() {
  const HueSat h = Values();
  HBUF32 out = nullptr;
  if (m_basePreview && ApplyHueSat(m_basePreview, nullptr, h, &out)) {
    S().SetPreview(out);
    ShowPreview();
  }
  HBUF32 bar = nullptr;
  if (m_spectrum && ApplyHueSat(m_spectrum, nullptr, h, &bar)) {
    Free(m_adjusted);
    m_adjusted = bar;
    m_adjustedBar->Refresh();
  }
  m_owner->EnableReset(true);
}

// Stops at the first field holding only a minus sign; that field has already told the user.
bool CHueSatPanel::CanLeave() {
  for (auto& field : m_fields)
    if (field->IsLoneMinus()) return false;
  return true;
}

bool CHueSatPanel::Apply() {
  if (!CanLeave()) return false;
  const HueSat h = Values();
  // All zero counts as success with no record, so merely opening the tab leaves no step in the
  // history.
  if (h.hue == 0 && h.saturation == 0 && h.level == 0) return true;
  HBUF32 out = nullptr;
  wxBusyCursor wait;
  if (!ApplyHueSat(S().WorkingImage(), S().Mask(), h, &out)) {
    ShowMessage(m_owner, kTextFailed);
    return false;
  }
  S().SetWorkingImage(out);
  auto state = HueSatState(h);
  S().AppendRecord(kTabHueSat, state.data(), state.size());
  // Clears the pending values so that a later Hidden does not apply the same change twice.
  // SetValue does not call changed, so no preview is made here.
  for (auto& field : m_fields) field->SetValue(0);
  return true;
}

// Freeing the saved pair makes an automatic adjustment final. The preview is rebuilt last, from
// the image as Apply left it.
void CHueSatPanel::Hidden() {
  Apply();
  Free(m_savedImage);
  Free(m_savedMask);
  S().MakePreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4);
}

// Hands the buffers back to the session, hence the clearing without freeing. Does nothing when no
// automatic adjustment is held.
void CHueSatPanel::RestoreSaved() {
  if (!m_savedImage) return;
  S().SetWorkingImage(m_savedImage);
  S().SetMask(m_savedMask);
  m_savedImage = m_savedMask = nullptr;
}

void CHueSatPanel::OnAuto(wxCommandEvent&) {
  const bool set = m_auto->GetValue();
  for (auto& field : m_fields)
    if (field->IsLoneMinus()) {
      // The box has already flipped when the handler runs, so the opposite of its new state undoes
      // the click.
      m_auto->SetValue(!set);
      return;
    }
  for (int i = 0; i < 3; ++i) {
    m_sliders[i]->Enable(!set);
    m_fields[i]->Enable(!set);
  }
  if (set) {
    HBUF32 out = nullptr;
    wxBusyCursor wait;
    if (!AdjustHandS(S().WorkingImage(), S().Mask(), &out, IMGTYPE_RGB24, nullptr) || !out) {
      // The session is still unchanged at this point; only the box and the disabled controls have
      // to go back.
      m_auto->SetValue(false);
      for (int i = 0; i < 3; ++i) {
        m_sliders[i]->Enable();
        m_fields[i]->Enable(true);
      }
      return;
    }
    Free(m_savedImage);
    Free(m_savedMask);
    // The old image and mask are kept for unticking. The session works without a mask until they
    // return.
    m_savedImage = S().WorkingImage();
    m_savedMask = S().Mask();
    S().SetWorkingImage(out, false);
    S().SetMask(nullptr, false);
    m_owner->EnableReset(true);
  } else {
    RestoreSaved();
  }
  S().MakePreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4);
  Free(m_basePreview);
  // The base copy is taken again because the working image has changed. UpdatePreview then lays
  // the values still in the fields over the new base.
  DupBuffer(S().GetPreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4), &m_basePreview);
  UpdatePreview();
}

void CHueSatPanel::Reset() {
  if (m_auto->GetValue()) {
    m_auto->SetValue(false);
    RestoreSaved();
    for (int i = 0; i < 3; ++i) {
      m_sliders[i]->Enable();
      m_fields[i]->Enable(true);
    }
    S().MakePreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4);
    Free(m_basePreview);
    DupBuffer(S().GetPreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4), &m_basePreview);
  }
  SetValues(HueSat{});
  // Must come last, since SetValues ends by switching the button on.
  m_owner->EnableReset(false);
}

// ---- Crop ----

CCropPanel::CCropPanel(CAdjustImageDlg* owner) : CAdjustPanel(owner, kTabCrop) {
  auto* grid = new wxFlexGridSizer(2, 6, 6);
  auto field = [this, owner, grid](const char* label, int id, int spinId, CropField which) {
    // Measured before the tab's bold font reaches it: a little room more.
    auto* text = new wxStaticText(this, wxID_ANY, label);
    text->SetMinSize(wxSize(text->GetBestSize().x + 8, -1));
    grid->Add(text, 0, wxALIGN_CENTER_VERTICAL);
    // The limits 0 to 1 only hold until ShowEdits sets the real ones from the size of the image.
    auto made = std::make_unique<CNumberField>(this, owner, id, spinId, CNumberField::Rules{0, 1, false, true, true});
    made->changed = [this, which] { OnEdit(which); };
    grid->Add(made->Sizer());
    return made;
  };
  m_x = field("Left", 1177, 1178, CropField::kX);
  m_y = field("Top", 1180, 1179, CropField::kY);
  m_width = field("Width", 1173, 1175, CropField::kWidth);
  m_height = field("Height", 1174, 1176, CropField::kHeight);
  m_controls->Add(grid, 0, wxBOTTOM, 8);
  m_keepRatio = new wxCheckBox(this, 1417, "Keep the ratio");
  m_controls->Add(m_keepRatio, 0, wxBOTTOM, 4);
  auto* ratioRow = new wxBoxSizer(wxHORIZONTAL);
  m_ratios = new wxChoice(this, 1453);
  // The order of the list matters: item 0 is the free ratio, the built-in ones follow, and the
  // custom one is last. OnRatioChosen and OnCustomRatio find them by position.
  m_ratios->Append(wxString::FromUTF8(ToolText(kTextFreeRatio)));
  for (size_t i = 0; i < kBuiltInRatios.size(); ++i) {
    const std::string label = ToolText(kTextFirstRatio + UINT(i));
    m_ratios->Append(wxString::FromUTF8(label.empty() ? kBuiltInRatios[i].label : label));
  }
  m_ratios->Append(wxString::FromUTF8(ToolText(kTextCustomRatio) + " (" + m_customText + ")"));
  m_ratios->SetSelection(0);
  m_customButton = new wxButton(this, 1451, "...", wxDefaultPosition, wxSize(40, -1));
  ratioRow->Add(m_ratios, 1, wxRIGHT, 4);
  ratioRow->Add(m_customButton);
  m_controls->Add(ratioRow, 0, wxEXPAND | wxBOTTOM, 8);
  m_autoCrop = new wxCheckBox(this, 1013, "Auto crop");
  m_controls->Add(m_autoCrop, 0, wxBOTTOM, 8);
  auto* wizard = new wxButton(this, kWizardButtonId, "Crop &Wizard...");
  m_controls->Add(wizard);
  m_ratios->Disable();
  m_customButton->Disable();

  m_keepRatio->Bind(wxEVT_CHECKBOX, &CCropPanel::OnKeepRatio, this);
  m_ratios->Bind(wxEVT_CHOICE, &CCropPanel::OnRatioChosen, this);
  m_customButton->Bind(wxEVT_BUTTON, &CCropPanel::OnCustomRatio, this);
  m_autoCrop->Bind(wxEVT_CHECKBOX, &CCropPanel::OnAutoCrop, this);
  wizard->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunCropWizard(); });
  m_preview->SetToolTip(wxString::FromUTF8(ToolText(189).empty() ? ToolText(190) : ToolText(189)));
  m_preview->overlay = [this](wxDC& dc) { DrawFrame(dc); };
  m_preview->Bind(wxEVT_LEFT_DOWN, &CCropPanel::OnMouse, this);
  m_preview->Bind(wxEVT_MOTION, &CCropPanel::OnMouse, this);
  m_preview->Bind(wxEVT_LEFT_UP, &CCropPanel::OnMouse, this);
  m_preview->Bind(wxEVT_RIGHT_DOWN, &CCropPanel::OnMouse, this);
  // Once the capture is lost the button release may never arrive, so the drag is cancelled here
  // and the rectangle and fields follow the frame back.
  m_preview->Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
    m_frame.Cancel();
    FrameChanged();
  });
}

CCropPanel::~CCropPanel() { ForgetAutoCrop(); }

bool CCropPanel::Init() { return m_tool.Create("VMB85.Crop"); }

void CCropPanel::ForgetAutoCrop() {
  Free(m_autoImage);
  Free(m_autoMask);
}

// The picture's place inside the preview box, with right and bottom exclusive: an origin of 50 and
// a width of 200 give a right edge of 250.
RECT CCropPanel::PictureArea() const {
  const wxPoint o = m_preview->ImageOrigin();
  const wxSize size = m_preview->ImageSize();
  return RECT{o.x, o.y, o.x + size.x, o.y + size.y};
}

// The fields show the crop rectangle, or the whole picture while there is
// none.
void CCropPanel::ShowEdits() {
  // A size of 1 by 1 stands in if the image cannot be measured, which keeps the ranges valid. For
  // a width of 640 the left edge may be 0 to 639 and the width 1 to 640.
  int W = 1, H = 1;
  buf32GetWHU(S().WorkingImage(), &W, &H, nullptr);
  m_x->SetRange(0, std::max(0, W - 1));
  m_y->SetRange(0, std::max(0, H - 1));
  m_width->SetRange(1, W);
  m_height->SetRange(1, H);
  const bool none = m_imageRect.right <= m_imageRect.left || m_imageRect.bottom <= m_imageRect.top;
  const RECT shown = none ? RECT{0, 0, W, H} : m_imageRect;
  m_x->SetValue(shown.left);
  m_y->SetValue(shown.top);
  m_width->SetValue(shown.right - shown.left);
  m_height->SetValue(shown.bottom - shown.top);
}

// Sets the rectangle in image pixels and makes the frame, the fields and the Reset button follow
// it. The frame lives in box coordinates, so the rectangle is scaled to the preview and then
// shifted by the picture's origin. That needs an up-to-date preview, so callers that change the
// image refresh it first. An empty rectangle means no crop.
void CCropPanel::SetImageRect(const RECT& r) {
  m_imageRect = r;
  const bool none = r.right <= r.left || r.bottom <= r.top;
  const RECT area = PictureArea();
  RECT onBox = ImageToPreview(r, S().PreviewScaleX(), S().PreviewScaleY());
  onBox = RECT{onBox.left + area.left, onBox.top + area.top, onBox.right + area.left, onBox.bottom + area.top};
  m_frame.SetBounds(area);
  m_frame.SetRect(none ? RECT{0, 0, 0, 0} : onBox);
  m_frame.SetState(none ? CropFrame::kNone : CropFrame::kFramed);
  ShowEdits();
  m_preview->Refresh();
  m_owner->EnableReset(!none);
}

// The frame moved under the mouse: the rectangle and the fields follow.
void CCropPanel::FrameChanged() {
  int W = 1, H = 1;
  buf32GetWHU(S().WorkingImage(), &W, &H, nullptr);
  if (m_frame.GetState() == CropFrame::kNone) {
    m_imageRect = RECT{0, 0, 0, 0};
  } else {
    const RECT area = PictureArea();
    // A drag up or to the left can leave the edges swapped, so they are put in order first. The
    // shift is then undone before scaling: with the picture starting at 50, a frame edge at 80 is
    // preview pixel 30. The frame itself is not written back, so rounding cannot move it under the
    // mouse.
    const RECT f = m_frame.Normalised();
    m_imageRect = PreviewToImage(RECT{f.left - area.left, f.top - area.top, f.right - area.left, f.bottom - area.top},
                                 S().PreviewScaleX(), S().PreviewScaleY(), W, H);
  }
  ShowEdits();
  m_preview->Refresh();
}

void CCropPanel::OnEdit(CropField which) {
  int W = 1, H = 1;
  buf32GetWHU(S().WorkingImage(), &W, &H, nullptr);
  CropEdits e{m_x->IntValue(), m_y->IntValue(), m_width->IntValue(), m_height->IntValue()};
  // EditCrop works on all four numbers, told which one the user changed. SetImageRect then writes
  // them back to the fields without events, so this is not entered again. A left edge of 10 and a
  // width of 100 give a right edge of 110.
  EditCrop(e, which, W, H, m_keepRatio->GetValue(), m_ratio);
  SetImageRect(RECT{e.x, e.y, e.x + e.width, e.y + e.height});
}

void CCropPanel::ApplyRatio() {
  const bool keep = m_keepRatio->GetValue();
  m_frame.SetRatio(keep, m_ratio);
  // An existing rectangle is fitted to the new ratio as if its width had just been typed. With no
  // rectangle there is nothing to fit.
  if (keep && m_imageRect.right > m_imageRect.left) OnEdit(CropField::kWidth);
}

void CCropPanel::OnKeepRatio(wxCommandEvent&) {
  const bool keep = m_keepRatio->GetValue();
  m_ratios->Enable(keep);
  m_customButton->Enable(keep && m_ratios->GetSelection() == int(m_ratios->GetCount()) - 1);
  if (keep) {
    // OnRatioChosen reads the list and not its event, so an empty event will do.
    wxCommandEvent none;
    OnRatioChosen(none);
  } else {
    m_frame.SetRatio(false, 0);
    m_preview->Refresh();
  }
}

void CCropPanel::OnRatioChosen(wxCommandEvent&) {
  const int item = m_ratios->GetSelection();
  const int custom = int(m_ratios->GetCount()) - 1;
  m_customButton->Enable(item == custom);
  if (item == 0) {
    // The free ratio takes its proportions from the fields: 300 by 200 locks 1.5. With no
    // rectangle they hold the full size, so the picture's own ratio is used.
    const int w = m_width->IntValue(), h = m_height->IntValue();
    if (w >= 1 && h >= 1) m_ratio = double(w) / double(h);
  } else if (item > 0 && item < custom) {
    // Item 1 is the first built-in ratio, at index 0.
    m_ratio = kBuiltInRatios[size_t(item - 1)].value;
  }
  ApplyRatio();
}

void CCropPanel::OnCustomRatio(wxCommandEvent&) {
  wxString text = wxString::FromUTF8(m_customText);
  // Asks again, with the rejected text still in the box, until the ratio can be read or the user
  // cancels. Cancelling changes nothing.
  for (;;) {
    wxTextEntryDialog ask(this, "Ratio (for example 4/3, 4:3 or 3x4):", wxString::FromUTF8(ToolText(kTextCustomRatio)),
                          text);
    if (ask.ShowModal() != wxID_OK) return;
    text = ask.GetValue();
    if (auto ratio = ParseRatio(text.ToStdString())) {
      m_customText = ratio->text;
      m_customRatio = ratio->value;
      m_ratio = ratio->value;
      const unsigned custom = m_ratios->GetCount() - 1;
      m_ratios->SetString(custom, wxString::FromUTF8(ToolText(kTextCustomRatio) + " (" + m_customText + ")"));
      m_ratios->SetSelection(int(custom));
      ApplyRatio();
      return;
    }
    const std::string format = ToolText(kTextBadRatio);
    char message[400];
    std::snprintf(message, sizeof message, format.c_str(), text.utf8_str().data());
    ::MessageBox(m_owner->GetSafeHwnd(), message, ToolText(61302).c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
}

void CCropPanel::OnAutoCrop(wxCommandEvent&) {
  wxBusyCursor wait;
  // The state is read from the check box and not from the event, because Reset clears the box and
  // calls this directly.
  if (m_autoCrop->GetValue()) {
    HBUF32 out = nullptr;
    RECT found{};
    if (!trimwiz::AutoCrop(S().WorkingImage(), 1, &out, &found) || !out) {
      m_autoCrop->SetValue(false);
      return;
    }
    ForgetAutoCrop();
    // The uncut image and its mask pass to this panel, and go back to the session when the box is
    // unticked.
    m_autoImage = S().WorkingImage();
    m_autoMask = S().Mask();
    S().SetWorkingImage(out, false);
    S().SetMask(nullptr, false);
    m_owner->EnableReset(true);
  } else if (m_autoImage) {
    S().SetWorkingImage(m_autoImage);
    S().SetMask(m_autoMask);
    m_autoImage = m_autoMask = nullptr;
  }
  const bool on = m_autoCrop->GetValue();
  // The preview comes first because SetImageRect uses its scale and position. SetImageRect with an
  // empty rectangle then turns Reset off, which is why it is switched on again below.
  RefreshPreview();
  SetImageRect(RECT{0, 0, 0, 0});
  if (on) m_owner->EnableReset(true);
  // While the automatic cut stands the frame and the fields rest.
  m_frame.enabled = !on;
  for (auto* f : {m_x.get(), m_y.get(), m_width.get(), m_height.get()}) f->Enable(!on);
  m_keepRatio->Enable(!on);
}

void CCropPanel::DrawFrame(wxDC& dc) {
  if (m_frame.GetState() == CropFrame::kNone) return;
  const RECT r = m_frame.Normalised();
  // This wxRect constructor includes both corner points, while a RECT leaves out its right and
  // bottom edge. Edges 10 and 20 become points 10 to 19, a width of 10.
  const wxRect box(wxPoint(r.left, r.top), wxPoint(r.right - 1, r.bottom - 1));
  dc.SetBrush(*wxTRANSPARENT_BRUSH);
  // A solid black outline under white dashes stays visible on dark and on light pictures.
  dc.SetPen(wxPen(*wxBLACK, 1));
  dc.DrawRectangle(box);
  dc.SetPen(wxPen(*wxWHITE, 1, wxPENSTYLE_SHORT_DASH));
  dc.DrawRectangle(box);
  // Handles are drawn only while the frame is at rest, not during a drag.
  if (m_frame.GetState() != CropFrame::kFramed) return;
  dc.SetBrush(*wxWHITE_BRUSH);
  dc.SetPen(*wxBLACK_PEN);
  for (const RECT& h : m_frame.Handles())
    dc.DrawRectangle(h.left + 1, h.top + 1, h.right - h.left - 2, h.bottom - h.top - 2);
}

void CCropPanel::SetCursorFor(wxPoint p) {
  // A disabled frame counts as no hit and gets the plain arrow. Outside the frame but on the
  // picture the cross shows that a new one can be drawn.
  const int hit = m_frame.enabled ? m_frame.HitTest(POINT{p.x, p.y}) : -1;
  wxStockCursor cursor = wxCURSOR_ARROW;
  switch (hit) {
    case 0: case 2: cursor = wxCURSOR_SIZENWSE; break;
    case 1: case 3: cursor = wxCURSOR_SIZENESW; break;
    case 4: case 6: cursor = wxCURSOR_SIZENS; break;
    case 5: case 7: cursor = wxCURSOR_SIZEWE; break;
    case CropFrame::kInside: cursor = wxCURSOR_SIZING; break;
    default: {
      const RECT a = PictureArea();
      if (m_frame.enabled && p.x >= a.left && p.x < a.right && p.y >= a.top && p.y < a.bottom)
        cursor = wxCURSOR_CROSS;
    }
  }
  m_preview->SetCursor(wxCursor(cursor));
}

void CCropPanel::OnMouse(wxMouseEvent& event) {
  const wxPoint p = event.GetPosition();
  const POINT at{p.x, p.y};
  // The right button is tested first so that it can break off a drag while the left button is
  // still down.
  if (event.RightDown()) {
    if (m_frame.Tracking()) {
      // Back to the frame as it was when the button went down.
      m_frame.Cancel();
      if (m_preview->HasCapture()) m_preview->ReleaseMouse();
      FrameChanged();
    } else if (!m_autoCrop->GetValue()) {
      // The rectangle from before the last drag comes back.
      SetImageRect(m_beforeDrag);
    }
    return;
  }
  if (event.LeftDown()) {
    if (m_autoCrop->GetValue()) return;
    // The picture may have changed size or place since the last drag, so the limits are set anew
    // before the press is judged.
    m_frame.SetBounds(PictureArea());
    // Saved before the press, so that a later right click can bring this rectangle back.
    m_beforeDrag = m_imageRect;
    if (!m_frame.Press(at)) return;
    // With the mouse captured, moves and the release still arrive when the pointer leaves the box.
    m_preview->CaptureMouse();
    m_preview->Refresh();
    return;
  }
  if (event.LeftUp()) {
    if (!m_frame.Tracking()) return;
    m_frame.Release(at);
    if (m_preview->HasCapture()) m_preview->ReleaseMouse();
    FrameChanged();
    // FrameChanged does not touch the Reset button, so it is set here, once the drag has ended.
    m_owner->EnableReset(m_imageRect.right > m_imageRect.left);
    m_autoCrop->Enable();
    return;
  }
  if (m_frame.Tracking()) {
    if (m_frame.Move(at)) FrameChanged();
  } else {
    SetCursorFor(p);
  }
}

void CCropPanel::Shown() {
  // The base class builds the preview that SetImageRect needs for its scale, so it has to run
  // first.
  CAdjustPanel::Shown();
  m_frame.enabled = !m_autoCrop->GetValue();
  SetImageRect(RECT{0, 0, 0, 0});
  m_beforeDrag = m_imageRect;
  m_ratios->SetSelection(0);
  m_ratios->Disable();
  m_customButton->Disable();
  m_autoCrop->Enable();
  m_owner->EnableReset(false);
}

bool CCropPanel::CropNow() {
  int W = 0, H = 0;
  buf32GetWHU(S().WorkingImage(), &W, &H, nullptr);
  // No rectangle, or one that keeps the whole picture: nothing to cut.
  const RECT& r = m_imageRect;
  // For a 640 by 480 image this catches 0, 0, 640, 480. An empty rectangle gets past it, since 0
  // is not at least 640, and is left to the test on the state below.
  if (r.left <= 0 && r.top <= 0 && r.right >= W && r.bottom >= H) return true;
  // Built before the cut because the rectangle is cleared afterwards; the same bytes are tested
  // and then recorded.
  auto state = CropState(m_imageRect);
  if (!CropRectFromState(state.data(), W, H)) return true;
  std::vector<uint8_t> block(trimwiz::kCropOptionSize, 0);
  trimwiz::CropSettings settings;
  settings.rect = m_imageRect;
  trimwiz::WriteCropOption(block.data(), settings);
  m_tool.get()->SetTransparentColor(S().transparentColor);
  wxBusyCursor wait;
  if (!RunToolOnWorkingImage(S(), m_tool.get(), block.data())) {
    ShowMessage(m_owner, kTextFailed);
    return false;
  }
  S().AppendRecord(kTabCrop, state.data(), state.size());
  // With the rectangle cleared, a later Apply or Hidden does not cut again. After a failure it
  // stays, so the user can retry.
  m_imageRect = RECT{0, 0, 0, 0};
  m_frame.SetState(CropFrame::kNone);
  return true;
}

bool CCropPanel::Apply() {
  // Drops the uncut copy, which makes an automatic cut final, and then carries out any drawn
  // rectangle.
  ForgetAutoCrop();
  return CropNow();
}

void CCropPanel::Hidden() {
  ForgetAutoCrop();
  if (m_imageRect.right > m_imageRect.left && CropNow()) S().MakePreview(CPreviewBox::kWidth - 4, CPreviewBox::kHeight - 4);
}

void CCropPanel::Reset() {
  if (m_autoCrop->GetValue()) {
    m_autoCrop->SetValue(false);
    wxCommandEvent none;
    // Clearing the box from code sends no event, so the handler is called by hand. It gives the
    // uncut image back and frees the frame and fields for use.
    OnAutoCrop(none);
  }
  SetImageRect(RECT{0, 0, 0, 0});
  m_owner->EnableReset(false);
}

// Runs the tool's own dialog on the working image. False means the tool offers no such dialog, the
// user did not finish it, or it gave no image; the session is unchanged then.
bool CCropPanel::RunCropWizard() {
  void* out = nullptr;
  if (m_tool.get()->QueryInterface(IAdjustToolWnd::Iid(), &out) != S_OK || !out) return false;
  auto* wizard = static_cast<IAdjustToolWnd*>(out);
  std::vector<uint8_t> block(trimwiz::kCropOptionSize, 0);
  trimwiz::CropSettings settings;
  trimwiz::WriteCropOption(block.data(), settings);
  m_tool.get()->SetOptionData(block.data());
  HBUF32 result = nullptr, resultMask = nullptr;
  const LONG done = wizard->DoWizardWnd(m_owner->GetSafeHwnd(), S().WorkingImage(), S().Mask(), &result,
                                        S().Mask() ? &resultMask : nullptr);
  wizard->Release();
  if (!done || !result) {
    // Either buffer may have been made even though the run did not count, and nobody else would
    // free them.
    if (result) buf32Free(result);
    if (resultMask) buf32Free(resultMask);
    return false;
  }
  // What the wizard cut is recorded as a crop to its rectangle, so a batch
  // cuts the other pictures the same way.
  m_tool.get()->GetOptionData(block.data());
  trimwiz::ReadCropOption(block.data(), settings);
  // The wizard's result replaces the image for good, so the copy from before an automatic cut is
  // no longer of use.
  ForgetAutoCrop();
  S().SetWorkingImage(result);
  if (S().Mask()) S().SetMask(resultMask);
  auto state = CropState(settings.rect);
  S().AppendRecord(kTabCrop, state.data(), state.size());
  SetImageRect(RECT{0, 0, 0, 0});
  RefreshPreview();
  return true;
}

}  // namespace retouch
