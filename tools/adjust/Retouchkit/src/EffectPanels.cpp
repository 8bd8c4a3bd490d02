/*
 * Runs the focus, two-colour and artistic effects for three tabs of the adjust dialog, and replays
 * their recorded steps on a session. When shown, a tab has the session build a preview and keeps
 * its own copy; each change runs the effect on that copy, so previews do not stack. Apply runs the
 * same settings on the working image and, on success, hands the result to the session and appends
 * a record that the replay functions can read back. Hiding a tab applies it first and then
 * rebuilds the preview. Buffers handed to the session are its own from then on.
 */
#include "EffectPanels.h"

#include <algorithm>
#include <cstring>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "EffectRegistry.h"
#include "k32Fe/k32Fe.h"
#include "Retouchkit/EffectPanelsCore.h"
#include "k32Comm/ColorChooser.h"
#include "k32FeUI_s/DuotoneControls.h"
#include "k32FeUI_s/k32FeUI.h"
#include "res/KIPARES.h"

namespace retouch {
namespace {

constexpr UINT kTextFailed = res::KIPARES::text::CropFailed;
// The effect's number in the library. RunTwoColour and the query for defaults in
// CTwoColourPanel::Init must use the same one, since both work on a DuotoneOptions block.
constexpr int kTwoColour = 34;
// Previews are 4 pixels smaller than the box each way. MakePreview and GetPreview are given this
// same size throughout.
constexpr int kPreviewW = CPreviewBox::kWidth - 4;
constexpr int kPreviewH = CPreviewBox::kHeight - 4;
// The focus tab's picture of the unadjusted preview.
constexpr int kOriginalW = 160, kOriginalH = 120;

// Takes the handle by reference so that it is cleared as well: a second call on the same member
// does nothing, which the panels rely on when they free before each new copy.
void Free(HBUF32& b) {
  if (b) buf32Free(b);
  b = nullptr;
}

// Sharpens (value > 0) or blurs (value < 0) through the effect library; 0
// gives a plain copy.
bool RunFocus(HBUF32 source, HBUF32 mask, int value, HBUF32* result) {
  *result = nullptr;
  // FocusEffectFor gives nothing for 0 and for values outside -100..100. Only 0 then counts as
  // success, with a duplicate, so callers get a buffer of their own in either case.
  const std::optional<FocusEffect> effect = FocusEffectFor(value);
  if (!effect) return value == 0 && DupBuffer(source, result);
  std::vector<int32_t> options = effect->options;
  void* out = nullptr;
  if (!k32FeDoAction(effect->name.c_str(), nullptr, FE_ACTION_APPLY, 1, options.data(), IMGTYPE_RGB24, source, mask,
                     &out, nullptr) ||
      !out) {
    // The call can fail and still have left a buffer in out; it has no other owner, so it is
    // released here.
    if (out) buf32Free(static_cast<HBUF32>(out));
    return false;
  }
  *result = static_cast<HBUF32>(out);
  return true;
}

// The effect takes its options through a writable pointer, so it works on a local copy and the
// caller's block stays as it was. On success the caller owns *result; on failure *result is null.
bool RunTwoColour(HBUF32 source, HBUF32 mask, const DuotoneOptions& options, HBUF32* result) {
  DuotoneOptions copy = options;
  void* out = nullptr;
  *result = nullptr;
  if (!k32FeAction(kTwoColour, 1, &copy, IMGTYPE_RGB24, source, mask, &out, nullptr) || !out) {
    if (out) buf32Free(static_cast<HBUF32>(out));
    return false;
  }
  *result = static_cast<HBUF32>(out);
  return true;
}

HWND OwnerHandle(CAdjustImageDlg* owner) { return owner ? owner->GetSafeHwnd() : nullptr; }

constexpr int kPictureW = 64;
constexpr int kPictureH = 44;

// The small picture the artistic presets are shown on: a sky, a sun and a
// hill, with enough edges and colour for every effect to show what it does.
HBUF32 MakePresetSample() {
  HBUF32 b = nullptr;
  if (!buf32Alloc(&b, 24, kPictureW, kPictureH, BUF32_KIND_PLAIN, nullptr)) return nullptr;
  for (int y = 0; y < kPictureH; ++y) {
    // The address is asked for row by row, so the code makes no assumption about the padding
    // between rows.
    BYTE* row = buf32PointAddr(b, 0, y);
    if (!row) {
      buf32Free(b);
      return nullptr;
    }
    for (int x = 0; x < kPictureW; ++x) {
      // A parabola with its top at x = 20, where y is 30. At x = 50 it is 30 - 900 / 60 = 15, so
      // the hill climbs towards the right edge, since smaller y is higher up.
      const int hill = 30 - (x - 20) * (x - 20) / 60;
      const int dx = x - 46, dy = y - 12;
      BYTE r = BYTE(90 + y * 2), g = BYTE(150 + y), bl = 235;
      // The sun is a disc of radius 7 around (46, 12). It is tested before the hill, so it wins
      // where both cover a pixel: at x = 46 the hill begins at y = 19, the disc's lowest point.
      if (dx * dx + dy * dy <= 49) {
        r = 250, g = 205, bl = 40;
      } else if (y >= hill) {
        r = BYTE(40 + (x * 3) % 40), g = BYTE(120 + (y - hill) * 2), bl = 50;
      }
      row[x * 3] = r;
      row[x * 3 + 1] = g;
      row[x * 3 + 2] = bl;
    }
  }
  return b;
}

// The preset's effect on the sample with its current options, or the
// sample itself when it cannot run (a plug-in is left plain).
wxBitmap PresetPicture(HBUF32 sample, const ArtisticPreset& preset) {
  if (!sample) return wxBitmap(kPictureW, kPictureH);
  HBUF32 out = nullptr;
  // An id of 0 marks a plug-in, which is not run here. The null window and null options make the
  // effect run on its current settings.
  if (preset.id != 0 &&
      EffectRegistry::Instance().Run(nullptr, sample, &out, nullptr, preset.id, preset.name, FE_ACTION_APPLY, nullptr) &&
      out) {
    const wxImage image = BufferToImage(out);
    buf32Free(out);
    if (image.IsOk()) return wxBitmap(image);
  }
  const wxImage plain = BufferToImage(sample);
  return plain.IsOk() ? wxBitmap(plain) : wxBitmap(kPictureW, kPictureH);
}

}  // namespace

// ---- Replays ----

bool ApplyFocusRecord(AdjustSession& s, const uint8_t* state) {
  // FocusFromState rejects a null record, a zero and anything outside -100..100, so a bad record
  // fails before the working image is touched.
  const std::optional<int> value = FocusFromState(state);
  HBUF32 out = nullptr;
  if (!value || !RunFocus(s.WorkingImage(), s.Mask(), *value, &out)) return false;
  s.SetWorkingImage(out);
  return true;
}

bool ApplyTwoColourRecord(AdjustSession& s, const uint8_t* state) {
  if (!state) return false;
  DuotoneOptions options{};
  // The record holds the raw DuotoneOptions bytes that CTwoColourPanel::Apply appended, so the
  // struct's layout is also the record's format. The caller must pass at least that many bytes.
  std::memcpy(&options, state, sizeof options);
  HBUF32 out = nullptr;
  if (!RunTwoColour(s.WorkingImage(), s.Mask(), options, &out)) return false;
  s.SetWorkingImage(out);
  return true;
}

bool ArtisticRecordFindsItsItem(const uint8_t* state) {
  const std::optional<ArtisticChoice> choice = ArtisticFromState(state);
  if (!choice) return false;
  EffectRegistry& registry = EffectRegistry::Instance();
  // An item with an id is looked up by the id alone, with an empty name; only id 0 uses the stored
  // name. A failed Build counts as found, which leaves the failure to the replay.
  return !registry.Build() || registry.Find(choice->id, choice->id ? std::string() : choice->name).has_value();
}

bool ApplyArtisticRecord(AdjustSession& s, const uint8_t* state) {
  const std::optional<ArtisticChoice> choice = ArtisticFromState(state);
  if (!choice) return false;
  HBUF32 out = nullptr;
  // By id when the record has one, else by name; the stored options go into
  // a block of the item's own size.
  if (!EffectRegistry::Instance().Run(nullptr, s.WorkingImage(), &out, nullptr, choice->id,
                                      choice->id ? std::string() : choice->name, FE_ACTION_APPLY, &choice->options))
    return false;
  s.SetWorkingImage(out);
  return true;
}

// ---- Focus ----

CFocusPanel::CFocusPanel(CAdjustImageDlg* owner) : CAdjustPanel(owner, kTabFocus) {
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticText(this, wxID_ANY, "&Focus:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
  m_slider = new wxSlider(this, 1296, 0, -100, 100, wxDefaultPosition, wxSize(130, -1), wxSL_HORIZONTAL | wxSL_AUTOTICKS);
  m_slider->SetTickFreq(10);
  m_slider->SetPageSize(1);
  m_field = std::make_unique<CNumberField>(this, owner, 1415, 1416, CNumberField::Rules{-100, 100, false, false, false});
  row->Add(m_slider, 0, wxRIGHT, 6);
  row->Add(m_field->Sizer());
  m_controls->Add(row, 0, wxEXPAND | wxBOTTOM, 10);
  m_auto = new wxCheckBox(this, 1458, "Automatic sharpening");
  m_controls->Add(m_auto, 0, wxBOTTOM, 10);
  // The picture as it was, to compare with the preview.
  m_original = new wxStaticBitmap(this, 1407, wxBitmap(kOriginalW, kOriginalH));
  m_original->SetToolTip(wxString::FromUTF8(ToolText(219)));
  m_controls->Add(m_original);
  m_slider->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { SetValue(m_slider->GetValue()); });
  // A typed number counts as soon as it is whole and in range (61303 otherwise).
  m_field->changed = [this] {
    // SetValue stores m_value before it writes to the field, so a notice caused by that write
    // finds equal numbers and ends here instead of going round again.
    if (m_field->IntValue() != m_value) SetValue(m_field->IntValue());
  };
  m_auto->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnAuto(); });
}

CFocusPanel::~CFocusPanel() {
  Free(m_previewCopy);
  Free(m_savedImage);
  Free(m_savedMask);
}

// MakePreview has to come first, and the copy has to be taken before any SetPreview, because from
// then on the session's preview holds an adjusted picture.
void CFocusPanel::Shown() {
  S().MakePreview(kPreviewW, kPreviewH);
  Free(m_previewCopy);
  DupBuffer(S().GetPreview(kPreviewW, kPreviewH), &m_previewCopy);
  // The new preview already contains whatever was applied earlier, so both values start again at
  // 0, meaning nothing further to do.
  m_value = m_applied = 0;
  m_slider->SetValue(0);
  m_field->SetValue(0);
  ShowPreview();
  ShowOriginal();
  m_owner->EnableReset(false);
}

void CFocusPanel::SetValue(int value) {
  // Slider and field are written only when they differ from the clamped value, so the control the
  // user is moving is not set again.
  m_value = std::clamp(value, -100, 100);
  if (m_slider->GetValue() != m_value) m_slider->SetValue(m_value);
  if (m_field->IntValue() != m_value) m_field->SetValue(m_value);
  UpdatePreview();
  m_owner->EnableReset(true);
}

void CFocusPanel::UpdatePreview() {
  // Without a copy there is nothing to start from and the shown picture stays. A value of 0 still
  // goes through RunFocus, which returns a plain copy and so brings the unadjusted preview back.
  // No mask is passed here, while Apply passes the session's.
  if (!m_previewCopy) return;
  wxBusyCursor wait;
  HBUF32 out = nullptr;
  if (!RunFocus(m_previewCopy, nullptr, m_value, &out)) return;
  S().SetPreview(out);
  ShowPreview(out);
}

// The unadjusted preview, fitted into the small picture beside the controls.
void CFocusPanel::ShowOriginal() {
  const wxImage image = m_previewCopy ? BufferToImage(m_previewCopy) : wxImage();
  if (!image.IsOk()) return;
  // The smaller ratio keeps the proportions: a 320 x 200 preview gives min(0.5, 0.6) = 0.5 and
  // becomes 160 x 100. Capping at 1.0 leaves a smaller picture at its own size, and the lower
  // limit of 1 keeps a very thin one from rounding to zero, which would not be a valid size to
  // scale to.
  const double scale = std::min(double(kOriginalW) / image.GetWidth(), double(kOriginalH) / image.GetHeight());
  const int w = std::max(1, int(image.GetWidth() * std::min(1.0, scale)));
  const int h = std::max(1, int(image.GetHeight() * std::min(1.0, scale)));
  m_original->SetBitmap(wxBitmap(image.Scale(w, h, wxIMAGE_QUALITY_BILINEAR)));
  m_controls->Layout();
}

// A lone minus in the field is not a value: say so and stay.
bool CFocusPanel::CanLeave() { return !m_field->IsLoneMinus(); }

bool CFocusPanel::Apply() {
  if (!CanLeave()) return false;
  // Nothing changed since the last Apply, so no second step is run or recorded. After Shown both
  // are 0, so merely visiting the tab passes here.
  if (m_value == m_applied) return true;
  wxBusyCursor wait;
  HBUF32 out = nullptr;
  // On failure m_applied keeps its old value, so a later Apply tries again instead of taking the
  // step as done.
  if (!RunFocus(S().WorkingImage(), S().Mask(), m_value, &out)) {
    ShowMessage(m_owner, kTextFailed);
    return false;
  }
  S().SetWorkingImage(out);
  // Only what was applied is recorded, so a replay never runs a failed step.
  const auto state = FocusState(m_value);
  S().AppendRecord(kTabFocus, state.data(), state.size());
  m_applied = m_value;
  return true;
}

void CFocusPanel::Hidden() {
  // Apply needs the slider's value and the current working image, so it runs before the saved
  // buffers go and before the preview is rebuilt from the result.
  Apply();
  // The sharpened picture stays; nothing can bring the unsharpened one back now.
  Free(m_savedImage);
  Free(m_savedMask);
  if (m_auto->GetValue()) {
    // Setting a wxCheckBox from code sends no event, so OnAuto does not run and the controls have
    // to be enabled again by hand.
    m_auto->SetValue(false);
    EnableValue(true);
  }
  S().MakePreview(kPreviewW, kPreviewH);
}

void CFocusPanel::EnableValue(bool enable) {
  m_slider->Enable(enable);
  m_field->Enable(enable);
}

void CFocusPanel::RestoreSaved() {
  // The image alone tells whether something was saved; the mask may be null. Both buffers pass
  // back to the session, and the members are cleared so that the destructor does not free them.
  if (!m_savedImage) return;
  S().SetWorkingImage(m_savedImage);
  S().SetMask(m_savedMask);
  m_savedImage = m_savedMask = nullptr;
}

void CFocusPanel::OnAuto() {
  const bool set = m_auto->GetValue();
  // The slider and field are locked while the automatic result is in place.
  EnableValue(!set);
  if (!set) {
    RestoreSaved();
  } else {
    wxBusyCursor wait;
    HBUF32 out = nullptr;
    // On failure the box is unticked and the controls come back. Image, mask and preview have not
    // been touched yet, so there is nothing to undo.
    if (!SharpenAutomatically(S().WorkingImage(), S().Mask(), &out)) {
      m_auto->SetValue(false);
      EnableValue(true);
      return;
    }
    Free(m_savedImage);
    Free(m_savedMask);
    // The panel takes over the session's current image and mask. They are then replaced with false
    // as the second argument, because these old buffers must outlive the replacement: RestoreSaved
    // hands them back, or Hidden or the destructor frees them.
    m_savedImage = S().WorkingImage();
    m_savedMask = S().Mask();
    S().SetWorkingImage(out, false);
    S().SetMask(nullptr, false);
    m_owner->EnableReset(true);
  }
  // The working image differs now in both cases, so the preview and its copy are taken again.
  // UpdatePreview then puts the current focus value on top.
  S().MakePreview(kPreviewW, kPreviewH);
  Free(m_previewCopy);
  DupBuffer(S().GetPreview(kPreviewW, kPreviewH), &m_previewCopy);
  UpdatePreview();
}

void CFocusPanel::Reset() {
  if (m_auto->GetValue()) {
    m_auto->SetValue(false);
    // The old image must be back before MakePreview, or the new preview would still show the
    // automatic sharpening.
    RestoreSaved();
    EnableValue(true);
    S().MakePreview(kPreviewW, kPreviewH);
    Free(m_previewCopy);
    DupBuffer(S().GetPreview(kPreviewW, kPreviewH), &m_previewCopy);
  }
  // Goes back to the last applied value, which is 0 until Apply has succeeded since the tab was
  // shown.
  m_value = m_applied;
  m_slider->SetValue(m_value);
  m_field->SetValue(m_value);
  UpdatePreview();
  m_owner->EnableReset(false);
}

// ---- Two-colour ----

CTwoColourPanel::CTwoColourPanel(CAdjustImageDlg* owner)
    : CAdjustPanel(owner, kTabTwoColour), m_current(std::make_unique<DuotoneOptions>()),
      m_backup(std::make_unique<DuotoneOptions>()), m_defaults(std::make_unique<DuotoneOptions>()) {
  m_enable = new wxCheckBox(this, 1424, "&Enable two colors");
  m_controls->Add(m_enable, 0, wxBOTTOM, 6);
  // The wells and the ramp are placed in a row of fixed geometry.
  auto* area = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(330, 48));
  m_controls->Add(area, 0, wxBOTTOM, 8);
  for (int k = 0; k < 2; ++k) {
    const wxRect rect(k == 0 ? 0 : 270, 4, 56, 30);
    // The colour is read through m_current on each call. The block is overwritten in place and
    // never replaced, so the callback keeps seeing the values of the moment.
    m_wells[k] = new k32feui::CColourWell(area, k == 0 ? 1006 : 1302, rect,
                                          [this, k] { return uint32_t(k == 0 ? m_current->nColor1 : m_current->nColor2); },
                                          false);
    m_wells[k]->Bind(wxEVT_LEFT_DOWN, [this, k](wxMouseEvent& e) { OnWell(k + 1, e.GetPosition()); });
  }
  m_ramp = new k32feui::CTintRamp(area, wxRect(72, 8, 184, 20), 3);
  // The markers can be moved only while the tint is on.
  m_ramp->canDrag = [this] { return m_current->bEnableTwoColor != 0; };
  m_ramp->onLevels = [this](int level1, int level2) {
    m_current->level1 = level1;
    m_current->level2 = level2;
    m_ramp->Render(*m_current);
    *m_backup = *m_current;
    UpdatePreview(false);
    m_owner->EnableReset(true);
  };
  const char* labels[2] = {"&Original color (%):", "&Red/Orange (%):"};
  const int sliderIds[2] = {1426, 1425}, fieldIds[2] = {1427, 1428};
  auto* grid = new wxFlexGridSizer(3, 6, 6);
  for (int i = 0; i < 2; ++i) {
    grid->Add(new wxStaticText(this, wxID_ANY, labels[i]), 0, wxALIGN_CENTER_VERTICAL);
    m_sliders[i] = new wxSlider(this, sliderIds[i], 0, 0, 100, wxDefaultPosition, wxSize(120, -1),
                                wxSL_HORIZONTAL | wxSL_AUTOTICKS);
    m_sliders[i]->SetTickFreq(10);
    m_fields[i] = new wxSpinCtrl(this, fieldIds[i], "0", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, 0);
    grid->Add(m_sliders[i]);
    grid->Add(m_fields[i]);
    // Shared by slider and field. The option is stored before the controls are set, so an echo
    // from the field reaches the handler below with a value equal to the stored one and is dropped
    // there.
    auto take = [this, i](int v) {
      (i == 0 ? m_current->nOriginalColorValue : m_current->nYellowFilterValue) = std::clamp(v, 0, 100);
      if (m_sliders[i]->GetValue() != v) m_sliders[i]->SetValue(v);
      if (m_fields[i]->GetValue() != v) m_fields[i]->SetValue(v);
      m_ramp->Render(*m_current);
      UpdatePreview(true);
    };
    m_sliders[i]->Bind(wxEVT_SLIDER, [this, i, take](wxCommandEvent&) { take(m_sliders[i]->GetValue()); });
    // A change of the field, from its arrows or typed. An arrow held down
    // speeds up by the hold's own steps; a single step, a key or a typed
    // number counts as it is.
    auto change = [this, i, take](int v) {
      const int now = i == 0 ? m_current->nOriginalColorValue : m_current->nYellowFilterValue;
      if (v == now) return;
      std::optional<int> step;
      // Only a pressed left button can mean a held arrow. Any other change clears the hold, so the
      // next press starts again with a single step.
      if (wxGetMouseState().LeftIsDown()) step = m_spinSpeed[i].Step(SpinAcceleration::Clock::now());
      else m_spinSpeed[i] = SpinAcceleration();
      // The control has already moved by its own step, so only the direction is taken from v, and
      // the hold's step is counted from the old value. With 40 stored, 41 reported and a hold of
      // 1.5 seconds, the step is 5 and the value becomes 45. On the first step v is taken as it
      // is.
      take(step ? std::clamp(now + (v > now ? *step : -*step), 0, 100) : v);
    };
    m_fields[i]->Bind(wxEVT_SPINCTRL, [this, i, change](wxSpinEvent&) { change(m_fields[i]->GetValue()); });
    m_fields[i]->Bind(wxEVT_TEXT, [change](wxCommandEvent& e) {
      long typed = 0;
      // Text that is empty, not a number or out of range is ignored while typing; the last good
      // value stays in force.
      if (e.GetString().ToLong(&typed) && typed >= 0 && typed <= 100) change(int(typed));
    });
  }
  m_controls->Add(grid, 0, wxBOTTOM, 8);
  m_filter = new wxCheckBox(this, 1417, "Red/Orange &filter");
  m_controls->Add(m_filter, 0, wxBOTTOM, 8);
  auto* presets = new wxBoxSizer(wxHORIZONTAL);
  presets->Add(new wxButton(this, kTwoColourPlainButton, "&Black and White"), 0, wxRIGHT, 6);
  presets->Add(new wxButton(this, kTwoColourSepiaButton, "&Sepia"));
  m_controls->Add(presets);
  m_enable->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    m_current->bEnableTwoColor = m_enable->GetValue() ? 1 : 0;
    UpdatePreview(true);
    m_ramp->Render(*m_current);
  });
  m_filter->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
    m_current->bEnableYellowFilter = m_filter->GetValue() ? 1 : 0;
    UpdatePreview(true);
  });
  for (int button : {kTwoColourPlainButton, kTwoColourSepiaButton})
    Bind(wxEVT_BUTTON, [this, button](wxCommandEvent&) { PressPreset(button); }, button);
}

CTwoColourPanel::~CTwoColourPanel() { Free(m_previewCopy); }

bool CTwoColourPanel::Init() {
  if (!m_ramp->Ready()) return true;  // the tab works without its ramp
  // These defaults are what Apply compares against and where it takes the levels from after a
  // step.
  k32FeGetInfo(kTwoColour, nullptr, m_defaults.get(), nullptr, nullptr, nullptr);
  m_defaults->nOriginalColorValue = 100;
  *m_current = *m_backup = *m_defaults;
  m_ramp->Render(*m_defaults);
  m_ramp->Place(m_defaults->level1, m_defaults->level2);
  return true;
}

// Brings the controls in line with m_current after the block was changed as a whole. It ends with
// UpdatePreview(true), which can enable Reset.
void CTwoColourPanel::ShowOptions() {
  m_ramp->Render(*m_current);
  m_ramp->Place(m_current->level1, m_current->level2);
  m_enable->SetValue(m_current->bEnableTwoColor != 0);
  const int values[2] = {m_current->nOriginalColorValue, m_current->nYellowFilterValue};
  for (int i = 0; i < 2; ++i) {
    m_sliders[i]->SetValue(values[i]);
    m_fields[i]->SetValue(values[i]);
  }
  for (auto* well : m_wells) well->Follow();
  UpdatePreview(true);
}

void CTwoColourPanel::Shown() {
  S().MakePreview(kPreviewW, kPreviewH);
  Free(m_previewCopy);
  DupBuffer(S().GetPreview(kPreviewW, kPreviewH), &m_previewCopy);
  // ResetTwoColour leaves the levels alone, so the markers are placed from whatever levels the
  // block holds.
  ResetTwoColour(reinterpret_cast<uint8_t*>(m_current.get()));
  *m_backup = *m_current;
  ShowOptions();
  // This must follow ShowOptions, whose preview update enables the button.
  m_owner->EnableReset(false);
}

// The flag is false for changes that should not enable Reset by themselves, such as colours
// reported before a pick. If the effect fails, the old preview stays and the button is not
// touched.
void CTwoColourPanel::UpdatePreview(bool enableReset) {
  if (!m_previewCopy) return;
  HBUF32 out = nullptr;
  if (!RunTwoColour(m_previewCopy, nullptr, *m_current, &out)) return;
  S().SetPreview(out);
  ShowPreview(out);
  if (enableReset) m_owner->EnableReset(true);
}

bool CTwoColourPanel::Apply() {
  const auto* current = reinterpret_cast<const uint8_t*>(m_current.get());
  if (TwoColourIsDefault(current, reinterpret_cast<const uint8_t*>(m_defaults.get()))) return true;
  // Nor when the tab is as showing it left it (no tint, all of the original
  // colour, no filter): merely visiting the tab must not add a step.
  DuotoneOptions shown = *m_current;
  // The copy keeps the current levels, because the reset does not write them. With the tint off,
  // moved markers alone therefore count as no change, while an original amount of 60 against 100
  // does.
  ResetTwoColour(reinterpret_cast<uint8_t*>(&shown));
  if (!m_current->bEnableTwoColor && TwoColourIsDefault(current, reinterpret_cast<const uint8_t*>(&shown))) return true;
  wxBusyCursor wait;
  HBUF32 out = nullptr;
  if (!RunTwoColour(S().WorkingImage(), S().Mask(), *m_current, &out)) {
    ShowMessage(m_owner, kTextFailed);
    return false;
  }
  S().SetWorkingImage(out);
  S().AppendRecord(kTabTwoColour, reinterpret_cast<const uint8_t*>(m_current.get()), sizeof(DuotoneOptions));
  // Applied once: what the tab shows next starts from the new picture.
  ResetTwoColour(reinterpret_cast<uint8_t*>(m_current.get()));
  // The reset above does not cover the levels, so they are put back separately.
  m_current->level1 = m_defaults->level1;
  m_current->level2 = m_defaults->level2;
  return true;
}

void CTwoColourPanel::Hidden() {
  // The popup edits the options that Apply is about to use and then reset, so it is closed first.
  if (m_field) m_field->Close();
  Apply();
  S().MakePreview(kPreviewW, kPreviewH);
}

void CTwoColourPanel::Reset() {
  ResetTwoColour(reinterpret_cast<uint8_t*>(m_current.get()));
  *m_backup = *m_current;
  ShowOptions();
  // As in Shown, this comes after ShowOptions, which may have enabled the button again.
  m_owner->EnableReset(false);
}

void CTwoColourPanel::PressPreset(int button) {
  // An unknown button leaves the block untouched, and nothing is redrawn.
  if (!ApplyTwoColourPreset(button, reinterpret_cast<uint8_t*>(m_current.get()))) return;
  *m_backup = *m_current;
  ShowOptions();
}

void CTwoColourPanel::DragMarker(int which, int dx) { m_ramp->DragMarker(which, dx); }

void CTwoColourPanel::SetColour(int well, uint32_t colour, bool enableReset) {
  // Wells are numbered 1 and 2 here, while m_wells counts from 0. The well is repainted even when
  // the colour is the stored one; only the ramp and the preview are skipped then.
  int32_t& field = well == 1 ? m_current->nColor1 : m_current->nColor2;
  m_wells[well - 1]->ShowColour(colour);
  if (uint32_t(field) == colour) return;
  field = int32_t(colour);
  m_ramp->Render(*m_current);
  UpdatePreview(enableReset);
}

void CTwoColourPanel::OnWell(int well, const wxPoint& p) {
  if (!m_current->bEnableTwoColor) return;
  // A click on the arrow part opens the popup; anywhere else on the well opens the colour dialog,
  // and cancelling that changes nothing.
  if (m_wells[well - 1]->OnArrow(p)) {
    OpenField(well);
    return;
  }
  COLORREF colour = COLORREF(well == 1 ? m_current->nColor1 : m_current->nColor2);
  if (!k32ChooseColor(OwnerHandle(m_owner), &colour)) return;
  SetColour(well, colour, true);
  m_wells[well - 1]->Follow();
  *m_backup = *m_current;
}

k32feui::CColourFieldPopup* CTwoColourPanel::OpenField(int well) {
  // One popup at a time: while m_field is set, a further request returns null. OnFieldColour
  // clears it on message 0.
  if (m_field || !m_current->bEnableTwoColor || well < 1 || well > 2) return nullptr;
  *m_backup = *m_current;
  k32feui::CColourWell* w = m_wells[well - 1];
  m_field = new k32feui::CColourFieldPopup(
      this, well, uint32_t(well == 1 ? m_current->nColor1 : m_current->nColor2), true,
      [this](int message, int slot, uint32_t colour) { OnFieldColour(message, slot, colour); });
  m_field->Position(w->ClientToScreen(wxPoint(0, w->GetClientSize().y)), wxSize(0, 0));
  m_field->Popup();
  return m_field;
}

void CTwoColourPanel::OnFieldColour(int message, int well, uint32_t colour) {
  if (message == 0) {
    m_field = nullptr;
    m_wells[well - 1]->Follow();
    return;
  }
  // Other colours than a pick also go into the options and the preview, so the picture follows the
  // popup, but only a pick enables Reset.
  SetColour(well, colour, message == k32feui::DUO_MSG_PICK);
  if (message == k32feui::DUO_MSG_PICK) {
    *m_backup = *m_current;
    m_owner->EnableReset(true);
  }
}

// ---- Artistic ----

CArtisticPanel::CArtisticPanel(CAdjustImageDlg* owner) : CAdjustPanel(owner, kTabArtistic) {
  // In the order of kArtisticPresets, since both are read with the same index; a change to one
  // needs the same change in the other.
  const char* labels[12] = {"Charcoal", "Emboss",  "Mosaic", "Add Noise",  "Oil Paint", "Pinch",
                            "Ripple",   "Tile",    "Colored Pencil", "Watercolor", "Whirlpool", "Wind"};
  auto* grid = new wxGridSizer(3, 6, 6);
  for (size_t i = 0; i < kArtisticPresets.size(); ++i) {
    const int button = kArtisticPresets[i].button;
    auto* cell = new wxBoxSizer(wxVERTICAL);
    auto* picture = new wxStaticBitmap(this, kArtisticPresets[i].picture, wxBitmap(kPictureW, kPictureH));
    auto* b = new wxButton(this, button, labels[i], wxDefaultPosition, wxSize(110, -1));
    // A plug-in that is not installed offers nothing.
    if (kArtisticPresets[i].id == 0) {
      const bool there = EffectRegistry::Instance().Find(0, kArtisticPresets[i].name).has_value();
      b->Enable(there);
      picture->Enable(there);
    }
    cell->Add(picture, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, 2);
    cell->Add(b, 0, wxEXPAND);
    grid->Add(cell, 0, wxEXPAND);
    // Filled in preset order, so that Init can give each picture its preset by index.
    m_pictures.push_back(picture);
    b->Bind(wxEVT_BUTTON, [this, button](wxCommandEvent&) { RunPreset(button); });
    // The picture is a second handle of its button.
    picture->Bind(wxEVT_LEFT_UP, [this, button, b](wxMouseEvent&) {
      if (b->IsEnabled()) RunPreset(button);
    });
  }
  m_controls->Add(grid);
}

CArtisticPanel::~CArtisticPanel() { Free(m_previewCopy); }

bool CArtisticPanel::Init() {
  // Without the effect library the presets do nothing; the other tabs still work.
  if (!EffectRegistry::Instance().Build()) return true;
  // One sample serves all the presets and is freed after the loop. If it could not be made,
  // PresetPicture returns blank bitmaps of the same size.
  HBUF32 sample = MakePresetSample();
  for (size_t i = 0; i < kArtisticPresets.size() && i < m_pictures.size(); ++i)
    m_pictures[i]->SetBitmap(PresetPicture(sample, kArtisticPresets[i]));
  if (sample) buf32Free(sample);
  Layout();
  return true;
}

void CArtisticPanel::Shown() {
  S().MakePreview(kPreviewW, kPreviewH);
  Free(m_previewCopy);
  DupBuffer(S().GetPreview(kPreviewW, kPreviewH), &m_previewCopy);
  ShowPreview();
  m_owner->EnableReset(false);
}

bool CArtisticPanel::RunPreset(int button) {
  const auto preset = std::find_if(kArtisticPresets.begin(), kArtisticPresets.end(),
                                   [button](const ArtisticPreset& p) { return p.button == button; });
  // m_running turns away a second preset while one is still running, which could otherwise happen
  // because the item's dialog keeps handling events.
  if (preset == kArtisticPresets.end() || !m_previewCopy || m_running) return false;
  m_running = true;
  HBUF32 out = nullptr;
  std::vector<uint8_t> used;
  // Runs on the untouched copy, so a new preset replaces the previous one instead of adding to it.
  // The options used come back in a local vector, and the pending choice is overwritten only on
  // success: a failed run leaves the earlier choice ready for Apply.
  const bool ok = EffectRegistry::Instance().Run(OwnerHandle(m_owner), m_previewCopy, &out, &used, preset->id,
                                                 preset->name, FE_ACTION_PREVIEW, nullptr);
  m_running = false;
  if (!ok) return false;
  m_options = std::move(used);
  m_pendingId = preset->id;
  m_pendingName = preset->name;
  S().SetPreview(out);
  ShowPreview(out);
  m_owner->EnableReset(true);
  return true;
}

bool CArtisticPanel::Apply() {
  // Only a negative id means nothing is pending; 0 is a valid choice, a plug-in known by its name.
  if (m_pendingId < 0) return true;
  wxBusyCursor wait;
  HBUF32 out = nullptr;
  // Uses the options the preview run returned, so the full picture gets the settings that were
  // previewed. On failure the choice stays pending.
  if (!EffectRegistry::Instance().Run(OwnerHandle(m_owner), S().WorkingImage(), &out, nullptr, m_pendingId,
                                      m_pendingName, FE_ACTION_APPLY, &m_options)) {
    ShowMessage(m_owner, kTextFailed);
    return false;
  }
  S().SetWorkingImage(out);
  ArtisticChoice choice{m_pendingId, m_pendingName, m_options};
  const auto state = ArtisticState(choice);
  S().AppendRecord(kTabArtistic, state.data(), state.size());
  // Applied once: nothing stays pending, so it is never applied or recorded twice.
  m_pendingId = -1;
  m_pendingName.clear();
  m_options.clear();
  return true;
}

void CArtisticPanel::Hidden() {
  Apply();
  S().MakePreview(kPreviewW, kPreviewH);
}

void CArtisticPanel::Reset() {
  HBUF32 copy = nullptr;
  // The session gets a fresh duplicate, because it keeps what it is given and m_previewCopy is
  // still needed for the next preset.
  if (m_previewCopy && DupBuffer(m_previewCopy, &copy)) S().SetPreview(copy);
  ShowPreview(copy);
  m_pendingId = -1;
  m_pendingName.clear();
  m_options.clear();
  m_owner->EnableReset(false);
}

}  // namespace retouch
